// Dynamic forms whose pages hold drawn shapes, laid out, saved and drawn by an outside renderer.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/testing/pnm.h"
#include "xfa_fixture.h"

namespace xfa_shapes_tests {

namespace fx = xfa_fixture;
using folvex_testing::run_tool;


using fx::laid_out;

// The page as mutool draws it at one pixel a point.
folvex_testing::Rgb drawn(const std::filesystem::path &pdf, const folvex_testing::TempDir &dir) {
  const auto ppm = (dir / "page.ppm").string();
  EXPECT_EQ(run_tool({"mutool", "draw", "-q", "-r", "72", "-o", ppm, pdf.string(), "1"}).exit_code, 0);
  const auto bytes = folvex_testing::read_file(ppm);
  return folvex_testing::read_pnm(std::string(bytes.begin(), bytes.end()));
}

// Dark, white, red or blue, as a pixel of the drawing shows.
char colour_at(const folvex_testing::Rgb &page, int x, int y) {
  const unsigned char *p = page.at(x, y);
  if (p[0] < 80 && p[1] < 80 && p[2] < 80)
    return 'k';
  if (p[0] > 200 && p[1] > 200 && p[2] > 200)
    return 'w';
  if (p[0] > 200 && p[1] < 80 && p[2] < 80)
    return 'r';
  if (p[2] > 200 && p[0] < 80 && p[1] < 80)
    return 'b';
  return '?';
}

TEST(XfaShapes, AFormOfDrawnShapesOnlyIsDrawnAndNothingIsSaidLeftOut) {
  for (const char *tool : {"qpdf", "mutool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  folvex_xfa::Report report;
  // In a positioned subform at the content area's top left (36, 36): a red box with a thick
  // edge, a line, a circle and a quarter pie filled blue with the default thin edge.
  const auto pdf = laid_out(
      dir, "shapes",
      "<subform name=\"p\" layout=\"position\" w=\"540\" h=\"400\">"
      "<draw name=\"r\" x=\"20\" y=\"20\" w=\"200\" h=\"100\"><value><rectangle>"
      "<edge thickness=\"3pt\"/><fill><color value=\"255,0,0\"/></fill></rectangle></value></draw>"
      "<draw name=\"l\" x=\"20\" y=\"150\" w=\"300\" h=\"0\"><value><line>"
      "<edge thickness=\"2pt\"/></line></value></draw>"
      "<draw name=\"a\" x=\"300\" y=\"20\" w=\"120\" h=\"120\"><value><arc circular=\"1\">"
      "<edge thickness=\"2pt\"/></arc></value></draw>"
      "<draw name=\"q\" x=\"20\" y=\"200\" w=\"100\" h=\"100\"><value><arc startAngle=\"0\" "
      "sweepAngle=\"90\"><edge thickness=\"2pt\"/><fill><color value=\"0,0,255\"/></fill></arc></value></draw>"
      "</subform>",
      report);
  EXPECT_EQ(report.pages, 1u);
  EXPECT_EQ(report.fields, 0u);
  EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
  const auto page = drawn(pdf, dir);
  ASSERT_EQ(page.width, 612);
  struct Probe {
    int x, y;
    char want;
    const char *what;
  } probes[] = {
      {150, 100, 'r', "inside the box"},     {57, 100, 'k', "the box's left edge"},
      {200, 186, 'k', "the line"},           {337, 116, 'k', "the circle's left"},
      {396, 57, 'k', "the circle's top"},    {396, 116, 'w', "the circle's centre"},
      {340, 60, 'w', "outside the circle"},  {126, 266, 'b', "inside the pie"},
      {86, 306, 'w', "outside the pie"},     {106, 237, 'k', "the pie's rim"},
  };
  for (const auto &p : probes)
    EXPECT_EQ(colour_at(page, p.x, p.y), p.want) << p.what;
}

TEST(XfaShapes, ADrawOfAKindNotDrawnIsNamedInTheWarnings) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  folvex_xfa::Report report;
  laid_out(dir, "unknown",
           "<draw name=\"x\" w=\"100\" h=\"100\"><value><polygon/></value></draw>"
           "<draw name=\"y\" w=\"100\" h=\"100\"><value><polygon/></value></draw>",
           report);
  EXPECT_EQ(report.warnings, std::vector<std::string>{"drawn polygon content is left out"});
}

}  // namespace xfa_shapes_tests

// The boxes and rules read from page content for detecting fields in flat forms.
#include <gtest/gtest.h>

#include <string>

#include "folvex/cos/object.h"
#include "folvex/filters/filters.h"
#include "folvex/forms/detect.h"
#include "folvex/testing/documents.h"

namespace {

namespace detect = folvex_forms::detect;
using detect::Rect;

// One page whose /Contents is `contents`, with the caller's objects after it.
folvex_cos::document::Document
page_with(const std::string &contents,
          std::vector<std::pair<std::uint32_t, std::string>> more = {}) {
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" +
              (contents.empty() ? std::string() : " /Contents " + contents) + " >>"}};
  objects.insert(objects.end(), more.begin(), more.end());
  return folvex_testing::open_objects(objects);
}

std::string stream(const std::string &data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

detect::Shapes shapes_of(const std::string &content) {
  return detect::page_shapes(page_with("10 0 R", {{10, stream(content)}}), 0);
}

TEST(DetectShapes, PathsBecomeBoxesAndRulesOnlyWhenPainted) {
  struct Case {
    const char *content;
    std::vector<Rect> boxes, lines;
  };
  const Case cases[] = {
      {"0 0 m 100 0.3 l S", {}, {{0, 0, 100, 0}}},
      {"0 0 m 100 5 l S", {}, {}},
      {"50 0 m 50 100 l S", {}, {}},
      {"0 0 m 0.5 0 l S", {}, {}},
      {"10 10 100 1 re f", {}, {{10, 10.5, 110, 10.5}}},
      {"10 10 100 1.5 re f", {{10, 10, 110, 11.5}}, {}},
      {"10 10 100 20 re W n", {}, {}},
      {"0 0 m 100 0 l n S", {}, {}},
      {"2 0 0 2 0 0 cm 10 10 10 10 re S", {{20, 20, 40, 40}}, {}},
      {"q 2 0 0 2 0 0 cm Q 10 10 10 10 re S", {{10, 10, 20, 20}}, {}},
      {"Q 10 10 -10 -10 re f", {{0, 0, 10, 10}}, {}},
      {"10 10 re f 5 5 m /x l S", {}, {}},
      // A curve does not move the current point; a painted rule follows its rectangle.
      {"0 0 m 5 5 6 6 7 7 c 60 0 l 0 0 60 1 re S", {}, {{0, 0.5, 60, 0.5}, {0, 0, 60, 0}}},
      {"BT /F1 12 Tf (x) Tj ET 0 0 20 20 re B*", {{0, 0, 20, 20}}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    const auto found = shapes_of(c.content);
    EXPECT_EQ(found.boxes, c.boxes);
    EXPECT_EQ(found.lines, c.lines);
  }
}

TEST(DetectShapes, MissingPagesAndContentGiveNothing) {
  EXPECT_EQ(detect::page_shapes(page_with(""), 0), detect::Shapes{});
  EXPECT_EQ(detect::page_shapes(page_with("10 0 R", {{10, stream("0 0 50 50 re f")}}), 1),
            detect::Shapes{});
  EXPECT_EQ(detect::page_shapes(page_with("(text)"), 0), detect::Shapes{});
  // An array's streams are read in order as one content; other elements add nothing.
  const auto joined = detect::page_shapes(
      page_with("[10 0 R 5 11 0 R]", {{10, stream("0 0 50 50 re")}, {11, stream("f")}}), 0);
  EXPECT_EQ(joined.boxes, (std::vector<Rect>{{0, 0, 50, 50}}));
}

// A small flate stream that decodes to `size` blanks.
std::string blanks_stream(std::size_t size) {
  const std::vector<std::uint8_t> data(size, ' ');
  const auto packed = folvex_filters::flate::encode(data);
  return "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
         std::string(packed.begin(), packed.end()) + "\nendstream";
}

TEST(DetectShapes, ThePageContentShareOneBudget) {
  detect::set_page_content_limit_for_testing(64 * 1024);
  const std::string box = stream("0 0 50 50 re f");
  // One stream named many times: once the budget is spent nothing more is decoded, so the box
  // drawn after them is not read.
  std::string many = "[";
  for (int i = 0; i < 1000; ++i)
    many += "10 0 R ";
  many += "11 0 R]";
  EXPECT_TRUE(detect::page_shapes(page_with(many, {{10, blanks_stream(40 * 1024)}, {11, box}}), 0)
                  .boxes.empty());
  // Within the budget the same streams are read; a stream that cannot be decoded is passed over.
  EXPECT_EQ(detect::page_shapes(
                page_with("[10 0 R 12 0 R 11 0 R]",
                          {{10, blanks_stream(40 * 1024)},
                           {11, box},
                           {12, "<< /Length 3 /Filter /FlateDecode >>\nstream\nxyz\nendstream"}}),
                0)
                .boxes.size(),
            1u);
  detect::set_page_content_limit_for_testing(0);
}

TEST(DetectShapes, BoxesAndLinesStopAtTheirCaps) {
  std::string content;
  for (std::size_t i = 0; i < detect::max_boxes + 10; ++i)
    content += "0 0 10 10 re 0 0 m 50 0 l ";
  content += "f";
  const auto found = shapes_of(content);
  EXPECT_EQ(found.boxes.size(), detect::max_boxes);
  EXPECT_EQ(found.lines.size(), detect::max_lines);
}

} // namespace

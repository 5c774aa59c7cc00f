// The signature's visible face: numbers and dates as written, the layout of name and detail
// lines, and what mutool reads from a signed page.
#include <gtest/gtest.h>

#include <regex>

#include <fmt/format.h>

#include "folvex/model/pages.h"
#include "folvex/sign/pdf.h"
#include "folvex/testing/documents.h"
#include "signing_test_support.h"

namespace appearance_test {

using namespace folvex_sign;

TEST(Appearance, NumbersAndDates) {
  const std::pair<double, std::string> numbers[] = {{12, "12"},   {12.5, "12.5"}, {3.14159, "3.14"},
                                                    {0.001, "0"}, {-1.5, "-1.5"}, {99.999, "100"}};
  for (const auto &[n, text] : numbers)
    EXPECT_EQ(pdf::fmt(n), text) << n;
  const std::pair<std::string, std::string> dates[] = {
      {"D:20240115103000Z", "2024.01.15 10:30:00 Z"},
      {"20240115", "2024.01.15 00:00:00"},
      {"D:20240115103000+01'00'", "2024.01.15 10:30:00 +01'00'"},
      {"D", "00.00.00 00:00:00"},
      {"", "00.00.00 00:00:00"},
      {"D:2024011510", "2024.01.15 10:00:00"},
  };
  for (const auto &[date, text] : dates)
    EXPECT_EQ(pdf::display_date(date), text) << date;
}

struct Shown {
  std::string content;
  std::vector<double> bbox;
};

Shown face(const std::array<double, 4> &rect, const pdf::SignOptions &o,
           const x509::Certificate &cert, std::string_view name = "Pat Signer") {
  const auto stream = pdf::appearance(rect, name, cert, o);
  const auto doc = folvex_testing::open_objects({{1, "<< >>"}});
  auto data = stream.decoded_strict();
  EXPECT_TRUE(data);
  EXPECT_EQ(stream.dict.name("Filter"), "FlateDecode");
  return {data ? std::string(data->begin(), data->end()) : "",
          *pdf::nums(doc, stream.dict, "BBox")};
}

// (size, x, y, text) of every line shown.
std::vector<std::tuple<std::string, std::string, std::string, std::string>>
lines_of(const std::string &content) {
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> out;
  const std::regex line(R"(/Helv (\S+) Tf 1 0 0 1 (\S+) (\S+) Tm \((.*)\) Tj)");
  for (auto it = std::sregex_iterator(content.begin(), content.end(), line);
       it != std::sregex_iterator(); ++it)
    out.emplace_back((*it)[1], (*it)[2], (*it)[3], (*it)[4]);
  return out;
}

TEST(Appearance, Layout) {
  const x509::Certificate cert = signing_test::pki().certificate("p256");
  pdf::SignOptions o;
  o.date = "D:20240115103000Z";
  o.show_name = o.show_date = o.show_labels = true;
  const Shown shown = face({100, 100, 300, 150}, o, cert);
  EXPECT_EQ(shown.bbox, (std::vector<double>{0, 0, 200, 50}));
  const auto lines = lines_of(shown.content);
  // The big name in the left column at x = m = 3, at most 0.4 h = 20 high, then the three
  // details from x = 103: they start at size 12, the date needs two lines there, so they shrink
  // until 4 x 1.15 x size fits 50 - 2m, and stand top-aligned at h - m - 0.9 size.
  ASSERT_GE(lines.size(), 5u) << shown.content;
  EXPECT_EQ(std::get<1>(lines[0]), "3");
  EXPECT_LE(std::stod(std::get<0>(lines[0])), 20);
  const std::size_t first = lines.size() - 4;
  const double size = std::stod(std::get<0>(lines[first]));
  EXPECT_LT(size, 12);
  EXPECT_LE(4 * 1.15 * size, 44.01);
  EXPECT_GT(4 * 1.15 * size / 0.9, 44);
  EXPECT_NEAR(std::stod(std::get<2>(lines[first])), 50 - 3 - 0.9 * size, 0.02);
  const std::string details[] = {"Digitally signed by", "Pat Signer", "Date: 2024.01.15",
                                 "10:30:00 Z"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::get<1>(lines[first + i]), "103");
    EXPECT_EQ(std::get<3>(lines[first + i]), details[i]);
  }
  EXPECT_TRUE(shown.content.starts_with("BT\n0 g\n"));
  EXPECT_TRUE(shown.content.ends_with("ET\n"));

  // Without labels the detail column still repeats the name first.
  o.show_labels = false;
  const auto unlabelled = lines_of(face({0, 0, 200, 50}, o, cert).content);
  const auto detail = std::find_if(unlabelled.begin(), unlabelled.end(),
                                   [](const auto &l) { return std::get<1>(l) == "103"; });
  ASSERT_NE(detail, unlabelled.end());
  EXPECT_EQ(std::get<3>(*detail), "Pat Signer");

  // A long name in a narrow box wraps at the smallest size instead of shrinking further.
  pdf::SignOptions name_only;
  name_only.show_name = true;
  const auto long_name = lines_of(
      face({0, 0, 60, 40}, name_only, cert, "Maximiliana Wolfeschlegelsteinhausen Bergerdorff")
          .content);
  ASSERT_GT(long_name.size(), 2u);
  EXPECT_EQ(std::get<0>(long_name[0]), "4");
  EXPECT_EQ(std::get<0>(long_name[1]), "4");

  // Nothing chosen: an empty text object; a zero box: no content at all.
  EXPECT_EQ(face({0, 0, 50, 50}, pdf::SignOptions{}, cert).content, "BT\n0 g\nET\n");
  const Shown none = face({0, 0, 0, 0}, o, cert);
  EXPECT_EQ(none.content, "");
  EXPECT_EQ(none.bbox, (std::vector<double>{0, 0, 0, 0}));

  // Shrinking: many lines in a low box end at a size at or below 3 after the factor 0.9 steps.
  pdf::SignOptions many = o;
  many.show_dn = many.show_reason = many.show_location = true;
  many.reason = std::string(200, 'r');
  many.location = "   ";
  const auto small = lines_of(face({0, 0, 100, 20}, many, cert).content);
  ASSERT_FALSE(small.empty());
  EXPECT_LT(std::stod(std::get<0>(small.back())), 3.1);
}

// A line of mutool's structured text: its box on the shown page (y from the top), its
// direction there and its characters.
struct ShownLine {
  double x0, y0, x1, y1;
  std::string dir;
  std::string text;
};

std::vector<ShownLine> mutool_lines(const std::filesystem::path &file) {
  const auto run =
      signing_test::run_limited({"mutool", "draw", "-F", "stext", "-o", "-", file.string(), "1"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const std::regex line_re(
      R"re(<line bbox="([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+)"[^>]*dir="([^"]*)"[^>]*>)re");
  const std::regex char_re(R"re(c="([^"]*)")re");
  std::vector<ShownLine> out;
  std::smatch m;
  std::string rest = run.output;
  while (std::regex_search(rest, m, line_re)) {
    ShownLine line{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5], ""};
    const auto at = static_cast<std::size_t>(m.position(0));
    const std::size_t end = rest.find("</line>", at);
    const std::string body = rest.substr(at, end - at);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), char_re);
         it != std::sregex_iterator(); ++it)
      line.text += (*it)[1];
    out.push_back(std::move(line));
    rest = rest.substr(end);
  }
  return out;
}

pdf::SignOptions shown_options() {
  pdf::SignOptions o;
  o.date = "D:20261219103000Z";
  o.reason = "Approved";
  o.show_name = o.show_date = o.show_reason = o.show_labels = true;
  return o;
}

const std::vector<std::string> shown_texts = {"Pat Signer", "Digitally signed by", "Pat Signer",
                                              "Reason: Approved", "Date: 2026.12.19 10:30:00 Z"};

// mutool's text of the signed page: the appearance's lines inside the widget's rectangle.
TEST(Appearance, MutoolFindsTheLinesInTheRectangle) {
  using namespace signing_test;
  const auto doc = folvex_testing::form_document("", {""}, {});
  pdf::SignOptions o = shown_options();
  o.rect = std::array<double, 4>{72, 600, 472, 680};
  auto out = pdf::sign_inner(doc, pki().id("p256"), o, nullptr);
  ASSERT_TRUE(out) << out.error().message();
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "signed.pdf", *out);
  std::vector<std::string> texts;
  // Page space is 792 high; mutool's boxes count y from the top.
  for (const ShownLine &l : mutool_lines(dir / "signed.pdf")) {
    EXPECT_GE(l.x0, 72 - 0.5);
    EXPECT_LE(l.x1, 472 + 0.5);
    EXPECT_GE(l.y0, 792 - 680 - 0.5);
    EXPECT_LE(l.y1, 792 - 600 + 0.5);
    texts.push_back(l.text);
  }
  EXPECT_EQ(texts, shown_texts);
}

// On a turned page the face reads upright in the box the user drew on the page as shown: every
// line mutool finds runs left to right on the shown page, inside that box, with the upright
// face's lines in their order (not one word a line), and pdfsig calls the signature valid. An
// existing field on a turned page (no /P: found through the page's /Annots) is turned as well.
TEST(Appearance, UprightOnTurnedPages) {
  using namespace signing_test;
  struct Case {
    int rotate;
    bool existing;
  };
  const Case cases[] = {{0, false}, {90, false}, {180, false}, {270, false}, {270, true}};
  // The drawn box on the shown page, y up from its lower left corner.
  const double sx0 = 72, sy0 = 400, sx1 = 472, sy1 = 480;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "/Rotate " << c.rotate << (c.existing ? " field" : ""));
    const std::string turn = "/Rotate " + std::to_string(c.rotate);
    auto blank = folvex_testing::form_document("", {""}, {}, turn);
    const auto page = folvex_model::pages::page_at(blank, 0);
    ASSERT_TRUE(page);
    const auto m = page->view_matrix(blank);
    const auto user = [&](double x, double y) {
      return std::pair{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
    };
    const auto [ux0, uy0] = user(sx0, sy0);
    const auto [ux1, uy1] = user(sx1, sy1);
    const std::array<double, 4> rect = {std::min(ux0, ux1), std::min(uy0, uy1), std::max(ux0, ux1),
                                        std::max(uy0, uy1)};
    pdf::SignOptions o = shown_options();
    auto doc = std::move(blank);
    if (c.existing) {
      doc = folvex_testing::form_document(
          "<< /Fields [5 0 R] >>", {"[5 0 R]"},
          {{5, fmt::format("<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget "
                           "/Rect [{} {} {} {}] /F 4 >>",
                           rect[0], rect[1], rect[2], rect[3])}},
          turn);
      o.field = "Approval";
    } else {
      o.rect = rect;
    }
    auto out = pdf::sign_inner(doc, pki().id("p256"), o, nullptr);
    ASSERT_TRUE(out) << out.error().message();
    folvex_testing::TempDir dir;
    folvex_testing::write_file(dir / "signed.pdf", *out);
    const double shown_height = c.rotate % 180 == 0 ? 792 : 612;
    std::vector<std::string> texts;
    for (const ShownLine &l : mutool_lines(dir / "signed.pdf")) {
      EXPECT_EQ(l.dir, "1 0") << l.text;
      EXPECT_GE(l.x0, sx0 - 0.5) << l.text;
      EXPECT_LE(l.x1, sx1 + 0.5) << l.text;
      EXPECT_GE(l.y0, shown_height - sy1 - 0.5) << l.text;
      EXPECT_LE(l.y1, shown_height - sy0 + 0.5) << l.text;
      texts.push_back(l.text);
    }
    EXPECT_EQ(texts, shown_texts);
    const std::string report = pdfsig(dir / "signed.pdf");
    EXPECT_NE(report.find("Signature Validation: Signature is Valid."), std::string::npos)
        << report;
  }
}

} // namespace appearance_test

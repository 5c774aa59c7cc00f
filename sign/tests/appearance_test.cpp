// The signature's visible face: numbers and dates as written, the layout of name and detail
// lines, and what mutool reads from a signed page.
#include <gtest/gtest.h>

#include <regex>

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

// mutool's text of the signed page: the appearance's lines inside the widget's rectangle.
TEST(Appearance, MutoolFindsTheLinesInTheRectangle) {
  using namespace signing_test;
  const auto doc = folvex_testing::form_document("", {""}, {});
  pdf::SignOptions o;
  o.date = "D:20261219103000Z";
  o.rect = std::array<double, 4>{72, 600, 472, 680};
  o.reason = "Approved";
  o.show_name = o.show_date = o.show_reason = o.show_labels = true;
  auto out = pdf::sign_inner(doc, pki().id("p256"), o, nullptr);
  ASSERT_TRUE(out) << out.error().message();
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "signed.pdf", *out);
  const auto run =
      run_limited({"mutool", "draw", "-F", "stext", "-o", "-", (dir / "signed.pdf").string(), "1"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // Page space is 792 high; mutool's boxes count y from the top.
  const std::regex line_re(R"re(<line bbox="([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+)"[^>]*>)re");
  const std::regex char_re(R"re(c="([^"]*)")re");
  std::vector<std::string> texts;
  std::smatch m;
  std::string rest = run.output;
  while (std::regex_search(rest, m, line_re)) {
    const double x0 = std::stod(m[1]), y0 = std::stod(m[2]), x1 = std::stod(m[3]),
                 y1 = std::stod(m[4]);
    EXPECT_GE(x0, 72 - 0.5);
    EXPECT_LE(x1, 472 + 0.5);
    EXPECT_GE(y0, 792 - 680 - 0.5);
    EXPECT_LE(y1, 792 - 600 + 0.5);
    const std::size_t end = rest.find("</line>", static_cast<std::size_t>(m.position(0)));
    std::string body = rest.substr(static_cast<std::size_t>(m.position(0)),
                                   end - static_cast<std::size_t>(m.position(0)));
    std::string text;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), char_re);
         it != std::sregex_iterator(); ++it)
      text += (*it)[1];
    texts.push_back(text);
    rest = rest.substr(end);
  }
  const std::vector<std::string> want = {"Pat Signer", "Digitally signed by", "Pat Signer",
                                         "Reason: Approved", "Date: 2026.12.19 10:30:00 Z"};
  EXPECT_EQ(texts, want) << run.output.substr(0, 2000);
}

} // namespace appearance_test

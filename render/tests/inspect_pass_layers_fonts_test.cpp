// Layers with their default visibility and radio-button groups; the pages' fonts against
// pdffonts on generated and corpus files, and the naming, embedding and ordering rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "folvex/testing/testing.h"
#include "summary_fixture.h"

namespace {

using folvex_render::inspect::FontInfo;
using folvex_render::inspect::Layer;
using folvex_render::inspect::ObjectId;
using folvex_render_tests::Doc;
using folvex_render_tests::summarise;

TEST(SummaryLayers, DefaultVisibilityAndNames) {
  struct Case {
    const char *what;
    std::string config;        // the default configuration's entries
    std::vector<bool> visible; // of layers 10, 11 and 12
  };
  const Case cases[] = {
      {"no configuration", "", {true, true, true}},
      {"listed in both ON and OFF is hidden",
       "/ON [10 0 R] /OFF [10 0 R 11 0 R]",
       {false, false, true}},
      {"BaseState OFF with one layer ON", "/BaseState /OFF /ON [11 0 R]", {false, true, false}},
      {"BaseState Unchanged counts as ON",
       "/BaseState /Unchanged /OFF [12 0 R]",
       {true, true, false}},
      {"ON and OFF that are not arrays are ignored",
       "/BaseState /OFF /ON 11 0 R",
       {false, false, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Doc doc;
    doc.catalog_extra = fmt::format(
        "/OCProperties << /OCGs [10 0 R 11 0 R 12 0 R 5 13 0 R] /D << {} >> >>", c.config);
    doc.objects = {{10, "<< /Type /OCG /Name (Ink) >>"},
                   {11, "<< /Type /OCG /Name <FEFF004D00610070> >>"},
                   {12, "<< /Type /OCG >>"},
                   {13, "(not a group)"}};
    auto info = summarise(doc.text());
    ASSERT_EQ(info.layers.size(), 3u);
    EXPECT_EQ(info.layers[0], (Layer{"Ink", {10, 0}, c.visible[0]}));
    EXPECT_EQ(info.layers[1], (Layer{"Map", {11, 0}, c.visible[1]}));
    EXPECT_EQ(info.layers[2], (Layer{"Layer", {12, 0}, c.visible[2]}));
  }
}

TEST(SummaryLayers, RadioButtonGroups) {
  std::string big;
  for (int i = 0; i < 5000; ++i)
    big += fmt::format("{} 0 R ", 100 + i);
  struct Case {
    const char *what;
    std::string groups;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {"a group of one adds nothing", "[[10 0 R] [10 0 R 11 0 R]]", {2}},
      {"entries that are not references or arrays are skipped",
       "[(x) [10 0 R 5 /N 11 0 R 12 0 R]]",
       {3}},
      {"4,096 references over all groups", fmt::format("[[{}] [10 0 R 11 0 R]]", big), {4096}},
      {"not an array", "10 0 R", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Doc doc;
    doc.catalog_extra = fmt::format("/OCProperties << /OCGs [] /D << /RBGroups {} >> >>", c.groups);
    doc.objects = {{10, "<< /Type /OCG >>"}, {11, "<< /Type /OCG >>"}, {12, "<< /Type /OCG >>"}};
    auto info = summarise(doc.text());
    std::vector<std::size_t> sizes;
    for (const auto &g : info.layer_groups)
      sizes.push_back(g.size());
    EXPECT_EQ(sizes, c.sizes);
  }
  Doc doc;
  doc.catalog_extra = "/OCProperties << /OCGs [] /D << /RBGroups [[11 0 R 10 2 R]] >> >>";
  auto info = summarise(doc.text());
  ASSERT_EQ(info.layer_groups.size(), 1u);
  EXPECT_EQ(info.layer_groups[0], (std::vector<ObjectId>{{11, 0}, {10, 2}}));
}

// The pages' fonts as pdffonts lists them, reduced to what the summary keeps: (name without
// subset prefix, kind of font program, embedded, subset), one line per distinct font.
std::set<std::tuple<std::string, std::string, bool, bool>>
pdffonts_reading(const std::filesystem::path &file) {
  auto result = folvex_testing::run_tool({"pdffonts", file.string()});
  EXPECT_EQ(result.exit_code, 0);
  std::set<std::tuple<std::string, std::string, bool, bool>> fonts;
  std::size_t at = 0, line = 0;
  while (at < result.output.size()) {
    std::size_t end = result.output.find('\n', at);
    if (end == std::string::npos)
      end = result.output.size();
    const std::string text = result.output.substr(at, end - at);
    at = end + 1;
    if (line++ < 2 || text.size() < 63)
      continue;
    auto trimmed = [](std::string s) {
      while (!s.empty() && s.back() == ' ')
        s.pop_back();
      return s;
    };
    std::string name = trimmed(text.substr(0, 36));
    const std::string type = trimmed(text.substr(37, 17));
    const bool embedded = text.substr(72, 3) == "yes";
    const bool subset = text.substr(76, 3) == "yes";
    if (name == "[none]")
      name = "(unnamed)";
    if (subset && name.size() > 7 && name[6] == '+')
      name = name.substr(7);
    std::string kind = type.starts_with("CID")        ? "Type0"
                       : type.starts_with("Type 1")   ? "Type1"
                       : type.starts_with("TrueType") ? "TrueType"
                       : type.starts_with("Type 3")   ? "Type3"
                                                      : type;
    fonts.emplace(name, kind, embedded, subset);
  }
  return fonts;
}

TEST(SummaryFonts, MatchPdffonts) {
  ASSERT_TRUE(folvex_testing::require_tool("pdffonts"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  ASSERT_TRUE(folvex_testing::require_tool("gs"));
  folvex_testing::TempDir tmp;
  // Whole TrueType, standard Type 1 and CID fonts from mutool; ghostscript re-embeds them all as
  // subsets, with one face subset twice on different pages.
  folvex_testing::write_file(tmp / "page.txt",
                             "%%MediaBox 0 0 300 300\n"
                             "%%Font F1 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n"
                             "%%Font F2 Times-Roman\n"
                             "%%CJKFont F3 zh-Hans\n"
                             "BT /F1 12 Tf 10 10 Td (Hello) Tj ET\n"
                             "BT /F2 12 Tf 10 40 Td (Hello) Tj ET\n"
                             "BT /F3 12 Tf 10 70 Td <4e2d> Tj ET\n");
  folvex_testing::write_file(tmp / "fonts.ps",
                             "/Times-Roman findfont 12 scalefont setfont 72 700 moveto (A) show\n"
                             "/Courier findfont 12 scalefont setfont 72 660 moveto (B) show\n"
                             "showpage\n"
                             "/Times-Roman findfont 12 scalefont setfont 72 700 moveto (C) show\n"
                             "/Symbol findfont 12 scalefont setfont 72 680 moveto (abc) show\n"
                             "showpage\n");
  ASSERT_EQ(folvex_testing::run_tool({"mutool", "create", "-o", (tmp / "whole.pdf").string(),
                                      (tmp / "page.txt").string()})
                .exit_code,
            0);
  ASSERT_EQ(folvex_testing::run_tool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite",
                                      "-dPDFSETTINGS=/prepress",
                                      "-sOutputFile=" + (tmp / "subset.pdf").string(),
                                      (tmp / "whole.pdf").string(), (tmp / "fonts.ps").string()})
                .exit_code,
            0);
  const std::vector<std::filesystem::path> files = {
      tmp / "whole.pdf",
      tmp / "subset.pdf",
      folvex_testing::corpus_dir() / "qpdf/lin1.pdf",
      folvex_testing::corpus_dir() / "safedocs/Miscellaneous-Targeted-Test-PDFs/utf16LE-test.pdf",
      folvex_testing::corpus_dir() / "safedocs/CompactedSyntax/CompactedPDFSyntaxTest.pdf",
  };
  for (const auto &file : files) {
    SCOPED_TRACE(file.string());
    const auto bytes = folvex_testing::read_file(file);
    auto info = summarise(std::string(bytes.begin(), bytes.end()));
    std::set<std::tuple<std::string, std::string, bool, bool>> ours;
    for (const FontInfo &f : info.fonts)
      ours.emplace(f.name, f.subtype, f.embedded, f.subset);
    const auto expected = pdffonts_reading(file);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ours, expected);
    EXPECT_TRUE(std::ranges::is_sorted(info.fonts, {}, &FontInfo::name));
  }
}

TEST(SummaryFonts, NamesEmbeddingEncodingsAndOrder) {
  Doc doc;
  doc.page_extra = {
      "/Resources << /Font << /F1 10 0 R /F2 11 0 R /F3 12 0 R /F4 13 0 R /F5 14 0 R /F6 15 0 R "
      ">> >>",
      "/Resources << /Font << /A 16 0 R /B 17 0 R /C 18 0 R /D 10 0 R >> >>"};
  doc.objects = {
      {10, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica /FontDescriptor 30 0 R "
           "/Encoding /WinAnsiEncoding >>"},
      {11, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDE+Times /Encoding << /Differences [1 "
           "/a] >> >>"},
      {12, "<< /Type /Font /Subtype /Type3 /Encoding 33 0 R >>"},
      {13, "<< /Type /Font /Subtype /Type0 /BaseFont /Zed /Encoding 32 0 R /DescendantFonts [20 0 "
           "R] >>"},
      {14, "<< /Type /Font /Subtype /TrueType /BaseFont 34 0 R >>"},
      {15, "<< /Type /Font /BaseFont /abcdef+Low >>"},
      {16, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>"},
      {17, "<< /Type /Font /Subtype /Type1 /BaseFont /QWERTY+Helvetica /FontDescriptor 30 0 R >>"},
      {18, "<< /Type /Font /Subtype /Type1 /BaseFont /Ar\xff >>"},
      {20, "<< /Type /Font /Subtype /CIDFontType2 /FontDescriptor 31 0 R >>"},
      {30, "<< /Type /FontDescriptor /FontFile 40 0 R >>"},
      {31, "<< /Type /FontDescriptor /FontFile2 40 0 R >>"},
      {32, folvex_render_tests::stream_object("/Type /CMap", "")},
      {33, "<< /Differences [0 /a] >>"},
      {34, "/Indirect"},
      {40, folvex_render_tests::stream_object("", "font")},
  };
  auto info = summarise(doc.text());
  const std::vector<FontInfo> expected = {
      {"(unnamed)", "Type3", "Custom", true, false},
      {"(unnamed)", "TrueType", std::nullopt, false, false},
      {"ABCDE+Times", "Type1", "Custom", false, false},
      {"Ar\xef\xbf\xbd", "Type1", std::nullopt, false, false},
      {"Helvetica", "Type1", "WinAnsiEncoding", true, true},
      {"Helvetica", "Type1", std::nullopt, false, true},
      {"Zed", "Type0", "Embedded CMap", true, false},
      {"abcdef+Low", "", std::nullopt, false, false},
  };
  EXPECT_EQ(info.fonts, expected);
}

} // namespace

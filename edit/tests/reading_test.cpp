// Reading page text as lines and paragraphs: the joining rules, the drawn forms, the text state.
#include <gtest/gtest.h>

#include <cmath>

#include "edit_pages.h"
#include "folvex/edit/paragraphs.h"

namespace reading_test {
namespace {

using edit_pages::page_with;
using edit_pages::pages_with;
using folvex_edit::text::BlockStyle;
using folvex_edit::text::text_blocks;
using folvex_edit::text::text_lines;

std::vector<std::string> line_texts(const folvex_cos::document::Document& doc) {
  auto lines = text_lines(doc, 0);
  EXPECT_TRUE(lines);
  std::vector<std::string> out;
  if (lines)
    for (const auto& line : *lines) out.push_back(line.text);
  return out;
}

std::vector<std::string> block_texts(const folvex_cos::document::Document& doc) {
  auto blocks = text_blocks(doc, 0);
  EXPECT_TRUE(blocks);
  std::vector<std::string> out;
  if (blocks)
    for (const auto& block : *blocks) out.push_back(block.text);
  return out;
}

TEST(EditReading, ShowsJoinIntoLinesByTheirGaps) {
  struct Case {
    const char* content;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // A TJ gap of 3 text units at size 10 exceeds a fifth of the size: a space.
      {"BT /F1 10 Tf 100 700 Td [(A) -300 (B)] TJ ET", {"A B"}},
      {"BT /F1 10 Tf 100 700 Td [(A) -150 (B)] TJ ET", {"AB"}},
      {"BT /F1 10 Tf 100 700 Td [-300 (A)] TJ ET", {" A"}},
      // Nothing is shown, and nothing moves, before a font is set.
      {"BT 100 700 Td (X) Tj /F1 10 Tf (Y) Tj ET", {"Y"}},
      // "A" ends at 106.67: a gap of 13.3 (under three sizes) joins with a space, 33.3 does not.
      {"BT /F1 10 Tf 100 700 Td (A) Tj 20 0 Td (B) Tj ET", {"A B"}},
      {"BT /F1 10 Tf 100 700 Td (A) Tj 40 0 Td (B) Tj ET", {"A", "B"}},
      // Different text objects, fonts, sizes or colours never share a line.
      {"BT /F1 10 Tf 100 700 Td (A) Tj ET BT /F1 10 Tf 107 700 Td (B) Tj ET", {"A", "B"}},
      {"BT /F1 10 Tf 100 700 Td (A) Tj /F2 10 Tf (B) Tj ET", {"A", "B"}},
      {"BT /F1 10 Tf 100 700 Td (A) Tj /F1 11 Tf (B) Tj ET", {"A", "B"}},
      {"BT /F1 10 Tf 100 700 Td (A) Tj 1 0 0 rg (B) Tj ET", {"A", "B"}},
      // A word split over two content streams makes two lines.
      {"BT /F1 10 Tf 100 700 Td (wo) Tj\x1e(rd) Tj ET", {"wo", "rd"}},
      // Lines of white space only are dropped.
      {"BT /F1 10 Tf 100 700 Td (   ) Tj 0 -20 Td (B) Tj ET", {"B"}},
      // Character spacing moves the next show along: it still joins, without a gap.
      {"BT /F1 10 Tf 100 700 Td 35 Tc (A) Tj 0 Tc (B) Tj ET", {"AB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(line_texts(pages_with({c.content})), c.lines);
  }
}

TEST(EditReading, LinesGroupIntoParagraphsByDistanceAlignmentAndHyphens) {
  struct Case {
    const char* content;
    std::vector<std::string> blocks;
  };
  const Case cases[] = {
      {"BT /F1 10 Tf 100 700 Td (one) Tj 0 -12 Td (two) Tj ET", {"one two"}},
      {"BT /F1 10 Tf 100 700 Td (one) Tj 0 -7.9 Td (two) Tj ET", {"one", "two"}},
      {"BT /F1 10 Tf 100 700 Td (one) Tj 0 -25 Td (two) Tj ET", {"one", "two"}},
      // After a first distance of 12 a third line 15 below starts a new paragraph.
      {"BT /F1 10 Tf 100 700 Td (one) Tj 0 -12 Td (two) Tj 0 -15 Td (three) Tj ET",
       {"one two", "three"}},
      {"BT /F1 10 Tf 100 700 Td (exam-) Tj 0 -12 Td (ple) Tj ET", {"example"}},
      {"BT /F1 10 Tf 100 700 Td (end) Tj 0 -12 Td (next) Tj ET", {"end next"}},
      // Centred and right-aligned lines still join; a line far to the right does not.
      {"BT /F1 10 Tf 100 700 Td (a wide first line) Tj 20 -12 Td (middle) Tj ET",
       {"a wide first line middle"}},
      {"BT /F1 10 Tf 100 700 Td (first) Tj 200 -12 Td (far) Tj ET", {"first", "far"}},
      // A different face or colour ends the paragraph.
      {"BT /F1 10 Tf 100 700 Td (one) Tj /F2 10 Tf 0 -12 Td (two) Tj ET", {"one", "two"}},
      {"BT /F1 10 Tf 100 700 Td ( padded ) Tj 0 -12 Td (next) Tj ET", {"padded next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(block_texts(pages_with({c.content})), c.blocks);
  }
}

TEST(EditReading, ParagraphTrimKeepsIdeographicSpaces) {
  // A font whose code 1 reads as U+3000 IDEOGRAPHIC SPACE.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange "
      "<00> <FF> endcodespacerange 2 beginbfchar <01> <3000> <41> <0041> endbfchar endcmap "
      "CMapName currentdict /CMap defineresource pop end end";
  const auto doc = pages_with(
      {"BT /F1 10 Tf 100 700 Td <0101> Tj 0 -30 Td <010141> Tj ET"},
      "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 9 0 R >>",
      {{9, edit_pages::stream_object(cmap)}});
  EXPECT_EQ(line_texts(doc), std::vector<std::string>{"\u3000\u3000A"});
  EXPECT_EQ(block_texts(doc), std::vector<std::string>{"\u3000\u3000A"});
  EXPECT_FALSE(folvex_edit::text::paragraph_separator(U'\u3000'));
  EXPECT_TRUE(folvex_edit::text::paragraph_separator(U'\u00A0'));
}

TEST(EditReading, LineRecordsItsGeometryAndState) {
  const auto doc = page_with(
      "q 2 0 0 2 0 0 cm BT /F1 10 Tf 1 0 0 rg 3 Tw 50 300 Td (Hi) Tj ( there) Tj ET Q");
  auto lines = text_lines(doc, 0);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 1u);
  const auto& line = lines->front();
  EXPECT_EQ(line.text, "Hi there");
  EXPECT_EQ(line.ops.size(), 2u);
  EXPECT_DOUBLE_EQ(line.x, 100);
  EXPECT_DOUBLE_EQ(line.y, 600);
  EXPECT_DOUBLE_EQ(line.size, 20);
  EXPECT_DOUBLE_EQ(line.v_scale, 2);
  EXPECT_EQ(line.color, (std::array<double, 3>{1, 0, 0}));
  EXPECT_EQ(line.state.font, "F1");
  EXPECT_DOUBLE_EQ(line.state.word_spacing, 3);
  EXPECT_EQ(line.base_font, "Helvetica");
  EXPECT_FALSE(line.bt_state.font);  // no font before the text object
  EXPECT_EQ(line.bt_state.size, 0);
  EXPECT_LT(line.bbox[1], 600);
  EXPECT_GT(line.bbox[3], 600);
}

TEST(EditReading, MissingPagesAndEmptyContent) {
  const auto doc = pages_with({"", "", "", "", "", "", ""});
  const auto past = text_blocks(doc, 7);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message(), "page 7 does not exist");
  EXPECT_TRUE(text_blocks(doc, 6)->empty());
  // A page without Contents, and one whose content stream is a dictionary.
  auto none = folvex_testing::open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
       {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [5 0 R 6 0 R] >>"},
       {5, "<< /Not /AStream >>"},
       {6, edit_pages::stream_object("BT /F9 10 Tf 10 10 Td (x) Tj ET")}});
  EXPECT_TRUE(text_lines(none, 0)->empty());
  EXPECT_TRUE(folvex_edit::text::reading_blocks(none, 0)->empty());
  auto page = folvex_edit::text::page_dict(none, 1);
  ASSERT_TRUE(page);
  const auto elements = folvex_edit::text::content_streams(none, page->dict);
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_TRUE(elements[0].bytes.empty());
  // A font missing from the resources reads with Helvetica's metrics.
  EXPECT_EQ(text_lines(none, 1)->at(0).text, "x");
}

TEST(EditReading, FormTextIsReadAtItsDoButIsNotEditable) {
  const std::string form = "BT /F1 10 Tf 0 0 Td (inside) Tj ET";
  const auto doc = pages_with(
      {"BT /F1 10 Tf 100 700 Td (before) Tj ET q 1 0 0 1 100 500 cm /Fm1 Do Q "
       "BT /F1 10 Tf 100 300 Td (after) Tj ET"},
      edit_pages::standard_fonts,
      {{10, edit_pages::stream_object(
                form, fmt::format("/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
                                  "/Matrix [1 0 0 1 5 /x] /Resources << /Font << {} >> >>",
                                  edit_pages::standard_fonts))}});
  std::vector<std::string> reading;
  const auto blocks = folvex_edit::text::reading_blocks(doc, 0);
  ASSERT_TRUE(blocks);
  for (const auto& block : *blocks) reading.push_back(block.text);
  EXPECT_EQ(reading, (std::vector<std::string>{"before", "inside", "after"}));
  EXPECT_EQ(block_texts(doc), (std::vector<std::string>{"before", "after"}));
  // The form's matrix of five numbers and a name is not used: the text stands at the cm.
  auto record = folvex_edit::text::page_dict(doc, 0);
  std::size_t forms = 0;
  auto call = folvex_edit::text::form_call(doc, *doc.resolve(*record->dict.get("Resources"))->as_dict(),
                                           "Fm1", folvex_content::Matrix{1, 0, 0, 1, 100, 500}, {},
                                           forms);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->matrix, (folvex_content::Matrix{1, 0, 0, 1, 100, 500}));
  EXPECT_EQ(forms, 1u);
}

TEST(EditReading, FormsAreEnteredWithinTheirLimits) {
  // Fm1 draws itself; Fm2 is a plain form.
  const auto doc = pages_with(
      {"/Fm1 Do"}, edit_pages::standard_fonts,
      {{10, edit_pages::stream_object("/Fm1 Do", "/Subtype /Form /BBox [0 0 1 1]")}});
  auto record = folvex_edit::text::page_dict(doc, 0);
  const auto resources = *doc.resolve(*record->dict.get("Resources"))->as_dict();
  std::size_t forms = 0;
  const folvex_cos::object::ObjRef self{10, 0};
  EXPECT_FALSE(folvex_edit::text::form_call(doc, resources, "Fm1", {}, {self}, forms));
  const std::vector<folvex_cos::object::ObjRef> deep(12, folvex_cos::object::ObjRef{99, 0});
  EXPECT_FALSE(folvex_edit::text::form_call(doc, resources, "Fm1", {}, deep, forms));
  forms = 4096;
  EXPECT_FALSE(folvex_edit::text::form_call(doc, resources, "Fm1", {}, {}, forms));
  forms = 4095;
  EXPECT_TRUE(folvex_edit::text::form_call(doc, resources, "Fm1", {}, {}, forms));
  EXPECT_EQ(forms, 4096u);
  EXPECT_FALSE(folvex_edit::text::form_call(doc, resources, "Missing", {}, {}, forms = 0));
  // Reading the page that draws a form drawing itself ends.
  EXPECT_TRUE(folvex_edit::text::reading_blocks(doc, 0)->empty());
}

TEST(EditReading, FillColourOfAState) {
  using folvex_content::Op;
  using folvex_cos::object::Object;
  struct Case {
    std::vector<Op> ops;
    std::array<double, 3> rgb;
  };
  const Case cases[] = {
      {{Op::make("rg", {Object(0.2), Object(0.4), Object(1.5)})}, {0.2, 0.4, 1.0}},
      {{Op::make("g", {Object(0.5)})}, {0.5, 0.5, 0.5}},
      {{Op::make("k", {Object(0), Object(0), Object(0), Object(1)})}, {0, 0, 0}},
      {{Op::make("k", {Object(0.5), Object(0), Object(0), Object(0.5)})}, {0.25, 0.5, 0.5}},
      {{Op::make("k", {})}, {1, 1, 1}},
      {{Op::make("cs", {Object::name("DeviceRGB")}), Op::make("sc", {Object(1), Object(0), Object(0)})},
       {0, 0, 0}},
      {{Op::make("g", {Object(1)}), Op::make("cs", {Object::name("X")})}, {1, 1, 1}},
      {{Op::make("rg", {Object::name("x"), Object(1)})}, {0, 1, 0}},
      {{}, {0, 0, 0}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto rgb = folvex_edit::text::fill_color(cases[i].ops);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], cases[i].rgb[c], 1e-12);
  }
  // The interpreter keeps a "cs" before the latest "sc".
  const auto doc = page_with(
      "/CS0 cs 1 sc 0.5 sc BT /F1 10 Tf 10 10 Td (x) Tj ET 0.5 g BT /F1 10 Tf 10 50 Td (y) Tj ET");
  auto lines = text_lines(doc, 0);
  ASSERT_EQ(lines->size(), 2u);
  ASSERT_EQ(lines->at(0).state.fill_ops.size(), 2u);
  EXPECT_EQ(lines->at(0).state.fill_ops[0].operator_, "cs");
  EXPECT_EQ(lines->at(0).state.fill_ops[1].operands[0], Object(0.5));
  EXPECT_EQ(lines->at(1).color, (std::array<double, 3>{0.5, 0.5, 0.5}));
}

TEST(EditReading, SavedStatesAreBoundedAndStayBalanced) {
  // 3,000 saves, a size change inside them and 3,000 restores: past the kept depth saves are
  // only counted, yet every restore still pairs with its save.
  std::string content = "BT /F1 10 Tf ET ";
  for (int i = 0; i < 3000; ++i) content += "q ";
  content += "BT /F1 30 Tf 100 100 Td (deep) Tj ET ";
  for (int i = 0; i < 3000; ++i) content += "Q ";
  content += "BT 100 700 Td (top) Tj ET";
  auto lines = text_lines(page_with(content), 0);
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_DOUBLE_EQ(lines->at(0).size, 30);
  EXPECT_DOUBLE_EQ(lines->at(1).size, 10);
  // Restores without saves are ignored.
  auto unbalanced = text_lines(page_with("Q Q BT /F1 12 Tf 1 1 Td (x) Tj ET Q"), 0);
  EXPECT_EQ(unbalanced->size(), 1u);
}

TEST(EditReading, OverlappingLinesAndStyleEquality) {
  folvex_edit::text::TextLine a;
  a.bbox = {0, 0, 10, 10};
  a.ops = {1, 2};
  folvex_edit::text::TextLine b;
  b.bbox = {6, 0, 16, 10};  // 40 % under the rectangle
  b.ops = {3};
  const auto ops = folvex_edit::text::coincident_ops({a, b}, {{0, 0, 10, 10}});
  EXPECT_EQ(ops, (std::set<std::size_t>{1, 2}));
  EXPECT_TRUE(folvex_edit::text::coincident_ops({a}, {{0, 0, 0, 10}}).empty());

  EXPECT_EQ(BlockStyle{}, BlockStyle{});
  BlockStyle nan;
  nan.size = std::nan("");
  EXPECT_FALSE(nan == nan);
  BlockStyle bold;
  bold.face = folvex_edit::added::FamilyStyle{folvex_edit::added::Family::Times, true, false};
  BlockStyle regular = bold;
  regular.face->bold = false;
  EXPECT_NE(bold, regular);
}

}  // namespace
}  // namespace reading_test

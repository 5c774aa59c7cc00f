// Moving chosen paragraphs by one offset without disturbing the text around them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "edit_pages.h"
#include "folvex/edit/group_moves.h"
#include "folvex/edit/paragraphs.h"

namespace {

namespace tx = folvex_edit::text;

// Turns success and failure into one string, so a single comparison covers both and a failed one
// prints the message.
std::string group_move_error(const std::expected<void, folvex_edit::EditError>& result) {
  return result ? std::string("success") : result.error().message();
}

// The first-show baseline start of each line, for checking where text went.
std::vector<std::pair<double, double>> line_starts(const folvex_cos::document::Document& doc) {
  // Reads page 0 only. If the lines cannot be read, the expectation fails and the list stays
  // empty, which the callers' size assertions then catch; gtest's ASSERT macros cannot be used in
  // a function that returns a value.
  std::vector<std::pair<double, double>> out;
  const auto lines = tx::text_lines(doc, 0);
  EXPECT_TRUE(lines);
  if (lines)
    for (const auto& line : *lines) out.emplace_back(line.x, line.y);
  return out;
}

// A composite font whose code 1 reads as "A"; the caller adds its Encoding and closes it.
const std::string composite_font =
    "<< /Type /Font /Subtype /Type0 /BaseFont /X /ToUnicode 29 0 R /DescendantFonts [<< /Type "
    "/Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering "
    "(Identity) /Supplement 0 >> /DW 500 >>] ";

// The number 29 must match the ToUnicode reference in `composite_font`. The codespace is two bytes
// wide, so <0001> is one code, and it reads as U+0041.
std::pair<std::uint32_t, std::string> composite_to_unicode() {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <0000> "
      "<FFFF> endcodespacerange 1 beginbfchar <0001> <0041> endbfchar endcmap end end";
  return {29, edit_pages::stream_object(cmap)};
}

// A move has to leave the text state as the original show left it, or whatever follows in the same
// text object would shift too. Each show is therefore bracketed by a change and its reverse: TJ
// numbers for the horizontal part, the text rise (Ts) for the vertical.
TEST(TranslateBlocks, WrapsEachShowInAdjustmentsThatUndoThemselves) {
  struct Case {
    const char* what;
    std::string content;
    double dx;
    double dy;
    std::vector<std::string> want;
  };
  // TJ numbers are thousandths of the font size and are subtracted, so 10 units right at size 12
  // is -10 / 12 * 1000 = -833.33, and the same number with a plus sign takes the pen back. The
  // quote operators also move to the next line, so they are split: T* comes first, then the rise,
  // then a plain Tj. The double quote also sets word and character spacing, which must stay in
  // force afterwards, so Tw and Tc are written out and not undone.
  const std::vector<Case> cases = {
      {"horizontal", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET", 10, 0,
       {"BT", "/F1 12 Tf", "72 700 Td", "[-833.3333333333334] TJ", "(Hello) Tj",
        "[833.3333333333334] TJ", "ET"}},
      {"vertical", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET", 0, 5,
       {"BT", "/F1 12 Tf", "72 700 Td", "5 Ts", "(Hello) Tj", "0 Ts", "ET"}},
      {"a quote is taken apart", "BT /F1 10 Tf 14 TL 72 700 Td ('Hi) ' ET", 0, 5,
       {"BT", "/F1 10 Tf", "14 TL", "72 700 Td", "T*", "5 Ts", "('Hi) Tj", "0 Ts", "ET"}},
      {"a double quote keeps its spacing", "BT /F1 10 Tf 14 TL 72 700 Td 1 2 (Hi) \" ET", 0, 5,
       {"BT", "/F1 10 Tf", "14 TL", "72 700 Td", "1 Tw", "2 Tc", "T*", "5 Ts", "(Hi) Tj", "0 Ts",
        "ET"}},
      {"invisible text moves", "BT 3 Tr /F1 10 Tf 72 700 Td (Hi) Tj ET", 0, 5,
       {"BT", "3 Tr", "/F1 10 Tf", "72 700 Td", "5 Ts", "(Hi) Tj", "0 Ts", "ET"}},
      {"horizontal composite text moves", "BT /F9 10 Tf 72 700 Td <0001> Tj ET", 0, 5,
       {"BT", "/F9 10 Tf", "72 700 Td", "5 Ts", "<0001> Tj", "0 Ts", "ET"}},
  };
  // `composite_font` is left open, so the Encoding and the closing brackets are added here.
  // Identity-H writes horizontally, which is what lets the F9 case move.
  const std::string fonts = std::string(edit_pages::standard_fonts) + " /F9 " + composite_font +
                            "/Encoding /Identity-H >>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = edit_pages::pages_with({c.content}, fonts, {composite_to_unicode()});
    ASSERT_EQ(group_move_error(tx::translate_blocks(doc, 0, {0}, c.dx, c.dy)), "success");
    // The whole operator list is compared, so a stray or missing operator fails as well as a wrong
    // number.
    EXPECT_EQ(edit_pages::op_lines(doc), c.want);
  }
}

TEST(TranslateBlocks, MovesOnlyTheChosenTextAndKeepsTheRestInPlace) {
  // The second paragraph shares the first's text object; a newline goes before a replacement
  // that touched the operator before it.
  auto doc = edit_pages::page_with(
      "BT /F1 12 Tf 72 700 Td[(Moved)]TJ 0 -200 Td (Stays) Tj ET");
  // The starts are (72, 700) and, after the relative `0 -200 Td`, (72, 500). The gap is what makes
  // them two paragraphs.
  const auto before = line_starts(doc);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(tx::text_blocks(doc, 0)->size(), 2u);
  ASSERT_TRUE(tx::translate_blocks(doc, 0, {0}, 10, -10));
  // The source has `Td[` with nothing between, so replacing the show directly would give `Td-10`,
  // no longer the Td operator. The rise is also seen to come before the horizontal adjustment.
  EXPECT_NE(edit_pages::content_of(doc).find("Td\n-10 Ts"), std::string::npos)
      << edit_pages::content_of(doc);
  const auto after = line_starts(doc);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NEAR(after[0].first, before[0].first + 10, 1e-9);
  EXPECT_NEAR(after[0].second, before[0].second - 10, 1e-9);
  // The second paragraph is placed by a Td relative to the start of the line, which neither Ts nor
  // TJ changes. It stays put without its own operators being rewritten.
  EXPECT_NEAR(after[1].first, before[1].first, 1e-9);
  EXPECT_NEAR(after[1].second, before[1].second, 1e-9);
  // Nothing chosen: success without reading, even for a page that does not exist.
  EXPECT_TRUE(tx::translate_blocks(doc, 9, {}, 1, 1));
}

// Each case must give its own message and leave the content as it was, so a caller can report a
// refusal without having to undo a partial move.
TEST(TranslateBlocks, RefusesTextThatCannotBeMovedThisWay) {
  struct Case {
    const char* what;
    std::string content;
    std::string font;  // the F9 dictionary
    std::uint64_t paragraph;
    std::string want;
    // Extra numbered objects, mostly CMap streams. 29 is added for every case in the loop, so
    // these start at 30.
    std::vector<std::pair<std::uint32_t, std::string>> objects = {};
  };
  const std::string type0 = composite_font;
  const std::string show9 = "BT /F9 10 Tf 72 700 Td <0001> Tj ET";
  // `dict` goes into the stream's dictionary and `text` into its body. A writing mode or a parent
  // CMap can be given in either place, and the cases cover both.
  auto cmap = [](std::string_view dict, std::string_view text) {
    return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict, text.size(), text);
  };
  // 8 MiB and a little more of spaces once decoded.
  std::string run_length_spaces;
  // In RunLengthDecode a length byte of 0x81 (129) repeats the next byte 257 - 129 = 128 times.
  // 65600 pairs give 8,396,800 spaces, 8,192 more than 8 MiB, from only 131,200 encoded bytes.
  for (int i = 0; i < 65600; ++i) run_length_spaces += "\x81 ";
  // The last three cases differ in what goes wrong. The matrix 0 0 0 1 has determinant 0, so no
  // text-space offset matches the move. With 0 Tz the TJ adjustments are scaled to nothing. The
  // matrix 1e-10 0 0 1e10 has determinant 1 and can be inverted, but moving 10 units right takes
  // 10 / 1e-10 = 1e11 text units, a TJ number of 1e13 at size 10. In the chain, 30 to 37 are eight
  // CMaps, and the last names yet another in its body.
  const std::vector<Case> cases = {
      {"no such paragraph", "BT /F1 10 Tf (A) Tj ET", "<< >>", 1,
       "a selected paragraph no longer exists"},
      {"clipping text", "BT 7 Tr /F1 10 Tf (A) Tj ET", "<< >>", 0,
       "text used as a clipping path cannot be moved in a group"},
      {"a render mode that is not a whole number", "BT 1.5 Tr /F1 10 Tf (A) Tj ET", "<< >>", 0,
       "text used as a clipping path cannot be moved in a group"},
      {"a double quote whose spacing is not numbers", "BT /F1 10 Tf 72 700 Td /a /b (A) \" ET",
       "<< >>", 0, "a text operation has invalid spacing"},
      {"a font that is not there", "BT /F7 10 Tf (A) Tj ET", "<< >>", 0,
       "a selected paragraph has no font"},
      {"vertical by name", show9, type0 + "/Encoding /Identity-V >>", 0,
       "vertical text cannot be moved in a group"},
      {"vertical by a CMap's own definition", show9, type0 + "/Encoding 30 0 R >>", 0,
       "vertical text cannot be moved in a group",
       {{30, cmap("", "/CMapName /Q def /WMode 1 def begincmap endcmap")}}},
      {"vertical through a used CMap", show9, type0 + "/Encoding 30 0 R >>", 0,
       "vertical text cannot be moved in a group",
       {{30, cmap("/UseCMap 31 0 R", "")}, {31, cmap("/WMode 1", "")}}},
      {"a cycle of CMaps", show9, type0 + "/Encoding 30 0 R >>", 0, "the text encoding is cyclic",
       {{30, cmap("/UseCMap 31 0 R", "")}, {31, cmap("/UseCMap 30 0 R", "")}}},
      {"an encoding of the wrong kind", show9, type0 + "/Encoding 5 >>", 0,
       "the text encoding is invalid"},
      {"a writing mode of 2", show9, type0 + "/Encoding 30 0 R >>", 0,
       "the text writing mode is invalid", {{30, cmap("/WMode 2", "")}}},
      {"a defined writing mode of 2", show9, type0 + "/Encoding 30 0 R >>", 0,
       "the text writing mode is invalid", {{30, cmap("", "/WMode 2 def")}}},
      {"a CMap that does not decode", show9, type0 + "/Encoding 30 0 R >>", 0,
       "the text encoding cannot be decoded within its size limit",
       {{30, cmap("/Filter /RunLengthDecode", run_length_spaces)}}},
      {"eight CMaps in one chain", show9, type0 + "/Encoding 30 0 R >>", 0,
       "the text encoding is nested too deeply",
       {{30, cmap("/UseCMap 31 0 R", "")}, {31, cmap("/UseCMap 32 0 R", "")},
        {32, cmap("/UseCMap 33 0 R", "")}, {33, cmap("/UseCMap 34 0 R", "")},
        {34, cmap("/UseCMap 35 0 R", "")}, {35, cmap("/UseCMap 36 0 R", "")},
        {36, cmap("/UseCMap 37 0 R", "")}, {37, cmap("", "/Identity-H usecmap")}}},
      {"a text space with no area", "BT /F1 10 Tf 0 0 0 1 72 700 Tm (A) Tj ET", "<< >>", 0,
       "a selected paragraph has no area"},
      {"no horizontal advance", "BT /F1 10 Tf 0 Tz 72 700 Td (A) Tj ET", "<< >>", 0,
       "a selected paragraph has no horizontal advance"},
      {"a move too large for the text space", "BT /F1 10 Tf 1e-10 0 0 1e10 72 700 Tm (A) Tj ET",
       "<< >>", 0, "the paragraph move is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto objects = c.objects;
    // Every F9 built from `composite_font` points at object 29, so it is added whatever the case;
    // the cases with an empty F9 dictionary leave it unused.
    objects.push_back(composite_to_unicode());
    auto doc = edit_pages::pages_with({c.content},
                                      std::string(edit_pages::standard_fonts) + " /F9 " + c.font,
                                      objects);
    const std::string before = edit_pages::content_of(doc);
    // Both offsets are non-zero, so the horizontal and the vertical part of the move are each
    // needed in every case.
    EXPECT_EQ(group_move_error(tx::translate_blocks(doc, 0, {c.paragraph}, 10, 5)), c.want);
    EXPECT_EQ(edit_pages::content_of(doc), before);
  }
}

}  // namespace

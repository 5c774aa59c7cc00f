// Arabic text boxes: visual order of mixed runs, one glyph per distinct shaped cluster, fonts of
// at most 240 clusters, resource names clear of the page's own, and the ToUnicode maps.
#include <gtest/gtest.h>

#include "edit_pages.h"
#include "folvex/cos/utf8.h"
#include "folvex/edit/added_arabic.h"
#include "folvex/edit/placement.h"

namespace added_arabic_test {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_edit::added::Content;
using folvex_edit::added::Text;

Text arabic_box(std::string text) {
  Text t;
  t.text = std::move(text);
  t.rect = {72, 500, 540, 720};
  t.size = 14;
  return t;
}

// The Type3 fonts the page's resources name QvAr…, by name.
std::vector<std::pair<std::string, Dict>> arabic_fonts(const Document& doc) {
  std::vector<std::pair<std::string, Dict>> out;
  const auto page = doc.get(3);
  const Object* fonts = page->as_dict()->get("Resources")->as_dict()->get("Font");
  for (const auto& entry : fonts->as_dict()->iter())
    if (entry.key.starts_with("QvAr"))
      out.emplace_back(entry.key, *doc.resolve(entry.value)->as_dict());
  return out;
}

std::string to_unicode_of(const Document& doc, const Dict& font) {
  const auto stream = doc.resolve(*font.get("ToUnicode"));
  const auto bytes = stream->as_stream()->decoded_strict();
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::size_t occurrences(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(EditAddedArabic, DigitsInARightToLeftLineStandLeftOfTheWord) {
  ASSERT_TRUE(folvex_fonts::arabic::arabic_has(U'\u0645'));
  const auto laid =
      folvex_edit::added::arabic_layout(arabic_box(""), "\u0645\u0631\u062d\u0628\u0627 123", true);
  ASSERT_TRUE(laid) << laid.error().message();
  ASSERT_GE(laid->pieces.size(), 2u);
  const auto* digits = std::get_if<folvex_edit::added::LatinPiece>(&laid->pieces.front());
  ASSERT_NE(digits, nullptr);
  EXPECT_EQ(digits->text, "123");
  EXPECT_TRUE(std::holds_alternative<folvex_edit::added::ArabicPiece>(laid->pieces.back()));
  EXPECT_GT(laid->width, folvex_edit::added::latin_width(arabic_box(""), "123"));
  // Left to right a Latin word before the Arabic stays first, unchanged.
  const auto ltr =
      folvex_edit::added::arabic_layout(arabic_box(""), "Hi (x) \u0645\u0631", false);
  ASSERT_TRUE(ltr);
  const auto* latin = std::get_if<folvex_edit::added::LatinPiece>(&ltr->pieces.front());
  ASSERT_NE(latin, nullptr);
  EXPECT_EQ(latin->text, "Hi (x) ");
  EXPECT_TRUE(folvex_edit::added::arabic_layout(arabic_box(""), "", true)->pieces.empty());
}

TEST(EditAddedArabic, RepeatedFormsShareOneGlyph) {
  Document doc = edit_pages::page_with("0 0 m S");
  // The isolated meem three times, then lam and alef.
  ASSERT_TRUE(folvex_edit::added::add_content(
      doc, 0, Content{arabic_box("\u0645 \u0645 \u0645 \u0644\u0627")}));
  const auto fonts = arabic_fonts(doc);
  ASSERT_EQ(fonts.size(), 1u);
  const Dict& font = fonts[0].second;
  EXPECT_EQ(font.name("Subtype"), "Type3");
  const std::string map = to_unicode_of(doc, font);
  EXPECT_EQ(occurrences(map, "<0645>"), 1u) << map;
  EXPECT_EQ(occurrences(map, "<0644"), 1u) << map;
  EXPECT_EQ(occurrences(map, "0627>"), 1u) << map;
  const auto widths = folvex_edit::added::nums(doc, font.get("Widths"));
  EXPECT_EQ(static_cast<double>(widths.size()), *font.get("LastChar")->as_f64());
  EXPECT_LE(widths.size(), 4u);  // meem, lam, alef (or their ligature) and perhaps the space
  EXPECT_EQ(font.get("CharProcs")->as_dict()->size(), widths.size());
}

TEST(EditAddedArabic, MoreThan240ClustersMakeASecondFont) {
  // Each letter alone and with each short vowel: far more distinct clusters than one font holds.
  std::string text;
  const char32_t marks[] = {0, 0x064E, 0x064F, 0x0650, 0x0651, 0x0652, 0x064B, 0x064C, 0x064D};
  for (char32_t letter = 0x0628; letter <= 0x064A; ++letter)
    for (char32_t mark : marks) {
      if (letter > 0x063A && letter < 0x0641) continue;  // unassigned and the tatweel
      folvex_cos::utf8::append(text, letter);
      if (mark != 0) folvex_cos::utf8::append(text, mark);
      text += ' ';
    }
  Document doc = edit_pages::page_with("0 0 m S");
  const auto added = folvex_edit::added::add_content(doc, 0, Content{arabic_box(text)});
  ASSERT_TRUE(added) << added.error().message();
  const auto fonts = arabic_fonts(doc);
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0].second.get("LastChar")->as_int(), 240);
  const auto last = fonts[1].second.get("LastChar")->as_int();
  ASSERT_TRUE(last);
  EXPECT_GE(*last, 1);
  EXPECT_LE(*last, 240);
  const auto differences =
      fonts[0].second.get("Encoding")->as_dict()->get("Differences")->as_array();
  ASSERT_EQ(differences->size(), 241u);
  EXPECT_EQ(differences->at(1).as_name(), "g01");
  EXPECT_EQ(differences->at(240).as_name(), "gF0");
}

TEST(EditAddedArabic, FontNamesAvoidThePagesOwn) {
  // The page already names QvAr1 … QvAr99: whatever number the new font gets, its plain name is
  // taken.
  std::string page_fonts = edit_pages::standard_fonts;
  for (int i = 1; i < 100; ++i) page_fonts += fmt::format(" /QvAr{} 41 0 R", i);
  Document doc = edit_pages::pages_with({"0 0 m S"}, page_fonts, {{41, "<< /Type /Font >>"}});
  ASSERT_TRUE(folvex_edit::added::add_content(doc, 0, Content{arabic_box("\u0645")}));
  const auto fonts = arabic_fonts(doc);
  std::vector<std::string> suffixed;
  for (const auto& [name, font] : fonts)
    if (name.ends_with("_1")) suffixed.push_back(name);
  ASSERT_EQ(suffixed.size(), 1u);
  const auto item = folvex_edit::added::list_added(doc)[0].stream;
  EXPECT_EQ(folvex_edit::added::own_fonts(doc, item), std::vector<std::string>{suffixed[0]});
}

TEST(EditAddedArabic, UpdatingOrDeletingTakesTheOldFontsOff) {
  Document doc = edit_pages::page_with("0 0 m S");
  ASSERT_TRUE(folvex_edit::added::add_content(doc, 0, Content{arabic_box("\u0645\u0631")}));
  const auto first = arabic_fonts(doc);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(folvex_edit::added::update_content(doc, 0, 0, Content{arabic_box("\u0628")}));
  const auto second = arabic_fonts(doc);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0].first, first[0].first);
  ASSERT_TRUE(folvex_edit::added::delete_content(doc, 0, 0));
  EXPECT_TRUE(arabic_fonts(doc).empty());
}

TEST(EditAddedArabic, RightToLeftParagraphsWrapAndJustifyToTheRightEdge) {
  Text box = arabic_box("\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645 \u0641\u064a "
                        "\u0627\u0644\u0628\u064a\u062a \u0645\u0631\u062d\u0628\u0627");
  box.rect = {300, 500, 200, 720};  // corners right to left, 100 wide
  box.align = 3;
  const auto lines = folvex_edit::added::wrapped(box);
  ASSERT_GE(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_TRUE(line.rtl) << line.text;
  // The first strong character outside isolates decides a paragraph's direction.
  const std::pair<const char*, bool> directions[] = {
      {"Hello \u0645", false},
      {"123 \u0645 abc", true},
      {"\u2067abc\u2069 \u0645", true},
      {"\u2066\u0645\u2069 abc", false},
      {"\u0645\nabc", true},  // the second paragraph has no Arabic: left to right
  };
  for (const auto& [text, rtl] : directions) {
    SCOPED_TRACE(text);
    EXPECT_EQ(folvex_edit::added::wrapped(arabic_box(text))[0].rtl, rtl);
  }
  EXPECT_FALSE(folvex_edit::added::wrapped(arabic_box("\u0645\nabc"))[1].rtl);
  const auto laid = folvex_edit::added::draw_arabic(box, lines);
  ASSERT_TRUE(laid);
  // The first line, stretched: it starts at right − w − s·tw and so ends at the right edge.
  Document doc = edit_pages::page_with("0 0 m S");
  Dict item_fonts;
  std::string content;
  ASSERT_TRUE(folvex_edit::added::draw_laid_arabic(doc, box, *laid, {}, item_fonts, content));
  const auto& line = (*laid)[0];
  const auto spaces = static_cast<double>(std::count(line.text.begin(), line.text.end(), ' '));
  ASSERT_GT(spaces, 0);
  const double tw = (100 - line.width) / spaces;
  const std::string start = fmt::format("1 0 0 1 {} {} Tm", folvex_edit::n(300 - line.width - spaces * tw),
                                        folvex_edit::n(720 - 14 * 0.95));
  EXPECT_NE(content.find(start), std::string::npos) << content;
}

TEST(EditAddedArabic, ALetterTheFaceLacksIsRefusedAndNothingChanges) {
  // A letter of the newest Arabic block, which the face predates.
  ASSERT_FALSE(folvex_fonts::arabic::arabic_has(U'\u0870'));
  Document doc = edit_pages::page_with("0 0 m S");
  const auto added =
      folvex_edit::added::add_content(doc, 0, Content{arabic_box("\u0645\u0631 \u0870")});
  ASSERT_FALSE(added);
  // The refusal names the shaped segment the letter stands in.
  EXPECT_EQ(added.error().message(), "the Arabic font can't show \"\u0645\u0631 \u0870\"");
  EXPECT_TRUE(doc.modified_objects().empty());
  EXPECT_EQ(folvex_edit::added::first_undrawable(arabic_box("\u0645\u0631 \u0870")), U'\u0870');
}

}  // namespace
}  // namespace added_arabic_test

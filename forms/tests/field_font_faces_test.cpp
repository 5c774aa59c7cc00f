// The built-in faces draw only the letters a field's own font lacks: a standard face keeps the
// Latin letters it has, a CJK font of a predefined character collection keeps the CJK and Latin
// text and gives Cyrillic and symbols to the faces, and a font that a value does not use is not
// named in the appearance's resources; a word of both keeps its letters together in other readers.
#include <gtest/gtest.h>

#include <regex>

#include "folvex/cos/utf8.h"
#include "folvex/cos/writer.h"
#include "folvex/fonts/fallback.h"
#include "folvex/forms/appearance.h"
#include "folvex/forms/write.h"
#include "folvex/testing/testing.h"
#include "support.h"

namespace field_font_faces_tests {

using folvex_forms_tests::form_doc;
namespace ap = folvex_forms::appearance;

const char *const cjk_font =
    "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding /UniJIS-UCS2-H "
    "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular "
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> >>] >>";

struct Drawn {
  std::string content;
  std::vector<std::string> fonts; // the resource names of /Resources /Font
};

// The appearance of a one-field form whose default appearance names `font` of /DR.
Drawn drawn(const std::string &font, const std::string &value) {
  auto doc = form_doc("<< /Fields [5 0 R] /DR << /Font << /TiRo << /Type /Font /Subtype /Type1 "
                      "/BaseFont /Times-Roman /Encoding /WinAnsiEncoding >> /Cjk " +
                          std::string(cjk_font) + " >> >> >>",
                      {"[5 0 R]"},
                      {{5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [0 0 300 30] "
                           "/DA (/" + font + " 12 Tf 0 g) /P 3 0 R >>"}});
  const auto fields = folvex_forms::fields_with_adopted(doc);
  EXPECT_EQ(fields.fields.size(), 1u);
  const ap::FaceBatch batch(doc);
  const auto &f = fields.fields[0];
  const auto stream = ap::field_appearance_as(doc, f, f.widgets[0], {value}, true);
  Drawn out;
  const auto bytes = stream.decoded_within(1 << 20);
  if (bytes)
    out.content.assign(bytes->begin(), bytes->end());
  const auto *resources = stream.dict.get("Resources")->as_dict();
  for (const auto &entry : resources->get("Font")->as_dict()->iter())
    out.fonts.push_back(entry.key);
  return out;
}

bool names(const Drawn &d, std::string_view font) {
  return std::find(d.fonts.begin(), d.fonts.end(), font) != d.fonts.end();
}

TEST(FieldFontFaces, OnlyTheLettersTheFieldsFontLacksGoToTheFaces) {
  if (!folvex_fonts::fallback::face_for(U'Ж') || !folvex_fonts::fallback::face_for(U'✓'))
    GTEST_SKIP() << "a build without built-in faces";
  // A standard face keeps its Latin letters; the Cyrillic goes to a face.
  const Drawn times = drawn("TiRo", "Ab Жук");
  EXPECT_NE(times.content.find("/TiRo 12 Tf (Ab ) Tj"), std::string::npos) << times.content;
  EXPECT_TRUE(names(times, "TiRo"));
  EXPECT_EQ(times.fonts.size(), 2u);
  // Nothing of it is drawn with the field's font: that font is not named at all.
  for (const char *font : {"TiRo", "Cjk"}) {
    const Drawn all_faces = drawn(font, "Жук 東京 ✓");
    EXPECT_FALSE(names(all_faces, font)) << font;
    EXPECT_EQ(all_faces.content.find("/" + std::string(font) + " "), std::string::npos)
        << all_faces.content;
    EXPECT_GE(all_faces.fonts.size(), 2u) << font; // the Cyrillic and the CJK faces
  }
  // CJK and Latin text stays with the CJK font, as before.
  const Drawn cjk = drawn("Cjk", "東京 Tokyo");
  EXPECT_EQ(cjk.fonts, std::vector<std::string>{"Cjk"});
  EXPECT_NE(cjk.content.find("/Cjk 12 Tf"), std::string::npos);
}

// One character as `mutool draw -F stext` places it: where it starts and ends along the line.
struct Placed {
  std::string c;
  double x0 = 0, x1 = 0;
};

std::vector<Placed> placed_chars(const std::string &stext) {
  std::vector<Placed> out;
  // quad="ulx uly urx ury llx lly lrx lry" ... c="x"
  const std::regex char_re(R"re(<char quad="([-0-9.]+) [-0-9.]+ ([-0-9.]+) [^"]*"[^>]* c="([^"]*)")re");
  for (auto it = std::sregex_iterator(stext.begin(), stext.end(), char_re);
       it != std::sregex_iterator(); ++it) {
    std::string c = (*it)[3].str();
    // Letters outside ASCII come as numeric character references.
    if (c.starts_with("&#x")) {
      std::string utf8;
      folvex_cos::utf8::append(utf8, static_cast<char32_t>(std::stoul(c.substr(3), nullptr, 16)));
      c = utf8;
    }
    out.push_back({c, std::stod((*it)[1].str()), std::stod((*it)[2].str())});
  }
  return out;
}

// A word whose letters come from the field's own font and from a built-in face, typed into a
// field and saved: other readers find it one word, and each letter starts where the one before
// it ends, whichever font drew either.
TEST(FieldFontFaces, AWordOfTwoFontsHasNoGapWhereTheFontChanges) {
  if (!folvex_fonts::fallback::face_for(U'Ł'))
    GTEST_SKIP() << "a build without built-in faces";
  ASSERT_TRUE(folvex_testing::require_tool("mutool") && folvex_testing::require_tool("pdftotext"));
  // Standard faces, whose widths the readers' own substitutes share, so that where mutool puts
  // each letter is where the file puts it.
  for (const char *font : {"Helv", "TiRo", "Sym", "Cour"}) {
    SCOPED_TRACE(font);
    auto doc = form_doc("<< /Fields [5 0 R] /DR << /Font << /TiRo << /Type /Font /Subtype /Type1 "
                        "/BaseFont /Times-Roman /Encoding /WinAnsiEncoding >> /Helv << /Type "
                        "/Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                        ">> /Sym << /Type /Font /Subtype /Type1 /BaseFont /Symbol >> /Cour << "
                        "/Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding "
                        "/WinAnsiEncoding >> >> >> >>",
                        {"[5 0 R]"},
                        {{5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (city) /Rect [72 600 "
                             "372 630] /DA (/" + std::string(font) + " 14 Tf 0 g) /P 3 0 R >>"}});
    folvex_forms::scripting::NoScripts none;
    ASSERT_TRUE(folvex_forms::set_value_with(doc, "city", {folvex_forms::FieldValue::Text{"Łódź"}},
                                             none));
    const auto written = folvex_cos::writer::write_full(doc, {});
    ASSERT_TRUE(written);
    folvex_testing::TempDir dir;
    const auto pdf = dir / "city.pdf";
    folvex_testing::write_file(pdf, *written);
    const auto text = folvex_testing::run_tool({"pdftotext", pdf.string(), "-"});
    EXPECT_EQ(text.output.substr(0, text.output.find_first_of("\n\f")), "Łódź");
    const auto stext =
        folvex_testing::run_tool({"mutool", "draw", "-q", "-F", "stext", pdf.string(), "1"});
    const auto chars = placed_chars(stext.output);
    std::string word;
    for (const auto &c : chars)
      word += c.c;
    ASSERT_EQ(word, "Łódź") << stext.output;
    for (std::size_t i = 1; i < chars.size(); ++i)
      EXPECT_NEAR(chars[i].x0, chars[i - 1].x1, 0.3) << chars[i - 1].c << chars[i].c;
  }
}

} // namespace field_font_faces_tests

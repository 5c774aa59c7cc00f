// The real widths of the 14 standard fonts, checked against the AFM files of the faces viewers
// draw them with: every encoded glyph of each face, the names PDFs use for them, and the fonts
// that keep their class widths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "folvex/cos/document.h"
#include "folvex/fonts/pdf.h"

namespace standard_widths_test {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_fonts::pdf::Metrics;

// The AFM files come from an installed system package, not from the source tree. Tests that
// compare with them skip when it is absent; the last test in this group needs no AFM and runs
// everywhere.
const std::filesystem::path afm_dir = "/usr/share/fonts/type1/urw-base35";

// One face's AFM: advance by glyph name and by code of its built-in encoding.
struct Afm {
  // Also holds glyphs outside the built-in encoding, so a test can look up a glyph that a PDF
  // reaches by name alone. Advances are in thousandths of an em.
  std::map<std::string, int> by_name;
  // Filled from non-negative codes only.
  std::map<int, int> by_code;
};

// Parses each face once and then answers from a static cache. Later insertions into a std::map
// don't move its nodes, so the returned reference stays valid while other faces are read. A file
// that can't be opened yields an empty Afm, which is cached like any other.
const Afm &read_afm(const std::string &face) {
  static std::map<std::string, Afm> read;
  if (const auto it = read.find(face); it != read.end())
    return it->second;
  Afm &afm = read[face];
  std::ifstream in(afm_dir / (face + ".afm"));
  // A line such as "C 65 ; WX 667 ; N A ; ..." gives code 65, advance 667 and name A. Header,
  // kerning and other lines don't match and are passed over.
  static const std::regex metric(R"(^C (-?\d+) ; WX (\d+) ; N (\S+) ;)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_search(line, m, metric))
      continue;
    const int code = std::stoi(m[1]);
    afm.by_name.emplace(m[3], std::stoi(m[2]));
    // AFM writes code -1 for a glyph that its built-in encoding doesn't reach.
    if (code >= 0)
      afm.by_code.emplace(code, std::stoi(m[2]));
  }
  return afm;
}

// Builds a Type1 font dictionary without /Widths, so the advances have to come from the base font
// name and the encoding. With no encoding given the key is left out altogether, which selects the
// font's own encoding.
Metrics font(const std::string &base_font, std::optional<Object> encoding = std::nullopt) {
  Dict d;
  d.set("Type", Object::name("Font"));
  d.set("Subtype", Object::name("Type1"));
  d.set("BaseFont", Object::name(base_font));
  if (encoding)
    d.set("Encoding", *encoding);
  Document doc;
  return Metrics::from_dict(doc, d);
}

// One face stands for the whole package; the other files are not looked for.
bool have_afm() { return std::filesystem::exists(afm_dir / "NimbusSans-Regular.afm"); }

// Pairs a /BaseFont value with the AFM file name, without its extension, of the face expected to
// supply the widths. The alias test uses it too.
struct Face {
  const char *pdf_name;
  const char *afm;
};
const Face standard_faces[] = {
    {"Helvetica", "NimbusSans-Regular"},
    {"Helvetica-Bold", "NimbusSans-Bold"},
    {"Helvetica-Oblique", "NimbusSans-Italic"},
    {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
    {"Times-Roman", "NimbusRoman-Regular"},
    {"Times-Bold", "NimbusRoman-Bold"},
    {"Times-Italic", "NimbusRoman-Italic"},
    {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
    {"Courier", "NimbusMonoPS-Regular"},
    {"Courier-Bold", "NimbusMonoPS-Bold"},
    {"Courier-Oblique", "NimbusMonoPS-Italic"},
    {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
    {"Symbol", "StandardSymbolsPS"},
    {"ZapfDingbats", "D050000L"},
};

// Without /Encoding a Latin face shows StandardEncoding, which is the code column of its AFM;
// Symbol and ZapfDingbats show their built-in encodings, also that column.
TEST(StandardWidths, EveryEncodedGlyphOfEachFaceHasItsAfmWidth) {
  if (!have_afm())
    GTEST_SKIP() << "fonts-urw-base35 is not installed";
  for (const Face &face : standard_faces) {
    SCOPED_TRACE(face.pdf_name);
    const Afm &afm = read_afm(face.afm);
    // An assertion rather than an expectation: with an empty Afm the loop below would run zero
    // times and the test would pass without comparing anything.
    ASSERT_GE(afm.by_code.size(), 149u); // StandardEncoding has 149 glyphs
    const Metrics m = font(face.pdf_name);
    for (const auto &[code, width] : afm.by_code) {
      SCOPED_TRACE(code);
      // AFM advances count thousandths of an em and exact_width whole ems, so 667 is expected as
      // 0.667.
      EXPECT_DOUBLE_EQ(m.exact_width(static_cast<std::uint32_t>(code)), width / 1000.0);
    }
  }
}

// Codes that reach glyphs through WinAnsiEncoding or /Differences, by glyph name.
TEST(StandardWidths, OtherEncodingsMeasureTheGlyphTheyName) {
  if (!have_afm())
    GTEST_SKIP() << "fonts-urw-base35 is not installed";
  // In /Differences a number sets the code and the names after it take consecutive codes: Lslash
  // is 65, uni021A 66 and nosuchglyph 67. Other codes still follow the base encoding, which the
  // entry for 0xFC below checks.
  Dict with_differences;
  with_differences.set("Type", Object::name("Encoding"));
  with_differences.set("BaseEncoding", Object::name("WinAnsiEncoding"));
  with_differences.set("Differences",
                       Object(Array{Object(65), Object::name("Lslash"), Object::name("uni021A"),
                                    Object::name("nosuchglyph")}));
  struct Case {
    std::uint32_t code;
    const char *glyph;
  };
  // 0x27 and 0x60 are quoteright and quoteleft in StandardEncoding, so they show that the given
  // encoding is the one used. 0xA0 has to measure as the ordinary space.
  const Case win_ansi[] = {{0x80, "Euro"},  {0xE9, "eacute"},      {0x8A, "Scaron"},
                           {0xA0, "space"}, {0x27, "quotesingle"}, {0x60, "grave"}};
  const Case differences[] = {{65, "Lslash"}, {66, "uni021A"}, {0xFC, "udieresis"}};
  for (const char *face : {"NimbusSans-Bold", "NimbusRoman-Italic"}) {
    SCOPED_TRACE(face);
    const Afm &afm = read_afm(face);
    // Turns the AFM name back into the PDF name. Whatever isn't NimbusSans-Bold becomes
    // Times-Italic, so another face in the loop needs a change here too.
    const std::string name =
        std::string(face) == "NimbusSans-Bold" ? "Helvetica-Bold" : "Times-Italic";
    const Metrics plain = font(name, Object::name("WinAnsiEncoding"));
    for (const Case &c : win_ansi) {
      SCOPED_TRACE(c.glyph);
      // The lookup with at() throws for a glyph missing from the AFM, so a misspelt name fails the
      // test instead of being compared with zero.
      EXPECT_DOUBLE_EQ(plain.exact_width(c.code), afm.by_name.at(c.glyph) / 1000.0);
    }
    const Metrics changed = font(name, Object(with_differences));
    for (const Case &c : differences) {
      SCOPED_TRACE(c.glyph);
      EXPECT_DOUBLE_EQ(changed.exact_width(c.code), afm.by_name.at(c.glyph) / 1000.0);
    }
    // A name the glyph list doesn't know gives the code no character: the class width stays.
    EXPECT_DOUBLE_EQ(changed.exact_width(67), changed.width(67));
  }
}

// Covers the spellings of one face: a style after a comma or a hyphen, PS and MT in the name,
// spaces, and a subset tag of six letters and a plus sign.
TEST(StandardWidths, WindowsAndPostScriptNamesAndSubsetTagsFindTheFace) {
  if (!have_afm())
    GTEST_SKIP() << "fonts-urw-base35 is not installed";
  const Face aliases[] = {
      {"Arial", "NimbusSans-Regular"},
      {"ArialMT", "NimbusSans-Regular"},
      {"Arial,Bold", "NimbusSans-Bold"},
      {"Arial-BoldMT", "NimbusSans-Bold"},
      {"Arial-BoldItalicMT", "NimbusSans-BoldItalic"},
      {"Helvetica,Bold", "NimbusSans-Bold"},
      {"TimesNewRoman", "NimbusRoman-Regular"},
      {"TimesNewRomanPSMT", "NimbusRoman-Regular"},
      {"TimesNewRoman,Italic", "NimbusRoman-Italic"},
      {"TimesNewRomanPS-BoldMT", "NimbusRoman-Bold"},
      {"TimesNewRomanPS-BoldItalicMT", "NimbusRoman-BoldItalic"},
      {"Times New Roman,BoldItalic", "NimbusRoman-BoldItalic"},
      {"Times", "NimbusRoman-Regular"},
      {"CourierNew", "NimbusMonoPS-Regular"},
      {"CourierNewPS-BoldMT", "NimbusMonoPS-Bold"},
      {"ABCDEF+Times-Bold", "NimbusRoman-Bold"},
      {"QWERTY+Arial-ItalicMT", "NimbusSans-Italic"},
  };
  for (const Face &face : aliases) {
    SCOPED_TRACE(face.pdf_name);
    const Afm &afm = read_afm(face.afm);
    const Metrics m = font(face.pdf_name, Object::name("WinAnsiEncoding"));
    // These glyphs have varied advances in the proportional faces, so a wrong style tends to show.
    // Courier faces give each glyph the same advance, so there the check tells the family but not
    // the weight.
    for (const char *glyph : {"A", "W", "f", "i", "m", "one", "comma", "space"}) {
      SCOPED_TRACE(glyph);
      // Single-letter glyph names are their own character. The longer names need a mapping, as the
      // first letter of "one" would otherwise measure an "o".
      const char32_t code = std::string(glyph) == "one"     ? U'1'
                            : std::string(glyph) == "comma" ? U','
                            : std::string(glyph) == "space" ? U' '
                                                            : static_cast<char32_t>(glyph[0]);
      EXPECT_DOUBLE_EQ(m.exact_width(code), afm.by_name.at(glyph) / 1000.0);
    }
  }
}

// Fonts that are no standard font, or that give their own widths, measure as before.
TEST(StandardWidths, OtherFontsKeepTheirWidths) {
  // Names a standard font but brings its own /Widths, a single entry for code 65; those widths
  // must win over the face's.
  Dict with_widths;
  with_widths.set("Subtype", Object::name("Type1"));
  with_widths.set("BaseFont", Object::name("Helvetica"));
  with_widths.set("FirstChar", Object(65));
  with_widths.set("Widths", Object(Array{Object(100)}));
  // Copied from the dictionary above and then stripped of /Widths, so that the Type3 subtype alone
  // has to keep the Helvetica name from selecting the standard face.
  Dict type3 = with_widths;
  type3.set("Subtype", Object::name("Type3"));
  type3.remove("Widths");
  Document doc;
  // Several names merely begin like a standard font or one of its aliases, which guards against
  // matching by prefix.
  const std::pair<const char *, Metrics> cases[] = {
      {"Helvetica-Narrow", font("Helvetica-Narrow")},
      {"Arial-Black", font("Arial-Black")},
      {"Verdana", font("Verdana")},
      {"TimesNewRomanXYZ", font("TimesNewRomanXYZ")},
      {"Symbol,Bold", font("Symbol,Bold")},
      {"Symbol with its own encoding", font("Symbol", Object::name("WinAnsiEncoding"))},
      {"with /Widths", Metrics::from_dict(doc, with_widths)},
      {"Type3", Metrics::from_dict(doc, type3)},
      {"a missing font", Metrics::fallback()},
  };
  for (const auto &[what, m] : cases) {
    SCOPED_TRACE(what);
    // Compares exactly, over all one-byte codes: without a standard face, exact_width must return
    // the very value that width gives.
    for (std::uint32_t code = 0; code < 256; ++code)
      EXPECT_EQ(m.exact_width(code), m.width(code)) << code;
  }
}

} // namespace
} // namespace standard_widths_test

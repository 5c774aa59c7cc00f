// Font metrics of PDF font dictionaries built in memory: kinds, widths, codes, text, glyph
// presence and encoding.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/fonts/pdf.h"
#include "folvex/fonts/text.h"

namespace pdf_metrics_font_test {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;
using folvex_fonts::pdf::Code;
using folvex_fonts::pdf::Metrics;

Object name(std::string_view n) { return Object::name(n); }

Dict dict(std::initializer_list<std::pair<std::string_view, Object>> entries) {
  Dict d;
  for (const auto& [k, v] : entries) d.set(k, v);
  return d;
}

Object array(std::initializer_list<Object> items) { return Object(Array(items)); }

// Takes the plain text and leaves the compression to Stream::flate, so tests using it also cover
// reading through the filter.
Object flate_stream(std::string_view data) {
  return Object(Stream::flate(
      Dict{}, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size())));
}

// The dictionary is empty and so names no filter: the given bytes are the stream's content as they
// stand.
Object raw_stream(std::string_view data) {
  return Object(Stream::from_raw(
      Dict{}, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size())));
}

// Wraps bfchar or bfrange sections in the frame of a ToUnicode CMap whose codespace is two bytes
// wide. The body is passed as an argument and not joined to the format string, so braces in it
// would not be parsed.
std::string tounicode_of(std::string_view body) {
  return fmt::format(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n{}\nendcmap end end\n",
      body);
}

// A Type0 font over Identity-H with a descendant of the given entries.
Dict type0(Document& doc, Dict descendant, std::optional<Object> tounicode = std::nullopt,
           Object encoding = name("Identity-H")) {
  // The descendant was taken by value, so adding these entries leaves the caller's dictionary
  // unchanged.
  descendant.set("Type", name("Font"));
  descendant.set("Subtype", name("CIDFontType2"));
  // The name carries a subset tag, so each font built here counts as a subset. That matters to
  // shows() and encode(), which then need an explicit width for a code. The descendant is stored
  // in the document and referenced, so each call adds objects to doc.
  Dict font = dict({{"Type", name("Font")},
                    {"Subtype", name("Type0")},
                    {"BaseFont", name("ABCDEF+NotoSans")},
                    {"Encoding", encoding},
                    {"DescendantFonts", array({Object(doc.add(Object(descendant)))})}});
  if (tounicode) font.set("ToUnicode", Object(doc.add(*tounicode)));
  return font;
}

std::string hex_of(std::string_view bytes) {
  // Iterating as unsigned char keeps bytes above 0x7F from turning negative, so that 0xE9 prints
  // as E9.
  std::string out;
  for (unsigned char b : bytes) out += fmt::format("{:02X}", b);
  return out;
}

TEST(PdfMetrics, FallbackIsHelveticaLikeAscii) {
  const Metrics m = Metrics::fallback();
  EXPECT_EQ(m.base_font, "Helvetica");
  EXPECT_EQ(m.default_width, 500);
  EXPECT_EQ(m.standard_class, 0);
  EXPECT_EQ(m.code_length, 1u);
  EXPECT_FALSE(m.composite || m.subset || m.bold || m.italic);
  // The control codes 0x01 and 0x7F have no text and vanish from the result instead of leaving a
  // placeholder.
  EXPECT_EQ(m.decode("Hi\x01\x7F~"), "Hi~");
  EXPECT_DOUBLE_EQ(m.width('W'), 0.944);
  EXPECT_EQ(m.encode("Hello"), "Hello");
  // One character without a code makes the whole call return nullopt; nothing partial is returned.
  EXPECT_EQ(m.encode("\xC3\xA9"), std::nullopt);
}

TEST(PdfMetrics, SimpleFontWidthsAndStandardClasses) {
  Document doc;
  struct Case {
    const char* what;
    Dict font;
    std::vector<std::pair<std::uint32_t, double>> widths;
    // As the rows show, 0 goes with Helvetica, 1 with Times, 2 with Courier, 3 with the two symbol
    // fonts, and 255 with fonts measured by their own /Widths.
    std::uint8_t standard_class;
  };
  // Two sources of width are covered. Standard fonts use built-in values, with Times taken as 0.92
  // of the Helvetica ones: 'W' is 0.92 * 0.944 = 0.86848. Other fonts index /Widths by code minus
  // FirstChar, so with FirstChar 65 code 66 reads the second entry, 700.5 / 1000 = 0.7005. Codes
  // outside the array take MissingWidth, or 0 without one. A FirstChar beyond 32 bits saturates at
  // 0xFFFFFFFF and does not wrap round to small codes.
  const Case cases[] = {
      {"no subtype reads as Type1",
       dict({{"BaseFont", name("Helvetica")}}),
       {{'H', 0.68}, {'i', 0.26}, {10, 0.556}, {0x85, 0.556}, {0xA0, 0.26}},
       0},
      {"Courier",
       dict({{"Subtype", name("Type1")}, {"BaseFont", name("Courier-Bold")}}),
       {{'i', 0.6}, {0, 0.6}, {255, 0.6}},
       2},
      {"Times",
       dict({{"Subtype", name("Type1")}, {"BaseFont", name("Times-Roman")}}),
       {{'W', 0.92 * 0.944}, {1, 0.92 * 0.556}},
       1},
      {"ZapfDingbats",
       dict({{"Subtype", name("Type1")}, {"BaseFont", name("ZapfDingbats")}}),
       {{'a', 0.75}},
       3},
      {"Symbol", dict({{"BaseFont", name("Symbol")}}), {{'a', 0.75}}, 3},
      {"widths with codes outside and no descriptor",
       dict({{"Subtype", name("TrueType")},
             {"BaseFont", name("Arial")},
             {"FirstChar", Object(65)},
             {"Widths", array({Object(600), Object(700.5)})}}),
       {{65, 0.6}, {66, 0.7005}, {64, 0.0}, {67, 0.0}},
       255},
      {"MissingWidth of the descriptor",
       dict({{"Subtype", name("TrueType")},
             {"FirstChar", Object(65)},
             {"Widths", array({Object(600)})},
             {"FontDescriptor", Object(dict({{"MissingWidth", Object(250)}}))}}),
       {{66, 0.25}},
       255},
      {"FirstChar -5 reads as 0",
       dict({{"FirstChar", Object(-5)}, {"Widths", array({Object(100), Object(200)})}}),
       {{0, 0.1}, {1, 0.2}},
       255},
      {"FirstChar with a fraction is cut",
       dict({{"FirstChar", Object(32.7)}, {"Widths", array({Object(100)})}}),
       {{32, 0.1}},
       255},
      {"a huge FirstChar saturates",
       dict({{"FirstChar", Object(1e20)}, {"Widths", array({Object(100)})}}),
       {{0xFFFFFFFF, 0.1}, {0, 0.0}},
       255},
      {"widths that are not numbers read as 0",
       dict({{"FirstChar", Object(1)}, {"Widths", array({name("x"), Object(300)})}}),
       {{1, 0.0}, {2, 0.3}},
       255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Metrics m = Metrics::from_dict(doc, c.font);
    EXPECT_FALSE(m.composite);
    EXPECT_EQ(m.standard_class, c.standard_class);
    for (const auto& [code, want] : c.widths) {
      SCOPED_TRACE(code);
      // Compared with a tolerance because scaling by a thousandth is not exact in binary.
      EXPECT_NEAR(m.width(code), want, 1e-12);
    }
  }
}

TEST(PdfMetrics, EntriesAreFollowedThroughReferencesExceptTheDirectOnes) {
  Document doc;
  // Stores the object in doc and hands back a reference to it, so each entry below reaches the
  // reader indirectly.
  const auto ref = [&](Object o) { return Object(doc.add(std::move(o))); };
  const Dict font = dict({
      {"Subtype", ref(name("Type0"))},  // a reference here counts as missing: Type1
      {"BaseFont", ref(name("Courier"))},
      {"FirstChar", ref(Object(10))},
      {"Widths", ref(array({ref(Object(400)), Object(500)}))},
      {"FontDescriptor",
       ref(Object(dict({{"Flags", ref(Object(64))}, {"Ascent", ref(Object(800))}})))},
      {"Encoding",
       ref(Object(dict({{"BaseEncoding", ref(name("WinAnsiEncoding"))},
                        {"Differences", ref(array({Object(65), ref(name("B")), name("C")}))}})))},
  });
  const Metrics m = Metrics::from_dict(doc, font);
  EXPECT_FALSE(m.composite);
  // /BaseFont is another entry read only when direct: the reference to Courier is not followed,
  // and the name stays empty.
  EXPECT_EQ(m.base_font, "");
  EXPECT_EQ(m.first_char, 10u);
  // Here the reference is followed twice, once to the array and once to its first element.
  EXPECT_EQ(m.widths, (std::vector<double>{400, 500}));
  // The flag value 64 alone is enough for italic, read through two references: the descriptor and
  // its /Flags.
  EXPECT_TRUE(m.italic);
  EXPECT_DOUBLE_EQ(m.ascent, 0.8);
  // BaseEncoding by reference is ignored (StandardEncoding: 0x27 is quoteright), and the
  // referenced name in /Differences is skipped without moving the code: C lands on 65.
  EXPECT_EQ(m.decode("'"), "\xE2\x80\x99");
  EXPECT_EQ(m.decode("A"), "C");
  // Code 66 still has its base text. Had the skipped name used up a code, C would have landed
  // here.
  EXPECT_EQ(m.decode("B"), "B");
}

TEST(PdfMetrics, BaseEncodingsAndDifferences) {
  Document doc;
  struct Case {
    const char* what;
    Object encoding;  // null for none
    // An empty optional means that the code has no text at all, which differs from an empty
    // string.
    std::vector<std::pair<std::uint8_t, std::optional<std::string>>> texts;
  };
  // In /Differences an integer sets the running code and each name takes the next one. Starting at
  // 65, the name Alpha yields no text but still replaces the base 'A' and uses up its code, so B
  // lands on 66. After 0x80 the real number 3.0 does not count as a code: the name a continues at
  // 0x81, and code 3 stays without text. Codes that are not listed, such as 67, keep the base
  // encoding.
  const Case cases[] = {
      {"no encoding is StandardEncoding",
       Object(),
       {{0x27, "\xE2\x80\x99"},
        {0x60, "\xE2\x80\x98"},
        {0xA4, "\xE2\x81\x84"},
        {0xAE, "\xEF\xAC\x81"},
        {0xF5, "\xC4\xB1"},
        {0x80, {}},
        {0x1F, {}},
        {'A', "A"}}},
      {"WinAnsiEncoding",
       name("WinAnsiEncoding"),
       {{0x80, "\xE2\x82\xAC"},
        {0x81, {}},
        {0x9D, {}},
        {0xA0, "\xC2\xA0"},
        {0xAD, "\xC2\xAD"},
        {0x7F, {}},
        {0x27, "'"},
        {0xFF, "\xC3\xBF"}}},
      {"MacRomanEncoding",
       name("MacRomanEncoding"),
       {{0xAD, "\xE2\x89\xA0"},
        {0xB0, "\xE2\x88\x9E"},
        {0xBD, "\xCE\xA9"},
        {0xC6, "\xE2\x88\x86"},
        {0xDB, "\xE2\x82\xAC"},
        {0xF0, "\xEF\xA3\xBF"},
        {0x80, "\xC3\x84"},
        {0x7F, {}},
        {0x27, "'"}}},
      {"another name is StandardEncoding", name("MacExpertEncoding"), {{0x27, "\xE2\x80\x99"}}},
      {"Differences over WinAnsiEncoding",
       Object(dict({{"BaseEncoding", name("WinAnsiEncoding")},
                    {"Differences", array({Object(65), name("Alpha"), name("B"), Object(0x80),
                                           name("uni263A"), Object(3.0), name("a")})}})),
       {{65, {}}, {66, "B"}, {0x80, "\xE2\x98\xBA"}, {0x81, "a"}, {3, {}}, {67, "C"}}},
      {"a dictionary without BaseEncoding is StandardEncoding",
       Object(dict({{"Differences", array({Object(39), name("quotesingle")})}})),
       {{39, "'"}, {0x60, "\xE2\x80\x98"}}},
      {"a negative running code clamps to 0",
       Object(dict({{"Differences", array({Object(-4), name("A"), name("B")})}})),
       {{0, "A"}, {1, "B"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dict font = dict({{"Subtype", name("Type1")}, {"BaseFont", name("Foo")}});
    // The key is set only when a row supplies an encoding, so the first row tests a font with no
    // /Encoding entry and not one holding null.
    if (!c.encoding.is_null()) font.set("Encoding", c.encoding);
    const Metrics m = Metrics::from_dict(doc, font);
    for (const auto& [code, want] : c.texts) {
      SCOPED_TRACE(fmt::format("code {:#x}", code));
      EXPECT_EQ(m.unicode.text(code), want);
    }
  }
}

TEST(PdfMetrics, CidWidthsFromW) {
  Document doc;
  struct Case {
    const char* what;
    Object w;
    std::optional<double> dw;
    std::vector<std::pair<std::uint32_t, double>> widths;  // CID (Identity-H: code) and width
  };
  // /W mixes two forms: a CID followed by an array gives widths to consecutive CIDs, and three
  // numbers give one width to a whole range. In the row with ranges and lists, 10 20 300 covers
  // CIDs 10 to 20 with 0.3, then 30 [400] gives CID 30 a width of 0.4, and 21 falls back to the
  // default. Precedence runs from list entries, where the later wins, to ranges, where the earlier
  // wins, to /DW, which is 1000 when not given.
  const Case cases[] = {
      {"no /W and no /DW: one em", array({}), std::nullopt, {{0, 1.0}, {0xFFFF, 1.0}}},
      {"a list of widths skips non-numbers but counts them",
       array({Object(1), array({Object(500), name("X"), Object(700)})}),
       800.0,
       {{1, 0.5}, {2, 0.8}, {3, 0.7}, {4, 0.8}}},
      {"a range without its width adds nothing",
       array({Object(10), Object(20)}),
       std::nullopt,
       {{10, 1.0}, {15, 1.0}}},
      {"ranges and lists",
       array({Object(10), Object(20), Object(300), Object(30), array({Object(400)})}),
       std::nullopt,
       {{10, 0.3}, {20, 0.3}, {21, 1.0}, {30, 0.4}}},
      {"the first range containing a CID wins",
       array({Object(0), Object(100), Object(250), Object(50), Object(60), Object(900)}),
       std::nullopt,
       {{55, 0.25}}},
      {"a list entry beats a range",
       array({Object(0), Object(100), Object(250), Object(7), array({Object(333)})}),
       std::nullopt,
       {{7, 0.333}, {8, 0.25}}},
      {"a later list entry replaces an earlier one",
       array({Object(5), array({Object(100)}), Object(5), array({Object(200)})}),
       std::nullopt,
       {{5, 0.2}}},
      {"reading stops at a non-number",
       array({Object(1), array({Object(100)}), name("x"), Object(2), array({Object(200)})}),
       std::nullopt,
       {{1, 0.1}, {2, 1.0}}},
      {"a negative first CID reads as 0",
       array({Object(-3), array({Object(100)})}),
       std::nullopt,
       {{0, 0.1}}},
      {"CIDs wrap at 32 bits",
       array({Object(4294967295.0), array({Object(100), Object(200)})}),
       std::nullopt,
       {{0xFFFFFFFF, 0.1}, {0, 0.2}}},
      {"a range with a reference element",
       array({Object(1), Object(2), Object(doc.add(Object(450)))}),
       std::nullopt,
       {{2, 0.45}}},
      {"a real /DW", array({}), 499.5, {{3, 0.4995}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // /W is present in each row, if only as an empty array, while /DW is left out unless the row
    // has a value, so that its default is exercised.
    Dict descendant = dict({{"W", c.w}});
    if (c.dw) descendant.set("DW", Object(*c.dw));
    const Metrics m = Metrics::from_dict(doc, type0(doc, descendant));
    ASSERT_TRUE(m.composite);
    // Identity-H reads two bytes per code and uses the code as the CID, which is why the rows can
    // pass CIDs straight to width().
    EXPECT_EQ(m.code_length, 2u);
    for (const auto& [code, want] : c.widths) {
      SCOPED_TRACE(code);
      EXPECT_NEAR(m.width(code), want, 1e-12);
    }
  }
}

TEST(PdfMetrics, VerticalWritingModeAndMetrics) {
  Document doc;
  Dict vertical_cmap;
  vertical_cmap.set("WMode", Object(1));
  // The CMap text does not mention the writing mode, so the /WMode entry in the stream's
  // dictionary is the one thing that can make this font vertical.
  const std::string cmap = "1 begincodespacerange <0000> <FFFF> endcodespacerange";
  const Object embedded_v(Stream::flate(
      vertical_cmap, std::span(reinterpret_cast<const std::uint8_t*>(cmap.data()), cmap.size())));
  struct Case {
    const char* what;
    Object encoding;
    Dict descendant;
    std::uint8_t wmode;
    // Each expected value lists w1y, vx, vy in em, the same order as the triples in /W2. /DW2 has
    // a different order: vy first, then w1y.
    std::vector<std::pair<std::uint32_t, folvex_fonts::pdf::Vertical>> metrics;
  };
  // In the last row, the array after CID 5 holds two triples, so the first belongs to CID 5 and
  // the second to CID 6. The five numbers from 10 on give CIDs 10 to 20 one shared triple, which
  // CID 15 reads. CID 4 is in neither, so it takes /DW2 for vy = 0.9 and w1y = -0.8, and half its
  // default width of 1.0 for vx = 0.5.
  const Case cases[] = {
      {"Identity-H is horizontal", name("Identity-H"), Dict{}, 0, {}},
      {"Identity-V: DW2 defaults to 880 -1000, vx to half the width",
       name("Identity-V"),
       dict({{"DW", Object(600)}}),
       1,
       {{7, {-1.0, 0.3, 0.88}}}},
      {"another predefined vertical CMap", name("UniJIS-UCS2-V"), Dict{}, 1, {}},
      {"an embedded CMap saying /WMode 1", embedded_v, Dict{}, 1, {}},
      {"DW2 and W2 in both forms",
       name("Identity-V"),
       dict({{"DW2", array({Object(900), Object(-800)})},
             {"W2", array({Object(5), array({Object(-500), Object(250), Object(700), Object(-600),
                                              Object(300), Object(800)}),
                           Object(10), Object(20), Object(-400), Object(100), Object(600)})}}),
       1,
       {{4, {-0.8, 0.5, 0.9}},
        {5, {-0.5, 0.25, 0.7}},
        {6, {-0.6, 0.3, 0.8}},
        {15, {-0.4, 0.1, 0.6}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Metrics m = Metrics::from_dict(doc, type0(doc, c.descendant, std::nullopt, c.encoding));
    // Checked in each row, including those that list no metrics and exist just for the writing
    // mode.
    EXPECT_EQ(m.wmode, c.wmode);
    for (const auto& [code, want] : c.metrics) {
      SCOPED_TRACE(code);
      const auto got = m.vertical(code);
      EXPECT_NEAR(got.w1y, want.w1y, 1e-12);
      EXPECT_NEAR(got.vx, want.vx, 1e-12);
      EXPECT_NEAR(got.vy, want.vy, 1e-12);
    }
  }
}

TEST(PdfMetrics, EmbeddedCMapCodesAndCids) {
  Document doc;
  const std::string cmap =
      "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin\n12 dict begin\n"
      "begincmap\n/CMapName /Test-H def\n/Registry (Adobe) /Ordering (Japan1) /Supplement 2\n"
      "2 begincodespacerange\n<8140> <9FFC>\n<00> <80>\nendcodespacerange\n"
      "1 begincidrange\n<20> <7E> 1\nendcidrange\n"
      "3 begincidchar\n<8140> 633\n<8141> -1\n<8142> (x)\nendcidchar\n"
      "1 beginbfchar <20> <0041> endbfchar\n/Base-H usecmap\nendcmap\n";
  // Widths are keyed by CID, not by code: 34 is the CID that code 0x41 reaches through the
  // cidrange, and 633 is the one that 0x8140 reaches through the cidchar.
  Dict descendant =
      dict({{"W", array({Object(34), array({Object(500)}), Object(633), array({Object(250)})})}});
  const Metrics m =
      Metrics::from_dict(doc, type0(doc, descendant, std::nullopt, flate_stream(cmap)));
  // Checked before std::get, which throws when the variant holds another alternative.
  ASSERT_TRUE(std::holds_alternative<folvex_fonts::pdf::Codes::Ranges>(m.codes.value));
  const auto& ranges = std::get<folvex_fonts::pdf::Codes::Ranges>(m.codes.value).ranges;
  // The CMap lists the two-byte range first, so the check that follows shows that the reader
  // reorders the ranges.
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].length, 1u);  // sorted by length
  EXPECT_EQ(m.code_length, 2u);
  // What remains is the cidrange and the single entry for 0x8140, which is stored as a range as
  // well.
  ASSERT_EQ(m.cid_ranges.size(), 2u);  // the cidchar entries with -1 and (x) are skipped

  // 0x41 lies within 00 to 80 and is taken as one byte; 0x81 does not, so it joins with 0x40 to
  // match the two-byte range.
  EXPECT_EQ(m.codes("\x41\x81\x40"), (std::vector<Code>{{0x41, 1}, {0x8140, 2}}));
  EXPECT_EQ(m.codes("\x81"), (std::vector<Code>{{0x81, 1}}));  // cut to what remains
  EXPECT_EQ(m.codes("\xA0\x41"),
            (std::vector<Code>{{0xA0, 1}, {0x41, 1}}));  // no match: first length
  // The range maps 0x20 to CID 1, so 0x41 gives 1 + (0x41 - 0x20) = 34, which is 0x22.
  EXPECT_EQ(m.cid(0x41), 0x22u);
  EXPECT_EQ(m.cid(0x8140), 633u);
  EXPECT_EQ(m.cid(0x10), 0u);  // in no range of a non-empty list
  EXPECT_DOUBLE_EQ(m.width(0x41), 0.5);
  EXPECT_DOUBLE_EQ(m.width(0x8140), 0.25);
  // Code 0x42 maps to CID 35, which /W does not list, so the default of one em applies.
  EXPECT_DOUBLE_EQ(m.width(0x42), 1.0);
  EXPECT_EQ(m.decode("\x20\x41"), "");  // the bfchar inside an encoding CMap is no ToUnicode map
}

TEST(PdfMetrics, CodespaceRangesSplitStrings) {
  using folvex_fonts::pdf::Codes;
  using folvex_fonts::pdf::CodespaceRange;
  using namespace std::string_literals;
  // The bounds are std::string literals with the s suffix because many contain zero bytes: "\x00"s
  // has length 1, whereas the plain literal would convert to an empty string. The length of the
  // low bound becomes the length of the range.
  const auto range = [](std::string low, std::string high) {
    return CodespaceRange{low, low.size(), high};
  };
  struct Case {
    const char* what;
    std::vector<CodespaceRange> ranges;  // sorted by length, as the reader leaves them
    std::string bytes;
    std::vector<Code> want;
  };
  // A range matches byte by byte, not as a number: 0x9030 lies between 0x8140 and 0x9FFC, yet its
  // second byte 0x30 is below 0x40, so the pair is refused and split into single bytes. With no
  // match, the first range's length is consumed, cut to the bytes that are left: 41 42 43 becomes
  // 0x4142 and then 0x43 with length 1. A five-byte code consumes all five, but its 32-bit value
  // keeps the last four, 0x02030405.
  const Case cases[] = {
      {"one and two bytes",
       {range("\x00"s, "\x80"s), range("\x81\x40"s, "\x9F\xFC"s)},
       "\x41\x81\x40",
       {{0x41, 1}, {0x8140, 2}}},
      {"a lone lead byte",
       {range("\x00"s, "\x80"s), range("\x81\x40"s, "\x9F\xFC"s)},
       "\x81",
       {{0x81, 1}}},
      {"each byte must lie in its own bounds",
       {range("\x00"s, "\x80"s), range("\x81\x40"s, "\x9F\xFC"s)},
       "\x90\x30",
       {{0x90, 1}, {0x30, 1}}},
      {"no match takes the first range's length",
       {range("\x81\x40"s, "\x9F\xFC"s)},
       "\x41\x42\x43",
       {{0x4142, 2}, {0x43, 1}}},
      {"three lengths",
       {range("\x00"s, "\x7F"s), range("\x80\x00"s, "\x8F\xFF"s),
        range("\x90\x00\x00"s, "\x9F\xFF\xFF"s)},
       "\x41\x80\x41\x90\x41\x42",
       {{0x41, 1}, {0x8041, 2}, {0x904142, 3}}},
      {"four bytes, cut at the end",
       {range(std::string(4, '\0'), std::string(4, '\xFF'))},
       "\x01\x02\x03\x04\x05",
       {{0x01020304, 4}, {0x05, 1}}},
      {"longer codes keep their last four bytes",
       {range(std::string(5, '\0'), std::string(5, '\xFF'))},
       "\x01\x02\x03\x04\x05",
       {{0x02030405, 5}}},
      {"the shorter range is tried first",
       {range("\x00"s, "\xFF"s), range(std::string(2, '\0'), std::string(2, '\xFF'))},
       "\x12\x34",
       {{0x12, 1}, {0x34, 1}}},
      {"empty string", {range("\x00"s, "\xFF"s)}, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built straight from the ranges, with no font or CMap parser involved, so a failure here
    // points to the splitting alone.
    const Codes codes{Codes::Ranges{c.ranges}};
    EXPECT_EQ(codes(c.bytes), c.want);
  }
}

TEST(PdfMetrics, EncodingNamesAndBrokenCMapsKeepTwoByteIdentity) {
  Document doc;
  // Four encodings that supply no codespace of their own: a predefined name, a number, a stream
  // without CMap content, and a name given by reference. Each must leave the font readable as
  // two-byte codes instead of failing.
  for (Object encoding : {name("UniJIS-UCS2-H"), Object(42), raw_stream("no cmap here"),
                          Object(doc.add(name("Identity-V")))}) {
    const Metrics m = Metrics::from_dict(doc, type0(doc, Dict{}, std::nullopt, encoding));
    EXPECT_TRUE(std::holds_alternative<folvex_fonts::pdf::Codes::TwoByte>(m.codes.value));
    EXPECT_TRUE(m.cid_ranges.empty());
    // An odd number of bytes leaves the last one as a code of length 1, so no input byte is lost.
    EXPECT_EQ(m.codes("\x12\x34\x56"), (std::vector<Code>{{0x1234, 2}, {0x56, 1}}));
  }
}

TEST(PdfMetrics, Type3ScaleAscentAndName) {
  Document doc;
  // The font has no /BaseFont, so the descriptor's /FontName supplies the name, and with it the
  // subset tag and the bold and italic style checked below.
  const Dict font = dict({
      {"Subtype", name("Type3")},
      {"FontMatrix",
       array({Object(0.01), Object(0), Object(0), Object(0.01), Object(0), Object(0)})},
      {"FontBBox", array({Object(0), Object(-30), Object(100), Object(80)})},
      {"FirstChar", Object(65)},
      {"Widths", array({Object(50)})},
      {"FontDescriptor",
       Object(doc.add(Object(dict({{"FontName", name("ABCDEF+Glyphs-BoldItalic")}}))))},
  });
  const Metrics m = Metrics::from_dict(doc, font);
  // Type3 units come from the font matrix and not from a fixed thousandth: a width of 50 becomes
  // 50 * 0.01 = 0.5, and the box from -30 to 80 gives a descent of -0.3 and an ascent of 0.8.
  EXPECT_DOUBLE_EQ(m.scale, 0.01);
  EXPECT_DOUBLE_EQ(m.width(65), 0.5);
  EXPECT_DOUBLE_EQ(m.width(66), 0.0);  // class 255: default width times the scale
  EXPECT_EQ(m.standard_class, 255);
  EXPECT_DOUBLE_EQ(m.ascent, 0.8);  // the descriptor has no numeric /Ascent: the box stays
  EXPECT_DOUBLE_EQ(m.descent, -0.3);
  EXPECT_EQ(m.base_font, "ABCDEF+Glyphs-BoldItalic");
  EXPECT_TRUE(m.subset && m.bold && m.italic);

  const Dict small_box = dict({
      {"Subtype", name("Type3")},
      {"FontMatrix",
       array({Object(0.001), Object(0), Object(0), Object(0.001), Object(0), Object(0)})},
      {"FontBBox", array({Object(0), Object(0), Object(100), Object(100)})},
      {"FontDescriptor", Object(dict({{"Ascent", Object(1200)}}))},
  });
  const Metrics s = Metrics::from_dict(doc, small_box);
  // The box alone would have given 100 * 0.001 = 0.1.
  EXPECT_DOUBLE_EQ(s.ascent, 1.2);    // a numeric /Ascent of the descriptor overrides the box
  EXPECT_DOUBLE_EQ(s.descent, -0.1);  // no /Descent: the box's value, at most -0.1

  // A matrix without its six numbers is ignored as a whole; its 0.5 is not used, and the usual
  // scale of a thousandth stays.
  const Dict bad_matrix = dict({{"Subtype", name("Type3")}, {"FontMatrix", array({Object(0.5)})}});
  EXPECT_DOUBLE_EQ(Metrics::from_dict(doc, bad_matrix).scale, 0.001);
}

TEST(PdfMetrics, DescriptorStyleAscentAndDescent) {
  Document doc;
  struct Case {
    const char* what;
    std::string base_font;
    Dict descriptor;
    bool bold, italic;
    double ascent, descent;
  };
  // Style can come from flags, angle, weight or words in the name, and any one of them is enough.
  // Words count only after the first plus, so the tag BOLDAB does not make a font bold. Heights
  // are divided by 1000 and then checked: an ascent of 300 or a descent of -50 is too small to
  // believe and gives way to the defaults 0.9 and -0.25, while 2000 and -900 are limited to 1.5
  // and -0.6.
  const Case cases[] = {
      {"defaults", "Foo", Dict{}, false, false, 0.9, -0.25},
      {"flags", "Foo", dict({{"Flags", Object(64 + 262144)}}), true, true, 0.9, -0.25},
      {"flags out of range count as 0", "Foo", dict({{"Flags", Object(-64)}}), false, false, 0.9,
       -0.25},
      {"italic angle", "Foo", dict({{"ItalicAngle", Object(-12.5)}}), false, true, 0.9, -0.25},
      {"small italic angle", "Foo", dict({{"ItalicAngle", Object(0.1)}}), false, false, 0.9, -0.25},
      {"weight", "Foo", dict({{"FontWeight", Object(600)}}), true, false, 0.9, -0.25},
      {"ascent and descent", "Foo", dict({{"Ascent", Object(718)}, {"Descent", Object(-207)}}),
       false, false, 0.718, -0.207},
      {"tiny ascent and descent", "Foo", dict({{"Ascent", Object(300)}, {"Descent", Object(-50)}}),
       false, false, 0.9, -0.25},
      {"huge ascent and descent", "Foo",
       dict({{"Ascent", Object(2000)}, {"Descent", Object(-900)}}), false, false, 1.5, -0.6},
      {"name words after the subset tag", "ABCDEF+Bolder", Dict{}, true, false, 0.9, -0.25},
      {"only after the first plus", "BOLDAB+Regular", Dict{}, false, false, 0.9, -0.25},
      {"oblique and demi", "Helvetica-DemiOblique", Dict{}, true, true, 0.9, -0.25},
      {"slanted black", "X+Y+BlackSlanted", Dict{}, true, true, 0.9, -0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Dict font = dict({{"Subtype", name("TrueType")},
                            {"BaseFont", name(c.base_font)},
                            {"FontDescriptor", Object(c.descriptor)}});
    const Metrics m = Metrics::from_dict(doc, font);
    EXPECT_EQ(m.bold, c.bold);
    EXPECT_EQ(m.italic, c.italic);
    EXPECT_DOUBLE_EQ(m.ascent, c.ascent);
    EXPECT_DOUBLE_EQ(m.descent, c.descent);
  }
}

TEST(PdfMetrics, SubsetTagAndName) {
  Document doc;
  struct Case {
    std::string name;
    bool subset;
    std::string stored;
  };
  // A tag is six capital letters and a plus with at least one character behind it, so "ABCDEF+"
  // alone does not count. The tag stays in the stored name. In the last row, a byte that is not
  // valid UTF-8 is stored as U+FFFD, so base_font can be treated as UTF-8.
  const Case cases[] = {
      {"ABCDEF+Foo", true, "ABCDEF+Foo"},    {"ABCDEF+", false, "ABCDEF+"},
      {"ABCDEF+X", true, "ABCDEF+X"},        {"ABCDE+Foo", false, "ABCDE+Foo"},
      {"abcdef+Foo", false, "abcdef+Foo"},   {"ABCDEF-Foo", false, "ABCDEF-Foo"},
      {"Caf\xE9", false, "Caf\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Metrics m = Metrics::from_dict(doc, dict({{"BaseFont", name(c.name)}}));
    EXPECT_EQ(m.subset, c.subset);
    EXPECT_EQ(m.base_font, c.stored);
  }
}

TEST(PdfMetrics, ShowsNeedsTheTextAndAGlyphWidth) {
  Document doc;
  // Both codes in the range, 32 and 33, have text but a width of 0, which separates the width rule
  // from the text rule.
  const Metrics zeros = Metrics::from_dict(doc, dict({{"BaseFont", name("Foo")},
                                                      {"FirstChar", Object(32)},
                                                      {"Widths", array({Object(0), Object(0)})}}));
  EXPECT_TRUE(zeros.shows(32, U' '));  // the space shows even at width 0
  EXPECT_FALSE(zeros.shows(33, U'!'));
  EXPECT_FALSE(zeros.shows(34, U'"'));  // outside a non-empty range
  EXPECT_FALSE(zeros.shows(32, U'x'));  // not its text

  // Neither font has /Widths. For a subset that leaves no sign of which glyphs are embedded, so it
  // shows nothing; a font without a tag is taken to be complete.
  const Metrics subset = Metrics::from_dict(doc, dict({{"BaseFont", name("ABCDEF+Foo")}}));
  const Metrics plain = Metrics::from_dict(doc, dict({{"BaseFont", name("Foo")}}));
  for (char32_t c = 'A'; c <= 'Z'; ++c) {
    EXPECT_FALSE(subset.shows(c, c));
    EXPECT_TRUE(plain.shows(c, c));
  }
  // encode() follows the same rule as shows(): a code whose text matches is still not used if the
  // font cannot show it.
  EXPECT_EQ(subset.encode("A"), std::nullopt);

  // Code 4 stands for two characters at once, as a ligature does. It can be decoded, but never
  // matches a single character in shows().
  const std::string tu = tounicode_of("2 beginbfchar <0003> <0041> <0004> <00410042> endbfchar");
  const Metrics cid = Metrics::from_dict(
      doc, type0(doc, dict({{"W", array({Object(3), array({Object(500)})})}}), raw_stream(tu)));
  EXPECT_TRUE(cid.shows(3, U'A'));
  EXPECT_FALSE(cid.shows(4, U'A'));  // two characters
  // Code 3 gives A, code 4 gives AB, and code 5 has no mapping and adds nothing. The length is
  // passed explicitly because the string starts with a zero byte.
  EXPECT_EQ(cid.decode(std::string("\x00\x03\x00\x04\x00\x05", 6)), "AAB");
}

TEST(PdfMetrics, EncodeWritesTheSmallestCodeThatShowsEachCharacter) {
  Document doc;
  const Metrics win = Metrics::from_dict(
      doc, dict({{"BaseFont", name("Helvetica")}, {"Encoding", name("WinAnsiEncoding")}}));
  EXPECT_EQ(win.encode("\xC3\xA9"), "\xE9");
  // The euro sign takes three bytes in UTF-8 but one in WinAnsiEncoding, 0x80, so input and output
  // lengths differ.
  EXPECT_EQ(win.encode("\xE2\x82\xAC 1"), "\x80 1");
  EXPECT_EQ(win.encode("\xE5\xAD\x97"), std::nullopt);
  EXPECT_EQ(win.encode(""), "");
  // WinAnsi text encodes like win_ansi wherever the font has a code.
  for (const char* text : {"Gr\xC3\xBC\xC3\x9F"
                           "e",
                           "\xE2\x80\x9Cq\xE2\x80\x9D", "\xC5\x92uvre"}) {
    // Compares with the separate win_ansi function instead of fixed bytes, so the two conversions
    // have to agree on umlauts, curly quotes and ligatures.
    EXPECT_EQ(win.encode(text), folvex_fonts::win_ansi(text)) << text;
  }

  // Two codes with the same text: the smaller wins (Differences give 0x41 and 0x61 the text A).
  const Metrics twice = Metrics::from_dict(
      doc, dict({{"BaseFont", name("Foo")},
                 {"Encoding", Object(dict({{"Differences", array({Object(0x61), name("A")})}}))}}));
  EXPECT_EQ(twice.encode("A"), "A");

  // Two-byte codes are written as two bytes even below 256; ranges give candidates.
  const std::string tu = tounicode_of(
      "1 beginbfrange <0020> <007E> <0020> endbfrange\n"
      "1 beginbfrange <0100> <0101> <D83DDE00> endbfrange\n"
      "1 beginbfrange <0200> <0210> <D7FA> endbfrange\n"
      "1 beginbfchar <0300> <00E9> endbfchar\n"
      "1 beginbfchar <0301> <00E9> endbfchar\n");
  // The /W range gives each code up to 0x400 a width. The font has a subset tag, so without that
  // range none of these codes could be chosen.
  const Metrics cid = Metrics::from_dict(
      doc,
      type0(doc, dict({{"W", array({Object(0), Object(0x400), Object(500)})}}), raw_stream(tu)));
  EXPECT_EQ(hex_of(*cid.encode("AB")), "00410042");
  // A bfrange counts up in the last UTF-16 unit: code 0x0100 is D83D DE00, so 0x0101 is D83D DE01,
  // the pair for U+1F601.
  EXPECT_EQ(hex_of(*cid.encode("\xF0\x9F\x98\x81")), "0101");  // U+1F601: second of the pair
  EXPECT_EQ(hex_of(*cid.encode("\xC3\xA9")), "0300");          // smaller of two codes
  // An unpaired surrogate reads as U+FFFD, so looking for that character finds 0x0200 + 6, the
  // first code in the range to reach the surrogates.
  EXPECT_EQ(hex_of(*cid.encode("\xEF\xBF\xBD")), "0206");      // D7FA + 6 = D800, unpaired
  EXPECT_EQ(cid.encode("A\xE5\xAD\x97"), std::nullopt);

  // Without widths for a code, a subset CID font cannot show it.
  const Metrics narrow = Metrics::from_dict(
      doc, type0(doc, dict({{"W", array({Object(0x41), array({Object(500)})})}}), raw_stream(tu)));
  EXPECT_EQ(hex_of(*narrow.encode("A")), "0041");
  EXPECT_EQ(narrow.encode("B"), std::nullopt);
}

TEST(PdfMetrics, EncodeWritesCodesThatSplitBackIntoThemselves) {
  Document doc;
  // Codes of one and two bytes: each code is written with the length of its own codespace
  // range, not the longest, since 00 41 would show two glyphs.
  const std::string cmap =
      "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
      "1 begincidrange <20> <7E> 1 endcidrange 1 begincidchar <8140> 633 endcidchar\n";
  // The code for B is written here with two bytes, <0042>, although the encoding CMap puts 0x42 in
  // its one-byte range. The value is what links the two maps; the length to write comes from the
  // codespace.
  const std::string tu =
      tounicode_of("4 beginbfchar <41> <0041> <0042> <0042> <8140> <5B57> <A0A0> <0043> endbfchar");
  // The range in /W covers CIDs 0 to 1000, which include those of all the codes used here, so
  // widths do not decide the outcome.
  const Metrics mixed = Metrics::from_dict(
      doc, type0(doc, dict({{"W", array({Object(0), Object(1000), Object(500)})}}), raw_stream(tu),
                 flate_stream(cmap)));
  ASSERT_EQ(mixed.code_length, 2u);
  // A is written as 41, the ideograph as 81 40 and B as 42. Padding each to the longest length of
  // two bytes would give 0041 8140 0042 instead.
  EXPECT_EQ(hex_of(*mixed.encode("A\xE5\xAD\x97" "B")), "41814042");
  // Decoding the result has to return the original text, which fails as soon as one code is
  // written with the wrong length.
  EXPECT_EQ(mixed.decode(*mixed.encode("A\xE5\xAD\x97" "B")),
            "A\xE5\xAD\x97"
            "B");
  // 0xA0 lies outside 00 to 80 and also outside the lead bytes 81 to 9F, so the splitter falls
  // back to the first range's length of one byte.
  EXPECT_EQ(mixed.encode("C"), std::nullopt);  // A0 A0 would split into two codes A0

  // A one-byte font cannot write a code above 255: the byte written would be another code.
  const Metrics simple = Metrics::from_dict(
      doc, dict({{"BaseFont", name("Foo")},
                 {"ToUnicode",
                  raw_stream(tounicode_of("2 beginbfchar <51> <0058> <0141> <0051> endbfchar"))}}));
  // Code 0x51 now means X, which leaves 0x141 as the one code for Q. Cut to a byte it would be
  // 0x41, and the text would show as A.
  EXPECT_EQ(simple.encode("Q"), std::nullopt);
  // The result is a code and not text: X is shown by code 0x51, which happens to be the ASCII
  // letter Q.
  EXPECT_EQ(simple.encode("X"), "Q");
}

TEST(PdfMetrics, ToUnicodeReplacesTheEncodingAndCompositeFontsHaveOnlyIt) {
  Document doc;
  const std::string tu = tounicode_of("1 beginbfchar <41> <0078> endbfchar");
  const Metrics simple = Metrics::from_dict(
      doc, dict({{"BaseFont", name("Foo")}, {"ToUnicode", Object(doc.add(flate_stream(tu)))}}));
  // The map replaces the encoding code by code: 0x41 now reads as x, while 0x42 is not in the map
  // and keeps its text B.
  EXPECT_EQ(simple.decode("AB"), "xB");
  const Metrics composite = Metrics::from_dict(doc, type0(doc, Dict{}));
  EXPECT_EQ(composite.decode(std::string("\x00\x41", 2)), "");  // no encoding map, no ToUnicode
  const Metrics broken = Metrics::from_dict(
      doc, dict({{"BaseFont", name("Foo")}, {"ToUnicode", Object(name("Identity-H"))}}));
  // A /ToUnicode that is a name and not a stream is ignored, and the font's encoding goes on
  // supplying the text.
  EXPECT_EQ(broken.decode("AB"), "AB");
}

}  // namespace pdf_metrics_font_test

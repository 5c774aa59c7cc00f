// Text under the marks: covered glyphs go, every other glyph stays where it was painted (checked
// with pdftotext's word boxes), marked content that lost glyphs loses its alternate texts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

#include "folvex/redact/interp.h"
#include "folvex/testing/testing.h"
#include "interp_fixture.h"

namespace folvex_redact::text_removal_test {
namespace {

using folvex_cos::object::Object;
using test::run;

// F1 is Courier, F2 a horizontal two-byte font, F3 a vertical one with default metrics and F4 a
// vertical one with its own /W2. G1 sets a font and size through gs instead of Tf. P1 carries an
// alternate text beside its MCID; P2 has nothing that must go.
const std::string resources =
    "<< /Font << /F1 6 0 R /F2 7 0 R /F3 8 0 R /F4 9 0 R >> /ExtGState << /G1 << /Font [6 0 R "
    "10] >> >> /Properties << /P1 << /Alt (Secret) /MCID 3 >> /P2 << /MCID 4 >> >> >>";
// Courier has to stay first, because the tests that use pdftotext take `fonts[0]` alone. A width
// of 1000 makes a glyph of the two-byte fonts 10 units wide at size 10.
const test::Objects fonts = {
    {6, test::courier()},
    // Two-byte horizontal and vertical CID fonts, 1000 units wide.
    {7, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts "
        "[<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /DW 1000 >>] >>"},
    {8, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-V /DescendantFonts "
        "[<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /DW 1000 >>] >>"},
    {9, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-V /DescendantFonts "
        "[<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /DW 1000 /W2 [2 [-500 500 880]] "
        ">>] >>"},
};

// One content stream, one mark and the stream it must become. The word "unchanged" in `expected`
// is what the fixture gives when no rewritten stream was produced.
struct Case {
  std::string name, content;
  Rect mark;
  std::string expected; // the rewritten stream
  std::uint64_t removed;
};

// Courier at 10 points: every glyph is 6 wide, "Fabled" at 100 spans 100 to 136.
const Case cases[] = {
    {"the six-letter Tj loses its third to fifth letters",
     "BT /F1 10 Tf 100 100 Td (Fabled) Tj ET",
     {113, 90, 129, 115},
     "BT\n/F1 10 Tf\n100 100 Td\n[(Fa) -1800 (d)] TJ\nET\n",
     3},
    {"a kerning number beside a removed glyph merges with its adjustment",
     "BT /F1 10 Tf 100 100 Td [(Fab) -200 (led)] TJ ET",
     {113, 90, 117.5, 115},
     "BT\n/F1 10 Tf\n100 100 Td\n[(Fa) -800 (led)] TJ\nET\n",
     1},
    {"a zero kerning number disappears",
     "BT /F1 10 Tf 100 100 Td [(Fa) 0 (bled)] TJ ET",
     {119, 90, 123, 115},
     "BT\n/F1 10 Tf\n100 100 Td\n[(Fa) (b) -600 (ed)] TJ\nET\n",
     1},
    {"a removed space carries the word spacing",
     "BT /F1 10 Tf 5 Tw 100 100 Td (a b) Tj ET",
     {107, 90, 111, 115},
     "BT\n/F1 10 Tf\n5 Tw\n100 100 Td\n[(a) -1100 (b)] TJ\nET\n",
     1},
    {"at 50 % horizontal scaling adjustments scale like the glyphs",
     "BT /F1 10 Tf 50 Tz 100 100 Td (Fabled) Tj ET",
     {106.5, 90, 114.5, 115},
     "BT\n/F1 10 Tf\n50 Tz\n100 100 Td\n[(Fa) -1800 (d)] TJ\nET\n",
     3},
    {"' becomes T* and TJ",
     "BT /F1 10 Tf 12 TL 100 100 Td (Fabled) ' ET",
     {113, 80, 129, 95},
     "BT\n/F1 10 Tf\n12 TL\n100 100 Td\nT*\n[(Fa) -1800 (d)] TJ\nET\n",
     3},
    {"the double quote becomes Tw, Tc, T* and TJ",
     "BT /F1 10 Tf 12 TL 100 100 Td 2 1 (Fabled) \" ET",
     {115, 80, 133, 95},
     "BT\n/F1 10 Tf\n12 TL\n100 100 Td\n2 Tw\n1 Tc\nT*\n[(Fa) -2100 (d)] TJ\nET\n",
     3},
    {"a gs with /Font measures with that font and size",
     "BT /G1 gs 100 100 Td (Fabled) Tj ET",
     {113, 90, 129, 115},
     "BT\n/G1 gs\n100 100 Td\n[(Fa) -1800 (d)] TJ\nET\n",
     3},
    {"a two-byte code 32 takes no word spacing",
     "BT /F2 10 Tf 5 Tw 100 100 Td <00200041> Tj ET",
     {101, 90, 109, 115},
     "BT\n/F2 10 Tf\n5 Tw\n100 100 Td\n[-1000 <0041>] TJ\nET\n",
     1},
    {"a vertical font advances down by its default displacement",
     "BT /F3 10 Tf 100 200 Td <000100020003> Tj ET",
     {90, 180.5, 110, 189},
     "BT\n/F3 10 Tf\n100 200 Td\n[<0001> 1000 <0003>] TJ\nET\n",
     1},
    {"a vertical font's W2 gives the displacement of its code",
     "BT /F4 10 Tf 100 200 Td <000100020003> Tj ET",
     {90, 184.5, 110, 189.5},
     "BT\n/F4 10 Tf\n100 200 Td\n[<0001> 500 <0003>] TJ\nET\n",
     1},
    {"a mark touching a glyph by less than a fifth of it leaves it",
     "BT /F1 10 Tf 100 100 Td (Fabled) Tj ET",
     {111, 90, 112.5, 115},
     "unchanged",
     0},
    {"marked content that lost glyphs loses its inline alternates",
     "/Span << /ActualText (Fabled) /Lang (en) >> BDC BT /F1 10 Tf 100 100 Td (Fabled) Tj ET EMC",
     {113, 90, 129, 115},
     "/Span <</Lang (en)>> BDC\nBT\n/F1 10 Tf\n100 100 Td\n[(Fa) -1800 (d)] TJ\nET\nEMC\n",
     3},
    {"a named property list becomes an inline copy without them",
     "/Span /P1 BDC /Span /P2 BDC BT /F1 10 Tf 100 100 Td (Fabled) Tj ET EMC EMC",
     {113, 90, 129, 115},
     "/Span <</MCID 3>> BDC\n/Span /P2 BDC\nBT\n/F1 10 Tf\n100 100 Td\n[(Fa) -1800 (d)] "
     "TJ\nET\nEMC\nEMC\n",
     3},
};

// A removed glyph leaves its advance behind as a TJ number in thousandths of the font size,
// negative to move right. Three Courier glyphs are 18 units, so -1800 at size 10. An existing -200
// beside one removed glyph gives -800, and a space with 5 of word spacing gives -1100. With a
// character spacing of 1 each glyph advances 7, so three need -2100. Vertical text moves down,
// which takes a positive number: 1000 by default, 500 where /W2 says so.
TEST(TextRemoval, RewritesShowingOperatorsWithoutTheCoveredGlyphs) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = test::page_document(resources, c.content, fonts);
    const auto r = run(doc, {c.content}, {c.mark});
    EXPECT_EQ(r.stream(), c.expected);
    EXPECT_EQ(r.stats.glyphs_removed, c.removed);
    // Counting alone runs the same detection on the same input: it must find as many glyphs but
    // write no stream and leave the statistics at zero.
    const auto counted = run(doc, {c.content}, {c.mark}, {.count_only = true});
    EXPECT_EQ(counted.stream(), "unchanged");
    EXPECT_EQ(counted.rewrite.found, c.removed);
    EXPECT_EQ(counted.stats, RedactStats{});
  }
}

// One word and its box, in the units pdftotext prints.
struct Word {
  std::string text;
  double x0, y0, x1, y1;
};

// The words pdftotext finds on the page, with their boxes (y downwards from the top).
std::vector<Word> words_of(const std::string &pdf) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("redact-text-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "page.pdf";
  folvex_testing::write_file(path, pdf);
  const auto out = folvex_testing::run_tool({"pdftotext", "-bbox", path.string(), "-"});
  // The output is already in memory, so the directory can go before the exit code is checked and
  // is not left behind when that check fails.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(out.exit_code, 0);
  std::vector<Word> words;
  // Static so that the expression is compiled once for all calls. Its groups are the four edges in
  // the order x0, y0, x1, y1 and then the text.
  static const std::regex word(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(out.output.begin(), out.output.end(), word);
       it != std::sregex_iterator(); ++it) {
    const auto &m = *it;
    // The text is the fifth group but the first member of `Word`, hence the changed order.
    words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return words;
}

TEST(TextRemoval, KeptGlyphsStayWhereOtherReadersFoundThem) {
  if (!folvex_testing::require_tool("pdftotext"))
    return;
  const std::string page_resources = "<< /Font << /F1 6 0 R >> >>";
  // The double-quote probe starts at 112 with a leading of 12, so its text lands on baseline 100
  // like the others and can share the mark of the first.
  struct Probe {
    std::string name, content;
    Rect mark;
    // 6 for Courier at size 10, and 3 when Tz halves the width; the expected position of the last
    // letter is worked out from it.
    double glyph; // the advance of one glyph
  } probes[] = {
      {"Tj", "BT /F1 10 Tf 100 100 Td (Fabled) Tj ET", {113, 90, 129, 115}, 6},
      {"Tz 50", "BT /F1 10 Tf 50 Tz 100 100 Td (Fabled) Tj ET", {106.5, 90, 114.5, 115}, 3},
      {"double quote", "BT /F1 10 Tf 12 TL 100 112 Td 0 0 (Fabled) \" ET", {113, 90, 129, 115}, 6},
  };
  for (const Probe &p : probes) {
    SCOPED_TRACE(p.name);
    // The original is measured by the same tool first, so the comparison does not depend on how
    // pdftotext computes its boxes.
    const auto before = words_of(test::page_file(page_resources, p.content, {fonts[0]}));
    auto doc = test::page_document(page_resources, p.content, {fonts[0]});
    const auto r = run(doc, {p.content}, {p.mark});
    const std::string rewritten = r.stream();
    const auto after = words_of(test::page_file(page_resources, rewritten, {fonts[0]}));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].text, "Fabled");
    // The gap of three glyphs is wide enough for pdftotext to see two words. Both must exist
    // before they are indexed below.
    ASSERT_EQ(after.size(), 2u) << rewritten;
    EXPECT_EQ(after[0].text, "Fa");
    EXPECT_EQ(after[1].text, "d");
    EXPECT_NEAR(after[0].x0, before[0].x0, 0.01);
    // The "d" is the sixth letter, so it starts five advances after the "F": at 130 normally, and
    // at 115 with Tz 50. A wrong TJ number would shift it.
    EXPECT_NEAR(after[1].x0, before[0].x0 + 5 * p.glyph, 0.01);
    EXPECT_NEAR(after[1].x1, before[0].x1, 0.01);
    EXPECT_NEAR(after[1].y0, before[0].y0, 0.01);
  }
}

TEST(TextRemoval, NoReaderGetsTheCoveredWordsFromAnAlternateText) {
  if (!folvex_testing::require_tool("pdftotext"))
    return;
  const std::string page_resources = "<< /Font << /F1 6 0 R >> >>";
  const std::string content =
      "/Span << /ActualText (Fabled) >> BDC BT /F1 10 Tf 100 100 Td (Fabled) Tj ET EMC";
  // Each word is followed by a space, so the expected strings below end in one too.
  const auto text = [](const std::vector<Word> &words) {
    std::string all;
    for (const Word &w : words)
      all += w.text + " ";
    return all;
  };
  auto doc = test::page_document(page_resources, content, {fonts[0]});
  const auto r = run(doc, {content}, {{113, 90, 129, 115}});
  // pdftotext reads the alternate text in place of the glyphs.
  const std::string kept_alternate =
      "/Span << /ActualText (Fabled) >> BDC\n" + r.stream().substr(r.stream().find("BT"));
  // A control for the check after it: the glyphs are gone from this page, but the alternate text
  // put back in front of them still yields the whole word. It proves that the reader would reveal
  // the text if the property had been kept.
  EXPECT_EQ(text(words_of(test::page_file(page_resources, kept_alternate, {fonts[0]}))), "Fabled ");
  // With the alternate text gone as well, just the letters that are still painted are read.
  EXPECT_EQ(text(words_of(test::page_file(page_resources, r.stream(), {fonts[0]}))), "Fa d ");
}

// No marks are given here, so what is removed depends on the crop box and the rendering mode
// alone. Mode 3 paints nothing, so both letters go even inside the box, leaving -1200 for two
// glyphs. At 197 the "a" reaches from 197 to 203 and crosses the edge at 200, so it stays; "b" and
// "c" start at 203 and beyond and go.
TEST(TextRemoval, SanitisingRemovesInvisibleTextAndTextOutsideTheCropBox) {
  const Rect crop{0, 0, 200, 200};
  struct Sanitise {
    std::string name, content, expected;
  } cases[] = {
      {"invisible text inside the crop box", "BT /F1 10 Tf 3 Tr 100 100 Td (ab) Tj ET",
       "BT\n/F1 10 Tf\n3 Tr\n100 100 Td\n[-1200] TJ\nET\n"},
      {"a glyph half outside stays, one wholly outside goes", "BT /F1 10 Tf 197 100 Td (abc) Tj ET",
       "BT\n/F1 10 Tf\n197 100 Td\n[(a) -1200] TJ\nET\n"},
      {"visible text inside stays", "BT /F1 10 Tf 100 100 Td (ab) Tj ET", "unchanged"},
  };
  for (const Sanitise &c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = test::page_document(resources, c.content, fonts);
    // The empty list is the marks; passing `crop` is what turns on the removal tested here.
    EXPECT_EQ(run(doc, {c.content}, {}, {.crop = crop}).stream(), c.expected);
  }
}

} // namespace
} // namespace folvex_redact::text_removal_test

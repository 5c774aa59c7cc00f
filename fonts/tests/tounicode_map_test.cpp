// ToUnicode maps: bfchar and bfrange blocks, definition order, the budget, and the lookup indexes
// checked against a plain scan of the entries.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "folvex/fonts/cmap.h"

namespace {

using folvex_fonts::pdf::Unicode;

// Parses into a fresh map, so nothing defined by an earlier stream can answer a lookup.
Unicode read(std::string_view stream) {
  Unicode u;
  folvex_fonts::pdf::read_to_unicode(u, stream);
  return u;
}

// Leaves out the entry count that a CMap normally puts before the keyword; reading must not depend
// on it.
std::string bfchar(std::string_view body) {
  return fmt::format("beginbfchar\n{}\nendbfchar\n", body);
}
std::string bfrange(std::string_view body) {
  return fmt::format("beginbfrange\n{}\nendbfrange\n", body);
}

// An empty optional means that the code has no text at all, which is not the same as an empty
// string.
struct Lookup {
  std::uint32_t code;
  std::optional<std::string> want;
};

struct Case {
  const char* what;
  std::string stream;
  std::vector<Lookup> lookups;
};

// Reads each stream once and runs all its lookups on that one map, so a skipped entry and the
// entries after it are checked together.
void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Unicode u = read(c.stream);
    for (const auto& l : c.lookups) {
      SCOPED_TRACE(fmt::format("code {:#x}", l.code));
      EXPECT_EQ(u.text(l.code), l.want);
    }
  }
}

// Destinations are UTF-16 units and expectations UTF-8. A range adds the code's offset to the last
// unit, modulo 65,536: from 0041, offset 0xFF gives U+0140, and offset 0xFFFF wraps to U+0040, the
// "@". Malformed input differs by place: a bad bfchar entry or range destination loses that entry,
// while a bad low or high code ends the whole bfrange block.
TEST(ToUnicode, EntriesGiveTheirText) {
  check({
      {"bfchar with two characters", bfchar("<0041> <00420043>"), {{0x41, "BC"}, {0x42, {}}}},
      {"bfrange adds to the last unit",
       bfrange("<0000> <00FF> <0041>"),
       {{0x05, "F"}, {0x00, "A"}, {0xFF, "\xC5\x80"}, {0x100, {}}, {0x1000, {}}}},
      {"the low surrogate is incremented",
       bfrange("<0000> <0001> <D83DDE00>"),
       {{0, "\xF0\x9F\x98\x80"}, {1, "\xF0\x9F\x98\x81"}}},
      {"the increment wraps within 16 bits",
       bfrange("<00> <FF> <FFFF>"),
       {{0, "\xEF\xBF\xBF"}, {1, std::string("\0", 1)}, {2, "\x01"}}},
      {"a span of 65,535 is used", bfrange("<0000> <FFFF> <0041>"), {{0xFFFF, "@"}, {1, "B"}}},
      {"a span of 65,536 is skipped", bfrange("<0000> <010000> <0041>"), {{0, {}}, {1, {}}}},
      {"high below low is skipped", bfrange("<0010> <0001> <0041>"), {{0x10, {}}, {0x01, {}}}},
      {"low equal to high is a single code", bfrange("<0007> <0007> <0061>"), {{7, "a"}}},
      {"a range ending at the last code",
       bfrange("<FFFFFFF0> <FFFFFFFF> <0030>"),
       {{0xFFFFFFFF, "?"}, {0xFFFFFFEF, {}}}},
      {"a destination with two units moves only the last",
       bfrange("<10> <12> <00660066>"),
       {{0x11, "fg"}}},
      {"unpaired surrogates become U+FFFD",
       bfchar("<01> <D800> <02> <DC000041>"),
       {{1, "\xEF\xBF\xBD"},
        {2,
         "\xEF\xBF\xBD"
         "A"}}},
      {"an odd destination byte is a high byte", bfchar("<01> <004142>"), {{1, "A\xE4\x88\x80"}}},
      {"a source longer than four bytes keeps its last four",
       bfchar("<0100000041> <0062>"),
       {{0x41, "b"}}},
      {"a literal destination is skipped",
       bfchar("<0041> (ABC) <0042> <0062>"),
       {{0x41, {}}, {0x42, "b"}}},
      {"odd and empty hex skip a bfchar entry",
       bfchar("<4> <0061> <> <0062> <0043> <0063>"),
       {{0x43, "c"}}},
      {"bad low ends the bfrange block",
       bfrange("<4> <0005> <0041> <0010> <0011> <0061>"),
       {{0x10, {}}, {0x11, {}}}},
      {"empty high ends the bfrange block",
       bfrange("<0001> <> <0041> <0010> <0011> <0061>") + bfchar("<0020> <0031>"),
       {{0x01, {}}, {0x10, {}}, {0x20, "1"}}},
      {"a bad destination skips only its entry",
       bfrange("<01> <02> (x) <10> <11> <0061>"),
       {{0x01, {}}, {0x11, "b"}}},
      {"array destinations",
       bfrange("<0001> <0004> [<0041> (x) <0043>]"),
       {{1, "A"}, {2, {}}, {3, "C"}, {4, {}}}},
      {"an array longer than the range is skipped to its end",
       bfrange("<01> <01> [<0041> <0042> <0043>] <05> <05> <0045>"),
       {{1, "A"}, {2, {}}, {5, "E"}}},
      {"an array range has no span limit",
       bfrange("<00000000> <00FFFFFF> [<0041> <0042>]"),
       {{0, "A"}, {1, "B"}, {2, {}}}},
      {"codespace and other operators are ignored",
       "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
       "1 begincodespacerange <00> <FF> endcodespacerange\n" +
           bfchar("<20> <0020>") + "endcmap CMapName currentdict /CMap defineresource pop end end",
       {{0x20, " "}}},
      {"a stream cut short keeps what was read",
       "beginbfchar <01> <0061> <02> <00",
       {{1, "a"}, {2, {}}}},
      {"blocks without the begin keyword are not read", "<01> <0061> endbfchar", {{1, {}}}},
  });
}

// Precedence follows the order in the stream, not the kind of entry or the size of a range. With
// 0000 to 0010 from "A" and then 0008 to 0018 from "a", code 0x10 is "i", eight after "a". Where
// an outer range resumes after an inner one, its offset still counts from its own low code, so
// 0x06 is "G".
TEST(ToUnicode, TheLaterDefinitionWins) {
  check({
      {"bfchar then a covering range",
       bfchar("<0041> <0078>") + bfrange("<0040> <0042> <0061>"),
       {{0x41, "b"}, {0x40, "a"}}},
      {"a range then a bfchar",
       bfrange("<0040> <0042> <0061>") + bfchar("<0041> <0078>"),
       {{0x41, "x"}, {0x42, "c"}}},
      {"overlapping ranges",
       bfrange("<0000> <0010> <0041> <0008> <0018> <0061>"),
       {{0x07, "H"}, {0x08, "a"}, {0x10, "i"}, {0x18, "q"}, {0x19, {}}}},
      {"a range inside an earlier one",
       bfrange("<0000> <0010> <0041> <0004> <0005> <0030>"),
       {{0x03, "D"}, {0x04, "0"}, {0x05, "1"}, {0x06, "G"}}},
      {"an earlier range under a later one is used again after it",
       bfrange("<0004> <0005> <0030> <0000> <0010> <0041>"),
       {{0x04, "E"}, {0x11, {}}}},
      {"a bfchar again replaces itself", bfchar("<0041> <0078> <0041> <0079>"), {{0x41, "y"}}},
      {"codes above 65,535 too",
       bfrange("<00010000> <00010010> <0041>") + bfchar("<00010001> <0078>") +
           bfrange("<00010008> <00010009> <0030>"),
       {{0x10000, "A"}, {0x10001, "x"}, {0x10008, "0"}, {0x1000A, "K"}, {0x10011, {}}}},
  });
}

TEST(ToUnicode, TheEncodingMapAnswersCodesWithoutToUnicodeText) {
  Unicode u = read(bfchar("<41> <0078>"));
  // Assigned after reading, so the lookup has to consult this map directly and not through an
  // index built while parsing.
  u.encoding_map = {{0x41, "A"}, {0x42, "B"}};
  EXPECT_EQ(u.text(0x41), "x");
  EXPECT_EQ(u.text(0x42), "B");
  EXPECT_EQ(u.text(0x43), std::nullopt);
}

std::string many_singles(std::uint32_t count) {
  std::string s = "beginbfchar\n";
  // Each line is 16 characters: a six-digit code, a four-digit destination, four angle brackets, a
  // space and a line feed. The extra 32 cover the two keywords.
  s.reserve(count * 16 + 32);
  for (std::uint32_t i = 0; i < count; ++i) s += fmt::format("<{:06X}> <0041>\n", i);
  return s + "endbfchar\n";
}

TEST(ToUnicode, TheBudgetBoundsWhatAStreamClaims) {
  constexpr std::uint32_t budget = folvex_fonts::pdf::to_unicode_budget;
  // The numbers in the trace messages and the sums below assume this value; a changed budget stops
  // the build here.
  static_assert(budget == 1048576);
  {
    SCOPED_TRACE("single codes: the first 1,048,576 are kept");
    // Five entries too many, so the refusal falls inside the block and not at its end.
    const Unicode u = read(many_singles(budget + 5));
    EXPECT_EQ(u.single_map.size(), budget);
    EXPECT_EQ(u.text(budget - 1), "A");
    EXPECT_EQ(u.text(budget), std::nullopt);
  }
  {
    SCOPED_TRACE("ranges cost two; reading stops for good at the first refusal");
    std::string s;
    // Costs 1,048,574 and leaves 2, of which the bfchar after the loop takes one. Codes are spaced
    // four apart so that the ranges neither touch nor reach the 0xF0000000 codes used next.
    for (std::uint32_t i = 0; i < budget / 2 - 1; ++i) {
      s += fmt::format("beginbfrange <{:08X}> <{:08X}> <0041> endbfrange\n", 4 * i, 4 * i + 1);
    }
    s += bfchar("<F0000000> <0061>");              // leaves 1
    s += bfrange("<F0000010> <F0000011> <0062>");  // needs 2: refused, reading stops
    s += bfchar("<F0000020> <0063>");              // would fit, but is never read
    const Unicode u = read(s);
    EXPECT_EQ(u.ranges.size(), budget / 2 - 1);
    EXPECT_EQ(u.text(0xF0000000), "a");
    EXPECT_EQ(u.text(0xF0000010), std::nullopt);
    EXPECT_EQ(u.text(0xF0000020), std::nullopt);
    // The second code of the last range that was kept, so one unit after "A".
    EXPECT_EQ(u.text(4 * (budget / 2 - 2) + 1), "B");
  }
  {
    SCOPED_TRACE("array destinations spend the budget one code at a time");
    // The range claims all 2^32 codes, but the cost follows the array elements actually present.
    // Three more than the budget are supplied.
    std::string arr = "beginbfrange <00000000> <FFFFFFFF> [";
    for (std::uint32_t i = 0; i < budget + 3; ++i) arr += "<0041>";
    arr += "] endbfrange";
    const Unicode u = read(arr);
    EXPECT_EQ(u.single_map.size(), budget);
  }
  {
    SCOPED_TRACE("add_explicit and add_range refuse without changing anything");
    Unicode u;
    std::uint32_t left = 1;
    std::uint32_t order = 0;
    // A range costs two and one is left, so the call must fail with both counters as they were.
    // The single entry after it still fits and uses up the rest.
    EXPECT_FALSE(folvex_fonts::pdf::add_range(u, left, order, 0, 5, {0x41}));
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(order, 0u);
    EXPECT_TRUE(folvex_fonts::pdf::add_explicit(u, left, order, 0, "a"));
    EXPECT_FALSE(folvex_fonts::pdf::add_explicit(u, left, order, 1, "b"));
    EXPECT_EQ(order, 1u);
    EXPECT_EQ(u.single_map.size(), 1u);
  }
}

// The text of a code by scanning every entry: the one defined last that covers the code.
std::optional<std::string> scan(const Unicode& u, std::uint32_t code) {
  // Comparisons with this are strict, so the scan relies on the order numbers of entries starting
  // at 1.
  std::uint32_t best_order = 0;
  std::optional<std::string> best;
  for (const auto& r : u.ranges) {
    if (r.low <= code && code <= r.high && r.order > best_order) {
      best_order = r.order;
      best = r.text_at(code);
    }
  }
  // A single code wins over a covering range only if it was defined later. The map keeps one entry
  // per code, so earlier definitions of the same code need no comparison.
  if (auto it = u.single_map.find(code);
      it != u.single_map.end() && it->second.order > best_order) {
    best = it->second.text;
  }
  // The encoding map has no order number: it answers only when neither a range nor a single code
  // did.
  if (!best) {
    if (auto it = u.encoding_map.find(code); it != u.encoding_map.end()) best = it->second;
  }
  return best;
}

TEST(ToUnicode, IndexesAgreeWithAScanOfTheEntries) {
  // A fixed seed repeats the same cases on each run with a given standard library; the
  // distribution's results may differ between libraries.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    // Codes clustered around the 65,536 boundary where the index changes method.
    const std::uint32_t base = round % 2 ? 0xFF00 : 0;
    // Odd rounds start at 0xFF00, so offsets up to 600 reach past 65,536; even rounds stay well
    // below it.
    std::uniform_int_distribution<std::uint32_t> pick(0, 600);
    std::string s;
    // Grows from 1 entry to 118, from sparse maps to heavily overlapping ones.
    const int entries = 1 + round * 3;
    for (int i = 0; i < entries; ++i) {
      const std::uint32_t a = base + pick(rng);
      if (rng() % 3 == 0) {
        // Single codes map to 0x100 and up, ranges to 0x4E00 and up, so a mismatch shows which
        // kind of entry gave the answer.
        s += bfchar(fmt::format("<{:08X}> <{:04X}>", a, 0x100 + i));
      } else {
        // Ranges extend at most 150 codes past their start, so the highest code defined is base +
        // 750.
        const std::uint32_t b = a + pick(rng) / 4;
        s += bfrange(fmt::format("<{:08X}> <{:08X}> <{:04X}>", a, b, 0x4E00 + 16 * i));
      }
    }
    Unicode u = read(s);
    // Gives every seventh code a fallback, so that codes without an entry are tested both with and
    // without one.
    for (std::uint32_t c = base; c < base + 800; c += 7) u.encoding_map.emplace(c, "e");
    // Runs past the highest code an entry can cover, which also checks the end of the last piece.
    for (std::uint32_t code = base; code < base + 800; ++code) {
      // Stops at the first difference and prints the whole stream, enough to rebuild the failing
      // map.
      ASSERT_EQ(u.text(code), scan(u, code)) << fmt::format("code {:#x}\n{}", code, s);
    }
  }
}

TEST(ToUnicode, IndexesStayCompact) {
  const Unicode u =
      read(bfrange("<0010> <0020> <0041> <0018> <0030> <0061> <00100000> <00100010> <0041>") +
           bfchar("<0005> <0041> <00200000> <0042>"));
  // Pieces merge when they record the same range; the dense list ends with the last piece below
  // 65,536; the bit set ends with the word of the largest single code below 65,536.
  const std::vector<std::pair<std::uint64_t, std::optional<std::uint32_t>>> want = {
      {0x10, 0}, {0x18, 1}, {0x31, std::nullopt}, {0x100000, 2}, {0x100011, std::nullopt}};
  // Each piece holds its first code and the index of the range in force from there on, or none for
  // a gap. The first range ends at 0x20 under the second, so no piece starts there; the gap begins
  // at 0x31, one past the second range.
  EXPECT_EQ(u.segments, want);
  // One element for each code from 0 to 0x30; the range at 0x100000 adds none.
  EXPECT_EQ(u.dense.size(), 0x31u);
  // Codes that no range covers hold -1, others the index of their range.
  EXPECT_EQ(u.dense[0x0F], -1);
  EXPECT_EQ(u.dense[0x30], 1);
  EXPECT_EQ(u.single_bits.size(), 1u);
  // Code 5 is bit 5 of the first word. The single code 0x200000 lies beyond the bit set and leaves
  // no trace in it.
  EXPECT_EQ(u.single_bits[0], std::uint64_t{1} << 5);
  // A map without ranges needs no dense list.
  EXPECT_TRUE(read(bfchar("<00010000> <0041>")).dense.empty());
}

}  // namespace

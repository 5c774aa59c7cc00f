// LZWDecode, ASCIIHexDecode, ASCII85Decode and RunLengthDecode.
#include <gtest/gtest.h>

#include "allocation_probe.h"
#include "encoders.h"
#include "folvex/filters/filters.h"

namespace folvex_filters {
namespace {

using testing::bytes;
using testing::content_like;
using testing::noise;

// The default `params` gives a filter its default settings, so a test passes Params just when a
// setting matters.
Chain one(Filter::Kind kind, Params params = {}) { return {{Filter{kind, {}}, params}}; }

Params early_change(int value) {
  Params p;
  p.early_change = value;
  return p;
}

struct Expectation {
  std::string name;
  Chain chain;
  Buffer input;
  std::string strict_error;  // empty: strict decoding succeeds
  Buffer expected;           // the strict result, or the tolerant one on failure
};

// Decodes the input twice. The tolerant run has to succeed even on corrupt data and return the
// bytes decoded before the fault, so `expected` is compared with it in both branches. A failed
// ASSERT leaves this function but not the calling test, so the remaining cases of a table still
// run.
void check(const Expectation& c) {
  SCOPED_TRACE(c.name);
  const auto strict = run(c.chain, c.input, max_output, true);
  const auto tolerant = run(c.chain, c.input, max_output, false);
  ASSERT_TRUE(tolerant) << tolerant.error().message();
  EXPECT_EQ(testing::text(*tolerant), testing::text(c.expected));
  if (c.strict_error.empty()) {
    ASSERT_TRUE(strict) << strict.error().message();
    EXPECT_EQ(testing::text(*strict), testing::text(c.expected));
  } else {
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().kind, FilterError::Kind::Corrupt);
    EXPECT_EQ(strict.error().message(), c.strict_error);
  }
}

// Codes written at given widths: (code, width) pairs.
Buffer codes(std::initializer_list<std::pair<unsigned, unsigned>> list) {
  // The caller must pick widths the decoder will expect at that point. finish() pads the last byte
  // with zero bits: three 9-bit codes take 27 bits, and the 5 padding bits are too few to be read
  // as another code.
  testing::BitWriter w;
  for (auto [code, width] : list) w.put(code, width);
  return w.finish();
}

// Read nine bits at a time the input is 256, 45, 258, 258, 65, 259, 66, 257. The first 258 is used
// before its entry is complete: it stands for the previous string plus that string's first byte,
// "--". Then 259 is "---".
TEST(Lzw, DecodesTheTextbookExample) {
  // The classic example of PDF writers: "-----A---B" with EarlyChange 1.
  check({"example", one(Filter::Kind::Lzw),
         Buffer{0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01}, "", bytes("-----A---B")});
}

TEST(Lzw, HandWrittenCodeStreams) {
  const Chain lzw = one(Filter::Kind::Lzw);
  // A stream need not open with the clear code 256. The first code, at the start or after a clear,
  // adds no entry, which is why 'c' after the reset leaves 258 as the next free one. A code equal
  // to the next entry is valid, so 'a', 258 gives "a" and "aa"; a higher one is corrupt, and the
  // output before it is kept.
  const Expectation cases[] = {
      {"no end-of-data code needed", lzw, codes({{256, 9}, {'H', 9}, {'i', 9}}), "", bytes("Hi")},
      {"bytes after end-of-data are ignored", lzw,
       codes({{'O', 9}, {'K', 9}, {257, 9}, {'X', 9}, {'Y', 9}}), "", bytes("OK")},
      {"code equal to the next entry", lzw, codes({{'a', 9}, {258, 9}, {257, 9}}), "",
       bytes("aaa")},
      // Without the reset, 259 would be the entry "bc".
      {"clear code resets the table", lzw,
       codes({{'a', 9}, {'b', 9}, {256, 9}, {'c', 9}, {259, 9}, {257, 9}}),
       "LZWDecode: corrupt data: code 259 not in table (next 258)", bytes("abc")},
      {"first code above 255",
       lzw,
       codes({{300, 9}}),
       "LZWDecode: corrupt data: code 300 before any table entry",
       {}},
      {"first code after clear above 255", lzw, codes({{'a', 9}, {256, 9}, {258, 9}}),
       "LZWDecode: corrupt data: code 258 before any table entry", bytes("a")},
      {"code beyond the next entry", lzw, codes({{'A', 9}, {300, 9}}),
       "LZWDecode: corrupt data: code 300 not in table (next 258)", bytes("A")},
      {"empty input", lzw, {}, "", {}},
  };
  for (const Expectation& c : cases) check(c);
}

TEST(Lzw, CodeWidthGrowsAtTheEntryEarlyChangeSays) {
  // Every literal after the first adds one entry: after k literals the next free entry is
  // 257 + k. With EarlyChange 1 codes widen to 10 bits once it reaches 511 (k = 254), with
  // EarlyChange 0 once it reaches 512 (k = 255).
  for (int early : {1, 0}) {
    SCOPED_TRACE(early);
    const unsigned nine_bit = early ? 254 : 255;
    testing::BitWriter w;
    Buffer expected;
    for (unsigned k = 0; k < nine_bit; ++k) {
      // The modulus keeps the values below 256, so they are plain literals that decode to
      // themselves and never collide with the clear or end-of-data codes.
      w.put(k % 200, 9);
      expected.push_back(static_cast<std::uint8_t>(k % 200));
    }
    w.put('Z', 10);
    w.put(257, 10);
    expected.push_back('Z');
    const Buffer input = w.finish();
    const auto right = run(one(Filter::Kind::Lzw, early_change(early)), input, max_output, true);
    ASSERT_TRUE(right) << right.error().message();
    EXPECT_EQ(*right, expected);
    // Read with the other setting, the widths disagree and the output differs.
    const auto wrong =
        run(one(Filter::Kind::Lzw, early_change(1 - early)), input, max_output, false);
    // The wrong setting misreads a code at the switch. For early = 1, the reader still takes nine
    // bits where 'Z' was written as 0001011010 and gets 45 instead of 90. For early = 0, it takes
    // ten bits for the last 9-bit code, 54, and gets 108. The run is tolerant because the codes
    // after that may be invalid.
    ASSERT_TRUE(wrong);
    EXPECT_NE(*wrong, expected);
  }
}

TEST(Lzw, RoundTripsThroughAnIndependentEncoder) {
  struct Case {
    std::string name;
    Buffer data;
    bool clear_when_full;
  };
  std::string runs;
  // Runs of 0 to 299 equal bytes, cycling through a, b and c. Long runs make the encoder emit
  // codes for entries it has just created, the case where the decoder meets a code equal to its
  // next entry.
  for (int i = 0; i < 300; ++i) runs += std::string(i, static_cast<char>('a' + i % 3));
  const Case cases[] = {
      {"text that fills the table many times", content_like(200000), true},
      {"text with a table kept full", content_like(200000), false},
      {"noise", noise(30000), true},
      {"long runs of one byte", bytes(runs), true},
      {"one byte", bytes("x"), true},
  };
  for (const Case& c : cases) {
    for (int early : {0, 1, 7}) {  // any non-zero value means early change
      SCOPED_TRACE(c.name + ", EarlyChange " + std::to_string(early));
      const Buffer z = testing::lzw_encode(c.data, early, c.clear_when_full);
      const auto out = run(one(Filter::Kind::Lzw, early_change(early)), z, max_output, true);
      ASSERT_TRUE(out) << out.error().message();
      // Comparing inside EXPECT_TRUE keeps a failure from printing two large buffers.
      EXPECT_TRUE(*out == c.data);
    }
  }
}

TEST(AsciiHex, DecodesDigitsPairsAndReportsBadBytes) {
  const Chain hex = one(Filter::Kind::AsciiHex);
  // A lone last digit is the high half of a byte, so "7" gives 0x70, but a digit pending when a
  // bad character turns up is dropped: "4G" yields nothing. The white-space input passes its
  // length, 12, because it contains a NUL, and its literal is split so that "\0" and "1" do not
  // merge into one octal escape. Vertical tab, 0x0B, is not accepted as white space.
  const Expectation cases[] = {
      {"pairs with spaces", hex, bytes("48 65 6C 6C 6F>"), "", bytes("Hello")},
      {"single final digit", hex, bytes("4>"), "", Buffer{0x40}},
      {"single final digit without end mark", hex, bytes("7"), "", Buffer{0x70}},
      {"white space of every kind", hex,
       bytes(std::string("6\0"
                         "1\t6\n2\f6\r3 ",
                         12)),
       "", bytes("abc")},
      {"lower and upper case", hex, bytes("aAfF09"), "", Buffer{0xAA, 0xFF, 0x09}},
      {"anything after the end mark is ignored", hex, bytes("41>zz"), "", bytes("A")},
      {"empty", hex, {}, "", {}},
      {"invalid letter",
       hex,
       bytes("4G"),
       "ASCIIHexDecode: corrupt data: invalid character 0x47 at offset 1",
       {}},
      {"offset counts white space; output so far kept", hex, bytes("41 42\n\x0b"),
       "ASCIIHexDecode: corrupt data: invalid character 0x0b at offset 6", bytes("AB")},
      {"high byte", hex, bytes("41\xC3"),
       "ASCIIHexDecode: corrupt data: invalid character 0xc3 at offset 2", bytes("A")},
  };
  for (const Expectation& c : cases) check(c);
}

TEST(Ascii85, DecodesGroupsAndReportsEachFault) {
  const Chain a85 = one(Filter::Kind::Ascii85);
  // Five digits make four bytes, and a shorter final group of n digits makes n - 1: "87cUR" is
  // "Hell" and "DZ" is "o". A single final digit therefore carries no byte and is an error.
  // "s8W-!" is 2^32 - 1, so raising its last digit by one overflows. Faulty groups add nothing to
  // the output, while the groups before them stay.
  const Expectation cases[] = {
      {"Hello between markers", a85, bytes("<~87cURDZ~>"), "", bytes("Hello")},
      {"Hello without markers", a85, bytes("87cURDZ"), "", bytes("Hello")},
      {"one full group", a85, bytes("9jqo^"), "", bytes("Man ")},
      {"five exclamation marks", a85, bytes("!!!!!"), "", Buffer(4, 0)},
      {"z outside a group", a85, bytes("z9jqo^z"), "",
       bytes(std::string("\0\0\0\0Man \0\0\0\0", 12))},
      {"largest group", a85, bytes("s8W-!"), "", Buffer(4, 0xFF)},
      {"white space inside groups", a85, bytes("  <~9j q\no^\r87cU RDZ ~>"), "",
       bytes("Man Hello")},
      {"tilde ends the data without >", a85, bytes("9jqo^~garbage"), "", bytes("Man ")},
      {"empty", a85, {}, "", {}},
      {"z inside a group",
       a85,
       bytes("!!z"),
       "ASCII85Decode: corrupt data: 'z' inside a group at 2",
       {}},
      {"final group of one digit", a85, bytes("9jqo^8~>"),
       "ASCII85Decode: corrupt data: final group has a single character", bytes("Man ")},
      {"group over 2^32", a85, bytes("9jqo^s8W-\""),
       "ASCII85Decode: corrupt data: group ending at 9 exceeds 2^32", bytes("Man ")},
      {"final group over 2^32",
       a85,
       bytes("uuu"),
       "ASCII85Decode: corrupt data: final group exceeds 2^32",
       {}},
      {"positions count after white space and the opening marker",
       a85,
       bytes(" \n<~!!!!x~>"),
       "ASCII85Decode: corrupt data: invalid character 0x78 at 4",
       {}},
      {"invalid byte",
       a85,
       bytes("ab{"),
       "ASCII85Decode: corrupt data: invalid character 0x7b at 2",
       {}},
  };
  for (const Expectation& c : cases) check(c);
}

TEST(Ascii85, RoundTripsThroughAnIndependentEncoder) {
  // The sizes cover all four remainders modulo 4, for short and long data, so final groups of one,
  // two and three bytes are encoded as well as none.
  for (std::size_t n : {0, 1, 2, 3, 4, 5, 1000, 1001, 1002, 1003}) {
    SCOPED_TRACE(n);
    // The seed must not be zero, since xorshift would then yield nothing but zeros; hence n + 1.
    Buffer data = noise(n, n + 1);
    // Offset 100 is a multiple of four, so these 100 zero bytes are 25 whole groups, which the
    // encoder writes as 'z'.
    if (n >= 1000) std::fill(data.begin() + 100, data.begin() + 200, 0);  // some z groups
    const auto out =
        run(one(Filter::Kind::Ascii85), testing::ascii85_encode(data), max_output, true);
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(*out, data);
  }
}

TEST(RunLength, DecodesRunsAndReportsTruncation) {
  const Chain rl = one(Filter::Kind::RunLength);
  // A length byte L below 128 copies the next L + 1 bytes, one above 128 repeats the next byte 257
  // - L times, and 128 ends the data. So 0xFE repeats 3 times and 0x81 reaches the maximum of 128.
  // In the truncated literal, 0x05 asks for six bytes; the one present is kept.
  const Expectation cases[] = {
      {"literal and repeat", rl, Buffer{0x02, 'a', 'b', 'c', 0xFE, 'x', 0x80}, "", bytes("abcxxx")},
      {"no end mark", rl, Buffer{0x00, 'q', 0x81, 'r'}, "", bytes("q" + std::string(128, 'r'))},
      {"bytes after the end mark are ignored", rl, Buffer{0x00, 'a', 0x80, 0x00, 'b'}, "",
       bytes("a")},
      {"longest literal", rl,
       [] {
         Buffer b{0x7F};
         for (int i = 0; i < 128; ++i) b.push_back(static_cast<std::uint8_t>(i));
         return b;
       }(),
       "",
       [] {
         Buffer b;
         for (int i = 0; i < 128; ++i) b.push_back(static_cast<std::uint8_t>(i));
         return b;
       }()},
      {"empty", rl, {}, "", {}},
      {"truncated literal", rl, Buffer{0x05, 'a'},
       "RunLengthDecode: corrupt data: truncated literal run", bytes("a")},
      {"truncated repeat", rl, Buffer{0x00, 'a', 0xFF},
       "RunLengthDecode: corrupt data: truncated repeat run", bytes("a")},
  };
  for (const Expectation& c : cases) check(c);
}

TEST(RunLength, RoundTripsThroughAnIndependentEncoder) {
  Buffer data = content_like(20000);
  // A run of 1000 spaces is longer than the 128 bytes one length byte can describe, so the encoder
  // has to split it.
  data.insert(data.begin() + 5000, 1000, ' ');
  const auto out =
      run(one(Filter::Kind::RunLength), testing::run_length_encode(data), max_output, true);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, data);
}

TEST(DecoderLimits, ExactLimitFitsOneLessFailsAndMemoryStaysUnderIt) {
  // Inputs that decode to many more bytes than they hold.
  const Buffer zeros(200000, 0);
  Buffer rl;
  // Two input bytes give 257 - 0x81 = 128 output bytes, 256000 in total.
  for (int i = 0; i < 2000; ++i) rl.insert(rl.end(), {0x81, 'r'});
  std::string hex;
  for (int i = 0; i < 60000; ++i) hex += "7E";
  std::string a85;
  for (int i = 0; i < 30000; ++i) a85 += 'z';
  struct Case {
    std::string name;
    Chain chain;
    Buffer input;
  };
  const Case cases[] = {
      {"LZW", one(Filter::Kind::Lzw), testing::lzw_encode(zeros, 1)},
      {"RunLength", one(Filter::Kind::RunLength), rl},
      {"ASCIIHex", one(Filter::Kind::AsciiHex), bytes(hex)},
      {"ASCII85", one(Filter::Kind::Ascii85), bytes(a85)},
      {"Flate", one(Filter::Kind::Flate), flate::encode(zeros)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto full = run(c.chain, c.input, max_output, true);
    ASSERT_TRUE(full) << full.error().message();
    const std::uint64_t size = full->size();
    // Guards the test itself: the smallest case, ASCIIHex, yields 60000 bytes. With a small
    // output, other allocations could outweigh the output buffer in the probe.
    ASSERT_GT(size, 50000u);
    const auto exact = run(c.chain, c.input, size, true);
    ASSERT_TRUE(exact) << exact.error().message();
    EXPECT_EQ(*exact, *full);

    const std::uint64_t limit = size - 1;
    testing::AllocationProbe probe;
    const auto over = run(c.chain, c.input, limit, false);
    // Read before the assertions below, which allocate strings of their own.
    const std::size_t largest = probe.largest();
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message(),
              fmt::format("decoded output exceeds the limit of {} bytes", limit));
    // Deflate needs one byte of room past the limit to see that the output is too large.
    EXPECT_LE(largest, c.name == "Flate" ? limit + 1 : limit);

    // The step itself reports an empty partial output.
    Filter::Kind kind = c.chain[0].first.kind;
    // Calls the decoder directly because the checks below need the partial output that a step's
    // error carries beside the FilterError.
    const StepResult step = kind == Filter::Kind::Lzw         ? lzw::decode(c.input, {}, limit)
                            : kind == Filter::Kind::RunLength ? run_length::decode(c.input, limit)
                            : kind == Filter::Kind::AsciiHex  ? ascii_hex::decode(c.input, limit)
                            : kind == Filter::Kind::Ascii85   ? ascii85::decode(c.input, limit)
                                                              : flate::decode(c.input, {}, limit);
    ASSERT_FALSE(step);
    EXPECT_EQ(step.error().error.kind, FilterError::Kind::TooLarge);
    // Capacity, not just size, must be zero: the error must not hold on to the large buffer.
    EXPECT_EQ(step.error().partial.capacity(), 0u);
  }
}

}  // namespace
}  // namespace folvex_filters

// Running a chain: the scan for unsupported filters, order, strict and tolerant failure, limits.
#include <gtest/gtest.h>

#include "encoders.h"
#include "folvex/filters/filters.h"

namespace folvex_filters {
namespace {

using testing::bytes;
using testing::content_like;

// Runs whole chains built from filter names and checks what comes out or which error stops them.
// The tests feed `run` nested encodings, made innermost first, and try failures with the strict
// flag on and off: strict decoding reports the first failing step, tolerant decoding carries
// partial output through the remaining steps. Unsupported filters and an exceeded limit fail
// either way.
Chain chain_of(std::initializer_list<std::string_view> names) {
  Chain c;
  for (std::string_view n : names) c.emplace_back(Filter::from_name(n), Params{});
  return c;
}

TEST(Run, RefusesUnsupportedFiltersBeforeDecodingAnything) {
  struct Case {
    Chain chain;
    std::string message;
  };
  // The message names the first unsupported filter in chain order, so JBIG2Decode is reported
  // ahead of CCF, and an abbreviation appears in full, CCF as CCITTFaxDecode. Names are
  // case-sensitive: flatedecode is unknown.
  const Case cases[] = {
      {chain_of({"FlateDecode", "DCTDecode"}), "unsupported filter: DCTDecode"},
      {chain_of({"JPXDecode", "Fl"}), "unsupported filter: JPXDecode"},
      {chain_of({"A85", "JBIG2Decode", "CCF"}), "unsupported filter: JBIG2Decode"},
      {chain_of({"CCF"}), "unsupported filter: CCITTFaxDecode"},
      {chain_of({"Crypt"}), "unsupported filter: Crypt"},
      {chain_of({"flatedecode"}), "unsupported filter: flatedecode"},
  };
  // The data are not valid for any filter: an attempt to decode would fail differently.
  const Buffer junk = bytes("\xFF\xFE junk ~ }");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    for (bool strict : {true, false}) {
      const auto out = run(c.chain, junk, max_output, strict);
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error().kind, FilterError::Kind::UnsupportedFilter);
      EXPECT_EQ(out.error().message(), c.message);
    }
  }
}

TEST(Run, AppliesFiltersInChainOrder) {
  const Buffer data = content_like(30000);
  const Buffer hex_of_zlib = testing::hex_encode(flate::encode(data));
  const auto two = run(chain_of({"AHx", "Fl"}), hex_of_zlib, max_output, true);
  ASSERT_TRUE(two) << two.error().message();
  EXPECT_EQ(*two, data);

  const Buffer three =
      testing::ascii85_encode(testing::lzw_encode(testing::run_length_encode(data), 1));
  const auto out = run(chain_of({"A85", "LZW", "RL"}), three, max_output, true);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, data);
  // The same steps in another order do not decode.
  EXPECT_FALSE(run(chain_of({"LZW", "A85", "RL"}), three, max_output, true));
}

TEST(Run, TolerantDecodingPassesPartialOutputOn) {
  struct Case {
    std::string name;
    Chain chain;
    Buffer input;
    std::string strict_error;
    Buffer tolerant;
  };
  // The zlib header asks for a preset dictionary, so inflating is refused before any output.
  Buffer preset{0x78, 0xBB, 0, 0, 0, 0, 0x03, 0x00};
  // In the first case the hex step yields 00 61 FE 62 02 before the X. RunLength reads 00 as one
  // literal byte (a) and FE as 257 - 254 = 3 copies of b; 02 announces three bytes that never come
  // and adds nothing. In the last case 9jqo^ gives "Man ", each z four zero bytes, and the lone !
  // before the bad z nothing: 4 + 8 = 12 bytes.
  const Case cases[] = {
      {"a bad hex digit ends the first step; the rest is run-length decoded",
       chain_of({"AHx", "RL"}), bytes("0061 FE62 02 X 41"),
       "ASCIIHexDecode: corrupt data: invalid character 0x58 at offset 13", bytes("abbb")},
      {"a step failing with nothing gives the next step nothing",
       chain_of({"Fl", "AHx"}),
       preset,
       "FlateDecode: corrupt data: zlib preset dictionary is not allowed in PDF",
       {}},
      {"a later step fails on the first step's output", chain_of({"AHx", "A85"}),
       bytes("39 6A 71 6F 5E 7A 7A 21 7A>"),  // "9jqo^zz!z"
       "ASCII85Decode: corrupt data: 'z' inside a group at 8",
       bytes(std::string("Man \0\0\0\0\0\0\0\0", 12))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto strict = run(c.chain, c.input, max_output, true);
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().message(), c.strict_error);
    const auto tolerant = run(c.chain, c.input, max_output, false);
    ASSERT_TRUE(tolerant) << tolerant.error().message();
    EXPECT_EQ(testing::text(*tolerant), testing::text(c.tolerant));
  }
}

TEST(Run, EveryStepHasTheSameLimit) {
  // Inflating gives hex text twice as long as the final output: a limit between the two sizes
  // stops the first step, though the result would fit.
  const Buffer data = content_like(10000);
  const Buffer z = flate::encode(testing::hex_encode(data));
  const std::size_t hex_size = testing::hex_encode(data).size();
  const Chain chain = chain_of({"Fl", "AHx"});
  // The limit is inclusive: the hex text is the largest output in the chain and exactly as long as
  // allowed.
  ASSERT_TRUE(run(chain, z, hex_size, true));
  for (bool strict : {true, false}) {
    // This limit would hold the final 10,000 bytes but not the hex text of twice that, and
    // tolerance does not turn the failure into partial output.
    const auto out = run(chain, z, data.size() + 100, strict);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message(),
              fmt::format("decoded output exceeds the limit of {} bytes", data.size() + 100));
  }
}

TEST(Run, EmptyChainReturnsTheBytesUnderTheLimit) {
  const Buffer data = bytes("raw bytes");
  const auto same = run({}, data, data.size(), true);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, data);
  // Nine bytes against a limit of 8 fail even tolerantly, though no filter runs.
  const auto over = run({}, data, data.size() - 1, false);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "decoded output exceeds the limit of 8 bytes");
}

}  // namespace
}  // namespace folvex_filters

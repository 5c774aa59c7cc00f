// FlateDecode: zlib header handling, the three outcomes of raw deflate, the limit and memory.
#include <gtest/gtest.h>

#include "allocation_probe.h"
#include "encoders.h"
#include "folvex/filters/filters.h"

namespace folvex_filters {
namespace {

using testing::bytes;
using testing::content_like;
using testing::noise;

const Chain flate_chain{{Filter{Filter::Kind::Flate, {}}, Params{}}};

// encode() output without its two header bytes and four trailer bytes.
Buffer raw_deflate(const Buffer& data) {
  const Buffer z = flate::encode(data);
  return Buffer(z.begin() + 2, z.end() - 4);
}

// Raw deflate whose first two bytes (a stored block of 29 bytes: 08 1D) also read as a valid
// zlib header; skipping them leaves data that does not inflate.
Buffer header_lookalike() {
  Buffer out{0x08, 0x1D, 0x00, 0xE2, 0xFF};
  const Buffer body = bytes("abcdefghijklmnopqrstuvwxyz012");
  out.insert(out.end(), body.begin(), body.end());
  const Buffer last{0x01, 0x03, 0x00, 0xFC, 0xFF, 'e', 'n', 'd'};
  out.insert(out.end(), last.begin(), last.end());
  return out;
}

TEST(Flate, EncodeWritesAZlibStreamThatDecodesBack) {
  for (const Buffer& data : {Buffer{}, bytes("x"), content_like(300000), noise(70000)}) {
    SCOPED_TRACE(data.size());
    const Buffer z = flate::encode(data);
    ASSERT_GE(z.size(), 6u);
    EXPECT_EQ(z[0], 0x78);  // deflate, 32 KiB window
    EXPECT_EQ(z[1], 0xDA);  // the level class of the strongest levels
    const auto back = run(flate_chain, z, max_output, true);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, data);
  }
}

TEST(Flate, HeaderHandlingAndOutcomes) {
  const Buffer text = content_like(20000);
  Buffer truncated = flate::encode(text);
  truncated.resize(truncated.size() / 2);
  Buffer bad_adler = flate::encode(text);
  bad_adler.back() ^= 0xFF;
  Buffer trailing = flate::encode(text);
  for (char c : std::string("garbage after the end")) trailing.push_back(c);
  Buffer lookalike_expected = bytes("abcdefghijklmnopqrstuvwxyz012end");
  Buffer preset{0x78, 0xBB, 0x12, 0x34, 0x56, 0x78};
  const Buffer tail = raw_deflate(text);
  preset.insert(preset.end(), tail.begin(), tail.end());

  struct Case {
    std::string name;
    Buffer input;
    std::string strict_error;    // empty: strict decoding succeeds with `expected`
    Buffer expected;             // strict result, or what tolerant decoding yields
    bool expect_prefix = false;  // tolerant output is a non-empty prefix of `text`
  };
  const Case cases[] = {
      {"raw deflate without header", raw_deflate(text), "", text},
      {"adler-32 is not checked", bad_adler, "", text},
      {"bytes after the end are ignored", trailing, "", text},
      {"header look-alike is retried as raw deflate", header_lookalike(), "", lookalike_expected},
      {"preset dictionary",
       preset,
       "FlateDecode: corrupt data: zlib preset dictionary is not allowed in PDF",
       {}},
      {"truncated",
       truncated,
       "FlateDecode: corrupt data: unexpected end of deflate data",
       {},
       true},
      {"empty input", {}, "FlateDecode: corrupt data: unexpected end of deflate data", {}},
      {"header then an invalid block type",
       {0x78, 0x9C, 0xFF, 0xFF},
       "FlateDecode: corrupt data: deflate decompression error",
       {}},
      {"not deflate at all",
       bytes("hello world"),
       "FlateDecode: corrupt data: deflate decompression error",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto strict = run(flate_chain, c.input, max_output, true);
    const auto tolerant = run(flate_chain, c.input, max_output, false);
    ASSERT_TRUE(tolerant) << tolerant.error().message();
    if (c.strict_error.empty()) {
      ASSERT_TRUE(strict) << strict.error().message();
      EXPECT_EQ(*strict, c.expected);
      EXPECT_EQ(*tolerant, c.expected);
      continue;
    }
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().kind, FilterError::Kind::Corrupt);
    EXPECT_EQ(strict.error().message(), c.strict_error);
    if (c.expect_prefix) {
      ASSERT_FALSE(tolerant->empty());
      ASSERT_LT(tolerant->size(), text.size());
      EXPECT_TRUE(std::equal(tolerant->begin(), tolerant->end(), text.begin()));
    } else {
      EXPECT_EQ(*tolerant, c.expected);
    }
  }
}

TEST(Flate, RetryAsRawDeflateNeedsAFailureWithoutOutput) {
  // After the header the data inflate in part and then fail: that failure stands.
  Buffer z = flate::encode(content_like(50000));
  z.resize(z.size() - 200);
  const auto step = flate::inflate_raw(std::span(z).subspan(2), max_output);
  ASSERT_FALSE(step);
  ASSERT_FALSE(step.error().partial.empty());
  const auto decoded = flate::decode(z, Params{}, max_output);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().error.message(),
            "FlateDecode: corrupt data: unexpected end of deflate data");
  EXPECT_EQ(decoded.error().partial, step.error().partial);
}

TEST(Flate, LimitIsExactAndNeverOverflows) {
  const Buffer data = content_like(100000);
  const Buffer z = flate::encode(data);
  struct Case {
    std::uint64_t limit;
    bool fits;
  };
  const Case cases[] = {
      {data.size(), true},        {data.size() - 1, false}, {0, false},
      {max_output + 12345, true}, {UINT64_MAX, true},  // lowered to the global cap, never limit + 1
                                                       // overflowing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const auto raw = flate::inflate_raw(std::span(z).subspan(2), c.limit);
    const auto strict = run(flate_chain, z, c.limit, true);
    const auto tolerant = run(flate_chain, z, c.limit, false);
    if (c.fits) {
      ASSERT_TRUE(raw);
      ASSERT_TRUE(strict) << strict.error().message();
      ASSERT_TRUE(tolerant);
      EXPECT_EQ(*strict, data);
      continue;
    }
    ASSERT_FALSE(raw);
    EXPECT_EQ(raw.error().error.kind, FilterError::Kind::TooLarge);
    EXPECT_TRUE(raw.error().partial.empty());
    EXPECT_EQ(raw.error().partial.capacity(), 0u);
    const std::string message =
        fmt::format("decoded output exceeds the limit of {} bytes", c.limit);
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().message(), message);
    ASSERT_FALSE(tolerant);  // the limit stops tolerant decoding too
    EXPECT_EQ(tolerant.error().message(), message);
  }
}

TEST(Flate, BombNeverAllocatesPastTheLimit) {
  // About 1 KiB of zlib data that inflates to 1 MiB.
  const Buffer bomb = flate::encode(Buffer(1u << 20, 0));
  ASSERT_LT(bomb.size(), 1100u);
  const std::uint64_t limit = 64 * 1024;
  testing::AllocationProbe probe;
  const auto raw = flate::inflate_raw(std::span(bomb).subspan(2), limit);
  const auto decoded = run(flate_chain, bomb, limit, false);
  const std::size_t largest = probe.largest();
  const std::size_t total = probe.total();

  ASSERT_FALSE(raw);
  EXPECT_EQ(raw.error().error.kind, FilterError::Kind::TooLarge);
  EXPECT_EQ(raw.error().partial.capacity(), 0u);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().message(), "decoded output exceeds the limit of 65536 bytes");
  // The output buffer grew up to limit + 1 bytes and no further (the probe saw it get there).
  EXPECT_EQ(largest, limit + 1);
  // Growth by doubling from 4 KiB: the whole decode of both calls stays within a few limits.
  EXPECT_LT(total, 8 * limit);
}

TEST(Flate, GrowthStartsFromFourTimesTheInputAndStopsAtLimitPlusOne) {
  // Incompressible data: the output is about the input's size, so the first reservation (four
  // times the input, as content compresses) holds it and nothing larger is ever asked for.
  const Buffer data = noise(200000);
  const Buffer z = flate::encode(data);
  {
    testing::AllocationProbe probe;
    const auto decoded = flate::decode(z, Params{}, max_output);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, data);
    EXPECT_EQ(probe.largest(), 4 * (z.size() - 2));
  }
  // With a limit just above the output the buffer is capped at the limit (the whole-buffer
  // engine) or limit + 1 (the incremental one, which tells output too large by one more byte).
  {
    testing::AllocationProbe probe;
    const auto tight = flate::decode(z, Params{}, data.size() + 10);
    ASSERT_TRUE(tight);
    EXPECT_GE(probe.largest(), data.size());
    EXPECT_LE(probe.largest(), data.size() + 11);
  }
}

TEST(Flate, TolerantTruncatedStreamStillGoesThroughThePredictor) {
  // Rows of 10 bytes with PNG Up filtering: the truncated stream yields whole decoded rows.
  const Buffer image = content_like(5000);
  const Buffer filtered = testing::png_encode(image, 10, 1, {2});
  Buffer z = flate::encode(filtered);
  z.resize(z.size() * 2 / 3);
  Params params;
  params.predictor = 12;
  params.columns = 10;
  const Chain chain{{Filter{Filter::Kind::Flate, {}}, params}};
  const auto strict = run(chain, z, max_output, true);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().message(), "FlateDecode: corrupt data: unexpected end of deflate data");
  const auto tolerant = run(chain, z, max_output, false);
  ASSERT_TRUE(tolerant);
  ASSERT_GT(tolerant->size(), 100u);
  ASSERT_LT(tolerant->size(), image.size());
  EXPECT_TRUE(std::equal(tolerant->begin(), tolerant->end(), image.begin()));
}

}  // namespace
}  // namespace folvex_filters

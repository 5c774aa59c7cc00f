// TIFF and PNG predictors, their parameter checks, and how they join a failed step.
#include <gtest/gtest.h>

#include "allocation_probe.h"
#include "encoders.h"
#include "folvex/filters/filters.h"

namespace folvex_filters {
namespace {

using testing::bytes;
using testing::noise;

// Drives `predictor::decode`, `with_predictor` and `run` with buffers that are either encoded by
// the test encoders or small enough to check by hand. The round-trip tests walk one table of row
// layouts, while tables of cases pin arithmetic, row boundaries and messages. Failures are checked
// in two halves, the error and the partial output, because a tolerant `run` hands that partial
// output on as its result. `params` leaves `early_change` at its default, which the LZW test
// relies on.
Params params(std::int64_t predictor, std::int64_t colors, std::int64_t bpc, std::int64_t columns) {
  Params p;
  p.predictor = predictor;
  p.colors = colors;
  p.bits_per_component = bpc;
  p.columns = columns;
  return p;
}

struct Shape {
  unsigned colors;
  unsigned bpc;
  std::size_t columns;
  std::size_t rows_bytes_extra;  // bytes of a short last row
};

// Both round-trip tests use these layouts. Depths below 8 bits can leave padding at the end of a
// row: 13 columns of 1 bit take 2 bytes, with 3 bits unused. A non-zero last value is smaller than
// the row size in each entry, so that image ends in the middle of a row.
const Shape shapes[] = {
    {1, 8, 1, 0},  {3, 8, 7, 5},  {1, 1, 13, 1}, {2, 2, 5, 1}, {3, 4, 3, 2},
    {1, 16, 4, 3}, {3, 16, 5, 0}, {4, 8, 9, 0},  {1, 4, 1, 0}, {255, 8, 1, 7},
};

TEST(TiffPredictor, UndoesHorizontalDifferencingForEveryDepth) {
  for (const Shape& s : shapes) {
    SCOPED_TRACE(fmt::format("colors {} bpc {} columns {}", s.colors, s.bpc, s.columns));
    const std::size_t row = (s.columns * s.colors * s.bpc + 7) / 8;
    const Buffer image = noise(row * 11 + s.rows_bytes_extra, row);
    const Buffer encoded = testing::tiff_encode(image, s.colors, s.bpc, s.columns);
    if (s.columns > 1) {  // a row of one pixel has nothing to its left
      ASSERT_NE(encoded, image);
    }
    const auto out =
        predictor::decode(encoded, params(2, s.colors, s.bpc, s.columns), "FlateDecode");
    ASSERT_TRUE(out) << out.error().error.message();
    EXPECT_EQ(*out, image);
  }
}

TEST(TiffPredictor, AddsModuloTheSampleSize) {
  struct Case {
    std::string name;
    Params p;
    Buffer in, out;
  };
  // Each sample gets the decoded sample of the same color to its left, and the sum wraps at the
  // sample's own width. In the first case 10 + 250 = 260 becomes 4, then 4 + 10 = 14. At 4 bits, 1
  // + 15 wraps to 0 without carrying into the neighbor that shares the byte.
  const Case cases[] = {
      {"8 bits, 1 color", params(2, 1, 8, 4), {10, 250, 10, 0}, {10, 4, 14, 14}},
      {"8 bits, 2 colors", params(2, 2, 8, 2), {1, 2, 3, 4}, {1, 2, 4, 6}},
      {"16 bits", params(2, 1, 16, 2), {0xFF, 0xFF, 0x00, 0x02}, {0xFF, 0xFF, 0x00, 0x01}},
      {"4 bits", params(2, 1, 4, 4), {0x1F, 0x21}, {0x10, 0x23}},
      {"1 bit, padding bits untouched", params(2, 1, 1, 3), {0b1100'0001}, {0b1000'0001}},
      {"rows start over", params(2, 1, 8, 2), {5, 1, 7, 1}, {5, 6, 7, 8}},
      {"short last row", params(2, 1, 8, 3), {1, 1, 1, 2, 2}, {1, 2, 3, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = predictor::decode(c.in, c.p, "FlateDecode");
    ASSERT_TRUE(out) << out.error().error.message();
    EXPECT_EQ(*out, c.out);
  }
}

TEST(PngPredictor, UndoesEveryRowFilterType) {
  const std::vector<std::vector<std::uint8_t>> type_lists{{0}, {1}, {2}, {3}, {4}, {0, 1, 2, 3, 4}};
  for (const Shape& s : shapes) {
    const std::size_t row = (s.columns * s.colors * s.bpc + 7) / 8;
    // PNG filters work on bytes and reach back one whole pixel, or one byte when a pixel is
    // smaller: 3 colors of 16 bits give 6, 1 color of 1 bit gives 1.
    const std::size_t bpp = (s.colors * s.bpc + 7) / 8;
    const Buffer image = noise(row * 9 + s.rows_bytes_extra, row + 1);
    for (const auto& types : type_lists) {
      SCOPED_TRACE(fmt::format("colors {} bpc {} columns {} types {}", s.colors, s.bpc, s.columns,
                               types.size() == 1 ? types[0] : 9));
      const Buffer encoded = testing::png_encode(image, row, bpp, types);
      // The predictor value only says "PNG"; each row names its own filter.
      for (std::int64_t predictor : {10, 12, 15}) {
        const auto out = predictor::decode(encoded, params(predictor, s.colors, s.bpc, s.columns),
                                           "FlateDecode");
        ASSERT_TRUE(out) << out.error().error.message();
        EXPECT_EQ(*out, image);
      }
    }
  }
}

TEST(PngPredictor, RowEdgeCases) {
  struct Case {
    std::string name;
    Params p;
    Buffer in, out;
  };
  // In the average case the last value is (100 + 250) / 2 = 175; a sum cut to 8 bits would give
  // 47. In the Paeth case the second row starts with left 0, up 15 and up-left 0, so up is taken
  // and 251 + 15 wraps to 10. Next, left 10, up 20 and up-left 15 estimate 10 + 20 - 15 = 15,
  // which is up-left exactly, giving 1 + 15 = 16.
  const Case cases[] = {
      {"up on the first row adds zeros", params(12, 1, 8, 3), {2, 1, 2, 3}, {1, 2, 3}},
      {"average of left and up without overflow",
       params(12, 1, 8, 2),
       {0, 200, 250, 3, 0, 0},
       {200, 250, 100, 175}},
      {"paeth picks up, then up-left",
       params(12, 1, 8, 2),
       {0, 15, 20, 4, 251, 1},
       {15, 20, 10, 16}},
      {"a short last row decodes as far as it goes",
       params(12, 1, 8, 3),
       {0, 1, 2, 3, 2, 1},
       {1, 2, 3, 2}},
      {"a last chunk of only the type byte adds nothing",
       params(12, 1, 8, 2),
       {0, 7, 8, 2},
       {7, 8}},
      {"empty", params(12, 1, 8, 2), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = predictor::decode(c.in, c.p, "FlateDecode");
    ASSERT_TRUE(out) << out.error().error.message();
    EXPECT_EQ(*out, c.out);
  }
}

TEST(PngPredictor, InvalidRowTypeKeepsTheRowsBefore) {
  // Rows here are three bytes, a type and two samples: {0, 1, 2}, {5, 3, 4}, {0, 5, 6}. Decoding
  // stops at type 5, so the valid third row is not in the partial output either.
  const Buffer in{0, 1, 2, 5, 3, 4, 0, 5, 6};
  const auto out = predictor::decode(in, params(12, 1, 8, 2), "FlateDecode");
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().error.message(), "FlateDecode: corrupt data: invalid PNG filter type 5");
  EXPECT_EQ(out.error().partial, (Buffer{1, 2}));
  // Tolerantly the stream yields those rows.
  Params p = params(12, 1, 8, 2);
  const auto tolerant =
      run({{Filter{Filter::Kind::Flate, {}}, p}}, flate::encode(in), max_output, false);
  ASSERT_TRUE(tolerant);
  EXPECT_EQ(*tolerant, (Buffer{1, 2}));
}

TEST(Predictor, RefusesParametersInOrder) {
  struct Case {
    Params p;
    std::string message;
  };
  const std::int64_t big = std::int64_t{1} << 62;
  // Where several values are bad, the message shows the order of the checks: Predictor,
  // BitsPerComponent, Colors, Columns. {2, 0, 32, 0} is refused for its 32 bits although Colors
  // and Columns are 0 too, and {12, 0, 8, 0} for its Colors.
  const Case cases[] = {
      {params(3, 1, 8, 1), "invalid Predictor 3"},
      {params(0, 1, 8, 1), "invalid Predictor 0"},
      {params(16, 1, 8, 1), "invalid Predictor 16"},
      {params(-1, 1, 8, 1), "invalid Predictor -1"},
      {params(12, 1, 3, 1), "invalid BitsPerComponent 3"},
      {params(2, 0, 32, 0), "invalid BitsPerComponent 32"},
      {params(12, 0, 8, 0), "invalid Colors 0"},
      {params(2, 256, 8, 1), "invalid Colors 256"},
      {params(12, 1, 8, 0), "invalid Columns 0"},
      {params(2, 1, 8, -4), "invalid Columns -4"},
      // columns x colors overflows, then the product times bits per component does.
      {params(12, 4, 8, big), fmt::format("Columns {} too large", big)},
      {params(2, 1, 16, big), fmt::format("Columns {} too large", big)},
      {params(12, 255, 16, INT64_MAX), fmt::format("Columns {} too large", INT64_MAX)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    for (std::string_view name : {"FlateDecode", "LZWDecode"}) {
      const auto out = predictor::decode(bytes("\x00\x01\x02\x03"), c.p, name);
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error().error.message(), fmt::format("{}: corrupt data: {}", name, c.message));
      EXPECT_TRUE(out.error().partial.empty());
    }
  }
}

TEST(Predictor, HugeColumnsAreRefusedOrCostNoMemory) {
  const Buffer in = [] {
    Buffer b = noise(300);
    b[0] = 4;  // a Paeth row
    return b;
  }();
  // Rows that no decoded data can hold (more than 1 GiB) are refused, although the 64-bit
  // product of Columns, Colors and BitsPerComponent does not overflow.
  for (std::int64_t columns :
       {std::int64_t{1} << 40, (std::int64_t{1} << 30) + 1, INT64_MAX / 16}) {
    // At 8 bits and 1 color a row has as many bytes as columns. The limit is tight: 2^30 + 1 is
    // refused here, while the loop below decodes 1 << 30.
    SCOPED_TRACE(columns);
    for (std::int64_t predictor : {2, 12}) {
      testing::AllocationProbe probe;
      const auto out = predictor::decode(in, params(predictor, 1, 8, columns), "FlateDecode");
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error().error.message(),
                fmt::format("FlateDecode: corrupt data: Columns {} too large", columns));
      EXPECT_LT(probe.largest(), 1000u);
    }
  }
  // A row longer than the data but within reach is decoded as far as the data go, and no row
  // buffer of the nominal size is made.
  for (std::int64_t columns : {301, 1'000'000, 1 << 30}) {
    SCOPED_TRACE(columns);
    // PNG takes the first byte as the row type, so 299 samples remain; TIFF has no type byte, and
    // the 4 counts as its first sample.
    const Buffer row(in.begin() + 1, in.end());
    Buffer expected_png = row;
    for (std::size_t i = 1; i < expected_png.size(); ++i) {
      expected_png[i] = static_cast<std::uint8_t>(expected_png[i] + expected_png[i - 1]);
    }
    Buffer expected_tiff = in;
    for (std::size_t i = 1; i < expected_tiff.size(); ++i) {
      expected_tiff[i] = static_cast<std::uint8_t>(expected_tiff[i] + expected_tiff[i - 1]);
    }
    // Created after the expected buffers and read before the assertions, so that it covers just
    // the two decodes.
    testing::AllocationProbe probe;
    const auto png = predictor::decode(in, params(12, 1, 8, columns), "FlateDecode");
    const auto tiff = predictor::decode(in, params(2, 1, 8, columns), "FlateDecode");
    EXPECT_LT(probe.largest(), 1000u);
    ASSERT_TRUE(png);
    ASSERT_TRUE(tiff);
    // With no row above, Paeth predicts from the left only.
    EXPECT_EQ(*png, expected_png);
    EXPECT_EQ(*tiff, expected_tiff);
  }
}

// Covers the ways a step and its predictor can fail together: the step's error wins when both
// fail, and the predictor's error shows only when the step succeeded.
TEST(WithPredictor, PredictsAFailedStepsOutputAndKeepsItsError) {
  const FilterError step_error =
      FilterError::corrupt("FlateDecode", "unexpected end of deflate data");
  // Partial output of two PNG rows (Up filter): it is predicted, the step's error is kept.
  const auto predicted = with_predictor(std::unexpected(Failure{{2, 1, 1, 2, 1, 1}, step_error}),
                                        params(12, 1, 8, 2), "FlateDecode");
  ASSERT_FALSE(predicted);
  EXPECT_EQ(predicted.error().error, step_error);
  // The first Up row adds zeros and gives 1, 1; the second adds that row and gives 2, 2.
  EXPECT_EQ(predicted.error().partial, (Buffer{1, 1, 2, 2}));
  // When the predictor fails on that output too, its own partial output is taken.
  const auto both = with_predictor(std::unexpected(Failure{{0, 1, 1, 9, 1, 1}, step_error}),
                                   params(12, 1, 8, 2), "FlateDecode");
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error().error, step_error);
  EXPECT_EQ(both.error().partial, (Buffer{1, 1}));
  // A successful step whose predictor fails reports the predictor's failure.
  const auto bad = with_predictor(Buffer{1, 2, 3}, params(12, 0, 8, 2), "LZWDecode");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().error.message(), "LZWDecode: corrupt data: invalid Colors 0");
}

TEST(Predictor, AppliesToLzwToo) {
  const Buffer image = noise(4 * 3 * 10);
  // Four columns of 3 colors make 12-byte rows with 3 bytes per pixel. The rows use types 4 and 1
  // though the parameters say Predictor 13, since the type bytes decide.
  const Buffer encoded = testing::lzw_encode(testing::png_encode(image, 12, 3, {4, 1}), 1);
  Params p = params(13, 3, 8, 4);
  const auto out = run({{Filter{Filter::Kind::Lzw, {}}, p}}, encoded, max_output, true);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, image);
  p.bits_per_component = 7;
  const auto bad = run({{Filter{Filter::Kind::Lzw, {}}, p}}, encoded, max_output, true);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "LZWDecode: corrupt data: invalid BitsPerComponent 7");
}

}  // namespace
}  // namespace folvex_filters

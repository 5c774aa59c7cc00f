// Stream decoding through the object layer: the filter chain read from the stream dictionary,
// the 1 GiB cap, strict and tolerant decoding, and new FlateDecode streams.
#include <gtest/gtest.h>

#include "folvex/cos/object.h"

namespace {

using folvex_cos::bytes::Buffer;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;
using folvex_filters::Filter;
using folvex_filters::Params;

Buffer buf(std::string_view s) { return Buffer(s.begin(), s.end()); }

// Entries go in through set() in the order listed. The flate() test near the end depends on that
// order when it compares the resulting keys.
Dict dict(std::initializer_list<std::pair<const char*, Object>> entries) {
  Dict d;
  for (const auto& [k, v] : entries) d.set(k, v);
  return d;
}

Object names(std::initializer_list<const char*> list) {
  Array a;
  for (const char* n : list) a.push_back(Object::name(n));
  return Object(std::move(a));
}

std::string text(const Buffer& b) { return std::string(b.begin(), b.end()); }

// The two lines differ in one coordinate, so deflate finds a long repeat and the encoded form is
// shorter than the text. The flate() test checks that size.
const std::string sample =
    "BT /F1 12 Tf 72 712 Td (A line of page content, repeated.) Tj ET\n"
    "BT /F1 12 Tf 72 700 Td (A line of page content, repeated.) Tj ET\n";

TEST(StreamChain, ReadsFiltersAndTheirParametersByPosition) {
  Dict png = dict({{"Predictor", Object(12)}, {"Columns", Object(5)}});
  Dict lzw = dict({{"EarlyChange", Object(0)}});
  Params png_params;
  png_params.predictor = 12;
  png_params.columns = 5;
  Params lzw_params;
  lzw_params.early_change = 0;
  // A stream whose own dictionary holds the LZW parameters. filters() is expected to read that
  // dictionary as if it had been given directly.
  const Stream parms_stream = Stream::from_raw(lzw, Buffer{});
  struct Case {
    const char* what;
    Dict d;
    folvex_filters::Chain want;
  };
  // Parameters are paired with names by position. Crypt is left out of the chain but still uses up
  // its slot: with [Crypt FlateDecode] and [null png], FlateDecode must get png from slot 1, not
  // the null from slot 0. A non-name uses no slot: in [FlateDecode 5 LZWDecode], LZWDecode is the
  // second name and takes slot 1; counting the 5 would send it to slot 2, which does not exist. A
  // missing or null slot gives default parameters, and an unknown name stays in the chain so that
  // decoding can report it.
  const Case cases[] = {
      {"no filter", Dict{}, {}},
      {"one name", dict({{"Filter", Object::name("FlateDecode")}}),
       {{Filter::from_name("FlateDecode"), Params{}}}},
      {"name with parameter dictionary",
       dict({{"Filter", Object::name("Fl")}, {"DecodeParms", Object(png)}}),
       {{Filter::from_name("FlateDecode"), png_params}}},
      {"crypt keeps its position",
       dict({{"Filter", names({"Crypt", "FlateDecode"})},
             {"DecodeParms", Object(Array{Object(), Object(png)})}}),
       {{Filter::from_name("FlateDecode"), png_params}}},
      {"crypt alone", dict({{"Filter", Object::name("Crypt")}}), {}},
      {"non-names are not counted",
       dict({{"Filter", Object(Array{Object::name("FlateDecode"), Object(5),
                                     Object::name("LZWDecode")})},
             {"DecodeParms", Object(Array{Object(), Object(lzw)})}}),
       {{Filter::from_name("FlateDecode"), Params{}}, {Filter::from_name("LZWDecode"), lzw_params}}},
      {"stream as parameters",
       dict({{"Filter", names({"LZW"})}, {"DecodeParms", Object(Array{Object(parms_stream)})}}),
       {{Filter::from_name("LZWDecode"), lzw_params}}},
      {"reference is not followed", dict({{"Filter", Object(folvex_cos::object::ObjRef{4, 0})}}),
       {}},
      {"parameters by reference are not followed",
       dict({{"Filter", Object::name("FlateDecode")},
             {"DecodeParms", Object(folvex_cos::object::ObjRef{4, 0})}}),
       {{Filter::from_name("FlateDecode"), Params{}}}},
      {"fewer parameters than filters",
       dict({{"Filter", names({"AHx", "FlateDecode"})}, {"DecodeParms", Object(Array{Object()})}}),
       {{Filter::from_name("ASCIIHexDecode"), Params{}}, {Filter::from_name("FlateDecode"), Params{}}}},
      {"unknown name kept", dict({{"Filter", Object::name("flatedecode")}}),
       {{Filter::from_name("flatedecode"), Params{}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // filters() works from the dictionary alone, so an empty buffer is enough and no data is
    // decoded here.
    EXPECT_EQ(Stream::from_raw(c.d, Buffer{}).filters(), c.want);
  }
}

TEST(StreamChain, TakesOnlyIntegerOrWholeRealParameters) {
  // 12.0 is whole and is read as 12. The values 3.5, the name 8 and infinity are passed over, so
  // Colors, BitsPerComponent and EarlyChange keep their defaults. Infinity needs its own case
  // because converting it to an integer without a check is undefined in C++.
  const Dict parms = dict({{"Predictor", Object(12.0)},
                           {"Colors", Object(3.5)},
                           {"BitsPerComponent", Object::name("8")},
                           {"Columns", Object(std::int64_t{-4})},
                           {"EarlyChange", Object(std::numeric_limits<double>::infinity())}});
  const Stream s = Stream::from_raw(
      dict({{"Filter", Object::name("FlateDecode")}, {"DecodeParms", Object(parms)}}), Buffer{});
  const auto chain = s.filters();
  ASSERT_EQ(chain.size(), 1u);
  Params want;
  want.predictor = 12;
  want.columns = -4;  // ranges are the predictor's business, when it runs
  EXPECT_EQ(chain[0].second, want);
}

TEST(StreamDecode, WithoutFiltersAnswersTheRawBytesUpToTheLimit) {
  const Stream s = Stream::from_raw(Dict{}, buf("abcd"));
  // The limit is inclusive: four bytes pass a limit of 4. With a limit of 3, below, the answer is
  // an error and not the first three bytes.
  EXPECT_EQ(text(*s.decoded_within(4)), "abcd");
  EXPECT_EQ(text(*s.decoded_strict()), "abcd");
  EXPECT_EQ(text(*s.raw_within(100)), "abcd");
  const auto over = s.decoded_within(3);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message(),
            "stream data could not be decoded: decoded output exceeds the limit of 3 bytes");
  // With no filter to run, all three entry points must report an exceeded limit with the same
  // error, so callers can treat them alike.
  EXPECT_EQ(over.error(), s.raw_within(3).error());
  EXPECT_EQ(s.decoded_first_filter_strict(3).error(), over.error());
  // Crypt alone leaves an empty chain, so the bytes come back as they are, just as with no Filter
  // entry.
  const Stream crypt = Stream::from_raw(dict({{"Filter", Object::name("Crypt")}}), buf("raw"));
  EXPECT_EQ(text(*crypt.decoded_within(10)), "raw");
}

TEST(StreamDecode, FlateAbbreviationDecodesAndCaseMatters) {
  const Stream made = Stream::flate(Dict{}, buf(sample));
  for (const char* name : {"FlateDecode", "Fl"}) {
    SCOPED_TRACE(name);
    Stream s = made;
    s.dict.set("Filter", Object::name(name));
    EXPECT_EQ(text(*s.decoded_within(1 << 20)), sample);
    EXPECT_EQ(text(*s.decoded_strict()), sample);
  }
  // The misspelt name is carried in the chain and refused when decoding starts. The tolerant call
  // fails too: tolerance covers damaged data, not a filter that cannot be run.
  Stream lower = made;
  lower.dict.set("Filter", Object::name("flatedecode"));
  EXPECT_EQ(lower.decoded_within(1 << 20).error().message(),
            "stream data could not be decoded: unsupported filter: flatedecode");
  // FlateDecode could run here, but the result would still be image data, so the call gives an
  // error naming DCTDecode instead of the half-decoded bytes.
  Stream image = made;
  image.dict.set("Filter", names({"FlateDecode", "DCTDecode"}));
  EXPECT_EQ(image.decoded_within(1 << 20).error().message(),
            "stream data could not be decoded: unsupported filter: DCTDecode");
}

TEST(StreamDecode, CryptThenFlateWithPngPredictor) {
  // Two rows of five columns: Up over the zero row, then Sub.
  const Buffer predicted = {2, 1, 2, 3, 4, 5, 1, 1, 1, 1, 1, 1};
  const Buffer deflated = folvex_filters::flate::encode(predicted);
  const Stream s = Stream::from_raw(
      dict({{"Filter", names({"Crypt", "FlateDecode"})},
            {"DecodeParms",
             Object(Array{Object(), Object(dict({{"Predictor", Object(12)},
                                                 {"Columns", Object(5)}}))})}}),
      deflated);
  // Each row starts with a tag byte that picks its predictor, whatever the 12 in the dictionary
  // says. Tag 2 adds the row above, here zeros, giving 1 2 3 4 5; tag 1 adds the byte to the left,
  // so 1 1 1 1 1 becomes 1 2 3 4 5. Twelve bytes in, ten out. If Crypt did not hold its slot, the
  // predictor would not run and the tags would remain in the output.
  EXPECT_EQ(*s.decoded_within(1000), (Buffer{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
}

TEST(StreamDecode, StrictFailsWhereTolerantKeepsWhatDecoded) {
  const Buffer whole = folvex_filters::flate::encode(buf(sample + sample + sample));
  // Half the bytes are dropped, which removes the end of the deflate data and the zlib checksum
  // after it.
  const Buffer cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  const Stream s = Stream::from_raw(dict({{"Filter", Object::name("FlateDecode")}}), cut);
  const auto strict = s.decoded_strict();
  ASSERT_FALSE(strict.has_value());
  EXPECT_EQ(strict.error().message(),
            "stream data could not be decoded: FlateDecode: corrupt data: unexpected end of "
            "deflate data");
  const auto tolerant = s.decoded_within(1 << 20);
  ASSERT_TRUE(tolerant.has_value());
  EXPECT_LT(tolerant->size(), sample.size() * 3);
  // How much survives the cut is left open; what does survive must be an exact prefix of the
  // original text.
  EXPECT_EQ(text(*tolerant), (sample + sample + sample).substr(0, tolerant->size()));

  // A preset dictionary is refused strictly and yields nothing tolerantly.
  Buffer preset = folvex_filters::flate::encode(buf(sample));
  int flg = (preset[1] & 0xE0) | 0x20;  // keep the level bits, set the dictionary flag
  // A zlib header is valid when its two bytes, read as a big-endian number, are a multiple of 31.
  // The mask above cleared the low five bits, so adding at most 30 cannot disturb the dictionary
  // flag. For example, 0x78 0x9C first becomes 0x78A0 = 30880, remainder 4; adding 27 gives 0x78BB
  // = 30907 = 31 * 997. The outer % 31 adds 0 when the remainder is already 0. Without this step
  // the header check could fail before the dictionary flag matters.
  flg += (31 - ((preset[0] << 8) | flg) % 31) % 31;
  preset[1] = static_cast<std::uint8_t>(flg);
  const Stream p = Stream::from_raw(dict({{"Filter", Object::name("FlateDecode")}}), preset);
  EXPECT_EQ(p.decoded_strict().error().message(),
            "stream data could not be decoded: FlateDecode: corrupt data: zlib preset dictionary "
            "is not allowed in PDF");
  EXPECT_TRUE(p.decoded_within(1 << 20)->empty());
}

TEST(StreamDecode, FirstFilterOnlyStripsTheOuterWrapper) {
  const Buffer deflated = folvex_filters::flate::encode(buf(sample));
  std::string hex;
  for (const std::uint8_t b : deflated) hex += fmt::format("{:02X}", b);
  hex += ">";
  const Stream s = Stream::from_raw(dict({{"Filter", names({"ASCIIHexDecode", "FlateDecode"})}}),
                                    buf(hex));
  // The hex layer is removed and the result is still compressed, byte for byte what the encoder
  // produced.
  EXPECT_EQ(*s.decoded_first_filter_strict(1 << 20), deflated);
  EXPECT_EQ(text(*s.decoded_within(1 << 20)), sample);
  // G is 0x47 and offsets count from zero, hence offset 1. The message gives the full filter name
  // although the dictionary says AHx.
  const Stream broken = Stream::from_raw(dict({{"Filter", names({"AHx", "Fl"})}}), buf("4G"));
  EXPECT_EQ(broken.decoded_first_filter_strict(100).error().message(),
            "stream data could not be decoded: ASCIIHexDecode: corrupt data: invalid character "
            "0x47 at offset 1");
}

TEST(StreamDecode, OutputOfExactlyTheLimitSucceeds) {
  // RunLength: 0xFE repeats the next byte three times.
  const Stream s = Stream::from_raw(dict({{"Filter", Object::name("RunLengthDecode")}}),
                                    Buffer{0xFE, 'x', 0xFE, 'y', 0x80});
  // A length byte above 128 repeats the next byte 257 - length times: 257 - 254 = 3. 0x80 ends the
  // data, so the output is exactly six bytes.
  EXPECT_EQ(text(*s.decoded_within(6)), "xxxyyy");
  EXPECT_EQ(s.decoded_within(5).error().message(),
            "stream data could not be decoded: decoded output exceeds the limit of 5 bytes");
  EXPECT_EQ(s.decoded_first_filter_strict(5).error(), s.decoded_within(5).error());
}

TEST(StreamDecode, LimitsAboveOneGibibyteAreLowered) {
  // RunLength input that expands to one byte more than 1 GiB: a larger limit must not let it by.
  constexpr std::uint64_t gib = folvex_filters::max_output;
  // 257 - 129 = 128, so each two-byte pair expands 64 times. Doubling from 2 bytes lands exactly
  // on 1 GiB / 64 = 16777216 bytes, which decode to exactly 1 GiB.
  Buffer bomb{0x81, 0};  // repeat the next byte 128 times
  bomb.reserve(gib / 64 + 4);
  while (bomb.size() < gib / 64) bomb.insert(bomb.end(), bomb.begin(), bomb.end());
  // Length byte 0 copies one literal byte, the single byte that takes the output past 1 GiB; 0x80
  // then ends the data.
  bomb.insert(bomb.end(), {0x00, 'x', 0x80});
  const Stream s = Stream::from_raw(dict({{"Filter", Object::name("RunLengthDecode")}}),
                                    std::move(bomb));
  // The request is for 4 GiB, yet the message must quote the lowered limit, which shows that the
  // cap was applied and not the caller's value.
  const auto got = s.decoded_within(gib * 4);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message(),
            "stream data could not be decoded: decoded output exceeds the limit of 1073741824 "
            "bytes");
}

TEST(StreamFlate, ReplacesFilterInPlaceAndDropsParameters) {
  const Dict in = dict({{"Type", Object::name("XObject")},
                        {"Filter", Object::name("DCTDecode")},
                        {"DecodeParms", Object(dict({{"Predictor", Object(12)}}))},
                        {"Length", Object(7)},
                        {"Width", Object(4)}});
  const Stream s = Stream::flate(in, buf(sample));
  std::vector<std::string> keys;
  for (const auto& e : s.dict.iter()) keys.push_back(e.key);
  // Filter keeps its second place and DecodeParms is gone. If it stayed, a decoder would apply
  // predictor 12 to data that was never predicted.
  EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Filter", "Length", "Width"}));
  EXPECT_EQ(s.dict.name("Filter"), "FlateDecode");
  EXPECT_EQ(s.dict.int_value("Length"), 7);  // the writer sets the real length
  EXPECT_EQ(s.data.start, 0u);
  EXPECT_EQ(s.data.end, s.data.buffer->size());
  EXPECT_LT(s.data.size(), sample.size());
  EXPECT_EQ(text(*s.decoded_strict()), sample);

  // With no Filter entry to replace, the new one goes at the end.
  const Stream appended = Stream::flate(dict({{"Type", Object::name("XObject")}}), buf("x"));
  EXPECT_EQ(appended.dict.iter().back().key, "Filter");
}

TEST(StreamRaw, IsACopyOfTheViewedBytes) {
  const Stream whole = Stream::from_raw(Dict{}, buf("0123456789"));
  Stream part = whole;
  // start and end mark a half-open range over the buffer: 2 to 5 of the ten digits is "234". A
  // limit of 3 is enough because it is measured against the view, not the whole buffer.
  part.data.start = 2;
  part.data.end = 5;
  EXPECT_EQ(text(*part.raw_within(3)), "234");
  EXPECT_EQ(text(*part.decoded_within(3)), "234");
  part.data.end = 50;  // beyond the buffer: nothing is read outside it
  // An end of 50 on a ten-byte buffer gives an empty result, neither an error nor the bytes from 2
  // up to the buffer's end.
  EXPECT_TRUE(part.raw_within(100)->empty());
}

}  // namespace

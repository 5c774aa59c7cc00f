// Clearing the pixels of pictures under marks, on small pictures whose every sample is known.
#include "folvex/redact/image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/testing/documents.h"

namespace folvex_redact::image {
namespace image_clear_test {

using folvex_content::Matrix;
using folvex_cos::bytes::Buffer;
using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;

// The dictionary written in PDF syntax.
Dict dict_of(const std::string &text) {
  const Document doc = folvex_testing::open_objects({{1, text}});
  const Dict *dict = doc.get(1)->as_dict();
  EXPECT_NE(dict, nullptr) << text;
  return dict ? *dict : Dict();
}

// A picture whose samples are stored with Flate.
Stream picture(const std::string &dict, const Buffer &samples) {
  return Stream::flate(dict_of(dict), samples);
}

// A stream object for a test file: the dictionary's entries and the raw data as stored.
std::string stream_text(const std::string &entries, const std::string &raw) {
  return "<< " + entries + " /Length " + std::to_string(raw.size()) + " >>\nstream\n" + raw +
         "\nendstream";
}

std::string flate_text(const Buffer &samples) {
  const Stream s = Stream::flate(Dict(), samples);
  const auto raw = s.data.view();
  return std::string(raw.begin(), raw.end());
}

Buffer samples_of(const ClearOutcome &outcome) {
  const auto *replaced = std::get_if<ClearOutcome::Replaced>(&outcome.value);
  if (replaced == nullptr) {
    ADD_FAILURE() << "the picture was not replaced";
    return {};
  }
  auto decoded = replaced->stream.decoded_strict();
  EXPECT_TRUE(decoded);
  return decoded.value_or(Buffer{});
}

const Dict &dict_of(const ClearOutcome &outcome) {
  static const Dict none;
  const auto *replaced = std::get_if<ClearOutcome::Replaced>(&outcome.value);
  return replaced ? replaced->stream.dict : none;
}

std::vector<Rect> one(Rect r) { return {r}; }

// A file of these objects under a catalog, object 1.
Document open_with(std::vector<std::pair<std::uint32_t, std::string>> objects) {
  objects.emplace_back(1, "<< /Type /Catalog >>");
  return folvex_testing::open_objects(objects);
}

TEST(ClearableFilter, OnlyTheDecodersWhoseOutputIsWrittenBack) {
  for (const char *name : {"FlateDecode", "Fl", "LZWDecode", "LZW", "ASCII85Decode", "A85",
                           "ASCIIHexDecode", "AHx", "RunLengthDecode", "RL"})
    EXPECT_TRUE(clearable_filter(name)) << name;
  for (const char *name : {"DCTDecode", "DCT", "JPXDecode", "JBIG2Decode", "CCITTFaxDecode", "CCF",
                           "Crypt", "flatedecode", "/FlateDecode", ""})
    EXPECT_FALSE(clearable_filter(name)) << name;
}

// An 8-bit RGB picture 4 × 2 drawn on (0, 0)–(4, 2), a mark over its left half: the two left
// columns go white, as the paper shows where text was removed, the right keep their bytes, and
// the copy draws where the picture did.
TEST(ImageClear, RgbLeftHalfGoesWhiteAndTheRestKeepsItsBytes) {
  Document doc = Document::new_empty();
  Buffer samples(24);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::uint8_t>(i + 1);
  std::string hex;
  for (const std::uint8_t b : samples)
    hex += fmt::format("{:02X}", b);
  hex += ">";
  const Stream image = Stream::from_raw(
      dict_of("<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB "
              "/BitsPerComponent 8 /Filter /AHx /DecodeParms << >> /Length 49 /Interpolate true "
              "/Decode [0 1 0 1 0 1] >>"),
      Buffer(hex.begin(), hex.end()));
  const auto outcome = clear(doc, image, Matrix{4, 0, 0, 2, 0, 0}, one({0, 0, 2, 2}));
  Buffer expected = samples;
  for (const std::size_t row : {0u, 12u})
    std::fill_n(expected.begin() + row, 6, 0xFF);
  EXPECT_EQ(samples_of(outcome), expected);

  const Dict &dict = dict_of(outcome);
  EXPECT_EQ(dict.name("Filter"), "FlateDecode");
  EXPECT_FALSE(dict.contains("DecodeParms"));
  EXPECT_FALSE(dict.contains("Length"));
  for (const char *key :
       {"Width", "Height", "ColorSpace", "BitsPerComponent", "Interpolate", "Decode", "Subtype"})
    EXPECT_EQ(*dict.get(key), *image.dict.get(key)) << key;
}

// Every kind of sample layout: which bits of a covered pixel change, and to what. A colour
// picture's covered pixel shows paper: white, no ink, or the lightest entry of its palette.
TEST(ImageClear, CoveredPixelsGetTheBlankOfTheirLayout) {
  struct Case {
    const char *name;
    std::string dict;
    Buffer samples;
    Rect mark; // the picture lies on (0, 0)–(width, 1)
    double width;
    Buffer expected;
    std::vector<std::pair<std::uint32_t, std::string>> objects = {};
  };
  const Buffer ones16(16, 0xFF);
  Buffer cmyk16 = ones16;
  std::fill_n(cmyk16.begin(), 8, 0);
  const std::string bits8 = "/Width 8 /Height 1 /BitsPerComponent 1 ";
  const std::vector<Case> cases = {
      {"stencil Decode [1 0]: covered bits 0",
       "<< /ImageMask true /Decode [1 0] " + bits8 + ">>",
       {0xAA},
       {0, 0, 4, 1},
       8,
       {0x0A}},
      {"stencil without Decode: covered bits 1",
       "<< /ImageMask true " + bits8 + ">>",
       {0xAA},
       {0, 0, 4, 1},
       8,
       {0xFA}},
      {"stencil Decode [0 1]: covered bits 1",
       "<< /ImageMask true /Decode [0 1] " + bits8 + ">>",
       {0xAA},
       {0, 0, 4, 1},
       8,
       {0xFA}},
      {"stencil Decode [/a 0]: covered bits 1",
       "<< /ImageMask true /Decode [/a 0] " + bits8 + ">>",
       {0xAA},
       {0, 0, 4, 1},
       8,
       {0xFA}},
      {"1-bit gray: covered bits 1, white",
       "<< /ColorSpace /DeviceGray " + bits8 + ">>",
       {0xAA},
       {0, 0, 4, 1},
       8,
       {0xFA}},
      {"1-bit gray with Decode [1 0]: covered bits 0, white",
       "<< /ColorSpace /DeviceGray /Decode [1 0] " + bits8 + ">>",
       {0xAA},
       {0, 0, 4, 1},
       8,
       {0x0A}},
      {"2-bit gray across a byte",
       "<< /ColorSpace /G /Width 5 /Height 1 /BitsPerComponent 2 >>",
       {0x00, 0x00},
       {0, 0, 3, 1},
       5,
       {0xFC, 0x00}},
      {"16-bit CMYK: 64 bits per pixel",
       "<< /ColorSpace /DeviceCMYK /Width 2 /Height 1 /BitsPerComponent 16 >>",
       ones16,
       {0, 0, 1, 1},
       2,
       cmyk16},
      {"Indexed over RGB: the lightest palette entry",
       "<< /ColorSpace [/Indexed /DeviceRGB 2 <000000FFFFFF808080>] /Width 2 /Height 1 "
       "/BitsPerComponent 8 >>",
       {7, 7},
       {0, 0, 1, 1},
       2,
       {1, 7}},
      {"Indexed over CMYK from a stream: the entry with least ink",
       "<< /ColorSpace [/Indexed /DeviceCMYK 1 6 0 R] /Width 2 /Height 1 /BitsPerComponent 4 >>",
       {0x77},
       {0, 0, 1, 1},
       2,
       {0x17},
       {{6, stream_text("", std::string("\xFF\xFF\xFF\xFF\x00\x10\x00\x00", 8))}}},
      {"Separation: no ink",
       "<< /ColorSpace [/Separation /Spot /DeviceCMYK 5 0 R] /Width 2 /Height 1 "
       "/BitsPerComponent 8 >>",
       {9, 9},
       {0, 0, 1, 1},
       2,
       {0, 9}},
      {"Lab: three components",
       "<< /ColorSpace [/Lab << /WhitePoint [1 1 1] >>] /Width 2 "
       "/Height 1 /BitsPerComponent 8 >>",
       {1, 2, 3, 4, 5, 6},
       {0, 0, 1, 1},
       2,
       {255, 128, 128, 4, 5, 6}},
      {"ICCBased: the profile's /N through a reference",
       "<< /ColorSpace 6 0 R /Width 2 /Height 1 /BitsPerComponent 8 >>",
       {1, 2, 3, 4, 5, 6},
       {0, 0, 1, 1},
       2,
       {255, 255, 255, 4, 5, 6},
       {{6, "[/ICCBased 7 0 R]"}, {7, stream_text("/N 3", "")}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = open_with(c.objects);
    const auto outcome =
        clear(doc, picture(c.dict, c.samples), Matrix{c.width, 0, 0, 1, 0, 0}, one(c.mark));
    EXPECT_EQ(samples_of(outcome), c.expected);
  }
}

// A 2 × 2 gray picture (rows 10 20 / 30 40, the first row on top) drawn straight, flipped and
// turned a quarter, always on (0, 0)–(2, 2): the mark's half of the page loses the pixels whose
// centres lie there in the picture's drawn position.
TEST(ImageClear, PixelsAreFoundWhereTheMatrixDrawsThem) {
  struct Case {
    const char *name;
    Matrix ctm;
    Rect mark;
    Buffer expected;
  };
  const std::vector<Case> cases = {
      {"upright, bottom half", {2, 0, 0, 2, 0, 0}, {0, 0, 2, 1}, {10, 20, 255, 255}},
      {"flipped, bottom half", {2, 0, 0, -2, 0, 2}, {0, 0, 2, 1}, {255, 255, 30, 40}},
      {"mirrored, left half", {-2, 0, 0, 2, 2, 0}, {0, 0, 1, 2}, {10, 255, 30, 255}},
      // A turned picture's rows run up the page: each row's band has no width of its own.
      {"turned a quarter, left half", {0, 2, -2, 0, 2, 0}, {0, 0, 1, 2}, {255, 255, 30, 40}},
      {"turned a quarter, bottom half", {0, 2, -2, 0, 2, 0}, {0, 0, 2, 1}, {255, 20, 255, 40}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = Document::new_empty();
    const Stream image = picture(
        "<< /ColorSpace /DeviceGray /Width 2 /Height 2 /BitsPerComponent 8 >>", {10, 20, 30, 40});
    EXPECT_EQ(samples_of(clear(doc, image, c.ctm, one(c.mark))), c.expected);
  }
}

// A 4 × 4 picture on (0, 0)–(4, 4) under a mark turned by 45 degrees whose corners touch the
// middle of each side: the four corner pixels lie outside the mark, though inside its upright
// box, and keep their samples.
TEST(ImageClear, ATurnedMarkClearsThePixelsInsideItOnly) {
  Document doc = Document::new_empty();
  Buffer samples(16);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::uint8_t>(i + 1);
  const Stream image =
      picture("<< /ColorSpace /DeviceGray /Width 4 /Height 4 /BitsPerComponent 8 >>", samples);
  const std::vector<Rect> box = one({0, 0, 4, 4});
  const std::vector<Quad> diamond = {{0, 2, 2, 4, 2, 0, 4, 2}};
  Buffer expected(16, 0xFF);
  for (const std::size_t corner : {0u, 3u, 12u, 15u})
    expected[corner] = samples[corner];
  EXPECT_EQ(samples_of(clear(doc, image, Matrix{4, 0, 0, 4, 0, 0}, box, diamond)), expected);
  // Without the corners, the box is the area.
  EXPECT_EQ(samples_of(clear(doc, image, Matrix{4, 0, 0, 4, 0, 0}, box)), Buffer(16, 0xFF));
}

TEST(ImageClear, MarkHoldingNoPixelCentreLeavesThePicture) {
  Document doc = Document::new_empty();
  const Stream image =
      picture("<< /ColorSpace /DeviceGray /Width 2 /Height 2 /BitsPerComponent 8 >>", {1, 2, 3, 4});
  for (const Rect mark : {Rect{2, 0, 3, 2}, Rect{1.6, 0, 3, 2}, Rect{0, 1.6, 2, 5}}) {
    SCOPED_TRACE(fmt::format("{} {} {} {}", mark.x0, mark.y0, mark.x1, mark.y1));
    EXPECT_TRUE(clear(doc, image, Matrix{2, 0, 0, 2, 0, 0}, one(mark)).untouched());
  }
  EXPECT_TRUE(clear(doc, image, Matrix{2, 0, 0, 2, 0, 0}, {}).untouched());
  // A centre on the mark's edge is under it.
  EXPECT_EQ(samples_of(clear(doc, image, Matrix{2, 0, 0, 2, 0, 0}, one({1.5, 0, 3, 0.5}))),
            (Buffer{1, 2, 3, 255}));
}

// Whatever keeps the pixels out of reach removes the picture whole.
TEST(ImageClear, PicturesWhosePixelsCannotBeReachedAreDropped) {
  struct Case {
    const char *name;
    std::string entries; // besides /Width 2 /Height 1
    std::string raw;     // stored data
    std::vector<std::pair<std::uint32_t, std::string>> objects = {};
  };
  const std::string gray = "/ColorSpace /DeviceGray /BitsPerComponent 8 ";
  const std::string good = flate_text({5, 5});
  Buffer longer(4000);
  for (std::size_t i = 0; i < longer.size(); ++i)
    longer[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  const std::string long_text = flate_text(longer);
  const std::string damaged = long_text.substr(0, long_text.size() / 2);
  const std::vector<Case> cases = {
      {"JPEG", gray + "/Filter /DCTDecode", "\xFF\xD8\xFF\xD9"},
      {"JPEG 2000", gray + "/Filter /JPXDecode", good},
      {"JBIG2", gray + "/Filter /JBIG2Decode", good},
      {"fax", gray + "/Filter /CCITTFaxDecode", good},
      {"Flate then DCT", gray + "/Filter [/FlateDecode /DCTDecode]", good},
      {"a filter array holding a string", gray + "/Filter [(FlateDecode)]", good},
      {"a filter by reference", gray + "/Filter 9 0 R", good, {{9, "/FlateDecode"}}},
      {"parameters by reference",
       gray + "/Filter /FlateDecode /DecodeParms 9 0 R",
       good,
       {{9, "<< /Predictor 12 /Columns 2 >>"}}},
      // The samples needed decode before the damage; only the strict decoder refuses them.
      {"damaged Flate", gray + "/Filter /FlateDecode", damaged},
      {"short data", gray + "/Filter /FlateDecode", flate_text({5})},
      {"no colour space", "/BitsPerComponent 8 /Filter /FlateDecode", good},
      {"DeviceN",
       "/ColorSpace [/DeviceN [/A /B] /DeviceCMYK 9 0 R] /BitsPerComponent 8 "
       "/Filter /FlateDecode",
       good},
      {"Pattern", "/ColorSpace /Pattern /BitsPerComponent 8 /Filter /FlateDecode", good},
      {"an unknown name", "/ColorSpace /CS0 /BitsPerComponent 8 /Filter /FlateDecode", good},
      {"ICC profile without /N",
       "/ColorSpace [/ICCBased 9 0 R] /BitsPerComponent 8 "
       "/Filter /FlateDecode",
       good,
       {{9, stream_text("/Alternate /DeviceGray", "")}}},
      {"3 bits", "/ColorSpace /DeviceGray /BitsPerComponent 3 /Filter /FlateDecode", good},
      {"no bits", "/ColorSpace /DeviceGray /Filter /FlateDecode", good},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::uint32_t, std::string>> objects = c.objects;
    objects.emplace_back(
        3, stream_text("/Type /XObject /Subtype /Image /Width 2 /Height 1 " + c.entries, c.raw));
    Document doc = open_with(objects);
    const Stream *image = doc.get(3)->as_stream();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(clear(doc, *image, Matrix{2, 0, 0, 1, 0, 0}, one({0, 0, 1, 1})).dropped());
  }
}

TEST(ImageClear, SizesOutsideTheBoundsAreDropped) {
  Document doc = Document::new_empty();
  for (const char *size : {"/Width 0 /Height 1", "/Width 2.5 /Height 1", "/Width 2 /Height -1",
                           "/Width (2) /Height 1", "/Height 1", "/Width 8192 /Height 8193"}) {
    SCOPED_TRACE(size);
    const Stream image =
        picture(std::string("<< /ColorSpace /DeviceGray /BitsPerComponent 8 ") + size + " >>",
                Buffer(16, 1));
    EXPECT_TRUE(clear(doc, image, Matrix{2, 0, 0, 1, 0, 0}, one({0, 0, 1, 1})).dropped());
  }
  // A whole real width counts as its integer.
  const Stream real_width =
      picture("<< /ColorSpace /DeviceGray /BitsPerComponent 8 /Width 2.0 /Height 1 >>", {1, 2});
  EXPECT_EQ(samples_of(clear(doc, real_width, Matrix{2, 0, 0, 1, 0, 0}, one({0, 0, 1, 1}))),
            (Buffer{255, 2}));
}

// 2^26 pixels are cleared; one more and the picture goes whole, even with all its data present.
TEST(ImageClear, PixelBoundIsTwoToTheTwentySix) {
  Document doc = Document::new_empty();
  const std::uint64_t most = std::uint64_t{1} << 26;
  const Matrix ctm{1, 0, 0, 1000, 0, 0};
  const std::vector<Rect> lower_half = one({0, 0, 1, 500});
  {
    const Stream tall = picture(
        fmt::format("<< /ColorSpace /DeviceGray /BitsPerComponent 8 /Width 1 /Height {} >>", most),
        Buffer(most, 0x00));
    const Buffer cleared = samples_of(clear(doc, tall, ctm, lower_half));
    ASSERT_EQ(cleared.size(), most);
    // The rows whose centres lie in the lower half are the second half of the data.
    EXPECT_EQ(std::count(cleared.begin(), cleared.begin() + most / 2, 0x00), most / 2);
    EXPECT_EQ(std::count(cleared.begin() + most / 2, cleared.end(), 0xFF), most / 2);
  }
  const Stream taller =
      picture(fmt::format("<< /ColorSpace /DeviceGray /BitsPerComponent 8 /Width 1 /Height {} >>",
                          most + 1),
              Buffer(most + 1, 0xFF));
  EXPECT_TRUE(clear(doc, taller, ctm, lower_half).dropped());
}

// A picture partly under a mark: its soft mask and its stencil mask are cleared under the same
// matrix into private copies, so the outline of what was covered is gone too; the masks' own
// objects stay as they were for every other use.
TEST(ImageClear, MasksAreClearedIntoPrivateCopies) {
  struct Case {
    const char *name;
    std::string image; // entries besides the RGB layout, /Width 2 /Height 1
    std::string mask;  // object 2
    Buffer mask_samples;
    const char *key;
    Buffer expected_mask;
  };
  const std::string gray2 = "/ColorSpace /DeviceGray /BitsPerComponent 8 /Width 2 /Height 1 ";
  const std::string gray4 = "/ColorSpace /DeviceGray /BitsPerComponent 8 /Width 4 /Height 1 ";
  const std::string stencil8 = "/ImageMask true /Width 8 /Height 1 ";
  const std::vector<Case> cases = {
      {"soft mask: alpha 0", "/SMask 2 0 R", gray2, {200, 100}, "SMask", {0, 100}},
      {"soft mask without colour space",
       "/SMask 2 0 R",
       "/BitsPerComponent 8 /Width 2 /Height 1 ",
       {200, 100},
       "SMask",
       {0, 100}},
      {"soft mask read downwards: all ones",
       "/SMask 2 0 R",
       gray2 + "/Decode [1 0] ",
       {200, 100},
       "SMask",
       {255, 100}},
      {"soft mask finer than the picture",
       "/SMask 2 0 R",
       gray4,
       {9, 9, 9, 9},
       "SMask",
       {0, 0, 9, 9}},
      {"stencil mask: masked out", "/Mask 2 0 R", stencil8, {0x00}, "Mask", {0xF0}},
      {"stencil mask with Decode [1 0]",
       "/Mask 2 0 R",
       stencil8 + "/Decode [1 0] ",
       {0xFF},
       "Mask",
       {0x0F}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string mask_raw = flate_text(c.mask_samples);
    Document doc = open_with(
        {{3, stream_text("/Subtype /Image /ColorSpace /DeviceRGB /BitsPerComponent 8 /Width 2 "
                         "/Height 1 /Filter /FlateDecode " +
                             c.image,
                         flate_text({1, 2, 3, 4, 5, 6}))},
         {2, stream_text(c.mask + "/Filter /FlateDecode", mask_raw)}});
    const Stream image = *doc.get(3)->as_stream();
    const auto outcome = clear(doc, image, Matrix{2, 0, 0, 1, 0, 0}, one({0, 0, 1, 1}));
    EXPECT_EQ(samples_of(outcome), (Buffer{255, 255, 255, 4, 5, 6}));
    const auto copy_ref = dict_of(outcome).reference(c.key);
    ASSERT_TRUE(copy_ref);
    EXPECT_NE(copy_ref->num, 2u);
    const Stream *copy = doc.get(copy_ref->num)->as_stream();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->decoded_strict().value_or(Buffer{}), c.expected_mask);
    EXPECT_FALSE(copy->dict.contains("Length"));
    const auto original = doc.get(2)->as_stream()->decoded_strict();
    EXPECT_EQ(original.value_or(Buffer{}), c.mask_samples);
  }
}

TEST(ImageClear, MaskOutsideTheMarkOrByColourKeyStaysShared) {
  // The mark holds a pixel centre of the picture but none of its coarser soft mask.
  Document doc =
      open_with({{2, stream_text("/ColorSpace /DeviceGray /BitsPerComponent 8 /Width 1 /Height 1 "
                                 "/Filter /FlateDecode",
                                 flate_text({7}))}});
  const auto before = doc.next_number;
  const Stream image = picture("<< /ColorSpace /DeviceGray /BitsPerComponent 8 /Width 4 "
                               "/Height 1 /SMask 2 0 R >>",
                               {1, 2, 3, 4});
  const auto outcome = clear(doc, image, Matrix{4, 0, 0, 1, 0, 0}, one({0, 0, 1, 1}));
  EXPECT_EQ(samples_of(outcome), (Buffer{255, 2, 3, 4}));
  EXPECT_EQ(dict_of(outcome).reference("SMask"), (ObjRef{2, 0}));
  EXPECT_EQ(doc.next_number, before);

  const Stream keyed = picture("<< /ColorSpace /DeviceGray /BitsPerComponent 8 /Width 2 "
                               "/Height 1 /Mask [0 3] >>",
                               {1, 2});
  const auto keyed_outcome = clear(doc, keyed, Matrix{2, 0, 0, 1, 0, 0}, one({0, 0, 1, 1}));
  EXPECT_EQ(*dict_of(keyed_outcome).get("Mask"), *keyed.dict.get("Mask"));

  // Nothing cleared, nothing added.
  const auto untouched = clear(doc, image, Matrix{4, 0, 0, 1, 0, 0}, one({4, 0, 5, 1}));
  EXPECT_TRUE(untouched.untouched());
  EXPECT_EQ(doc.next_number, before);
}

// A mask whose pixels cannot be reached would keep the outline: the picture goes whole.
TEST(ImageClear, MaskThatCannotBeClearedDropsThePicture) {
  const std::string gray = "/ColorSpace /DeviceGray /BitsPerComponent 8 /Width 2 /Height 1 ";
  const std::string good = flate_text({5, 5});
  for (const auto &[name, key, mask] :
       std::vector<std::tuple<const char *, const char *, std::string>>{
           {"JPEG soft mask", "SMask", stream_text(gray + "/Filter /DCTDecode", "\xFF\xD8")},
           {"damaged soft mask", "SMask",
            stream_text(gray + "/Filter /FlateDecode", good.substr(0, good.size() - 5))},
           {"soft mask in DeviceN", "SMask",
            stream_text("/ColorSpace [/DeviceN [/A] /DeviceGray 3 0 R] /BitsPerComponent 8 "
                        "/Width 2 /Height 1 /Filter /FlateDecode",
                        good)},
           {"explicit mask that is no stencil", "Mask",
            stream_text(gray + "/Filter /FlateDecode", good)},
           {"stencil mask too large", "Mask",
            stream_text("/ImageMask true /Width 16384 /Height 16384 /Filter /FlateDecode",
                        good)}}) {
    SCOPED_TRACE(name);
    Document doc = open_with({{2, mask}});
    const Stream image = picture(fmt::format("<< {} /{} 2 0 R >>", gray, key), {1, 2});
    EXPECT_TRUE(clear(doc, image, Matrix{2, 0, 0, 1, 0, 0}, one({0, 0, 1, 1})).dropped());
  }
}

} // namespace image_clear_test
} // namespace folvex_redact::image

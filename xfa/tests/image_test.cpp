// Picture sizes and decoding against ImageMagick: the fixtures are made by `convert`, and the
// expected samples and alpha are what `convert` reads back from the same files.
#include <gtest/gtest.h>

#include "folvex/testing/testing.h"
#include "folvex/xfa/image.h"
#include "folvex/xfa/pdf.h"

namespace {

namespace xi = folvex_xfa::image;
using folvex_testing::run_tool;

using Bytes = std::vector<std::uint8_t>;

// Copies the view byte for byte, so embedded NULs survive only if the caller's view covers them.
// Binary fixtures are therefore built as std::string with an explicit length; a bare literal would
// end at its first NUL.
Bytes bytes_of(std::string_view s) { return {s.begin(), s.end()}; }
// Brings samples into the string type that `magick` returns, so both sides compare byte for byte.
std::string text_of(const Bytes &b) { return {b.begin(), b.end()}; }

// Runs `convert` and returns what it wrote to its output. A non-zero exit only records a failure,
// so the caller goes on with whatever came out. argv must not be empty, as its first entry labels
// that failure.
std::string magick(const std::vector<std::string> &argv) {
  std::vector<std::string> full{"convert"};
  full.insert(full.end(), argv.begin(), argv.end());
  auto out = run_tool(full);
  EXPECT_EQ(out.exit_code, 0) << argv.front();
  return out.output;
}

// The file `convert args… [prefix]name` writes (a prefix such as "PNG32:" picks the format).
Bytes make(const folvex_testing::TempDir &dir, const std::string &name,
           std::vector<std::string> args, const std::string &prefix = "") {
  // `convert` takes its last argument as the output. args is a copy, so a case's own list stays as
  // written, and the prefix goes to `convert` only: "PNG32:" is not part of the path read back
  // below.
  args.push_back(prefix + (dir / name).string());
  magick(args);
  return folvex_testing::read_file(dir / name);
}

// Followed by a reason to make the whole warning, while the size warning below stands alone.
const std::string decode_prefix = "an image could not be decoded and is left out: ";
// The limit itself is allowed: 5,000 × 4,000 is exactly 20,000,000 pixels and decodes, 5,001 ×
// 4,000 is 20,004,000 and does not.
const std::string size_warning = "an image has more than 20 million pixels and is left out";

TEST(XfaImage, PngSamplesAndAlphaEqualImageMagicks) {
  if (!folvex_testing::require_tool("convert"))
    return;
  folvex_testing::TempDir dir;
  // One fixture: the arguments that make it, then the colour space and the presence of alpha
  // expected of its decoding. With an empty prefix the extension of the name picks the file
  // format.
  struct Case {
    const char *name;
    std::vector<std::string> args;
    const char *space;
    bool alpha;
    const char *prefix = "";
  };
  // The last case is written with an alpha channel in which every pixel is opaque, and expects no
  // alpha back: a mask is reported only where it hides something. In the palette case the red
  // ground turns transparent, so there the mask must appear.
  const Case cases[] = {
      {"gray.png", {"-size", "17x9", "gradient:black-white", "-depth", "8", "-define", "png:color-type=0"},
       "DeviceGray", false},
      {"gray-alpha.png",
       {"-size", "17x9", "gradient:black-white", "(", "-size", "17x9", "gradient:white-gray30",
        ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite", "-depth", "8", "-define",
        "png:color-type=4"},
       "DeviceGray", true},
      {"palette-trns.png",
       {"-size", "19x11", "xc:red", "-fill", "blue", "-draw", "rectangle 2,2 8,6", "-fill",
        "yellow", "-draw", "rectangle 10,3 17,9", "-transparent", "red"},
       "DeviceRGB", true, "PNG8:"},
      {"interlaced.png", {"-size", "23x19", "plasma:fractal", "-seed", "1", "-depth", "8", "-interlace", "PNG"},
       "DeviceRGB", false},
      // 8-bit values stored in 16 bits, so that cutting to the high byte and ImageMagick's
      // rounding agree.
      {"sixteen.png", {"-size", "13x7", "gradient:red-blue", "-depth", "8"}, "DeviceRGB", false,
       "PNG48:"},
      {"opaque-rgba.png", {"-size", "13x5", "gradient:red-blue", "-alpha", "set"},
       "DeviceRGB", false, "PNG32:"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = make(dir, c.name, c.args, c.prefix);
    const auto file = (dir / c.name).string();
    auto decoded = xi::decode(bytes);
    // The streamed std::get is evaluated only when the check fails; on a decoded picture it would
    // throw.
    ASSERT_TRUE(std::holds_alternative<xi::Decoded>(decoded)) << std::get<std::string>(decoded);
    const auto &d = std::get<xi::Decoded>(decoded);
    EXPECT_STREQ(d.color_space, c.space);
    const bool gray = std::string_view(c.space) == "DeviceGray";
    // Samples are packed without row padding, one byte a pixel for gray and three for RGB: 17 × 9
    // gray is 153 bytes, 23 × 19 RGB is 1,311.
    EXPECT_TRUE(text_of(d.samples) ==
                magick({file, "-depth", "8", gray ? "gray:-" : "rgb:-"}));
    // Asserted rather than expected, because the comparison below dereferences the alpha.
    ASSERT_EQ(d.alpha.has_value(), c.alpha);
    if (c.alpha)
      EXPECT_TRUE(text_of(*d.alpha) ==
                  magick({file, "-alpha", "extract", "-depth", "8", "gray:-"}));
    // The size taken from the header has to agree with the size the decoder reports for the same
    // bytes.
    EXPECT_EQ(xi::header_size(bytes), (xi::PixelSize{d.width, d.height}));
  }
}

TEST(XfaImage, GifFirstFrameGivesGraySamplesOrColourOnItsScreen) {
  if (!folvex_testing::require_tool("convert"))
    return;
  folvex_testing::TempDir dir;
  // A colour GIF whose palette holds only grays.
  const auto grays = make(dir, "grays.gif", {"-size", "15x8", "gradient:gray10-gray90",
                                             "-type", "Palette"});
  auto decoded = xi::decode(grays);
  ASSERT_TRUE(std::holds_alternative<xi::Decoded>(decoded)) << std::get<std::string>(decoded);
  const auto &g = std::get<xi::Decoded>(decoded);
  EXPECT_STREQ(g.color_space, "DeviceGray");
  EXPECT_FALSE(g.alpha);
  EXPECT_TRUE(text_of(g.samples) ==
              magick({(dir / "grays.gif").string() + "[0]", "-depth", "8", "gray:-"}));

  // Frame of 20 × 10 at (7, 5) on a 40 × 30 screen with a transparent index, then a frame that
  // is not read. Where ImageMagick's alpha is 0 the colour does not matter and is not compared.
  const auto framed = make(dir, "framed.gif",
                           {"-size", "20x10", "xc:white", "-fill", "red", "-draw",
                            "rectangle 3,2 12,7", "-fill", "blue", "-draw", "point 15,8",
                            "-transparent", "white", "-repage", "40x30+7+5", "(", "-size",
                            "40x30", "xc:green", "-repage", "40x30+0+0", ")"});
  // The assignment replaces what `g` refers to, so all checks on the first GIF have to come before
  // it.
  decoded = xi::decode(framed);
  ASSERT_TRUE(std::holds_alternative<xi::Decoded>(decoded)) << std::get<std::string>(decoded);
  const auto &f = std::get<xi::Decoded>(decoded);
  EXPECT_STREQ(f.color_space, "DeviceRGB");
  // The size is that of the screen, not of the 20 × 10 frame.
  EXPECT_EQ(f.width, 40u);
  EXPECT_EQ(f.height, 30u);
  const std::string first = (dir / "framed.gif").string() + "[0]";
  // -coalesce lays the frame out on its whole screen; without it the output would cover the frame
  // alone and the pixel indexes below would not match.
  const std::string rgba = magick({first, "-coalesce", "-depth", "8", "rgba:-"});
  ASSERT_EQ(rgba.size(), 40u * 30 * 4);
  ASSERT_TRUE(f.alpha);
  std::string alpha, colour;
  // Collects ImageMagick's alpha for every pixel, but its colour only where the pixel shows.
  for (std::size_t i = 0; i < 40 * 30; ++i) {
    alpha += rgba[i * 4 + 3];
    if (rgba[i * 4 + 3] != 0)
      colour += rgba.substr(i * 4, 3);
  }
  EXPECT_TRUE(text_of(*f.alpha) == alpha);
  // Our colours are picked by our own alpha, so the two strings line up only if the alphas agree
  // as well.
  std::string ours;
  for (std::size_t i = 0; i < 40 * 30; ++i)
    if ((*f.alpha)[i] != 0)
      ours += text_of(f.samples).substr(i * 3, 3);
  EXPECT_TRUE(ours == colour);
  // Rectangle corners are inclusive: columns 3 to 12 and rows 2 to 7 give 10 × 6 pixels, and the
  // blue point adds one.
  EXPECT_EQ(std::count(alpha.begin(), alpha.end(), '\xff'), 10 * 6 + 1);
}

TEST(XfaImage, SizesAreRefusedBeforeDecodingAndFailuresNamed) {
  if (!folvex_testing::require_tool("convert"))
    return;
  folvex_testing::TempDir dir;
  // The largest picture allowed decodes.
  const auto big = make(dir, "big.png", {"-size", "5000x4000", "xc:#336699", "-alpha", "set",
                                         "-channel", "A", "-evaluate", "set", "50%", "+channel"},
                         "PNG32:");
  auto decoded = xi::decode(big);
  ASSERT_TRUE(std::holds_alternative<xi::Decoded>(decoded)) << std::get<std::string>(decoded);
  // Three bytes for each of 20,000,000 pixels; the half-transparent alpha adds one byte a pixel.
  EXPECT_EQ(std::get<xi::Decoded>(decoded).samples.size(), 60'000'000u);
  EXPECT_EQ(std::get<xi::Decoded>(decoded).alpha->size(), 20'000'000u);

  const auto png = make(dir, "small.png", {"-size", "6x4", "xc:red"});
  const auto jpeg = make(dir, "small.jpg", {"-size", "33x21", "xc:orange"});
  // A PNG of its signature and IHDR alone, 5,001 × 4,000: nothing but the header is there.
  std::string ihdr("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x13\x89\0\0\x0f\xa0\x08\x06\0\0\0", 29);
  // 70,000 × 1: within the pixel count, beyond a side. (A GIF's 16-bit sides cannot say it.)
  std::string wide = ihdr;
  // Width and height start at byte 16, after the 8-byte signature, the chunk length and its type.
  // They are big-endian: 0x00011170 is 70,000.
  wide.replace(16, 8, std::string("\0\x01\x11\x70\0\0\0\x01", 8));
  const auto gif = make(dir, "small.gif", {"-size", "30x20", "plasma:fractal", "-seed", "2"});
  struct Case {
    const char *name;
    Bytes bytes;
    std::string warning;
  };
  // A GIF stores its sides little-endian, so ff ff 90 01 reads as 65,535 × 400, or 26,214,000
  // pixels. A zero side counts as an unreadable header, not as a size.
  const Case cases[] = {
      {"5,001 × 4,000 PNG header", bytes_of(ihdr), size_warning},
      {"70,000 × 1 PNG header", bytes_of(wide), size_warning},
      {"truncated GIF", Bytes(gif.begin(), gif.end() - 40),
       decode_prefix + "Failed to read from given file"},
      {"65,535 × 400 GIF header", bytes_of(std::string("GIF89a\xff\xff\x90\x01\0\0\0", 13)),
       size_warning},
      {"truncated PNG", Bytes(png.begin(), png.begin() + png.size() / 2),
       decode_prefix + "Read Error: file truncated"},
      {"JPEG", jpeg, decode_prefix + "not a PNG or GIF"},
      {"no header", bytes_of("plain text, not a picture"), decode_prefix + "unreadable header"},
      {"zero width", bytes_of(std::string("GIF87a\0\0\x05\0\0\0\0", 13)),
       decode_prefix + "unreadable header"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto result = xi::decode(c.bytes);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    // The whole text is compared, including the reason after the prefix.
    EXPECT_EQ(std::get<std::string>(result), c.warning);
  }
  // The JPEG still has its size.
  EXPECT_EQ(xi::header_size(jpeg), (xi::PixelSize{33, 21}));
}

TEST(XfaImage, JpegFrameHeaderAndAdobeMarker) {
  if (!folvex_testing::require_tool("convert"))
    return;
  folvex_testing::TempDir dir;
  const auto cmyk = make(dir, "cyan.jpg", {"-size", "8x6", "xc:cyan", "-colorspace", "CMYK"});
  auto info = folvex_xfa::pdf::jpeg_info(cmyk);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->components, 4);
  EXPECT_TRUE(info->adobe);
  EXPECT_EQ(info->width, 8u);
  EXPECT_EQ(info->height, 6u);
  // One component and no Adobe marker, the opposite of the CMYK file on both counts.
  const auto gray = make(dir, "gray.jpg", {"-size", "9x7", "xc:gray50", "-type", "Grayscale"});
  info = folvex_xfa::pdf::jpeg_info(gray);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->components, 1);
  EXPECT_FALSE(info->adobe);

  // A Huffman table (C4) is no frame; noise without markers ends the scan within its steps.
  const std::string dht("\xff\xd8\xff\xc4\x00\x08\x00\x10\x00\x20\x03\x00\x00\x00", 14);
  std::string noise("\xff\xd8", 2);
  // The bytes run from 0x10 to 0x6f, so 0xff, which starts every marker, never occurs among them.
  for (int i = 0; i < 50'000; ++i)
    noise += static_cast<char>(0x10 + i % 0x60);
  // A valid frame header of 16 × 16 with three components, padded with zeros past its stated
  // length of 17. It must stay unfound here because the scan gives up before reaching it.
  noise += std::string("\xff\xc0\x00\x11\x08\x00\x10\x00\x10\x03", 10) + std::string(20, '\0');
  for (const auto &bytes : {dht, noise}) {
    EXPECT_FALSE(folvex_xfa::pdf::jpeg_info(bytes_of(bytes)));
    EXPECT_FALSE(xi::header_size(bytes_of(bytes)));
  }
  // The same frame header after a little noise is found.
  const std::string near = std::string("\xff\xd8", 2) + std::string(100, '\x20') +
                           noise.substr(noise.size() - 30);
  // The last 30 bytes of the noise are the 10-byte header start and its 20 zeros, so only the
  // distance differs from the case above.
  info = folvex_xfa::pdf::jpeg_info(bytes_of(near));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->width, 16u);
  EXPECT_EQ(info->components, 3);
}

} // namespace

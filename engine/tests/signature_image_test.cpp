/*
 * Feeds PNG, JPEG and other bytes to SignatureImage::from_bytes and checks the error text or the
 * decoded picture, then places accepted pictures on a page as stamp edits. Typed names get the
 * same treatment through typed_signature_shape. Most inputs are made on the spot by ImageMagick in
 * a temporary directory, and the results are compared as raw RGBA bytes, four per pixel with alpha
 * last. Placement uses PDF user space, where y grows upwards, so a page's rotation changes which
 * way a signature runs from its anchor.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "folvex/engine/signature_image.h"
#include "picture_tools.h"

namespace {

using folvex_engine::signature_image::SignatureImage;
using folvex_engine_tests::make_with_imagemagick;

const char *const unsupported = "Choose a PNG or JPEG image.";
const char *const too_large =
    "Choose an image smaller than 4 MiB and 4 megapixels (at most 4096 pixels per side).";

// Raw samples for ImageMagick, all of one value. Widening w to size_t first keeps the whole
// product out of 32-bit arithmetic.
std::vector<std::uint8_t> grey(std::uint32_t w, std::uint32_t h, std::uint8_t v, int channels) {
  return std::vector<std::uint8_t>(std::size_t{w} * h * channels, v);
}

// An empty string stands for success, so one EXPECT_EQ can cover both accepted and refused files.
std::string error_of(const std::vector<std::uint8_t> &file) {
  auto image = SignatureImage::from_bytes(file);
  return image ? "" : image.error().message();
}

TEST(SignatureImage, OnlyPngAndJpegAreAccepted) {
  ASSERT_TRUE(folvex_testing::require_tool("convert"));
  folvex_testing::TempDir dir;
  const auto px = grey(8, 8, 90, 3);
  // ImageMagick picks the output format from the file extension, so the same pixels serve for each
  // format.
  EXPECT_EQ(error_of(make_with_imagemagick(dir, 8, 8, "rgb", px, "a.gif")), unsupported);
  EXPECT_EQ(error_of(make_with_imagemagick(dir, 8, 8, "rgb", px, "a.tif")), unsupported);
  EXPECT_EQ(error_of(make_with_imagemagick(dir, 8, 8, "rgb", px, "a.bmp")), unsupported);
  // A WebP file's header (RIFF … WEBP), as ImageMagick may lack the encoder.
  const std::string webp = std::string("RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\0\0\0\x10\x07\x10\x11\x11\x88\x88\xfe\x07\0", 34);
  EXPECT_EQ(error_of(std::vector<std::uint8_t>(webp.begin(), webp.end())), unsupported);
  const std::string text = "just some text\n";
  EXPECT_EQ(error_of(std::vector<std::uint8_t>(text.begin(), text.end())), unsupported);
  EXPECT_EQ(error_of({}), unsupported);
  EXPECT_EQ(error_of(make_with_imagemagick(dir, 8, 8, "rgb", px, "a.png")), "");
  EXPECT_EQ(error_of(make_with_imagemagick(dir, 8, 8, "rgb", px, "a.jpg")), "");
  // A damaged PNG: the codec's message.
  auto broken = make_with_imagemagick(dir, 8, 8, "rgb", px, "b.png");
  // A PNG signature takes 8 bytes and the IHDR chunk 25, so 40 bytes still identify a PNG but hold
  // no complete chunk after the header.
  broken.resize(40);
  EXPECT_TRUE(error_of(broken).starts_with("Couldn't decode the signature image: ")) << error_of(broken);
}

TEST(SignatureImage, SizeLimits) {
  folvex_testing::TempDir dir;
  // One pixel over the side limit but only 409,700 pixels in all, so the side alone causes the
  // refusal. It surfaces as a decoding error, not as the size message.
  const auto wide = make_with_imagemagick(dir, 4097, 100, "gray", grey(4097, 100, 0, 1), "w.png");
  EXPECT_TRUE(error_of(wide).starts_with("Couldn't decode the signature image: ")) << error_of(wide);
  // Both sides are allowed here, but 4096 × 1025 = 4,198,400 pixels, which is 4096 more than the
  // limit of 4,194,304.
  const auto big = make_with_imagemagick(dir, 4096, 1025, "gray", grey(4096, 1025, 0, 1), "b.png");
  EXPECT_EQ(error_of(big), too_large);
  // 2048 × 2048 is exactly 4,194,304 pixels: the limit itself is accepted.
  const auto fine = make_with_imagemagick(dir, 2048, 2048, "gray", grey(2048, 2048, 0, 1), "f.png");
  auto image = SignatureImage::from_bytes(fine);
  ASSERT_TRUE(image) << image.error().message();
  EXPECT_EQ(image->width, 2048u);
  EXPECT_EQ(image->rgba->size(), 2048u * 2048 * 4);
  // One byte over 4 MiB. The zeros after the first byte don't complete a PNG signature, yet the
  // size message is expected, so size takes precedence over format.
  std::vector<std::uint8_t> huge(4'194'305, 0);
  huge[0] = 0x89;
  EXPECT_EQ(error_of(huge), too_large);
  // Built by hand, because from_bytes works on bytes already in memory and has no file read that
  // could fail.
  EXPECT_EQ(folvex_engine::signature_image::SignatureImageError{
                folvex_engine::signature_image::SignatureImageError::Read{"gone"}}
                .message(),
            "Couldn't read the signature image: gone");
}

TEST(SignatureImage, JpegIsTurnedByItsExifOrientation) {
  ASSERT_TRUE(folvex_testing::require_tool("exiftool"));
  folvex_testing::TempDir dir;
  // 64 × 32: left half black, right half white.
  std::vector<std::uint8_t> px;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) px.push_back(x < 32 ? 0 : 255);
  // High quality keeps JPEG losses small enough for the brightness bounds below. The returned
  // bytes are dropped, since exiftool edits the file on disk.
  make_with_imagemagick(dir, 64, 32, "gray", px, "r.jpg", {"-quality", "95"});
  // With -n the 6 is taken as the raw EXIF value, which asks for a quarter turn clockwise on
  // display.
  auto tag = folvex_testing::run_tool({"exiftool", "-q", "-overwrite_original", "-Orientation=6",
                                       "-n", (dir / "r.jpg").string()});
  ASSERT_EQ(tag.exit_code, 0);
  auto image = SignatureImage::from_bytes(folvex_testing::read_file(dir / "r.jpg"));
  ASSERT_TRUE(image) << image.error().message();
  EXPECT_EQ(image->width, 32u);
  EXPECT_EQ(image->height, 64u);
  // Turned a quarter clockwise: the black half is now on top.
  const auto &rgba = *image->rgba;
  // Red channel at column 16 of row 8, in an image now 32 pixels wide; the next check reads row
  // 56. Bounds replace exact values because JPEG is lossy.
  EXPECT_LT(rgba[(8 * 32 + 16) * 4], 40);
  EXPECT_GT(rgba[(56 * 32 + 16) * 4], 215);
  // The PNG it keeps reads back the same way.
  folvex_testing::write_file(dir / "kept.png", *image->png);
  auto kept = folvex_engine_tests::decode_with_imagemagick(dir / "kept.png", "rgba");
  EXPECT_EQ(kept.width, 32u);
  EXPECT_EQ(kept.pixels, rgba);
}

TEST(SignatureImage, WhiteBackgroundFadesToTransparent) {
  folvex_testing::TempDir dir;
  // Pixels: white, grey 228, black, and 228 in one channel only.
  const std::vector<std::uint8_t> px = {255, 255, 255, 228, 228, 228, 0, 0, 0, 255, 228, 255};
  auto image = SignatureImage::from_bytes(make_with_imagemagick(dir, 4, 1, "rgb", px, "s.png"));
  ASSERT_TRUE(image) << image.error().message();
  // Judging by the expected values, alpha is 0 from level 245 up and rises to 255 over the 35
  // levels below it. The darkest channel decides: 255, 228, 255 fades just as much as plain grey
  // 228.
  auto clean = image->remove_white_background(245, 35);
  ASSERT_TRUE(clean) << clean.error().message();
  const auto &rgba = *clean->rgba;
  EXPECT_EQ(rgba[3], 0);
  EXPECT_EQ(rgba[7], 124); // 17 / 35 of 255
  EXPECT_EQ(rgba[11], 255);
  EXPECT_EQ(rgba[15], 124);
  // The colour is not multiplied by alpha, which would give about 111 here.
  EXPECT_EQ(rgba[4], 228); // colours stay
  folvex_testing::write_file(dir / "clean.png", *clean->png);
  auto decoded = folvex_engine_tests::decode_with_imagemagick(dir / "clean.png", "rgba");
  EXPECT_EQ(decoded.pixels, rgba);
}

TEST(SignatureImage, PlacementSizeAndRectangle) {
  folvex_testing::TempDir dir;
  // EXPECT is used because ASSERT returns without a value and so can't stand in a lambda that
  // returns an image.
  auto sized = [&](std::uint32_t w, std::uint32_t h) {
    auto image = SignatureImage::from_bytes(
        make_with_imagemagick(dir, w, h, "gray", grey(w, h, 0, 1), "p.png"));
    EXPECT_TRUE(image);
    return *image;
  };
  folvex_render::inspect::PageInfo page;
  page.bounds = {0, 0, 612, 792};
  // The anchor is (100, 200) in each case. A signature is 32 points high and initials 24, with the
  // width following the picture's proportions: 300 × 100 gives 96 × 32. A width of 150 is the cap,
  // so 1000 × 100 shrinks to 150 × 15 instead of 320 × 32.
  struct Case {
    std::uint32_t w, h;
    bool initials;
    std::uint16_t rotation;
    // Left, bottom, right, top. The anchor is the middle of the edge where the picture starts;
    // from there it runs right at 0 degrees, up at 90, left at 180 and down at 270.
    folvex_engine::Rect rect;
  } cases[] = {
      {300, 100, false, 0, {100, 184, 196, 216}},
      {300, 100, true, 0, {100, 188, 172, 212}},
      {1000, 100, false, 0, {100, 192.5, 250, 207.5}},
      {300, 100, false, 90, {84, 200, 116, 296}},
      {300, 100, false, 180, {4, 184, 100, 216}},
      {300, 100, false, 270, {84, 104, 116, 200}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " rotation " << c.rotation);
    page.rotation = c.rotation;
    const auto image = sized(c.w, c.h);
    auto rect = image.rect(page, 100, 200, c.initials);
    ASSERT_TRUE(rect);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((*rect)[i], c.rect[i], 1e-9) << i;
  }
  page.rotation = 0;
  const auto image = sized(300, 100);
  // An anchor that is not a number yields no rectangle.
  EXPECT_FALSE(image.rect(page, NAN, 200, false));
  auto edit = image.edit(3, page, 100, 200, true, "Ann");
  ASSERT_TRUE(edit);
  // The edit arrives as a batch holding a single stamp; std::get throws, and so fails the test, if
  // the variant holds something else.
  const auto &batch = std::get<folvex_engine::edits::Batch>(edit->value);
  EXPECT_EQ(batch.label, "Add initials");
  ASSERT_EQ(batch.edits.size(), 1u);
  const auto &stamp = std::get<folvex_engine::edits::AddStamp>(batch.edits[0].value);
  EXPECT_EQ(stamp.name, "Initials");
  EXPECT_EQ(stamp.source.name, "signature.png");
  EXPECT_EQ(stamp.source.bytes, image.png);
  EXPECT_EQ(stamp.author, "Ann");
  EXPECT_EQ(stamp.page, 3u);
  EXPECT_EQ(stamp.rect, (folvex_engine::Rect{100, 188, 172, 212}));
  // The edit is a temporary, so its label is read within the same full expression. An empty author
  // is accepted.
  EXPECT_EQ(std::get<folvex_engine::edits::Batch>(image.edit(0, page, 1, 2, false, "")->value).label,
            "Add signature");
}

TEST(TypedSignatureShape, FitsTheNameIntoTheRectangle) {
  auto shape = folvex_engine::typed_signature_shape(100, 200, "Ada Lovelace", 0, 32);
  ASSERT_TRUE(shape);
  const auto &s = std::get<folvex_annot::shapes::TypedSignature>(shape->value);
  EXPECT_EQ(s.rect[0], 100);
  EXPECT_EQ(s.rect[1], 184);
  EXPECT_EQ(s.rect[3], 216);
  // The exact width depends on the glyph outlines, so only a lower bound is checked.
  EXPECT_GT(s.rect[2], 150); // a name is wider than it is high
  ASSERT_FALSE(s.outline.empty());
  // Each starts at the opposite end of the unit range, so the first point already pulls them into
  // place. Outline points are fractions of the rectangle, not page coordinates.
  double lo = 1, hi = 0;
  for (const auto &stroke : s.outline)
    for (const auto &p : stroke) {
      EXPECT_GE(p[0], -1e-9);
      EXPECT_LE(p[0], 1 + 1e-9);
      lo = std::min(lo, p[1]), hi = std::max(hi, p[1]);
    }
  EXPECT_GE(lo, -1e-9);
  EXPECT_LE(hi, 1 + 1e-9);
  // Turned with the page: u, v become 1 − v, u at 90 degrees.
  auto turned = folvex_engine::typed_signature_shape(100, 200, "Ada Lovelace", 90, 32);
  ASSERT_TRUE(turned);
  const auto &t = std::get<folvex_annot::shapes::TypedSignature>(turned->value);
  EXPECT_NEAR(t.outline[0][0][0], 1 - s.outline[0][0][1], 1e-12);
  EXPECT_NEAR(t.outline[0][0][1], s.outline[0][0][0], 1e-12);
  // 100 − 16 = 84: at 90 degrees the 32-point height lies across x, and the name runs up from y =
  // 200.
  EXPECT_EQ(t.rect[0], 84);
  EXPECT_EQ(t.rect[1], 200);

  // No shape results from a name without visible characters, a height of zero or NaN, or an
  // infinite anchor.
  EXPECT_FALSE(folvex_engine::typed_signature_shape(100, 200, "", 0, 32));
  EXPECT_FALSE(folvex_engine::typed_signature_shape(100, 200, "   ", 0, 32));
  EXPECT_FALSE(folvex_engine::typed_signature_shape(100, 200, "Ada", 0, 0));
  EXPECT_FALSE(folvex_engine::typed_signature_shape(100, 200, "Ada", 0, NAN));
  EXPECT_FALSE(folvex_engine::typed_signature_shape(INFINITY, 200, "Ada", 0, 32));
}

} // namespace

// A placed picture signature read back for the canvas: its picture, turn and opacity, and the
// document written without it, checked against mutool's drawing of the saved file.
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "edit_test_support.h"
#include "folvex/engine/session.h"
#include "folvex/engine/signature_image.h"
#include "picture_tools.h"

namespace signature_preview_test {
namespace {

using folvex_engine::signature_image::SignatureImage;
namespace edits = folvex_engine::edits;

// Screen pixel (x, y) of a page drawn at 72 dpi: its red channel.
std::uint8_t red_at(const folvex_engine_tests::Decoded &d, std::uint32_t x, std::uint32_t y) {
  return d.pixels.at((std::size_t{y} * d.width + x) * 3);
}

// The first result of a pool for one request, waited for through its waker.
folvex_render::raster::RenderedPage render_once(folvex_render::raster::RenderPool &pool,
                                                float scale) {
  std::mutex lock;
  std::condition_variable ready;
  bool woken = false;
  pool.set_result_waker([&] {
    std::lock_guard guard(lock);
    woken = true;
    ready.notify_one();
  });
  pool.set_queue({folvex_render::raster::RenderRequest{.page = 0, .tag = 7, .tile = std::nullopt, .scale = scale}});
  std::optional<folvex_render::raster::RenderedPage> page;
  while (!(page = pool.try_recv())) {
    std::unique_lock guard(lock);
    ready.wait(guard, [&] { return woken; });
    woken = false;
  }
  pool.set_result_waker({});
  return std::move(*page);
}

// A placed signature on a page turned a quarter: the preview gives its picture and turn, and
// draws the page without it where the saved file shows it.
TEST(ImageSignaturePreview, PlacedSignatureOnATurnedPage) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  folvex_testing::TempDir dir;
  // 60 × 20: the left half black, the right half white (made transparent).
  std::vector<std::uint8_t> px;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      for (int c = 0; c < 3; ++c) px.push_back(x < 30 ? 0 : 255);
  auto picked = SignatureImage::from_bytes(
      folvex_engine_tests::make_with_imagemagick(dir, 60, 20, "rgb", px, "sig.png"));
  ASSERT_TRUE(picked) << picked.error().message();
  auto clean = picked->remove_white_background(245, 35);
  ASSERT_TRUE(clean) << clean.error().message();

  const std::string pdf = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Rotate 90 >>"},
  });
  folvex_engine::Session session;
  const auto id = folvex_engine_tests::open_bytes(session, folvex_engine_tests::buffer_of(pdf));
  const auto &info = session.find(id)->info.pages[0];
  ASSERT_EQ(info.rotation, 90);
  // 96 × 32 points; on the quarter-turned page it runs up from the anchor in user space.
  EXPECT_EQ(clean->rect(info, 200, 100, false), (folvex_engine::Rect{184, 100, 216, 196}));
  auto placed = clean->edit(0, info, 200, 100, false, "Ann");
  ASSERT_TRUE(placed);
  const auto done = session.apply(id, std::move(*placed));
  ASSERT_TRUE(done) << done.error().message();

  const auto saved = folvex_engine_tests::save_checked(session, id);
  const auto rows = folvex_testing::pdfimages_rows(saved->path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][2], "image");
  EXPECT_EQ(rows[1][2], "smask");
  EXPECT_EQ(rows[0][3], "60");
  EXPECT_EQ(rows[0][4], "20");
  // mutool shows the picture upright on the screen: user (184…216, 100…196) is the screen band
  // x 100…196, y 184…216, its black half on the left.
  ASSERT_EQ(folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "72", "-o",
                                      (dir / "saved.png").string(), saved->path, "1"})
                .exit_code,
            0);
  const auto shown = folvex_engine_tests::decode_with_imagemagick(dir / "saved.png", "rgb");
  ASSERT_EQ(shown.width, 300u);
  EXPECT_LT(red_at(shown, 120, 200), 60);
  EXPECT_GT(red_at(shown, 180, 200), 200);
  EXPECT_GT(red_at(shown, 120, 230), 200);

  const auto &record = *session.find(id);
  auto preview = record.image_signature_preview(0, 0);
  ASSERT_TRUE(preview) << preview.error();
  ASSERT_TRUE(*preview);
  const auto &p = **preview;
  EXPECT_EQ(p.image.width, 60u);
  EXPECT_EQ(p.image.height, 20u);
  EXPECT_EQ(p.rotation, 90u);
  EXPECT_EQ(p.page, 0u);
  EXPECT_EQ(p.opacity, 1.0f);
  // The same pixels as picked, straight alpha: black opaque, white transparent.
  ASSERT_EQ(p.image.rgba->size(), clean->rgba->size());
  for (std::size_t i = 3; i < clean->rgba->size(); i += 4)
    ASSERT_EQ((*p.image.rgba)[i], (*clean->rgba)[i]) << i;
  EXPECT_EQ((*p.image.rgba)[0], 0);

  // The copy without the stamp is a sound file whose page shows no stamp.
  folvex_testing::write_file(dir / "without.pdf", *p.bytes);
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", (dir / "without.pdf").string()}).exit_code, 0);
  EXPECT_TRUE(folvex_testing::pdfimages_rows((dir / "without.pdf").string()).empty());
  auto pool = p.renderer();
  EXPECT_EQ(pool.threads(), 1u);
  EXPECT_FALSE(pool.is_inline());
  const auto page = render_once(pool, 1.0f);
  ASSERT_FALSE(page.error) << *page.error;
  EXPECT_EQ(page.request.tag, 7u);
  ASSERT_EQ(page.width, 300u);
  EXPECT_EQ(page.pixels.at(200u * page.width + 120), 0xFFFFFFFFu);
  // The document itself still has its stamp.
  EXPECT_EQ(record.info.annotations.size(), 1u);
}

// Comments read by hand-written files: what is no picture signature gives nothing, a damaged
// or oversized picture its message, and the opacity and turn as stored.
TEST(ImageSignaturePreview, StoredStampsAndTheirFaults) {
  const std::string rgb("\x00\x00\x00\xff\xff\xff", 6);
  const std::string image_2x1 = "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 "
                                "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Length 6 >>\nstream\n" +
                                rgb + "\nendstream";
  struct Case {
    const char *name;
    std::string stamp;   // the annotation's entries
    std::string picture; // object 5
    std::string error;   // empty: a preview or nothing
    bool preview;
    float opacity;
    std::uint32_t rotation;
  } cases[] = {
      {"a signature at half opacity, turned 450", "/Name /QvCustomSignature /CA 0.5 /QvPictureRotate 450",
       image_2x1, "", true, 0.5f, 90},
      {"initials, opacity above 1", "/Name /QvCustomInitials /CA 3", image_2x1, "", true, 1.0f, 0},
      {"another stamp", "/Name /Approved", image_2x1, "", false, 0, 0},
      {"a picture that is not a stream", "/Name /QvCustomSignature", "<< /Width 2 /Height 1 >>",
       "the signature image is damaged", false, 0, 0},
      {"too wide", "/Name /QvCustomSignature",
       "<< /Subtype /Image /Width 5000 /Height 1 /Length 0 >>\nstream\n\nendstream",
       "Choose an image smaller than 4 MiB and 4 megapixels (at most 4096 pixels per side).", false, 0, 0},
      {"a fractional side", "/Name /QvCustomSignature",
       "<< /Subtype /Image /Width 2.5 /Height 1 /Length 0 >>\nstream\n\nendstream",
       "Choose an image smaller than 4 MiB and 4 megapixels (at most 4096 pixels per side).", false, 0, 0},
      {"too many pixels", "/Name /QvCustomSignature",
       "<< /Subtype /Image /Width 4096 /Height 1025 /Length 0 >>\nstream\n\nendstream",
       "Choose an image smaller than 4 MiB and 4 megapixels (at most 4096 pixels per side).", false, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = folvex_testing::pdf_with_objects({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>"},
        {4, "<< /Type /Annot /Subtype /Stamp /Rect [10 10 50 30] /QvPictureImage true "
            "/QvPicture 5 0 R " + c.stamp + " >>"},
        {5, c.picture},
    });
    folvex_engine::Session session;
    const auto id = folvex_engine_tests::open_bytes(session, folvex_engine_tests::buffer_of(pdf));
    const auto got = session.find(id)->image_signature_preview(0, 0);
    if (!c.error.empty()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
      continue;
    }
    ASSERT_TRUE(got) << got.error();
    ASSERT_EQ(got->has_value(), c.preview);
    if (!c.preview) continue;
    EXPECT_EQ((*got)->opacity, c.opacity);
    EXPECT_EQ((*got)->rotation, c.rotation);
    EXPECT_EQ((*got)->image.width, 2u);
    EXPECT_EQ((*got)->image.height, 1u);
    EXPECT_EQ((*(*got)->image.rgba)[4], 255);
  }
  // A comment index past the page's list is the comment library's error, not a preview.
  const std::string plain = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
  });
  folvex_engine::Session session;
  const auto id = folvex_engine_tests::open_bytes(session, folvex_engine_tests::buffer_of(plain));
  EXPECT_FALSE(session.find(id)->image_signature_preview(0, 3));
}

} // namespace
} // namespace signature_preview_test

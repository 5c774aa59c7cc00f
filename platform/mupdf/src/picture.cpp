// Decoding GIF and BMP files with the interpreter's image loaders, in a context of their own
// whose allocator counts every byte, so that a file declaring a giant picture fails instead of
// taking the machine's memory. MuPDF reports errors by longjmp: nothing between fz_try and
// fz_catch has a destructor.
#include <mupdf/fitz.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "contexts.h"
#include "folvex/platform/mupdf_picture.h"

namespace folvex_platform::mupdf {
namespace {

// Each block carries its size in front, so that freeing returns it to the count.
struct Budget {
  // `used` sums the sizes asked for, without the headers; it may reach `limit` but not pass it.
  std::uint64_t used = 0, limit = 0;
};
// Wider than the size_t it holds, so that the pointer handed out keeps a 16-byte alignment where
// malloc gives one.
constexpr std::size_t block_header = 16;

void *budget_malloc(void *user, size_t size) {
  auto *b = static_cast<Budget *>(user);
  // The min keeps the unsigned subtraction from wrapping. With a limit of 100 and 70 used, a
  // request for 30 passes and one for 31 gets null.
  if (size > b->limit - std::min(b->limit, b->used)) return nullptr;
  auto *p = static_cast<unsigned char *>(std::malloc(size + block_header));
  if (!p) return nullptr;
  std::memcpy(p, &size, sizeof size);
  b->used += size;
  return p + block_header;
}

void budget_free(void *user, void *ptr) {
  if (!ptr) return;
  auto *p = static_cast<unsigned char *>(ptr) - block_header;
  size_t size = 0;
  std::memcpy(&size, p, sizeof size);
  static_cast<Budget *>(user)->used -= size;
  std::free(p);
}

// Moves by allocating, copying and freeing, so both blocks count for a moment: growing 40 bytes to
// 60 under a limit of 90 fails, as only 50 are left. On failure the old block stays valid and
// counted, as realloc's contract asks.
void *budget_realloc(void *user, void *old, size_t size) {
  if (!old) return budget_malloc(user, size);
  if (size == 0) {
    budget_free(user, old);
    return nullptr;
  }
  size_t was = 0;
  std::memcpy(&was, static_cast<unsigned char *>(old) - block_header, sizeof was);
  void *fresh = budget_malloc(user, size);
  if (!fresh) return nullptr;
  std::memcpy(fresh, old, std::min(was, size));
  budget_free(user, old);
  return fresh;
}

// Straight alpha from the loader's premultiplied samples.
std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a) {
  if (a == 0) return 0;
  if (a == 255) return c;
  // Adding a / 2 rounds to nearest: c = 64 at a = 128 gives (16320 + 64) / 128 = 128. The cap
  // holds samples larger than their alpha, which would otherwise wrap in the byte.
  return static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a));
}

} // namespace

std::expected<RgbaPicture, std::string> decode_picture(std::span<const std::uint8_t> file,
                                                       std::uint64_t max_bytes) {
  // Must be declared before `owner`: dropping the context frees its blocks through budget_free,
  // which still writes to this count.
  Budget budget{0, max_bytes};
  fz_alloc_context alloc{&budget, budget_malloc, budget_realloc, budget_free};
  detail::ContextPtr owner(fz_new_context(&alloc, nullptr, 1 << 20));
  fz_context *ctx = owner.get();
  if (!ctx) return std::unexpected(std::string("the picture decoder could not be started"));
  detail::silence(ctx);
  RgbaPicture out;
  // Volatile because these are set inside fz_try and read after a longjmp, when ordinary locals
  // could hold stale values.
  fz_buffer *volatile buffer = nullptr;
  fz_image *volatile image = nullptr;
  fz_pixmap *volatile pix = nullptr;
  fz_pixmap *volatile rgb = nullptr;
  std::string error;
  fz_try(ctx) {
    // The buffer borrows the caller's bytes without copying, so `file` has to stay alive until the
    // drops below.
    buffer = fz_new_buffer_from_shared_data(ctx, file.data(), file.size());
    image = fz_new_image_from_buffer(ctx, buffer);
    pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    // `n` counts the alpha channel too, so RGB with alpha passes as 4 - 1 = 3. Keeping takes a
    // second reference, so `rgb` and `pix` are each dropped once on either path.
    if (fz_pixmap_colorspace(ctx, pix) != fz_device_rgb(ctx) || pix->n - pix->alpha != 3)
      rgb = fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr,
                              fz_default_color_params, 1);
    else
      rgb = fz_keep_pixmap(ctx, pix);
  }
  fz_catch(ctx) { error = fz_caught_message(ctx); }
  // The copy sits outside fz_try because resizing the vector can throw a C++ exception, and before
  // the drops because `p` points into `rgb`.
  if (error.empty()) {
    const fz_pixmap *p = rgb;
    const int w = p->w, h = p->h, n = p->n;
    const bool alpha = p->alpha != 0;
    if (w > 0 && h > 0 && n >= 3) {
      out.width = static_cast<std::uint32_t>(w);
      out.height = static_cast<std::uint32_t>(h);
      out.rgba.resize(std::size_t(w) * std::size_t(h) * 4);
      for (int y = 0; y < h; ++y) {
        // Rows are found by stride, which may be larger than w * n; the output rows are packed at
        // w * 4.
        const unsigned char *row = p->samples + std::size_t(y) * static_cast<std::size_t>(p->stride);
        std::uint8_t *dst = out.rgba.data() + std::size_t(y) * std::size_t(w) * 4;
        for (int x = 0; x < w; ++x, row += n, dst += 4) {
          const std::uint8_t a = alpha ? row[3] : 255;
          dst[0] = unpremultiply(row[0], a);
          dst[1] = unpremultiply(row[1], a);
          dst[2] = unpremultiply(row[2], a);
          dst[3] = a;
        }
      }
    } else {
      error = "the picture has no pixels";
    }
  }
  // Reached after success and failure alike; whatever was never created is still null, which the
  // drop functions accept.
  fz_drop_pixmap(ctx, rgb);
  fz_drop_pixmap(ctx, pix);
  fz_drop_image(ctx, image);
  fz_drop_buffer(ctx, buffer);
  if (!error.empty()) return std::unexpected(error);
  return out;
}

}  // namespace folvex_platform::mupdf

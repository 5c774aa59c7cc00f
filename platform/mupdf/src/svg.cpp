// SVG pictures through the interpreter's own SVG document handler.
#include "folvex/platform/mupdf_svg.h"

#include <mupdf/fitz.h>

#include <algorithm>

#include "contexts.h"

namespace folvex_platform::mupdf {

struct SvgRasterizer::State {
  detail::ContextPtr ctx;
};

SvgRasterizer::SvgRasterizer() : state_(std::make_unique<State>()) {
  // A small store: icons are rasterised once each and kept by the caller.
  state_->ctx.reset(fz_new_context(nullptr, nullptr, 4u << 20));
  detail::silence(state_->ctx.get());
  if (state_->ctx) {
    fz_try(state_->ctx.get()) { fz_register_document_handlers(state_->ctx.get()); }
    // Without its handlers the context is of no use; a null one makes every later rasterize call
    // return nullopt.
    fz_catch(state_->ctx.get()) { state_->ctx.reset(); }
  }
}

// Defined here, where State is complete, as deleting it through the unique_ptr requires.
SvgRasterizer::~SvgRasterizer() = default;

std::optional<SvgPicture> SvgRasterizer::rasterize(std::span<const std::uint8_t> svg, int width,
                                                   int height) {
  fz_context* ctx = state_->ctx.get();
  if (!ctx || svg.empty() || width < 1 || height < 1 || width > max_svg_side ||
      height > max_svg_side) {
    return std::nullopt;
  }
  fz_buffer* buffer = nullptr;
  fz_stream* stream = nullptr;
  fz_document* doc = nullptr;
  fz_page* page = nullptr;
  fz_pixmap* pix = nullptr;
  std::optional<SvgPicture> out;
  // fz_var keeps these pointers' current values across a longjmp, so that the fz_always block
  // drops what was really created.
  fz_var(buffer);
  fz_var(stream);
  fz_var(doc);
  fz_var(page);
  fz_var(pix);
  fz_try(ctx) {
    buffer = fz_new_buffer_from_copied_data(ctx, svg.data(), svg.size());
    stream = fz_open_buffer(ctx, buffer);
    doc = fz_open_document_with_stream(ctx, "image/svg+xml", stream);
    page = fz_load_page(ctx, doc, 0);
    const fz_rect bounds = fz_bound_page(ctx, page);
    const float bw = bounds.x1 - bounds.x0;
    const float bh = bounds.y1 - bounds.y0;
    // Written as negated comparisons so that a NaN side is refused along with zero and negative
    // ones.
    if (!(bw > 0) || !(bh > 0)) fz_throw(ctx, FZ_ERROR_GENERIC, "empty picture");
    // Moves the page's corner to the origin, then scales each axis by itself, so the picture fills
    // the target even if its proportions change. Bounds from x = 10 to 34 at width 48 scale by 2:
    // 10 lands on 0 and 34 on 48.
    fz_matrix m = fz_translate(-bounds.x0, -bounds.y0);
    m = fz_concat(m, fz_scale(static_cast<float>(width) / bw, static_cast<float>(height) / bh));
    pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 1);
    // A new pixmap's samples are not initialised; clearing makes whatever the page leaves
    // unpainted fully transparent.
    fz_clear_pixmap(ctx, pix);
    // The device gets the identity, since `m` is already passed to fz_run_page; giving it to both
    // would apply it twice.
    fz_device* dev = fz_new_draw_device(ctx, fz_identity, pix);
    // The inner try drops the device even when drawing fails, then rethrows so that the outer
    // blocks release the rest.
    fz_try(ctx) {
      fz_run_page(ctx, page, dev, m, nullptr);
      fz_close_device(ctx, dev);
    }
    fz_always(ctx) { fz_drop_device(ctx, dev); }
    fz_catch(ctx) { fz_rethrow(ctx); }

    SvgPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const unsigned char* samples = fz_pixmap_samples(ctx, pix);
    const std::size_t stride = static_cast<std::size_t>(fz_pixmap_stride(ctx, pix));
    for (int y = 0; y < height; ++y) {
      const unsigned char* row = samples + stride * static_cast<std::size_t>(y);
      std::uint8_t* dst = picture.rgba.data() + static_cast<std::size_t>(y) * width * 4;
      for (int x = 0; x < width; ++x) {
        const unsigned a = row[x * 4 + 3];
        // The draw device premultiplies; the texture is uploaded with straight alpha, so the
        // colour is divided back out (edges would otherwise draw thin and dark).
        for (int c = 0; c < 3; ++c) {
          const unsigned v = row[x * 4 + c];
          // Rounds to nearest and caps at 255: v = 30 at a = 60 gives (7650 + 30) / 60 = 128. Zero
          // alpha is taken first to avoid dividing by it.
          dst[x * 4 + c] = static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (v * 255 + a / 2) / a));
        }
        dst[x * 4 + 3] = static_cast<std::uint8_t>(a);
      }
    }
    out = std::move(picture);
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, pix);
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, doc);
    fz_drop_stream(ctx, stream);
    fz_drop_buffer(ctx, buffer);
  }
  // Errors end here: the caller sees nullopt without a reason, and the context remains for the
  // next call.
  fz_catch(ctx) { out.reset(); }
  return out;
}

}  // namespace folvex_platform::mupdf

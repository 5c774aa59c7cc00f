// Text recognition jobs: the shared engine, rendering and recognising the chosen pages, and the
// words placed back in page space.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/edit/images.h"
#include "folvex/engine/camera.h"
#include "folvex/engine/ocr.h"
#include "folvex/render/text/text_query.h"

namespace folvex_engine::ocr {

namespace {

std::atomic<RecognizedHook> recognized_hook{nullptr};

std::mutex engine_lock;    // guards the loaded engine and the flag
bool engine_loaded = false; // loaded_engine() holds one
// Made only after the first load, so that at exit it goes before the engine's own caches, which
// its instances give their dictionaries back to.
std::shared_ptr<const folvex_ocr::Ocr> &loaded_engine() {
  static std::shared_ptr<const folvex_ocr::Ocr> held;
  return held;
}

folvex_render::raster::RenderedPage render_guarded(folvex_render::raster::PageRenderer &renderer,
                                                   const folvex_render::raster::RenderRequest &r) {
  try {
    return renderer.render(r);
  } catch (...) { // the renderer hands crashes of image renders to its caller
    folvex_render::raster::RenderedPage failed;
    failed.error = fmt::format("drawing failed unexpectedly ({})",
                               folvex_render::raster::panic_message(std::current_exception()));
    return failed;
  }
}

} // namespace

void set_recognized_hook_for_testing(RecognizedHook hook) { recognized_hook.store(hook); }

std::expected<std::shared_ptr<const folvex_ocr::Ocr>, std::string> engine() {
  // Held during the load, so that callers arriving together wait for one load.
  std::lock_guard guard(engine_lock);
  if (engine_loaded)
    return loaded_engine();
  auto loaded = folvex_ocr::Ocr::find();
  if (!loaded)
    return std::unexpected(loaded.error().message());
  auto shared = std::make_shared<const folvex_ocr::Ocr>(std::move(*loaded));
  loaded_engine() = shared;
  engine_loaded = true;
  return shared;
}

std::optional<float> source_resolution(const folvex_cos::document::Document &doc,
                                       std::uint64_t page) {
  auto images = folvex_edit::images::page_images(doc, page);
  if (!images)
    return std::nullopt;
  std::optional<float> best;
  for (const auto &image : *images) {
    if (image.width < 2 || image.height < 2)
      continue;
    const auto &m = image.matrix;
    const double across = image.width / std::max(std::hypot(m.a, m.b), 0.000001);
    const double up = image.height / std::max(std::hypot(m.c, m.d), 0.000001);
    const float density = static_cast<float>(std::max(across, up));
    best = std::max(best.value_or(density), density);
  }
  return best;
}

float OcrJob::render_scale(std::size_t page) const {
  float s = std::min(std::max(settings.dpi, min_dpi), max_dpi) / 72.0f;
  if (page < source_resolution.size() && source_resolution[page])
    s = std::min(s, std::max(*source_resolution[page], 1.0f));
  // A huge page at that scale would ask for gigabytes and more pixels a side than the engine
  // reads: lower the scale to the straightening's pixel budget and the engine's side limit.
  if (page < pages.size()) {
    const double w = std::max<double>(pages[page].view_width, 0.001);
    const double h = std::max<double>(pages[page].view_height, 0.001);
    const double fit = std::min({std::sqrt(camera::max_output_pixels / (w * h)),
                                 max_side_pixels / w, max_side_pixels / h});
    if (s > fit)
      s = static_cast<float>(fit) * 0.999f; // rounding up a pixel stays inside
  }
  return s;
}

folvex_ocr::PlacedWord place_word(const folvex_ocr::Word &word, std::uint32_t image_width,
                                  const folvex_render::inspect::PageInfo &page, std::uint8_t turn) {
  const float W = std::max(page.view_width, 0.001f), H = std::max(page.view_height, 0.001f);
  const float p = static_cast<float>(image_width) / std::max(page.view_width, 0.001f);
  // The text goes on the word's band of its line (one baseline and size for the whole line);
  // its ink box only when the engine gave the line no band.
  const folvex_ocr::PixelBox box = word.on_line.bottom > word.on_line.top &&
                                           word.on_line.right > word.on_line.left
                                       ? word.on_line
                                       : folvex_ocr::PixelBox{word.left, word.top, word.right,
                                                              word.bottom};
  const float a = box.left / p / W, b = box.right / p / W;
  const float c = box.top / p / H, d = box.bottom / p / H;
  const float L = page.bounds[0], B = page.bounds[1], R = page.bounds[2], T = page.bounds[3];
  const float K = R - L, I = T - B;
  float ox, oy, ax, ay, ux, uy;
  switch (page.rotation) {
  case 90:
    ox = L + d * K, oy = T - (1 - a) * I, ax = 0, ay = (b - a) * I, ux = -(d - c) * K, uy = 0;
    break;
  case 180:
    ox = L + (1 - a) * K, oy = T - (1 - d) * I, ax = -(b - a) * K, ay = 0, ux = 0,
    uy = -(d - c) * I;
    break;
  case 270:
    ox = L + (1 - d) * K, oy = T - a * I, ax = 0, ay = -(b - a) * I, ux = (d - c) * K, uy = 0;
    break;
  default:
    ox = L + a * K, oy = T - d * I, ax = (b - a) * K, ay = 0, ux = 0, uy = (d - c) * I;
  }
  // The box's corners as the image shows them: bottom-left O, along its bottom A, up its left
  // side U. Text standing at a turn starts at another corner and runs along another side.
  const folvex_ocr::Vec2 O{ox, oy}, A{ax, ay}, U{ux, uy};
  const auto plus = [](folvex_ocr::Vec2 p, folvex_ocr::Vec2 q) { return folvex_ocr::Vec2{p.x + q.x, p.y + q.y}; };
  const auto minus = [](folvex_ocr::Vec2 p) { return folvex_ocr::Vec2{-p.x, -p.y}; };
  switch (turn) {
  case 1: // reads down the image from its top-left corner, its top towards the image's right
    return {word.text, plus(O, U), minus(U), A};
  case 2: // upside down from the top-right corner
    return {word.text, plus(plus(O, A), U), minus(A), minus(U)};
  case 3: // reads up the image from its bottom-right corner
    return {word.text, plus(O, A), U, minus(A)};
  default:
    return {word.text, O, A, U};
  }
}

std::vector<OcrPage> OcrJob::run(const folvex_ocr::Ocr &engine, const Progress &progress) const {
  folvex_render::raster::RenderConfig config;
  if (password)
    config.password = std::make_shared<const std::string>(*password);
  folvex_render::raster::PageRenderer renderer(bytes, std::move(config));
  return run(engine, renderer, progress);
}

std::vector<OcrPage> OcrJob::run(const folvex_ocr::Ocr &engine,
                                 folvex_render::raster::PageRenderer &renderer,
                                 const Progress &progress) const {
  using folvex_render::raster::RenderKind;
  using folvex_render::raster::RenderRequest;
  std::vector<OcrPage> done;
  const std::size_t total = chosen.size();
  for (std::size_t n = 0; n < total; ++n) {
    if (progress && !progress(n, total))
      break;
    const std::size_t index = chosen[n];
    if (index >= pages.size())
      continue;
    OcrPage result;
    result.page = index;
    if (settings.skip_pages_with_text) {
      auto text = render_guarded(renderer, RenderRequest{index, 0, std::nullopt, 1.0f, RenderKind::Text});
      if (text.error) {
        result.note = *text.error;
        done.push_back(std::move(result));
        continue;
      }
      if (text.text && !folvex_cos::utf8::trim_white_space(folvex_render::text::text_of(
                                                               *text.text, 0, text.text->glyphs.size()))
                             .empty()) {
        result.note = "the page already contains text";
        result.had_text = true;
        done.push_back(std::move(result));
        continue;
      }
    }
    auto image = render_guarded(renderer, RenderRequest{index, 0, std::nullopt, render_scale(index),
                                                        RenderKind::Image});
    if (image.error) {
      result.note = *image.error;
      done.push_back(std::move(result));
      continue;
    }
    const std::span<const std::uint8_t> rgba(
        reinterpret_cast<const std::uint8_t *>(image.pixels.data()), image.pixels.size() * 4);
    // The picture's own resolution, so that the engine does not guess one for its size limits.
    const auto dpi = static_cast<std::uint32_t>(
        std::lround(image.width / std::max(pages[index].view_width, 0.001f) * 72.0f));
    auto lines = engine.recognize(rgba, image.width, image.height, dpi);
    if (!lines) {
      result.note = lines.error().message();
      done.push_back(std::move(result));
      continue;
    }
    if (const RecognizedHook hook = recognized_hook.load())
      hook(*lines);
    bool found = false;
    for (const auto &line : *lines)
      for (const auto &word : line.words) {
        found = true;
        // A word the layer cannot write (a box without length or height) is not counted as
        // recognised: the counts are of the words a reader finds in the saved file.
        auto placed = place_word(word, image.width, pages[index], line.turn);
        if (folvex_ocr::placeable(placed))
          result.words.push_back(std::move(placed));
      }
    if (found && result.words.empty()) {
      result.note = std::string(unplaced_note);
      result.unplaced = true;
    }
    done.push_back(std::move(result));
  }
  if (progress)
    progress(total, total);
  return done;
}

} // namespace folvex_engine::ocr

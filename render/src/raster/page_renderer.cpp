// One request into one result: size limits, drawing through the interpreter, the renderer of
// background jobs.
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "folvex/fonts/quarn.h"
#include "folvex/render/raster/raster.h"

namespace folvex_render::raster {

namespace {

std::atomic<StallHook> g_stall{nullptr};

// Non-embedded Adobe-Japan1 fonts: Mincho-like and serif faces get the built-in face.
bool japanese_rule(std::string_view name, bool serif) {
  if (name.find("min") != std::string_view::npos) return true;
  for (std::string_view word : {"goth", "kakugo", "kozgo", "kaku", "maru"}) {
    if (name.find(word) != std::string_view::npos) return false;
  }
  return serif;
}

void install_font_fallback() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The face with the Japanese role, not merely the first built-in one (by file name that is
    // the Arabic face, which has no CJK glyph at all).
    const auto* face = folvex_fonts::quarn::face_with_role(folvex_fonts::quarn::FaceRole::Japanese);
    if (!face) return;
    folvex_platform::mupdf::CjkFaces faces;
    faces.file = face->bytes();
    if (face->data.starts_with("ttcf")) {
      // The CJK collection's faces: Japanese, Korean, Simplified and Traditional Chinese.
      faces.korea1 = 1;
      faces.gb1 = 2;
      faces.cns1 = 3;
    }
    folvex_platform::mupdf::set_cjk_fallback(faces, japanese_rule);
  });
}

std::uint64_t process_seed() {
  static const std::uint64_t seed = [] {
    std::random_device rd;
    return (std::uint64_t{rd()} << 32) ^ rd();
  }();
  return seed;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h *= 0xff51afd7ed558ccdULL;
  return h ^ (h >> 33);
}

RenderFailure fail(std::string message) { return RenderFailure{std::move(message), false}; }

// Raster edge from a displayed size and scale, computed in floats. The device box is rounded
// outward as the rasteriser rounds it (its origin is 0): a 442.008-point page is 443 pixels wide
// at scale 1, so its last column of drawing is not cut off.
std::uint32_t raster_edge(float displayed, float scale) {
  float v = std::ceil(displayed * scale - 0.001f);
  if (!std::isfinite(v)) return 1;
  if (v < 1.0f) return 1;
  if (v > max_side) return static_cast<std::uint32_t>(max_side);
  return static_cast<std::uint32_t>(v);
}

}  // namespace

void set_stall_hook_for_testing(StallHook hook) { g_stall.store(hook); }

std::size_t RequestHash::operator()(const RenderRequest& r) const {
  std::uint64_t h = process_seed();
  h = mix(h, r.page);
  h = mix(h, r.tag);
  h = mix(h, r.tile ? (std::uint64_t{r.tile->x} << 32 | r.tile->y) : ~0ULL);
  h = mix(h, r.tile ? (std::uint64_t{r.tile->width} << 32 | r.tile->height) : ~0ULL);
  h = mix(h, std::bit_cast<std::uint32_t>(r.scale));
  h = mix(h, static_cast<std::uint64_t>(r.kind));
  return static_cast<std::size_t>(h);
}

void WarningCollector::record(RenderWarning w) {
  std::lock_guard guard(lock_);
  // one entry of each kind however often it is raised
  if (std::find(list_.begin(), list_.end(), w) == list_.end()) list_.push_back(w);
}

std::vector<RenderWarning> WarningCollector::take() {
  std::lock_guard guard(lock_);
  return std::exchange(list_, {});
}

Settings RenderConfig::settings(const std::shared_ptr<const std::vector<LayerState>>& layers,
                                bool hide_comments) {
  install_font_fallback();
  Settings s;
  if (layers) {
    for (const LayerState& l : *layers) s.parse.layers.push_back({l.object, l.generation, l.visible});
  }
  s.parse.hide_comments = hide_comments;
  return s;
}

Settings RenderConfig::parse_settings() const {
  Settings s = settings(layers, hide_comments);
  s.parse.password = password ? *password : std::string();
  s.parse.page_updates = page_updates;
  return s;
}

Settings warning_settings(Settings settings, std::shared_ptr<WarningCollector> collector) {
  settings.warnings = std::move(collector);
  return settings;
}

std::vector<RenderWarning> take_warnings(WarningCollector& collector) { return collector.take(); }

const RenderCache::Entry* RenderCache::find(std::size_t page) const {
  for (const Entry& e : entries_)
    if (e.page == page) return &e;
  return nullptr;
}

void RenderCache::put(Entry e) {
  if (entries_.size() >= capacity) entries_.erase(entries_.begin());
  entries_.push_back(std::move(e));
}

std::pair<float, float> displayed_size(const folvex_platform::mupdf::PageGeometry& g) {
  double left = std::fmax(g.media_box.left, g.crop_box.left);
  double right = std::fmax(std::fmin(g.media_box.right, g.crop_box.right), left);
  double bottom = std::fmax(g.media_box.bottom, g.crop_box.bottom);
  double top = std::fmax(std::fmin(g.media_box.top, g.crop_box.top), bottom);
  double w = right - left, h = top - bottom;
  float fw = static_cast<float>(w), fh = static_cast<float>(h);
  if (std::fabs(fw) <= empty_box || std::fabs(fh) <= empty_box) {
    fw = a4_width;
    fh = a4_height;
  } else {
    fw = std::fmax(fw, 1.0f);
    fh = std::fmax(fh, 1.0f);
  }
  fw *= g.user_unit;
  fh *= g.user_unit;
  if (g.rotation == 90 || g.rotation == 270) std::swap(fw, fh);
  return {fw, fh};
}

std::shared_ptr<const folvex_platform::mupdf::DisplayList> page_drawing(
    Document& pages, RenderCache* cache, const Settings& settings, std::size_t page,
    std::optional<folvex_platform::mupdf::PageGeometry>* geometry) {
  std::shared_ptr<const folvex_platform::mupdf::DisplayList> list;
  std::vector<RenderWarning> warnings;
  if (const RenderCache::Entry* hit = cache ? cache->find(page) : nullptr) {
    list = hit->list;
    warnings = hit->warnings;
    if (geometry) *geometry = pages.geometry(page);
  } else {
    folvex_platform::mupdf::RunControl control;
    control.cancel = settings.cancel;
    if (settings.deadline) control.deadline = settings.deadline->at;
    list = pages.record(page, control, geometry);  // the geometry too, when the page loads
    if (control.timed_out) return nullptr;
    if (geometry && !*geometry) *geometry = pages.geometry(page);
    if (control.truncated) warnings.push_back(RenderWarning::ContentTruncated);
    if (control.tree_loop) warnings.push_back(RenderWarning::PageTreeLoop);
    if (control.refused_content) warnings.push_back(RenderWarning::ContentRefused);
    if (list && cache) cache->put({page, list, warnings});
  }
  if (settings.warnings)
    for (RenderWarning w : warnings) settings.warnings->record(w);
  return list;
}

RenderOutcome render_page(Document& pages, RenderCache& cache, const Settings& settings,
                          bool strict_scale, const RenderRequest& request) {
  if (StallHook hook = g_stall.load()) hook(request, settings.cancel);
  if (request.kind == RenderKind::Text) {
    auto text = text::extract_page(pages, request.page, settings, &cache);
    if (!text) return std::unexpected(fail(fmt::format("page {} does not exist", request.page + 1)));
    return RenderSuccess{0, 0, {}, std::make_shared<const text::PageText>(std::move(*text))};
  }
  if (request.page >= pages.page_count()) {
    return std::unexpected(fail(fmt::format("page {} does not exist", request.page + 1)));
  }
  auto geometry = pages.geometry(request.page);
  auto [dw, dh] = geometry ? displayed_size(*geometry) : std::pair{a4_width, a4_height};
  if (!std::isfinite(dw) || !std::isfinite(dh) || dw < 0.5f || dh < 0.5f) {
    return std::unexpected(fail(fmt::format("page {} has an empty or invalid page box ({}×{} pt)",
                                            request.page + 1, dw, dh)));
  }
  float scale = 0;
  std::uint32_t width = 0, height = 0, x = 0, y = 0;
  if (request.tile) {
    scale = request.scale;
    if (!(scale >= min_tile_scale)) scale = min_tile_scale;  // NaN too
    if (scale > max_tile_scale) scale = max_tile_scale;
    width = std::clamp<std::uint32_t>(request.tile->width, 1, max_tile_side);
    height = std::clamp<std::uint32_t>(request.tile->height, 1, max_tile_side);
    x = request.tile->x;
    y = request.tile->y;
  } else {
    float w = std::fmax(dw, 1.0f), h = std::fmax(dh, 1.0f);
    float side_limit = max_side / std::fmax(w, h);
    float area_limit = std::sqrt(max_pixels / (w * h));
    float limit = std::fmin(side_limit, area_limit);
    scale = std::isnan(request.scale) ? limit : std::fmin(request.scale, limit);
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
      scale = std::fmax(limit, std::numeric_limits<float>::min());
    }
    bool bad = !(request.scale > 0.0f) || !std::isfinite(request.scale);
    if (strict_scale && (bad || request.scale > scale)) {
      return std::unexpected(fail(fmt::format(
          "requested page {} raster scale {} exceeds renderer limits (maximum scale {})",
          request.page + 1, request.scale, scale)));
    }
    width = raster_edge(dw, scale);
    height = raster_edge(dh, scale);
  }
  std::vector<std::uint32_t> pixels(std::size_t{width} * height, 0);

  const auto too_slow = [&] {
    return std::unexpected(fail(fmt::format("page {} took longer than {} ms to draw",
                                            request.page + 1, settings.deadline->limit.count())));
  };
  if (settings.deadline && std::chrono::steady_clock::now() >= settings.deadline->at)
    return too_slow();
  auto list = page_drawing(pages, &cache, settings, request.page);
  if (!list && settings.deadline && std::chrono::steady_clock::now() >= settings.deadline->at)
    return too_slow();
  bool drawn = false;
  if (list) {
    folvex_platform::mupdf::RunControl control;
    control.cancel = settings.cancel;
    if (settings.deadline) control.deadline = settings.deadline->at;
    drawn = folvex_platform::mupdf::rasterise(*list, scale, x, y, width, height, pixels, control);
    if (control.timed_out) return too_slow();
    // An image too large to decode is left out while drawing: the page is incomplete.
    if (control.truncated && settings.warnings)
      settings.warnings->record(RenderWarning::ContentTruncated);
  }
  if (!drawn) std::fill(pixels.begin(), pixels.end(), 0xffffffffu);  // a page that failed shows blank
  return RenderSuccess{width, height, std::move(pixels), nullptr};
}

std::shared_ptr<Document> parse(const Bytes& bytes, const Settings& settings) {
  return Document::parse(bytes, settings.parse);
}

RenderedPage finish(const RenderRequest& request, std::chrono::steady_clock::time_point start,
                    RenderOutcome outcome, std::vector<RenderWarning> warnings) {
  RenderedPage page;
  page.request = request;
  page.warnings = std::move(warnings);
  if (outcome) {
    page.width = outcome->width;
    page.height = outcome->height;
    page.pixels = std::move(outcome->pixels);
    page.text = std::move(outcome->text);
  } else {
    page.error = std::move(outcome.error().message);
  }
  auto now = std::chrono::steady_clock::now();
  page.elapsed_ms =
      now < start ? 0
                  : static_cast<std::uint64_t>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
  return page;
}

std::string panic_message(std::exception_ptr crash) {
  try {
    if (crash) std::rethrow_exception(crash);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s;
  } catch (...) {
  }
  return "unknown panic";
}

PageRenderer::PageRenderer(Bytes bytes, RenderConfig config)
    : bytes_(std::move(bytes)), config_(std::move(config)) {
  settings_ = config_.parse_settings();
  document_ = parse(bytes_, settings_);
}

RenderedPage PageRenderer::render(const RenderRequest& request) {
  return render_within(request, std::nullopt);
}

RenderedPage PageRenderer::render(const RenderRequest& request, const Deadline& deadline) {
  return render_within(request, deadline);
}

RenderedPage PageRenderer::render_within(const RenderRequest& request,
                                         const std::optional<Deadline>& deadline) {
  auto start = std::chrono::steady_clock::now();
  if (!document_) {
    return finish(request, start, std::unexpected(fail("the document could not be parsed")), {});
  }
  auto collector = std::make_shared<WarningCollector>();
  Settings settings = warning_settings(settings_, collector);
  settings.deadline = deadline;
  RenderOutcome outcome;
  try {
    outcome = render_page(*document_, cache_, settings, config_.strict_scale, request);
  } catch (...) {
    if (request.kind != RenderKind::Text) throw;  // the calling job's crash guard takes it
    outcome = std::unexpected(RenderFailure{
        fmt::format("text extraction crashed on page {}: {}", request.page + 1,
                    panic_message(std::current_exception())),
        true});
  }
  auto warnings = take_warnings(*collector);
  if (!outcome && outcome.error().crashed) {
    cache_ = RenderCache{};
    document_ = parse(bytes_, settings_);
  }
  return finish(request, start, std::move(outcome), std::move(warnings));
}

}  // namespace folvex_render::raster

#pragma once
// Page rasterising: request and result types, render settings, the size limits and the
// single-thread renderer used by background jobs.
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/platform/mupdf.h"
#include "folvex/render/text/text.h"

namespace folvex_render::raster {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using folvex_platform::mupdf::Document;

struct Tile {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Tile&) const = default;
};

enum class RenderKind : std::uint8_t { Image, Text };

struct RenderRequest {
  std::uint64_t page = 0;  // zero-based
  std::uint64_t tag = 0;
  std::optional<Tile> tile;
  float scale = 1.0f;  // device pixels per point
  RenderKind kind = RenderKind::Image;
  bool operator==(const RenderRequest& o) const {
    return page == o.page && tag == o.tag && tile == o.tile &&
           std::bit_cast<std::uint32_t>(scale) == std::bit_cast<std::uint32_t>(o.scale) &&
           kind == o.kind;
  }
};

// Hashes a request by its identity under a per-process random seed.
struct RequestHash {
  std::size_t operator()(const RenderRequest& r) const;
};

enum class RenderWarning : std::uint8_t {
  ContentTruncated,  // the content limit stopped the drawing early: the image is incomplete
  PageTreeLoop,      // the page's /Parent chain loops: inherited attributes stop at the repeat
  ContentRefused,    // a content stream behind an image-only filter (JBIG2, JPEG, …) was skipped
};

struct RenderedPage {
  std::vector<std::uint32_t> pixels;  // RGBA bytes in memory order, row-major
  std::vector<RenderWarning> warnings;
  std::optional<std::string> error;
  RenderRequest request;
  std::shared_ptr<const text::PageText> text;
  std::uint32_t width = 0, height = 0;
  std::uint64_t elapsed_ms = 0;
};

struct LayerState {
  std::int32_t object = 0;
  std::int32_t generation = 0;
  bool visible = true;
};

// Warnings raised while a page is drawn, shared with the interpreter's run.
class WarningCollector {
 public:
  void record(RenderWarning w);
  std::vector<RenderWarning> take();

 private:
  std::mutex lock_;
  std::vector<RenderWarning> list_;
};

// What the interpreter is given besides the page: parse options (password, layer overrides,
// comment hiding), the cancellation flag and where warnings go.
// A moment after which a render on the caller's thread gives up, with the time it was given
// (named in the error).
struct Deadline {
  std::chrono::steady_clock::time_point at;
  std::chrono::milliseconds limit{0};
};

struct Settings {
  folvex_platform::mupdf::ParseOptions parse;
  const std::atomic<bool>* cancel = nullptr;
  std::shared_ptr<WarningCollector> warnings;
  std::optional<Deadline> deadline;  // the run fails once it passes
};

struct RenderConfig {
  std::shared_ptr<const std::string> password;
  std::shared_ptr<const std::vector<LayerState>> layers;
  bool hide_comments = false;
  bool strict_scale = false;
  // What each page needs besides the display bytes (comments' generated appearances); none
  // when the bytes are complete.
  std::shared_ptr<const folvex_platform::mupdf::PageUpdates> page_updates;
  static Settings settings(const std::shared_ptr<const std::vector<LayerState>>& layers,
                           bool hide_comments);
  // What the documents drawn with this configuration are parsed with: its layers, comment
  // hiding, password and page updates.
  Settings parse_settings() const;
};

// Recorded page drawings of one parsed document, kept across requests by a worker.
class RenderCache {
 public:
  struct Entry {
    std::size_t page = 0;
    std::shared_ptr<const folvex_platform::mupdf::DisplayList> list;
    std::vector<RenderWarning> warnings;  // raised while the drawing was recorded
  };
  const Entry* find(std::size_t page) const;
  void put(Entry e);

 private:
  static constexpr std::size_t capacity = 4;  // pages; tiles of a page reuse one drawing
  std::vector<Entry> entries_;
};

// Tiles are limited to this edge; whole pages to max_side and max_pixels.
constexpr std::uint32_t max_tile_side = 4096;
constexpr float max_side = 8192.0f;
constexpr float max_pixels = 64'000'000.0f;  // 256 MB of RGBA per raster
constexpr float min_tile_scale = 0.01f, max_tile_scale = 400.0f;
// A visible box this small is treated as absent and the page drawn as A4.
constexpr float empty_box = 0.000244140625f;
constexpr float a4_width = 595.2756f, a4_height = 841.8898f;

struct RenderSuccess {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::shared_ptr<const text::PageText> text;
};
struct RenderFailure {
  std::string message;
  bool crashed = false;
};
using RenderOutcome = std::expected<RenderSuccess, RenderFailure>;

// The page's displayed width and height in view units (visible box, A4 fallback, user unit,
// rotation).
std::pair<float, float> displayed_size(const folvex_platform::mupdf::PageGeometry& g);

// The page's recorded drawing: from the cache when it holds the page, else recorded now and
// kept there (when a cache is given). Its warnings go to the settings' collector either way.
// `geometry`, when given, receives the page's geometry.
std::shared_ptr<const folvex_platform::mupdf::DisplayList> page_drawing(
    Document& pages, RenderCache* cache, const Settings& settings, std::size_t page,
    std::optional<folvex_platform::mupdf::PageGeometry>* geometry = nullptr);

// The work of one request against one parsed document.
RenderOutcome render_page(Document& pages, RenderCache& cache, const Settings& settings,
                          bool strict_scale, const RenderRequest& request);
std::shared_ptr<Document> parse(const Bytes& bytes, const Settings& settings);
RenderedPage finish(const RenderRequest& request, std::chrono::steady_clock::time_point start,
                    RenderOutcome outcome, std::vector<RenderWarning> warnings);
std::string panic_message(std::exception_ptr crash);
Settings warning_settings(Settings settings, std::shared_ptr<WarningCollector> collector);
std::vector<RenderWarning> take_warnings(WarningCollector& collector);

// Renders on the caller's thread for background jobs; one thread at a time.
class PageRenderer {
 public:
  PageRenderer(Bytes bytes, RenderConfig config);
  RenderedPage render(const RenderRequest& request);
  // The same, failing with "page {n} took longer than {ms} ms to draw" once the deadline
  // passes inside the drawing.
  RenderedPage render(const RenderRequest& request, const Deadline& deadline);
  // The bytes it draws, to tell whether it still serves a document.
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  RenderConfig config_;
  Settings settings_;
  std::shared_ptr<Document> document_;  // null: parsing failed
  RenderCache cache_;  // tiles of one page share its recorded drawing
  RenderedPage render_within(const RenderRequest& request, const std::optional<Deadline>& deadline);
};

// Test seam: called at the start of the drawing of every request with its cancellation flag;
// lets a test make a page take as long as it likes.
using StallHook = void (*)(const RenderRequest&, const std::atomic<bool>* cancel);
void set_stall_hook_for_testing(StallHook hook);

}  // namespace folvex_render::raster

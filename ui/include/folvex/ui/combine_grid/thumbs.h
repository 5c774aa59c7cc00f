#pragma once
// The Combine tab's thumbnail cache: what the cards and the preview look up each frame, the
// wants they leave, the render jobs on small private pools and the per-frame service that turns
// wants into textures. Everything here belongs to the UI thread; the pools' workers are theirs.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/render/raster/render_pool.h"
#include "folvex/ui/canvas/render_seam.h"
#include "folvex/ui/combine/combine_tab.h"

namespace folvex_ui::combine_grid {

// The preview's one image is kept under this file key, whatever page it shows.
constexpr std::uint64_t preview_origin = std::numeric_limits<std::uint64_t>::max();

// A card or page thumbnail image larger than this is a fault of the request or the renderer.
constexpr std::uint32_t max_card_side = 1536;
constexpr std::uint32_t max_preview_side = 2048;
// A frame takes at most this many results (each a texture made on this thread) and stops
// uploading past these bytes, so that a burst of finished renders cannot stall one frame.
constexpr std::size_t max_results_per_frame = 2;
constexpr std::uint64_t max_upload_per_frame = 8'388'608;
// Card textures beyond this are evicted, oldest first, unless they are on screen.
constexpr std::uint64_t cache_budget = 33'554'432;
// An idle pool waits this long for the next page of its file, then retires.
constexpr double idle_pool_seconds = 2.0;
constexpr std::size_t max_open_pools = 3;
// Thumbnail render threads alive at once, retired pools' threads included.
constexpr std::size_t max_thumb_threads = 3;

// Which thumbnail: the staged input's origin and a zero-based page.
struct ThumbKey {
  std::uint64_t origin = 0;
  std::size_t page = 0;
  bool operator==(const ThumbKey&) const = default;
};
struct ThumbKeyHash {
  std::size_t operator()(const ThumbKey& key) const noexcept;
};

// What a thumbnail was drawn from: the staged bytes by identity and the unlock stamp.
struct Source {
  std::uint64_t bytes = 0;
  std::uint64_t auth = 0;
  bool operator==(const Source&) const = default;
};
Source source_of(const combine_ui::CombineFile& file);

// The wanted pixel size, each side rounded up to a multiple of 16.
struct SizeKey {
  std::uint32_t width = 0, height = 0;
  bool operator==(const SizeKey&) const = default;
};
// The size key of an image of this many pixels: at least 1, rounded up to 16; the largest 32-bit
// value when that does not fit or the size is not a number.
SizeKey size_key(double width, double height);

struct Entry {
  canvas::TextureHandle texture;
  std::optional<std::string> error;
  Source source;
  std::size_t page = 0;
  SizeKey size;
  std::uint64_t last_used = 0;
  std::uint64_t bytes = 0;  // width × height × 4; 0 for a failure
};

struct Job {
  folvex_render::raster::RenderPool pool;
  ThumbKey key;
  Source source;
  std::size_t page = 0;
  SizeKey size;
  std::uint64_t request = 0;
};

struct Open {
  folvex_render::raster::RenderPool pool;
  Source source;
  double last_used = 0;  // input time in seconds when its last job finished
};

// A thumbnail a card or the preview asked for this frame.
struct Want {
  folvex_cos::bytes::SharedBuffer bytes;
  ThumbKey key;
  Source source;
  std::size_t page = 0;
  SizeKey size;
  combine_ui::SharedSecret password;  // the input's own, shared: never copied
  float scale = 0;
  bool visible = false;
};

// What a lookup found.
namespace look {
struct Fresh {
  canvas::TextureHandle texture;
};
struct Stale {
  canvas::TextureHandle texture;  // may be empty
};
struct Failed {
  std::string error;
};
}  // namespace look
using Look = std::variant<look::Fresh, look::Stale, look::Failed>;

// What a thumbnail is doing, for the automation channel.
namespace thumb_state {
struct None {};
struct Pending {};
struct Ready {
  std::size_t page = 0;
  std::uint32_t width = 0, height = 0;
};
struct Failed {
  std::string error;
};
}  // namespace thumb_state
using ThumbState =
    std::variant<thumb_state::None, thumb_state::Pending, thumb_state::Ready, thumb_state::Failed>;
// "None", "Pending", "Ready { page: 0, width: 240, height: 320 }" or "Failed(\"…\")".
std::string debug_text(const ThumbState& state);

struct Thumbs {
  std::vector<Job> jobs;
  std::vector<Open> opens;
  std::vector<folvex_render::raster::Retiring> retiring;
  std::vector<Want> wants;
  std::unordered_map<ThumbKey, Entry, ThumbKeyHash> entries;
  std::uint64_t frame = 0;
  std::uint64_t serial = 0;

  // The texture for (origin, page) drawn from `source` at `size`, a stale one, or the failure.
  Look look(std::uint64_t origin, std::size_t page, Source source, std::size_t drawn,
            SizeKey size);
  ThumbState state(std::uint64_t origin, std::size_t page) const;
  // Drops every entry and want and retires every pool (the tab was closed).
  void reset();
};

// The pages on show of one input this frame, sorted without repeats, and its first file's source.
struct ShownPages {
  std::vector<std::size_t> pages;
  Source source;
};
using Shown = std::unordered_map<std::uint64_t, ShownPages>;

// The preview on display: its file's source and page.
struct PreviewTarget {
  Source source;
  std::size_t page = 0;
};

// One frame of the service: forgets what is not on show, takes finished images and uploads them,
// starts the wanted renders within the thread budget, keeps the card textures under the budget
// and asks `textures` for the next frame. `now` is the input time in seconds.
void serve(Thumbs& thumbs, const Shown& shown, const std::optional<PreviewTarget>& preview,
           double now, canvas::TextureMaker& textures);

}  // namespace folvex_ui::combine_grid

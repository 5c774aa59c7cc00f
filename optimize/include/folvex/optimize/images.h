#pragma once
// The image stage: every image the pages draw is measured at the lowest resolution it is drawn
// at, then resampled and re-encoded as the settings ask, and replaced only by something
// strictly smaller. Images the stage does not fully understand stay exactly as they are.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folvex/content/matrix.h"
#include "folvex/cos/document.h"
#include "folvex/optimize/options.h"

namespace folvex_optimize::images {

using folvex_cos::object::ObjRef;

constexpr std::uint64_t max_decoded = 1'073'741'824;    // one content stream or image
constexpr std::uint64_t max_walk_bytes = 1'073'741'824; // content decoded and parsed in one walk
constexpr std::uint64_t max_jpeg_memory = 536'870'912;  // one JPEG's decoded form
constexpr std::uint64_t max_pixels = 80'000'000;        // larger images are left alone
constexpr std::uint64_t form_walk_cost = 256;           // counted per form walked, even if empty
constexpr std::size_t max_form_depth = 13;              // deeper forms are not walked
constexpr std::size_t revisit_depth = 5;                // from here a form met again is skipped
constexpr std::size_t max_resource_parents = 64;        // /Parent links followed for resources
constexpr std::uint64_t min_recompress_pixels = 4'096;  // smaller images only when resampled
constexpr std::uint8_t retain_jpeg_quality = 80;

// The lowest resolution (pixels per inch) at which each image is drawn, in the order first met.
struct ResolutionMap {
  std::vector<std::pair<ObjRef, double>> entries;
  std::unordered_map<ObjRef, std::size_t> index;
  // Set when the walk stopped at max_walk_bytes: the map is incomplete.
  bool cut_short = false;

  void lower(ObjRef image, double ppi);
  std::optional<double> find(ObjRef image) const;
};

// What one walk keeps between content streams.
struct WalkState {
  std::unordered_set<ObjRef> visited_forms;
  std::uint64_t budget = max_walk_bytes;  // content bytes one walk may decode and parse
  std::uint64_t bytes = 0;                // content decoded and parsed so far
  bool cut_short = false;  // the budget ran out: placements may be missing
};

// The whole stage; adds to the image counters of the report and answers how many images it
// worked through (the total of its progress reports).
std::expected<std::size_t, OptimizeError> run(folvex_cos::document::Document &document,
                                              std::span<const ObjRef> pages,
                                              const OptimizeOptions &options,
                                              const Progress &progress, OptimizeReport &report);

// Decides and stores the replacement of one image measured at `ppi`; without may_resample
// (a walk cut short) it is only recompressed at its size.
void process(folvex_cos::document::Document &document, ObjRef image, double ppi,
             const OptimizeOptions &options, bool may_resample, OptimizeReport &report);

ResolutionMap effective_resolutions(const folvex_cos::document::Document &document,
                                    std::span<const ObjRef> pages,
                                    std::uint64_t budget = max_walk_bytes);

// Walks one content stream drawn with `matrix` at `depth`, adding placements to the map.
void walk(const folvex_cos::document::Document &document, std::span<const std::uint8_t> content,
          const folvex_cos::object::Dict &resources, const folvex_content::Matrix &matrix,
          std::size_t depth, WalkState &state, ResolutionMap &map);

// A page's content streams decoded and joined, each followed by a line feed.
folvex_cos::bytes::Buffer content_bytes(const folvex_cos::document::Document &document,
                                        const folvex_cos::object::Array &contents,
                                        WalkState &state);

// 0: no filter or only lossless standard ones; 1: a DCT filter, alone or after lossless ones
// (ASCII85 over a JPEG); 2: anything else.
int is_dct(const folvex_cos::object::Dict &image);

// The JPEG file an image of class 1 stores, its lossless layers undone; none when a layer does
// not decode cleanly.
std::optional<std::vector<std::uint8_t>> jpeg_data(const folvex_cos::object::Stream &image);

// A JPEG stored under lossless layers, stored as the bare JPEG it is, /DCTDecode alone: the
// same picture in fewer bytes. None for any other image.
std::optional<folvex_cos::object::Stream> unwrapped_jpeg(const folvex_cos::object::Stream &image);

// The image's samples at its own size, 8 bits each, `components` to a pixel.
std::optional<std::vector<std::uint8_t>> pixels(const folvex_cos::object::Stream &image,
                                                int components);

// Catmull-Rom (a = -0.5) resize of 8-bit samples; none when the buffer is too short.
std::optional<std::vector<std::uint8_t>> resample(std::span<const std::uint8_t> pixels,
                                                  int components, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t new_width,
                                                  std::uint32_t new_height);

// The image re-encoded from these pixels; none when encoding fails.
std::optional<folvex_cos::object::Stream>
image_stream(const folvex_cos::object::Stream &image, std::span<const std::uint8_t> pixels,
             int components, std::uint32_t width, std::uint32_t height,
             const Compression &compression, std::uint8_t quality, bool was_jpeg);

} // namespace folvex_optimize::images

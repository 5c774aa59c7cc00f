#pragma once
// One page rendered on the calling thread with a private parse of the bytes, stopped by a
// watchdog when it runs past the render pool's time limit, so that a hostile page cannot hang
// the interface thread.
#include <chrono>
#include <optional>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/render/raster/raster.h"

namespace folvex_engine::detail {

struct TimedPicture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels; // RGBA bytes in memory order, premultiplied
};

// Renders the page at the scale with the password, no layer choices and comments shown; the
// error is the renderer's message, or the overrun when the limit passes.
std::expected<TimedPicture, std::string>
render_with_limit(const folvex_cos::bytes::SharedBuffer &bytes,
                  const std::optional<std::string> &password, std::uint64_t page, float scale);

} // namespace folvex_engine::detail

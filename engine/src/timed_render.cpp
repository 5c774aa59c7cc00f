// A single page render with a watchdog: past the limit the watchdog raises the interpreter's
// cancellation flag, and the render is reported as failed.
#include "timed_render.h"

#include "cancel_watch.h"

#include "folvex/engine/camera.h"

#include <atomic>

#include <fmt/format.h>

#include "folvex/render/raster/render_pool.h"

namespace folvex_engine::detail {

// Renders one page on the calling thread while a watchdog holds a pointer to a local cancellation
// flag, which the renderer gets through its settings. Each call parses the bytes again and uses
// its own cache, so calls share only this limit. It is atomic, so it can be replaced while a
// render runs.
std::atomic<std::int64_t> g_limit_ns{
    std::chrono::nanoseconds(folvex_render::raster::default_time_limit).count()};

namespace raster = folvex_render::raster;

std::expected<TimedPicture, std::string>
render_with_limit(const folvex_cos::bytes::SharedBuffer &bytes,
                  const std::optional<std::string> &password, std::uint64_t page, float scale) {
  // Read once, so the watchdog and the overrun message use the same limit even if it is changed
  // meanwhile.
  const std::chrono::nanoseconds limit(g_limit_ns.load());
  std::atomic<bool> cancel{false};
  raster::RenderOutcome outcome;
  {
    // The inner block destroys the watch before the flag is tested, and while the flag it points
    // to still exists.
    CancelWatch watchdog(limit, "folvex-watchdog");
    watchdog.arm(&cancel);
    raster::Settings settings = raster::RenderConfig::settings(
        std::make_shared<const std::vector<raster::LayerState>>(), false);
    settings.parse.password = password.value_or(std::string());
    settings.cancel = &cancel;
    auto document = raster::parse(bytes, settings);
    if (!document) return std::unexpected(std::string("the document could not be parsed"));
    raster::RenderCache cache;
    raster::RenderRequest request;
    request.page = page;
    request.scale = scale;
    try {
      outcome = raster::render_page(*document, cache, settings, false, request);
    } catch (...) {
      // An exception becomes an ordinary failed outcome, so it still passes the overrun test
      // below.
      outcome = std::unexpected(raster::RenderFailure{
          fmt::format("drawing page {} failed unexpectedly: {}", page + 1,
                      raster::panic_message(std::current_exception())),
          true});
    }
  }
  // Tested before the outcome: once the flag is raised, even a finished picture is reported as an
  // overrun. Page index 0 is named as page 1.
  if (cancel.load()) {
    const auto secs = std::chrono::duration<double>(limit).count();
    return std::unexpected(
        fmt::format("page {} took longer than {:.0f} s and was stopped", page + 1, secs));
  }
  if (!outcome) return std::unexpected(outcome.error().message);
  return TimedPicture{outcome->width, outcome->height, std::move(outcome->pixels)};
}

} // namespace folvex_engine::detail

namespace folvex_engine::camera {

void set_render_limit_for_testing(std::chrono::nanoseconds limit) {
  detail::g_limit_ns = limit.count();
}

} // namespace folvex_engine::camera

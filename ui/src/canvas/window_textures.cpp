// Page textures in the window's renderer. A texture goes from the renderer when its last
// handle goes; the live-name list forgets it then.
#include "folvex/ui/canvas/window_textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "folvex/platform/window.h"

namespace folvex_ui::canvas {

namespace w = folvex_platform::window;

struct WindowTextures::Live {
  w::Textures* textures = nullptr;  // null once the maker is gone
  std::multimap<std::string, std::uint64_t> names;
};

namespace {

class GpuTexture final : public Texture {
 public:
  explicit GpuTexture(std::shared_ptr<WindowTextures::Live> live) : live_(std::move(live)) {}
  void drawn_exact(bool exact) const override {
    if (gui_id == 0 || !live_->textures || exact == sharp_) return;
    live_->textures->set_sharp(gui_id, exact);
    sharp_ = exact;
  }
  ~GpuTexture() override {
    if (gui_id == 0 || !live_->textures) return;
    live_->textures->remove(gui_id);
    auto [a, b] = live_->names.equal_range(name);
    for (auto it = a; it != b; ++it) {
      if (it->second == gui_id) {
        live_->names.erase(it);
        break;
      }
    }
  }

 private:
  std::shared_ptr<WindowTextures::Live> live_;
  mutable bool sharp_ = false;  // as the renderer samples it now
};

}  // namespace

WindowTextures::WindowTextures(w::Textures& textures, w::Waker waker, int max_texture_size)
    : live_(std::make_shared<Live>()),
      waker_(std::move(waker)),
      cap_(std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(max_texture_size, 1)),
                                   texture_side_limit)) {
  live_->textures = &textures;
}

WindowTextures::~WindowTextures() {
  shadow_.reset();
  live_->textures = nullptr;  // handles that outlive the maker free nothing
}

TextureHandle WindowTextures::make(std::string name, std::uint32_t width, std::uint32_t height,
                                   std::span<const std::uint32_t> pixels) {
  auto t = std::make_shared<GpuTexture>(live_);
  t->name = std::move(name);
  t->width = width;
  t->height = height;
  if (width == 0 || height == 0 || width > cap_ || height > cap_ ||
      pixels.size() != std::size_t{width} * height) {
    return t;  // cannot be drawn; it still stands for the page so that it is not asked again
  }
  // The pixels are RGBA bytes in memory order: uploaded as they are.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                            pixels.size_bytes());
  t->gui_id = live_->textures->create_rgba(static_cast<int>(width), static_cast<int>(height), bytes);
  if (t->gui_id != 0) live_->names.emplace(t->name, t->gui_id);
  return t;
}

std::function<void()> WindowTextures::waker() {
  return [waker = waker_] { waker.request_redraw(); };
}

void WindowTextures::request_redraw(std::chrono::nanoseconds after) {
  if (after.count() <= 0) {
    waker_.request_redraw();
  } else {
    waker_.request_redraw_after(std::chrono::ceil<std::chrono::milliseconds>(after));
  }
}

std::vector<std::string> WindowTextures::names() const {
  std::vector<std::string> out;
  for (const auto& [name, id] : live_->names) out.push_back(name);
  return out;
}

std::vector<std::uint32_t> shadow_pixels(std::uint32_t blur) {
  const std::uint32_t side = 4 * blur;
  // Coverage of the box [blur, 3 blur] blurred with a Gaussian of a third of the blur width,
  // so that the middle is (nearly) fully covered and the edge of the picture empty.
  const double sigma = std::max(1.0, blur / 3.0);
  std::vector<double> g(side);
  for (std::uint32_t i = 0; i < side; ++i) {
    const double x = i + 0.5;
    g[i] = 0.5 * (std::erf((x - blur) / (sigma * std::sqrt(2.0))) -
                  std::erf((x - 3.0 * blur) / (sigma * std::sqrt(2.0))));
  }
  std::vector<std::uint32_t> px(std::size_t{side} * side);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const auto a = static_cast<std::uint32_t>(std::lround(std::clamp(g[x] * g[y], 0.0, 1.0) * 255));
      const std::uint8_t bytes[4] = {0, 0, 0, static_cast<std::uint8_t>(a)};
      std::memcpy(&px[std::size_t{y} * side + x], bytes, 4);
    }
  }
  return px;
}

TextureHandle WindowTextures::shadow() {
  if (!shadow_) {
    constexpr std::uint32_t blur = 14;
    const auto px = shadow_pixels(blur);
    shadow_ = make("page-shadow", 4 * blur, 4 * blur, px);
  }
  return shadow_;
}

}  // namespace folvex_ui::canvas

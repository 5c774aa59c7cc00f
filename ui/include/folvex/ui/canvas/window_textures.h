#pragma once
// The page canvas's textures in the window's renderer: page images uploaded straight from the
// rendered pixels, each under its name so that tests can list what the canvas holds.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/canvas/render_seam.h"

namespace folvex_platform::window {
class Textures;
}

namespace folvex_ui::canvas {

// Longest page-image side, whatever the renderer allows.
constexpr std::uint32_t texture_side_limit = 4096;

class WindowTextures final : public TextureMaker {
 public:
  // `max_texture_size` is the renderer's own limit.
  WindowTextures(folvex_platform::window::Textures& textures, folvex_platform::window::Waker waker,
                 int max_texture_size);
  ~WindowTextures() override;
  WindowTextures(const WindowTextures&) = delete;
  WindowTextures& operator=(const WindowTextures&) = delete;

  TextureHandle make(std::string name, std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint32_t> pixels) override;
  void request_redraw(std::chrono::nanoseconds after) override;
  std::uint32_t max_side() const override { return cap_; }
  TextureHandle shadow() override;
  std::function<void()> waker() override;

  // The names of the textures alive now, sorted.
  std::vector<std::string> names() const;

  struct Live;

 private:
  std::shared_ptr<Live> live_;
  folvex_platform::window::Waker waker_;
  std::uint32_t cap_;
  TextureHandle shadow_;
};

// The shadow picture: black, its alpha a blurred square of half its side in the middle; the
// outer quarter on each side is the blur. Side 4 × blur, premultiplied RGBA bytes.
std::vector<std::uint32_t> shadow_pixels(std::uint32_t blur);

}  // namespace folvex_ui::canvas

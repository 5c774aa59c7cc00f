#pragma once
// The OpenGL 3.3 core renderer: the toolkit's OpenGL 3 back-end plus our texture registry and
// framebuffer read-back.
#include <array>
#include <expected>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "folvex/platform/window.h"

struct ImDrawData;

namespace folvex_platform::window {

class GlRenderer final : public Textures {
public:
  // With the window's context current.
  static std::expected<std::unique_ptr<GlRenderer>, std::string> start();
  GlRenderer() = default;
  ~GlRenderer() override;
  GlRenderer(const GlRenderer &) = delete;
  GlRenderer &operator=(const GlRenderer &) = delete;

  const RendererInfo &info() const { return info_; }
  void new_frame();
  void draw(ImDrawData *data, int width, int height, const std::array<float, 4> &clear);
  // The back buffer as drawn, rows top to bottom.
  Image read_back(int width, int height);
  void rebuild_fonts_texture();

  std::uint64_t create(const Image &image) override;
  std::uint64_t create_rgba(int width, int height, std::span<const std::uint8_t> rgba) override;
  bool update(std::uint64_t id, const Image &image) override;
  void remove(std::uint64_t id) override;

private:
  RendererInfo info_;
  bool started_ = false;
  std::unordered_set<std::uint64_t> textures_;
  // Removed textures kept for a new one of the same size: making a texture anew allocates and
  // clears its storage, which costs more than filling one that exists. A texture removed during a
  // frame is reused only after that frame was drawn, since the frame may still show it.
  struct Spare {
    unsigned name = 0;
    int width = 0, height = 0;
  };
  std::vector<Spare> removed_;  // this frame's
  std::vector<Spare> spare_;    // oldest first
  std::uint64_t spare_bytes_ = 0;
  void keep_spares();
};

} // namespace folvex_platform::window

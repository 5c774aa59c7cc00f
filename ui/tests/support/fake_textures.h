/*
 * Each texture is an image in a map under an id counted up from 100, so tests can look at the
 * pixels that were handed over or count the textures made. Plain and drawn textures share that
 * counter and never get the same id. Removal forgets the image and its sharp mark, while the log
 * of drawn textures keeps its entry.
 */
#pragma once
// Textures kept in memory, for drawing without a GPU.
#include <imgui.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "folvex/platform/window.h"

namespace folvex_ui::testing {

class FakeTextures final : public folvex_platform::window::Textures {
 public:
  std::map<std::uint64_t, folvex_platform::window::Image> images;
  std::uint64_t next = 100;
  std::uint64_t create(const folvex_platform::window::Image& image) override {
    images[next] = image;
    return next++;
  }
  bool update(std::uint64_t id, const folvex_platform::window::Image& image) override {
    images[id] = image;
    return true;
  }
  bool update_part(std::uint64_t id, int x, int y,
                   const folvex_platform::window::Image& part) override {
    auto it = images.find(id);
    // Sizes are compared by subtraction, so a large offset cannot overflow the sum: with an image
    // 8 wide and x at 6, a part 3 wide fails because 3 > 2.
    if (it == images.end() || x < 0 || y < 0 || part.width > it->second.width - x ||
        part.height > it->second.height - y)
      return false;
    // Rows are packed at four bytes a pixel. In an image 8 wide, a part at x 2, y 1 starts at byte
    // (1 * 8 + 2) * 4 = 40.
    const auto row = static_cast<std::size_t>(part.width) * 4;
    for (int r = 0; r < part.height; ++r) {
      std::copy_n(part.rgba.begin() + static_cast<std::ptrdiff_t>(row * r), row,
                  it->second.rgba.begin() +
                      ((static_cast<std::ptrdiff_t>(y) + r) * it->second.width + x) * 4);
    }
    return true;
  }
  void remove(std::uint64_t id) override {
    images.erase(id);
    sharp.erase(id);
  }
  // What each drawn texture was asked to hold; its image is left transparent.
  struct Drawn {
    int width, height;
    float scale;
    int vertices;
  };
  std::vector<Drawn> drawn;
  std::uint64_t create_drawn(int width, int height, float scale, const ImDrawList& list) override {
    drawn.push_back({width, height, scale, list.VtxBuffer.Size});
    images[next] = folvex_platform::window::Image{
        width, height,
        std::vector<std::uint8_t>(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height) * 4)};
    return next++;
  }
  std::set<std::uint64_t> sharp;
  void set_sharp(std::uint64_t id, bool on) override {
    if (on) sharp.insert(id);
    else sharp.erase(id);
  }
  int spares_dropped = 0;
  void drop_spares() override { ++spares_dropped; }
};

}  // namespace folvex_ui::testing

/*
 * Implements the window's texture interface over a map, so that a test can look up the image held
 * under an id; ids come from a rising counter, so create never repeats one.
 */
#pragma once
// Textures kept in memory, for drawing without a GPU.
#include <map>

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
  void remove(std::uint64_t id) override { images.erase(id); }
};

}  // namespace folvex_ui::testing

#pragma once
// Shared pieces of the page canvas tests: a summary of letter-size pages and a texture maker
// that only records what it was asked to make.
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/render_seam.h"

namespace folvex_ui_tests {

inline folvex_render::inspect::DocInfo letter_pages(std::size_t n) {
  folvex_render::inspect::DocInfo info;
  for (std::size_t i = 0; i < n; ++i) {
    folvex_render::inspect::PageInfo p;
    p.label = std::to_string(i + 1);
    p.bounds = {0, 0, 612, 792};
    p.view_width = 612;
    p.view_height = 792;
    info.pages.push_back(p);
  }
  return info;
}

struct RecordingTextures final : folvex_ui::canvas::TextureMaker {
  std::vector<std::string> made;
  std::vector<std::chrono::nanoseconds> redraws;
  folvex_ui::canvas::TextureHandle make(std::string name, std::uint32_t w, std::uint32_t h,
                                        std::span<const std::uint32_t>) override {
    made.push_back(name);
    auto t = std::make_shared<folvex_ui::canvas::Texture>();
    t->name = std::move(name);
    t->width = w;
    t->height = h;
    return t;
  }
  void request_redraw(std::chrono::nanoseconds after) override { redraws.push_back(after); }
};

}  // namespace folvex_ui_tests

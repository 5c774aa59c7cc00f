#pragma once
// Icons packed into shared textures: a run of icons drawn from one texture is one draw call,
// where a texture per icon splits the toolkit's draw list at every icon.
#include <cstdint>
#include <optional>
#include <vector>

#include "folvex/platform/window_input.h"
#include "folvex/ui/look/icons.h"

namespace folvex_ui::icons {

// Each atlas texture's side: 1 MiB, some three hundred icons of 28 pixels.
inline constexpr int atlas_side = 512;
// Larger pictures keep a texture of their own: a few of them would fill a page.
inline constexpr int max_atlas_icon = 128;
// Transparent texels kept round each icon, so that no sampling reaches a neighbour.
inline constexpr int atlas_gutter = 1;

class IconAtlas {
 public:
  explicit IconAtlas(folvex_platform::window::Textures& textures);
  ~IconAtlas();
  IconAtlas(const IconAtlas&) = delete;
  IconAtlas& operator=(const IconAtlas&) = delete;

  // Copies the picture into a page (a new one when none has room) and updates that page's
  // texture; nothing when it is larger than max_atlas_icon or a texture cannot be made.
  std::optional<AtlasSlot> add(const folvex_platform::window::Image& picture);
  std::size_t pages() const { return pages_.size(); }

 private:
  struct Shelf {
    int y = 0, height = 0, x = 0;  // x: where the next picture goes
  };
  struct Page {
    std::uint64_t texture = 0;
    folvex_platform::window::Image image;
    std::vector<Shelf> shelves;
    int bottom = 0;  // below the last shelf
  };
  // A place for a cell of this size on a page, or nothing when the page has no room.
  static std::optional<std::pair<int, int>> place(Page& page, int width, int height);

  folvex_platform::window::Textures& textures_;
  std::vector<Page> pages_;
};

}  // namespace folvex_ui::icons

// Shelf packing of icons into shared textures.
#include "look/icon_atlas.h"

#include <algorithm>

#include "folvex/platform/window.h"

namespace folvex_ui::icons {

namespace w = folvex_platform::window;

// Keeps only a reference: the textures must outlive the atlas, whose destructor still uses them.
IconAtlas::IconAtlas(w::Textures& textures) : textures_(textures) {}

IconAtlas::~IconAtlas() {
  for (const Page& page : pages_) textures_.remove(page.texture);
}

std::optional<std::pair<int, int>> IconAtlas::place(Page& page, int width, int height) {
  // Icons come in a few sizes: a shelf takes only cells of its own height, so none is wasted.
  for (Shelf& shelf : page.shelves) {
    // An icon of 28 pixels needs a cell of 30, so 17 fit on a shelf (510 of 512) and the
    // eighteenth opens another shelf.
    if (shelf.height != height || shelf.x + width > atlas_side) continue;
    const int x = shelf.x;
    shelf.x += width;
    return std::pair{x, shelf.y};
  }
  if (page.bottom + height > atlas_side) return std::nullopt;
  // The new shelf's x starts at width, since its first cell is the one returned here.
  page.shelves.push_back({page.bottom, height, width});
  page.bottom += height;
  return std::pair{0, page.shelves.back().y};
}

std::optional<AtlasSlot> IconAtlas::add(const w::Image& picture) {
  const int width = picture.width + 2 * atlas_gutter, height = picture.height + 2 * atlas_gutter;
  // The byte count must be exact, because the row copies below trust it and would read past the
  // end of a shorter buffer.
  if (picture.width < 1 || picture.height < 1 || picture.width > max_atlas_icon ||
      picture.height > max_atlas_icon ||
      picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
    return std::nullopt;
  std::optional<std::pair<int, int>> cell;
  Page* page = nullptr;
  for (Page& p : pages_) {
    if ((cell = place(p, width, height))) {
      page = &p;
      break;
    }
  }
  if (!page) {
    Page fresh;
    fresh.image = {atlas_side, atlas_side,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(atlas_side) * atlas_side * 4, 0)};
    fresh.texture = textures_.create(fresh.image);
    // The page is not kept without a texture, so each one in pages_ has a texture to draw from and
    // free.
    if (fresh.texture == 0) return std::nullopt;
    // This finds room on an empty page: the largest cell is 128 + 2 = 130 of 512.
    cell = place(fresh, width, height);
    pages_.push_back(std::move(fresh));
    page = &pages_.back();
  }
  const int x = cell->first + atlas_gutter, y = cell->second + atlas_gutter;
  const auto row = static_cast<std::size_t>(picture.width) * 4;
  for (int r = 0; r < picture.height; ++r) {
    std::copy_n(picture.rgba.begin() + static_cast<std::ptrdiff_t>(row) * r, row,
                page->image.rgba.begin() +
                    (static_cast<std::ptrdiff_t>(y + r) * atlas_side + x) * 4);
  }
  // The page's own image already holds the new picture, so the whole page can be sent when the
  // partial update fails.
  if (!textures_.update_part(page->texture, x, y, picture)) textures_.update(page->texture, page->image);
  constexpr float texel = 1.0f / atlas_side;
  // The coordinates leave the gutter out: a 28-pixel icon in the first cell spans 1/512 to 29/512.
  return AtlasSlot{page->texture, x * texel, y * texel, (x + picture.width) * texel,
                   (y + picture.height) * texel};
}

}  // namespace folvex_ui::icons

#pragma once
// The stamp palette's previews: each stamp's shape, tint, outline and label, and the one texture
// that holds them all once drawn, so that a frame shows each preview as an image.
#include <cstdint>

#include "folvex/platform/window.h"
#include "folvex/ui/app/page_tools.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"

struct ImDrawList;

namespace folvex_ui::panels {

// The previews' fonts: the label's and the dynamic stamps' by-line.
inline constexpr theme::FontId stamp_label_font{theme::Family::Semibold, 11};
inline constexpr theme::FontId stamp_byline_font{theme::Family::Proportional, 7.5f};

// Paints `kind`'s preview into `box`: the Sign Here arrow with its white label, else the tinted
// rounded box with its outline and label (the dynamic ones with their by-line).
void paint_stamp_preview(ImDrawList& dl, StandardStamp kind, folvex_platform::window::Rect box);

// Every standard stamp's preview drawn once into one texture, a cell a stamp, and drawn again
// when the box's size in pixels, the pixels per point, the theme (the light theme's heavier
// text) or the font atlas changes. A frame then costs a quad a preview instead of the few
// hundred anti-aliased triangles of its rounded box, outline and label, which a software GL
// driver pays for one by one.
class StampPreviews {
 public:
  // Draws `kind`'s preview in `box` into the current window's draw list: as an image from the
  // texture when `textures` can draw one, else as its shapes. Without `on_fill` the preview
  // lies on the pane's own fill (`t.panel`) and is drawn from the texture that holds it opaque
  // over that fill; on a row's hover or selection fill, from the one that holds it over
  // transparency.
  void show(folvex_platform::window::Textures* textures, StandardStamp kind,
            folvex_platform::window::Rect box, const theme::Tokens& t, bool on_fill);
  // The textures shown, 0 while the shapes are drawn instead: over transparency, and opaque
  // over the pane's fill.
  std::uint64_t texture() const { return id_; }
  std::uint64_t opaque_texture() const { return opaque_id_; }

  // What the texture was drawn for.
  struct Key {
    int cell_width = 0, cell_height = 0;  // pixels
    float scale = 0;                      // pixels per point
    theme::ThemeKind theme = theme::ThemeKind::Light;
    std::uint32_t panel = 0;  // the pane's fill, packed
    void* font_texture = nullptr;
    std::size_t baked_sizes = 0;
    bool operator==(const Key&) const = default;
  };

 private:
  void redraw(folvex_platform::window::Textures* textures, const Key& key,
              folvex_platform::window::Rect box);

  // The texture is not removed when this goes: the window shell's textures outlive no window,
  // and the shell deletes them all with it.
  folvex_platform::window::Textures* textures_ = nullptr;
  std::uint64_t id_ = 0, opaque_id_ = 0;
  Key key_;
  bool drawn_ = false;  // key_ holds what was tried last, with or without a texture
};

}  // namespace folvex_ui::panels

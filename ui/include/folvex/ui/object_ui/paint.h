#pragma once
// The selection drawn over its page: each object tinted and outlined, the group's frame and the
// marquee being drawn.
#include <cstddef>

#include "folvex/ui/object_ui/object_selection.h"

struct ImDrawList;

namespace folvex_ui::object_ui {

// The selection's accent: red 20, green 115, blue 230.
inline constexpr std::uint8_t accent_rgb[3] = {20, 115, 230};

// Draws the selection of `page` (nothing when it belongs to another page).
void paint(ImDrawList* dl, const ObjectSelection& selection, std::size_t page,
           const canvas::PageXform& xf, const folvex_render::inspect::DocInfo& summary);

}  // namespace folvex_ui::object_ui

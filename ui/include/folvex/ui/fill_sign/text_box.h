#pragma once
// The Fill & Sign text box on its page: the floating editor, Escape, and the edit made when it
// loses the keyboard focus.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/fill_sign/type_box.h"

namespace folvex_platform::window {
class Frame;
}
namespace folvex_render::inspect {
struct DocInfo;
}

namespace folvex_ui::fill_sign {

struct TextBoxCx {
  std::optional<TypeBox>& box;
  // Where a box that lost the focus goes while its edit waits to be applied.
  std::optional<TypeBox>& committed;
  const folvex_render::inspect::DocInfo& summary;
  // The pages placed on the screen this frame and where: the box shows only on its own.
  const std::vector<std::pair<std::size_t, canvas::PageXform>>& placed;
  std::string doc_id;  // makes the area's name the document's own
  std::string_view author;
};

// The editor's font in pixels and its least width, at s pixels per point with n characters.
float box_font_pixels(float s);
float box_min_width(float s, std::size_t n);

// Draws the open box; the edit of a box that lost the focus with text in it.
std::optional<folvex_engine::Edit> text_box(folvex_platform::window::Frame& frame, TextBoxCx& cx);

}  // namespace folvex_ui::fill_sign

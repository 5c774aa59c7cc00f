#pragma once
// Drawing helpers shared by the Home page and its Folders section (private to folvex_ui).
#include <imgui.h>

#include <optional>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::home::draw {

ImU32 col(theme::Color c);
// A text in the font and colour, recorded as a label (its node returned, for a hover text);
// wrapped at the screen x `wrap_right` when it is given.
folvex_platform::window::WidgetNode& label(folvex_platform::window::Frame& frame, std::string_view text, theme::FontId font,
           theme::Color color, float wrap_right = 0);
void space(float points);
// A card: fill `raised`, a 1-point `border` outline, corner radius 12, `margin` inside, `width`
// wide from the cursor. Its content is drawn while the object lives; the fill goes under it.
// The framed boxes of the dialogs take their own fill and corner radius, without the outline.
class Card {
 public:
  Card(float margin, float width);
  Card(float margin, float width, theme::Color fill, float radius, bool outline);
  ~Card();
  Card(const Card&) = delete;
  Card& operator=(const Card&) = delete;
  float inner_width() const;
  float inner_right() const;  // screen x of the content's right edge

 private:
  float margin_, width_;
  ImVec2 start_;
  std::optional<theme::Color> fill_;
  float radius_ = 12;
  bool outline_ = true;
};

}  // namespace folvex_ui::home::draw

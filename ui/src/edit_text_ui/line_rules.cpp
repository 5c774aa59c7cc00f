// Hit testing of a page's lines, the standard-font look of a page font and page-space boxes.
#include "folvex/ui/edit_text_ui/line_rules.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "folvex/edit/paragraphs.h"
#include "folvex/render/inspect/inspect.h"

namespace folvex_ui::edit_text_ui {

namespace {

// Finds plain substrings, so the name must already be in lower case and a word also matches inside
// a longer one.
bool font_name_has(std::string_view lower, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [&](std::string_view w) {
    return lower.find(w) != std::string_view::npos;
  });
}

}  // namespace

// Goes from the last box to the first, so where boxes overlap the later one is hit. With handles
// on, a box's edges are tried before its body.
Grab grab_at(std::span<const canvas::Rect> boxes, bool handles, float x, float y) {
  for (std::size_t k = boxes.size(); k-- > 0;) {
    const canvas::Rect& b = boxes[k];
    if (handles && y >= b.y0 - edge_reach && y <= b.y1 + edge_reach) {
      // The reach inside the box is capped by a share of its width, so a narrow box keeps some
      // body to grab; outside, the full reach applies.
      const float m = std::min(b.width() * edge_inside_share, edge_reach);
      const float dl = x - b.x0, dr = b.x1 - x;
      const bool left = dl >= -edge_reach && dl <= m;
      const bool right = dr >= -edge_reach && dr <= m;
      // Both edges can be in reach on a very narrow box: the nearer one is taken, the left on a
      // tie.
      if (left && right) return {k, dr < dl ? part_right : part_left};
      if (left) return {k, part_left};
      if (right) return {k, part_right};
    }
    if (b.contains({x, y})) return {k, part_body};
  }
  return {};
}

// A damped value such as 11.97 becomes exactly 12, which lets the pane's equality test mark the
// listed size.
double one_decimal(double size) { return std::round(size * 10) / 10; }

folvex_edit::added::FamilyStyle face_of(std::string_view font_name, bool bold, bool italic) {
  std::string lower(font_name);
  // ASCII letters only: a name's other bytes stay as they are.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  using folvex_edit::added::Family;
  folvex_edit::added::FamilyStyle face;
  // The order decides names that match several lists: a sans mono font goes to Courier, and "sans
  // serif" goes to Helvetica before "serif" can claim it for Times. A name without a match keeps
  // the default family.
  if (font_name_has(lower, {"courier", "mono", "consolas", "menlo", "monaco", "lucida console"}))
    face.family = Family::Courier;
  else if (font_name_has(lower, {"sans"}))
    face.family = Family::Helvetica;
  else if (font_name_has(lower, {"times", "serif", "roman", "cambria", "georgia", "palatino",
                            "garamond"}))
    face.family = Family::Times;
  // The name can only add boldness, never take it away: a bold flag stands even if the name says
  // nothing.
  face.bold = bold || font_name_has(lower, {"bold", "black", "heavy", "semibold", "demi"});
  face.italic = italic || font_name_has(lower, {"italic", "oblique", "slanted"});
  return face;
}

LineLook look_of(const folvex_edit::text::TextBlock& block) {
  LineLook look;
  look.size = one_decimal(block.size);
  look.color = block.color;
  look.face = face_of(block.base_font, block.bold, block.italic);
  return look;
}

// Maps a screen rectangle back to the page's own coordinates; empty when there is no information
// for the page.
std::optional<UserBox> user_box(const canvas::PageXform& drawn,
                                const std::vector<folvex_render::inspect::PageInfo>& pages,
                                std::size_t page, const canvas::Rect& screen) {
  if (page >= pages.size()) return std::nullopt;
  const auto& info = pages[page];
  const float w = std::max(drawn.rect.width(), 0.001f), h = std::max(drawn.rect.height(), 0.001f);
  const auto to_user = [&](float sx, float sy) {
    // Works in fractions of the drawn page. The view's turn is undone first and the page's own
    // second, before the fraction is applied to the unturned bounds.
    canvas::Vec2 f{(sx - drawn.rect.x0) / w, (sy - drawn.rect.y0) / h};
    f = canvas::unturn_fraction(f, drawn.rotation);
    f = canvas::unturn_fraction(f, info.rotation);
    const auto& b = info.bounds;
    // Page y runs upwards, so the fraction is taken down from the top. With bounds 0, 0, 600, 800,
    // the fraction (0.25, 0.25) gives (150, 600).
    return std::array<double, 2>{double{b[0]} + double{f.x} * (double{b[2]} - b[0]),
                                 double{b[3]} - double{f.y} * (double{b[3]} - b[1])};
  };
  const auto a = to_user(screen.x0, screen.y0), c = to_user(screen.x1, screen.y1);
  // Flipping y, and any turn, can swap which corner is lower, so the bounds are put in order
  // again.
  return UserBox{std::min(a[0], c[0]), std::min(a[1], c[1]), std::max(a[0], c[0]),
                 std::max(a[1], c[1])};
}

}  // namespace folvex_ui::edit_text_ui

#pragma once
// The Create Link and Link Properties dialog: its state, the screen-to-page mapping of a drawn
// rectangle, the body and the edit its OK makes.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/annot/links.h"
#include "folvex/engine/edit.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/look/theme.h"

namespace folvex_render::inspect {
struct PageInfo;
}

namespace folvex_ui::link_ui {

using LinkStyle = folvex_annot::links::LinkStyle;
using LinkAction = folvex_annot::links::LinkAction;

// The look of a new link, and of the links made from the addresses in the text: blue, thin,
// inverted when clicked, no border drawn.
LinkStyle new_link_style();

// The dialog's state: a new link (its page and rectangle) or an existing one (its page and index).
struct LinkDraft {
  bool existing = false;
  std::size_t index = 0;
  std::string url = "https://";
  LinkStyle style = new_link_style();
  std::size_t page = 0;
  std::array<double, 4> rect{};  // x0, y0, x1, y1 in user space
  std::size_t target_page = 1;   // counted from 1
  bool is_web = true;
  // What the dialog opened with: OK sends the action only when it differs, so that a link to a
  // named destination or a page view keeps its target when only its look changes.
  bool loaded_web = true;
  std::string loaded_url = "https://";
  std::size_t loaded_target = 1;
  bool operator==(const LinkDraft&) const = default;
};

// The draft for link `index` of `page` when `existing` and the list holds it; else a new link on
// `page` with the rectangle (all zeros without one).
LinkDraft draft_for(const std::vector<folvex_annot::links::LinkItem>& links, std::size_t page,
                    std::optional<std::array<double, 4>> rect, bool existing, std::size_t index);

// The user-space point of page `page` under a screen point on the page's rectangle.
std::array<double, 2> to_user(const canvas::PageXform& xform,
                              const std::vector<folvex_render::inspect::PageInfo>& pages,
                              std::size_t page, canvas::Vec2 point);

// The address with white space trimmed from both ends.
std::string_view trimmed_url(std::string_view url);
// OK may be pressed: a page target always, a web address of at least four bytes once trimmed
// that is not the bare "https://".
bool valid(const LinkDraft& draft);

// The choice the Line Style list shows and sets.
enum class LineStyle : std::uint8_t { Solid, Dashed, Underline };
LineStyle line_style(const LinkStyle& style);
void set_line_style(LinkStyle& style, LineStyle choice);

// "Add link" for a new link, "Change link properties" for an existing one.
folvex_engine::Edit edit_for(const LinkDraft& draft);

struct BodyResult {
  bool confirmed = false;
  bool cancelled = false;
};
// One frame of the dialog's content; `pages` the active document's page count (1 without one),
// `hint` the colour of the address hint.
BodyResult body(folvex_platform::window::Frame& frame, LinkDraft& draft, std::size_t pages,
                theme::Color hint);

}  // namespace folvex_ui::link_ui

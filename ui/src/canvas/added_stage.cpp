// The page side of added items: pointer rules per page and frame, and their painting.
#include "added_stage.h"

#include <imgui.h>

#include <cmath>

#include "folvex/ui/comments/page_cx.h"
#include "folvex/ui/content_ui/item_geometry.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

namespace {

namespace ed = folvex_engine::edits;
namespace cu = content_ui;
using folvex_edit::added::Added;
using folvex_edit::added::Image;
using folvex_edit::added::Text;
using theme::Color;

constexpr Color added_blue{20, 115, 230, 255};
// Scaling a premultiplied colour has to cover its colour channels as well as alpha: the blue above
// becomes about 14, 81, 161, 179.
constexpr float added_hover_alpha = 179.0f / 255.0f;  // colours here are premultiplied
constexpr float added_frame_width = 1.5f;
constexpr float added_hover_width = 1.0f;
constexpr float added_handle_radius = 3.5f;

// The reference points into the item and is valid only as long as the item is. Each kind of
// content must have a rect for this to compile.
const folvex_edit::added::Rect& added_rect_of(const Added& item) {
  return std::visit([](const auto& c) -> const folvex_edit::added::Rect& { return c.rect; },
                    item.content.value);
}

bool added_is_picture(const Added& item) {
  return std::holds_alternative<Image>(item.content.value);
}

// The page's geometry as the stage uses it: the page context maps screen and user space, the
// shown-space conversion maps user space and the items' stored rectangles.
struct AddedPage {
  comments::PageCx page;
  cu::ShownSpace space;
  // Points into the caller's list, so an AddedPage serves one call and is built anew for the next.
  // Selection, drag and edits refer to an item by its place in this list, which screen shares.
  std::vector<std::pair<std::size_t, const Added*>> items;
  std::vector<Rect> screen;  // one per item, in list order

  explicit AddedPage(const AddedStageCx& cx) {
    page.page = cx.page;
    page.xform = cx.xform;
    page.info = cx.summary;
    if (cx.summary && cx.page < cx.summary->pages.size())
      space = cu::ShownSpace::of(cx.summary->pages[cx.page]);
    if (cx.items) items = cu::on_page(*cx.items, cx.page);
    screen.reserve(items.size());
    for (const auto& [index, item] : items) screen.push_back(to_screen(added_rect_of(*item)));
  }
  Rect to_screen(const folvex_edit::added::Rect& shown) const {
    const cu::Box u = space.user_box(shown);
    return page.rect_to_screen({u[0], u[1], u[2], u[3]});
  }
  cu::Box to_user(const Rect& r) const {
    const auto u = page.rect_to_user(r);
    return {u[0], u[1], u[2], u[3]};
  }
};

// A selection can outlast the items it was made on, for example when the list gets shorter. The
// bounds check here is what lets callers index items and screen with the result.
std::optional<std::size_t> added_selected_here(const DocView& view, const AddedPage& at,
                                               std::size_t page) {
  const auto& sel = view.content.selected;
  if (!sel || sel->page != page || sel->index >= at.items.size()) return std::nullopt;
  return sel->index;
}

// The rectangle the selected item shows while it is dragged by d.
Rect added_dragged(const Rect& r, const cu::ItemDrag& drag, Vec2 d, bool picture) {
  if (!drag.resize) return cu::moved(r, d);
  return cu::resized(r, {drag.left, drag.top}, d, picture);
}

// The edit a finished drag of the selected item makes; none for a move under a point.
std::optional<folvex_engine::Edit> added_drop(const AddedPage& at, std::size_t index,
                                              const cu::ItemDrag& drag, Vec2 d) {
  // Measured as a straight distance on the screen, so a slight slip of the pointer during a click
  // doesn't become an edit.
  if (std::hypot(d.x, d.y) < cu::least_move) return std::nullopt;
  const Added& item = *at.items[index].second;
  const bool picture = added_is_picture(item);
  const Rect before = at.screen[index];
  cu::Box user = at.to_user(added_dragged(before, drag, d, picture));
  if (!drag.resize) {
    // Moved by the pointer's travel in user space, so that the box keeps its size exactly.
    const auto from = at.page.to_user(drag.grab);
    // Both ends of the travel are converted and only their difference is used. A grab at user
    // (100, 200) dropped at (110, 195) gives dx 10 and dy -5, and a box {50, 60, 90, 80} becomes
    // {60, 55, 100, 75}, still 40 by 20. Converting the moved screen rectangle back could change
    // the size by rounding.
    const auto to = at.page.to_user({drag.grab.x + d.x, drag.grab.y + d.y});
    const cu::Box was = at.space.user_box(added_rect_of(item));
    const double dx = to[0] - from[0], dy = to[1] - from[1];
    user = {was[0] + dx, was[1] + dy, was[2] + dx, was[3] + dy};
    if (!picture) user[1] = user[3] - (was[3] - was[1]);
  }
  // Items store their rectangles in shown space, so the user-space box is converted back before it
  // goes into the edit.
  const cu::Box shown = at.space.shown_box(user);
  return folvex_engine::Edit(ed::EditContent{item.content.with_rect({shown[0], shown[1], shown[2],
                                                                     shown[3]}),
                                             at.page.page, index});
}

PageCursor added_corner_cursor(cu::Corner c) {
  // Top left (true, true) and bottom right (false, false) lie on the falling diagonal; the other
  // two corners have unequal flags and lie on the rising one.
  return c.left == c.top ? PageCursor::ResizeFalling : PageCursor::ResizeRising;
}

}  // namespace

// Returns true when the added items claim this frame's input. edit is set only when a finished
// drag or a completed draft produces one. The order of the steps matters: a running drag comes
// before everything else, then the start of a drag, placing text, the double click and the plain
// click.
bool added_stage(DocView& view, const AddedStageCx& cx, const PointerFrame& in,
                 PageStageOut& stage, std::optional<folvex_engine::Edit>& edit) {
  if (!cx.summary || cx.page >= cx.summary->pages.size()) return false;
  cu::ContentView& content = view.content;
  const AddedPage at(cx);
  const std::optional<std::size_t> selected = added_selected_here(view, at, cx.page);

  // 1. A drag of the selected item on this page.
  if (content.drag && content.drag->page == cx.page) {
    // This stands before the test for the pointer being on the page, so a drag goes on when the
    // pointer leaves it.
    if (in.dragged && in.any_down) return true;  // the preview follows the pointer
    // Cleared before the drop is worked out, so the drag ends exactly once, even if the selected
    // item is gone or the drop makes no edit.
    const cu::ItemDrag drag = *std::exchange(content.drag, std::nullopt);
    if (selected) {
      // With no pointer position the travel is zero, which added_drop turns into no edit.
      const Vec2 to = in.pointer.value_or(drag.grab);
      if (auto dropped = added_drop(at, *selected, drag, {to.x - drag.grab.x, to.y - drag.grab.y}))
        edit = std::move(dropped);
    }
    return true;
  }

  const bool on_page = in.pointer && cx.xform.rect.contains(*in.pointer);
  if (on_page) {
    const Vec2 p = *in.pointer;
    const std::optional<std::size_t> hovered = cu::hovered_item(at.screen, p);
    std::optional<cu::Corner> handle;
    if (selected) handle = cu::hovered_corner(at.screen[*selected], p);
    // Text can be placed only where neither an item nor a handle is under the pointer; the click
    // further down uses the same condition, so the cursor shows what a click will do.
    if (cx.add_text && !hovered && !handle) {
      stage.cursor = PageCursor::Text;
    } else if (handle) {
      stage.cursor = added_corner_cursor(*handle);
    } else if (hovered) {
      stage.cursor = PageCursor::Move;
    }

    if (in.drag_started && in.press_origin) {
      // Hit tests use the point where the button went down, because by the time a drag is
      // recognised the pointer may have left the small handle or the item.
      const Vec2 o = *in.press_origin;
      if (selected) {
        // Corners of the selected item are tried before item bodies, so a handle lying over
        // another item still resizes the selected one.
        if (const auto corner = cu::hovered_corner(at.screen[*selected], o)) {
          content.drag = cu::ItemDrag{cx.page, true, corner->left, corner->top, o};
          return true;
        }
      }
      if (const auto under = cu::hovered_item(at.screen, o)) {
        // Dragging also selects, and it has to: the preview and the drop both act on the selected
        // item.
        content.selected = cu::ItemRef{cx.page, *under};
        content.drag = cu::ItemDrag{cx.page, false, false, false, o};
        return true;
      }
    }

    const bool clicked = in.clicked || in.generated_click;
    const bool double_click = in.clicked && in.release_count == 2;
    if (clicked && cx.add_text && !hovered && !handle) {
      // Claims the click but leaves the draft and the selection as they are.
      if (content.hold_blocked()) return true;
      // The open draft is taken out and finished before a new one takes its place. It may belong
      // to another page, so its conversion is built from its own page and not from the one
      // clicked.
      if (auto old = std::exchange(content.draft, std::nullopt)) {
        // Static, so that the reference below has a lasting empty list to bind to when there are
        // no items.
        static const std::vector<Added> none;
        const std::vector<Added>& items = cx.items ? *cx.items : none;
        const cu::ShownSpace old_space = old->page < cx.summary->pages.size()
                                             ? cu::ShownSpace::of(cx.summary->pages[old->page])
                                             : cu::ShownSpace{};
        if (auto done = cu::finish(content, std::move(*old), items, old_space))
          edit = std::move(done);
      }
      // The position is kept in user space, so the draft stays in place when the view scrolls or
      // zooms.
      const auto u = at.page.to_user(p);
      content.draft = cu::new_draft(cx.page, {u[0], u[1]}, cx.style, at.space);
      content.selected.reset();
      content.pending.reset();
      return true;
    }
    // Must come before the plain click, since a double click has in.clicked set too and would
    // merely select the item. Pictures are left to that branch.
    if (double_click && hovered && !added_is_picture(*at.items[*hovered].second)) {
      if (content.hold_blocked()) return true;
      content.draft = cu::draft_of(*at.items[*hovered].second, *hovered, at.space);
      content.selected = cu::ItemRef{cx.page, *hovered};
      return true;
    }
    if (in.clicked) {
      if (hovered && !handle) {
        content.selected = cu::ItemRef{cx.page, *hovered};
        return true;
      }
      // A click on a handle keeps the selection, even where the handle reaches past its item.
      if (handle) return true;
      // Deselects without claiming the click, which stays free for whatever else handles the page.
      if (selected) content.selected.reset();
    } else if (!in.clicked && hovered && in.any_down && in.hovered) {
      // Claims a press held on an item before it has become a click or a drag.
      return true;
    }
  }
  // With the text tool on, input that nothing above used is claimed as well.
  return cx.add_text;
}

// Draws only frames and handles, from the same geometry as the hit tests, so they appear where the
// pointer finds them.
void paint_added(ImDrawList* dl, const DocView& view, const AddedStageCx& cx,
                 const PointerFrame& in) {
  if (!cx.summary || cx.page >= cx.summary->pages.size()) return;
  const AddedPage at(cx);
  if (at.items.empty()) return;
  const cu::ContentView& content = view.content;
  const std::optional<std::size_t> selected = added_selected_here(view, at, cx.page);
  std::optional<std::size_t> open;
  if (content.draft && content.draft->page == cx.page) open = content.draft->existing;
  const std::optional<std::size_t> hovered =
      in.pointer ? cu::hovered_item(at.screen, *in.pointer) : std::nullopt;
  for (std::size_t i = 0; i < at.items.size(); ++i) {
    // The item open in the text draft gets no frame here. A new draft has no existing item, so
    // nothing is skipped for it.
    if (open && *open == i) continue;
    Rect r = at.screen[i];
    if (selected && *selected == i) {
      if (content.drag && content.drag->page == cx.page && in.pointer) {
        const Vec2 d{in.pointer->x - content.drag->grab.x, in.pointer->y - content.drag->grab.y};
        // Only the drawn rectangle moves; the item itself stays unchanged until the drop makes an
        // edit.
        r = added_dragged(r, *content.drag, d, added_is_picture(*at.items[i].second));
      }
      // The stroke lies outside the grown rectangle: the toolkit centres it on the path.
      const Rect f = r.grown(1 + added_frame_width / 2);
      dl->AddRect(im({f.x0, f.y0}), im({f.x1, f.y1}), col(added_blue), 0, 0, added_frame_width);
      const Rect g = r.grown(1);
      for (const Vec2 c : {Vec2{g.x0, g.y0}, Vec2{g.x1, g.y0}, Vec2{g.x0, g.y1}, Vec2{g.x1, g.y1}}) {
        dl->AddCircleFilled(im(c), added_handle_radius, col(Color::white()));
        dl->AddCircle(im(c), added_handle_radius, col(added_blue), 0, added_frame_width);
      }
    } else if (hovered && *hovered == i) {
      const Rect f = r.grown(1);
      dl->AddRect(im({f.x0, f.y0}), im({f.x1, f.y1}), col(quarn_ui::scaled(added_blue, added_hover_alpha)), 0, 0, added_hover_width);
    }
  }
}

}  // namespace folvex_ui::canvas

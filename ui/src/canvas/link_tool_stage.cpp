// The link tool's gesture on a page and its outlines.
#include "link_tool_stage.h"

#include <algorithm>

#include "folvex/ui/prepare/page_input.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

namespace {

constexpr theme::Color link_outline{12, 69, 138, 153};     // the accent at 0.6
constexpr theme::Color link_selected{20, 115, 230, 255};   // the accent
constexpr theme::Color drawn_fill{2, 9, 18, 20};           // the accent at 0.08

Rect link_screen_rect(const LinkStageCx& cx, const folvex_annot::links::LinkItem& link) {
  const auto& r = link.rect;
  return cx.xform.user_rect(*cx.summary, cx.page,
                            {static_cast<float>(r[0]), static_cast<float>(r[1]),
                             static_cast<float>(r[2]), static_cast<float>(r[3])});
}

LinkRef ref_of(const folvex_annot::links::LinkItem& link) { return {link.page, link.index}; }

// The drawn rectangle ends: cut to the page, and when it is big enough it becomes the request
// for a new link.
void finish_drag(DocView& view, const LinkStageCx& cx, const LinkDrag& drag, Vec2 end) {
  const Rect& page = cx.xform.rect;
  const Rect cut{std::max(std::min(drag.start.x, end.x), page.x0),
                 std::max(std::min(drag.start.y, end.y), page.y0),
                 std::min(std::max(drag.start.x, end.x), page.x1),
                 std::min(std::max(drag.start.y, end.y), page.y1)};
  if (cut.width() < min_link_drag || cut.height() < min_link_drag) return;
  const auto a = prepare::to_user(cx.xform, cx.summary->pages, cx.page, {cut.x0, cut.y0});
  const auto b = prepare::to_user(cx.xform, cx.summary->pages, cx.page, {cut.x1, cut.y1});
  view.pending_link_rect = DrawnLinkRect{cx.page,
                                         {std::min(a[0], b[0]), std::min(a[1], b[1])},
                                         {std::max(a[0], b[0]), std::max(a[1], b[1])}};
}

}  // namespace

std::optional<std::size_t> link_under(const LinkStageCx& cx, Vec2 point) {
  for (std::size_t i = 0; i < cx.links.size(); ++i) {
    if (cx.links[i].page != cx.page) continue;
    if (link_screen_rect(cx, cx.links[i]).grown(link_hit_margin).contains(point)) return i;
  }
  return std::nullopt;
}

bool link_tool_stage(DocView& view, const LinkStageCx& cx, const PointerFrame& in,
                     PageStageOut& out) {
  // 1. A rectangle of this page being drawn keeps every gesture until the button is up.
  if (view.link_drag && view.link_drag->page == cx.page) {
    if (in.pointer) view.link_drag->last = *in.pointer;
    if (!in.drag_stopped && in.dragged) return true;
    const LinkDrag drag = *std::exchange(view.link_drag, std::nullopt);
    finish_drag(view, cx, drag, in.pointer.value_or(drag.last));
    return true;
  }
  // 2. Off the page the gesture belongs to others.
  if (!in.pointer || !cx.xform.rect.contains(*in.pointer)) return false;
  const Vec2 at = *in.pointer;
  // 3. The link under the pointer.
  const auto under = link_under(cx, at);
  out.cursor = under ? PageCursor::PointingHand : PageCursor::Crosshair;
  // 4. A click: a double click (the toolkit's, or two single clicks on one link in time) asks
  // for the link's properties; a single one selects it; one on empty page space clears.
  if (in.generated_click || in.clicked) {
    if (!under) {
      view.last_link_click.reset();
      view.selected_link.reset();
      return true;
    }
    const LinkRef link = ref_of(cx.links[*under]);
    const bool toolkit_double = in.clicked && (in.double_clicked || in.release_count >= 2);
    const bool quick_second = view.last_link_click && view.last_link_click->link == link &&
                              cx.now - view.last_link_click->time < link_double_click;
    view.selected_link = link;
    if (toolkit_double || quick_second) {
      view.link_props_request = link;
      view.last_link_click.reset();
    } else {
      view.last_link_click = LinkClick{cx.now, link};
    }
    return true;
  }
  // 5. A drag begins a rectangle where the press began.
  if (in.drag_started) {
    const Vec2 start = in.press_origin.value_or(at);
    view.link_drag = LinkDrag{cx.page, start, at};
    return true;
  }
  // 6. A button held on the page is still this tool's.
  return in.any_down;
}

void paint_link_tool(ImDrawList* dl, const DocView& view, const LinkStageCx& cx,
                     std::optional<Vec2> pointer) {
  for (const auto& link : cx.links) {
    if (link.page != cx.page) continue;
    const Rect r = link_screen_rect(cx, link);
    const bool selected = view.selected_link && *view.selected_link == ref_of(link);
    const float width = selected ? 2.0f : 1.0f;
    // The stroke lies outside the rectangle: the toolkit centres it on the path.
    const Rect path = r.grown(width / 2);
    dl->AddRect(im({path.x0, path.y0}), im({path.x1, path.y1}),
                col(selected ? link_selected : link_outline), 0, 0, width);
  }
  if (!view.link_drag || view.link_drag->page != cx.page || !pointer) return;
  const Vec2 s = view.link_drag->start;
  const Vec2 a{std::min(s.x, pointer->x), std::min(s.y, pointer->y)};
  const Vec2 b{std::max(s.x, pointer->x), std::max(s.y, pointer->y)};
  dl->AddRectFilled(im(a), im(b), col(drawn_fill));
  // Inside the edge.
  dl->AddRect(im({a.x + 0.5f, a.y + 0.5f}), im({b.x - 0.5f, b.y - 0.5f}), col(link_selected), 0, 0,
              1.0f);
}

}  // namespace folvex_ui::canvas

// Adding form fields with the field tools: the press, the drawn rectangle and the edit.
#include "field_tool_stage.h"

#include "folvex/ui/prepare/page_input.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

namespace {

// Turns a click or a drag on a page into one edit that adds a form field. A click takes the tool's
// own size at once, while a drag keeps its start and latest point in view.prepare.drag from frame
// to frame and yields its rectangle on release. Both ways end in add_field_edit, and
// paint_field_drawing reads the same slot to show the rectangle meanwhile.
folvex_engine::Edit add_field_edit(DocView& view, prepare::FieldTool tool,
                                   forms_ui::Fields fields, std::size_t p,
                                   const prepare::UserRect& r) {
  // A radio button joins the group of the primary selected widget.
  const folvex_forms::Field* selected =
      view.prepare.primary ? forms_ui::find_field(fields, view.prepare.primary->name) : nullptr;
  folvex_engine::edits::AddField add;
  add.field = prepare::new_field(tool, selected);
  add.page = p;
  add.rect = {r[0], r[1], r[2], r[3]};
  return folvex_engine::Edit{std::move(add)};
}

}  // namespace

void field_tool_stage(DocView& view, prepare::FieldTool tool, forms_ui::Fields fields,
                      const folvex_render::inspect::DocInfo& summary, std::size_t p,
                      const PageXform& xf, const PointerFrame& in, PageStageOut& out,
                      std::optional<folvex_engine::Edit>& edit) {
  using Kind = prepare::Drag::Kind;
  auto& drawing = view.prepare.drag;
  if (in.hovered && in.pointer && xf.rect.contains(*in.pointer)) out.cursor = PageCursor::Crosshair;
  if (in.clicked && in.pointer && xf.rect.contains(*in.pointer)) {
    const auto top_left = prepare::to_user(xf, summary.pages, p, *in.pointer);
    // Must come before summary.pages[p] is indexed for the page's bounds.
    if (p >= summary.pages.size()) return;
    edit = add_field_edit(view, tool, fields, p,
                          prepare::click_rect(tool, top_left, summary.pages[p].bounds));
    return;
  }
  // A drawing has to start on the page but may run past its edge. Start and current point are
  // equal at first, giving an empty rectangle.
  if (in.drag_started && in.press_origin && xf.rect.contains(*in.press_origin)) {
    drawing = prepare::Drag{Kind::Draw, p, in.press_origin->x, in.press_origin->y,
                            in.press_origin->x, in.press_origin->y};
  }
  // The slot also holds other kinds of drag and those of other pages, which must stay untouched.
  if (!drawing || drawing->kind != Kind::Draw || drawing->page != p) return;
  // Brought up to date before the release is tested, so the last position counts. Without a
  // pointer the previous one stays.
  if (in.pointer) {
    drawing->now_x = in.pointer->x;
    drawing->now_y = in.pointer->y;
  }
  if (in.dragged) return;
  // The press ended (or the pointer left the area): the rectangle as drawn.
  const prepare::Drag done = *std::exchange(drawing, std::nullopt);
  // A drag that ended without a release is discarded and adds nothing.
  if (!in.drag_stopped) return;
  const auto r = prepare::drawn_rect(tool, xf, summary.pages, p, {done.start_x, done.start_y},
                                     {done.now_x, done.now_y});
  edit = add_field_edit(view, tool, fields, p, r);
}

void paint_field_drawing(ImDrawList* dl, const DocView& view, std::size_t p) {
  const auto& d = view.prepare.drag;
  if (!d || d->page != p) return;
  if (d->kind != prepare::Drag::Kind::Draw && d->kind != prepare::Drag::Kind::Marquee) return;
  // Sorted so that any direction works: from (200, 300) to (120, 340) the corners are (120, 300)
  // and (200, 340).
  const Vec2 a{std::min(d->start_x, d->now_x), std::min(d->start_y, d->now_y)};
  const Vec2 b{std::max(d->start_x, d->now_x), std::max(d->start_y, d->now_y)};
  const theme::Color accent = theme::Tokens::get().accent;
  dl->AddRectFilled(im(a), im(b), col(quarn_ui::scaled(accent, 0.15f)));
  dl->AddRect(im(a), im(b), col(accent), 0, 0, 1);
}

}  // namespace folvex_ui::canvas

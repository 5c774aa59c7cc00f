// Selecting, moving and resizing form widgets on the page.
#include "prepare_stage.h"

#include <cmath>
#include <memory>
#include <vector>

#include "folvex/ui/prepare/page_input.h"
#include "folvex/ui/prepare/selecting.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

namespace {

using Kind = prepare::Drag::Kind;

// Selects, moves and resizes form widgets on one page, and paints them. Both entry points rebuild
// the widgets' screen rectangles from the fields on each call, while the selection and the running
// drag live in view.prepare between frames. A drag leaves the fields untouched: paint_prepare
// shows the primary widget displaced, and the release raises a single edit through finish_move. A
// double click asks for the widget to be opened instead.
struct PlacedWidget {
  prepare::Target target;
  Rect screen;
};

// The widgets of page p in the document's field order, with their screen rectangles.
std::vector<PlacedWidget> widgets_on(forms_ui::Fields fields,
                                     const folvex_render::inspect::DocInfo& summary,
                                     std::size_t p, const PageXform& xf) {
  std::vector<PlacedWidget> out;
  for (const auto& f : fields) {
    for (std::size_t i = 0; i < f.widgets.size(); ++i) {
      const auto& w = f.widgets[i];
      // Skipped widgets still advance i, because a target holds the widget's index within its
      // whole field, not its place on the page.
      if (!w.page || *w.page != p) continue;
      const std::array<float, 4> r{static_cast<float>(w.rect[0]), static_cast<float>(w.rect[1]),
                                   static_cast<float>(w.rect[2]), static_cast<float>(w.rect[3])};
      out.push_back({{f.name, i}, xf.user_rect(summary, p, r)});
    }
  }
  return out;
}

// Where widgets overlap, the first in field order wins. The result points into the vector and is
// valid no longer than it.
const PlacedWidget* hit(const std::vector<PlacedWidget>& widgets, Vec2 point) {
  for (const auto& w : widgets)
    if (w.screen.contains(point)) return &w;
  return nullptr;
}

// Null also when the target sits on another page, since the list covers one page.
const PlacedWidget* find(const std::vector<PlacedWidget>& widgets, const prepare::Target& t) {
  for (const auto& w : widgets)
    if (w.target == t) return &w;
  return nullptr;
}

Rect marquee_rect(const prepare::Drag& d) {
  return {std::min(d.start_x, d.now_x), std::min(d.start_y, d.now_y), std::max(d.start_x, d.now_x),
          std::max(d.start_y, d.now_y)};
}

// The selection a marquee makes: the saved one when adding, then every widget it touches.
void apply_marquee(prepare::PrepareView& view, const std::vector<PlacedWidget>& widgets) {
  // Needs a running drag. The selection is rebuilt from nothing each time, so a marquee that
  // shrinks lets go of the widgets it no longer touches.
  const Rect m = marquee_rect(*view.drag);
  view.clear();
  if (view.drag->adds && view.before_marquee)
    for (const auto& t : *view.before_marquee) view.add(t);
  for (const auto& w : widgets)
    if (touches(w.screen, m)) view.add(w.target);
}

// The "Change field properties" edit that gives the dragged widget its new rectangle.
std::optional<folvex_engine::Edit> finish_move(const prepare::Drag& d, const PlacedWidget& w,
                                               const folvex_render::inspect::DocInfo& summary,
                                               std::size_t p, const PageXform& xf) {
  const Vec2 delta{d.now_x - d.start_x, d.now_y - d.start_y};
  // Less travel than a screen point is a press that wandered, not a move.
  if (std::hypot(delta.x, delta.y) < 1.0f) return std::nullopt;
  // The same function shapes the preview in paint_prepare, so the widget lands where it was shown.
  const Rect moved = prepare::dragged(w.screen, d, delta);
  auto props = std::make_shared<folvex_forms::author::FieldProps>();
  props->rect = std::pair{w.target.widget, prepare::user_rect(xf, summary.pages, p, moved)};
  return folvex_engine::Edit{folvex_engine::edits::ChangeFieldProperties{w.target.name, props}};
}

}  // namespace

void prepare_stage(DocView& view, forms_ui::Fields fields,
                   const folvex_render::inspect::DocInfo& summary, std::size_t p,
                   const PageXform& xf, const PointerFrame& in, bool extend, PageStageOut& out,
                   PrepareStageOut& result) {
  prepare::PrepareView& pv = view.prepare;
  // Input is ignored until no button is held. The frame that notices the release is skipped as
  // well, so the end of the old press does not act as a click here.
  if (pv.hold_until_release) {
    if (!in.any_down) pv.hold_until_release = false;
    return;
  }
  const auto widgets = widgets_on(fields, summary, p, xf);
  const auto on_page = [&](const std::optional<Vec2>& v) { return v && xf.rect.contains(*v); };
  if (in.pointer && on_page(in.pointer) && !pv.drag) {
    const PlacedWidget* primary = pv.primary ? find(widgets, *pv.primary) : nullptr;
    // Corners come before bodies, as a handle lies over its own widget and may lie over others.
    if (primary && prepare::corner_at(primary->screen, *in.pointer)) {
      const auto c = *prepare::corner_at(primary->screen, *in.pointer);
      // Top left moves both sides and bottom right moves neither, so equal flags mean the falling
      // diagonal.
      out.cursor = c.moves_left == c.moves_top ? PageCursor::ResizeFalling : PageCursor::ResizeRising;
    } else if (hit(widgets, *in.pointer)) {
      out.cursor = PageCursor::Move;
    }
  }
  if (in.clicked && on_page(in.pointer)) {
    if (const PlacedWidget* w = hit(widgets, *in.pointer)) {
      // The first release of a double click has already selected the widget. While extending, a
      // second release goes to select again rather than opening.
      if (in.release_count >= 2 && !extend) result.open = w->target;
      else pv.select(w->target, extend);
    } else if (!extend) {
      pv.clear();
    }
    return;
  }
  // What lies under the press point decides the kind of drag, not where the pointer has got to
  // since.
  if (in.drag_started && on_page(in.press_origin)) {
    const Vec2 o = *in.press_origin;
    prepare::Drag d{Kind::Marquee, p, o.x, o.y, o.x, o.y};
    const PlacedWidget* primary = pv.primary ? find(widgets, *pv.primary) : nullptr;
    // Resizing is offered on the primary widget alone, the one painted with handles.
    if (const auto corner = primary ? prepare::corner_at(primary->screen, o) : std::nullopt) {
      d.kind = Kind::Resize;
      d.moves_left = corner->moves_left;
      d.moves_top = corner->moves_top;
    } else if (const PlacedWidget* w = hit(widgets, o)) {
      d.kind = Kind::Move;
      // The release looks the widget up through pv.primary, so the one being moved has to become
      // primary now.
      pv.make_primary(w->target);
    } else {
      std::vector<prepare::Target> saved;
      // Saved even when not extending; apply_marquee then ignores it because adds is false.
      if (pv.primary) saved.push_back(*pv.primary);
      saved.insert(saved.end(), pv.further.begin(), pv.further.end());
      pv.before_marquee = std::move(saved);
      d.adds = extend;
    }
    pv.drag = d;
  }
  if (!pv.drag || pv.drag->page != p || pv.drag->kind == Kind::Draw) return;
  // While the pointer is outside the window, the last known position stays in force.
  if (in.pointer) {
    pv.drag->now_x = in.pointer->x;
    pv.drag->now_y = in.pointer->y;
  }
  // Comes before the check for a continuing drag, so that the release frame's position still
  // counts.
  if (pv.drag->kind == Kind::Marquee) apply_marquee(pv, widgets);
  if (in.dragged) return;
  // The drag is emptied before the edit is considered, so it ends whatever the checks below
  // decide.
  const prepare::Drag done = *std::exchange(pv.drag, std::nullopt);
  pv.before_marquee.reset();
  // A drag that ceased without a reported stop is dropped without an edit. A marquee has already
  // done its work through the selection.
  if (!in.drag_stopped || done.kind == Kind::Marquee || !pv.primary) return;
  if (const PlacedWidget* w = find(widgets, *pv.primary))
    result.edit = finish_move(done, *w, summary, p, xf);
}

void paint_prepare(ImDrawList* dl, const DocView& view, forms_ui::Fields fields,
                   const folvex_render::inspect::DocInfo& summary, std::size_t p,
                   const PageXform& xf) {
  const theme::Color accent = theme::Tokens::get().accent;
  constexpr theme::Color fill{21, 27, 46, 48};
  constexpr theme::Color stroke{110, 142, 245, 255};
  constexpr theme::Color name{40, 52, 96, 255};
  const prepare::PrepareView& pv = view.prepare;
  const auto widgets = widgets_on(fields, summary, p, xf);
  for (const auto& w : widgets) {
    Rect r = w.screen;
    const auto& d = pv.drag;
    // The widget being moved or resized follows the pointer.
    if (d && d->page == p && pv.primary == w.target &&
        (d->kind == prepare::Drag::Kind::Move || d->kind == prepare::Drag::Kind::Resize))
      r = prepare::dragged(r, *d, {d->now_x - d->start_x, d->now_y - d->start_y});
    const bool selected = pv.selected(w.target);
    dl->AddRectFilled(im({r.x0, r.y0}), im({r.x1, r.y1}), col(fill));
    dl->AddRect(im({r.x0, r.y0}), im({r.x1, r.y1}), col(selected ? accent : stroke), 0, 0,
                selected ? 2.0f : 1.0f);
    const ImVec2 at{r.x0 + 3, r.y0 + 2};
    // Keeps a long field name inside its widget.
    dl->PushClipRect(im({r.x0, r.y0}), im({r.x1, r.y1}), true);
    dl->AddText(ImGui::GetFont(), 10.0f, at, col(name), w.target.name.c_str());
    dl->PopClipRect();
    // Handles are 6 by 6 squares centred on the corners. They reach 3 beyond the widget, so they
    // are drawn after the clip is lifted.
    if (pv.primary == w.target) {
      for (const Vec2 c : {Vec2{r.x0, r.y0}, Vec2{r.x1, r.y0}, Vec2{r.x0, r.y1}, Vec2{r.x1, r.y1}}) {
        dl->AddRectFilled(im({c.x - 3, c.y - 3}), im({c.x + 3, c.y + 3}), col(theme::Color::white()));
        dl->AddRect(im({c.x - 3, c.y - 3}), im({c.x + 3, c.y + 3}), col(accent));
      }
    }
  }
}

}  // namespace folvex_ui::canvas

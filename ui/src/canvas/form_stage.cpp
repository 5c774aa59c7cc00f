// The form-filling click stage and its painting on one page.
#include "form_stage.h"

#include <fmt/format.h>

#include "folvex/ui/prepare/page_input.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

namespace {

using folvex_forms::FieldKind;

Rect widget_screen_rect(const folvex_render::inspect::DocInfo& summary, std::size_t p,
                        const PageXform& xf, const folvex_forms::Widget& w) {
  return xf.user_rect(summary, p,
                      {static_cast<float>(w.rect[0]), static_cast<float>(w.rect[1]),
                       static_cast<float>(w.rect[2]), static_cast<float>(w.rect[3])});
}

struct WidgetHit {
  const folvex_forms::Field* field = nullptr;
  std::size_t widget = 0;
};

// The first shown widget of page p under the point, fields in list order.
std::optional<WidgetHit> widget_at(const FormStageCx& cx,
                                   const folvex_render::inspect::DocInfo& summary, std::size_t p,
                                   const PageXform& xf, Vec2 at) {
  for (const auto& field : cx.fields) {
    for (std::size_t i = 0; i < field.widgets.size(); ++i) {
      const auto& w = field.widgets[i];
      if (!w.page || *w.page != p || w.hidden) continue;
      if (widget_screen_rect(summary, p, xf, w).contains(at)) return WidgetHit{&field, i};
    }
  }
  return std::nullopt;
}

PageCursor page_cursor(forms_ui::Cursor c) {
  switch (c) {
    case forms_ui::Cursor::Text: return PageCursor::Text;
    case forms_ui::Cursor::PointingHand: return PageCursor::PointingHand;
    case forms_ui::Cursor::NotAllowed: return PageCursor::NotAllowed;
  }
  return PageCursor::Unset;
}

}  // namespace

bool form_click_stage(DocView& view, const FormStageCx& cx,
                      const folvex_render::inspect::DocInfo& summary, std::size_t p,
                      const PageXform& xf, const PointerFrame& in, PageStageOut& stage,
                      std::optional<folvex_engine::Edit>& edit) {
  if (!in.pointer || !xf.rect.contains(*in.pointer)) return false;
  const auto hit = widget_at(cx, summary, p, xf, *in.pointer);
  if (!hit) return false;
  const folvex_forms::Field& field = *hit->field;
  stage.cursor = page_cursor(forms_ui::widget_cursor(field, cx.permitted));
  forms_ui::FormView& form = view.form;
  if (in.clicked) {
    // A list box's row is chosen where it is shown, as the other readers do (a list of several
    // choices turns that row's tick over); the field keeps the keyboard, its options closed, so
    // that Tab goes on from it and Enter opens them all. A click beside the rows opens them.
    if (field.kind == FieldKind::List && cx.permitted &&
        !(field.flags & folvex_forms::flag_read_only)) {
      const auto at = prepare::to_user(xf, summary.pages, p, *in.pointer);
      if (const auto row = forms_ui::list_row_at(field, hit->widget, at[1])) {
        namespace ed = folvex_engine::edits;
        // Ticks not yet kept in this field's open options are where the click starts from;
        // what another field had typed is kept with it, in the same step.
        const bool own = form.focus && form.focus->name == field.name;
        std::optional<folvex_engine::Edit> ended;
        if (!own) ended = forms_ui::commit(form, cx.fields);
        auto values = forms_ui::list_click(field, *row, own ? form.focus->selection : field.values);
        form.focus = forms_ui::open_focus(field, hit->widget);
        form.focus->choices_closed = true;
        if (values) {
          form.focus->selection = *values;
          folvex_engine::Edit chosen = ed::FillField{
              field.name, folvex_forms::FieldValue{folvex_forms::FieldValue::Choice{*values}}};
          if (ended)
            chosen = ed::Batch{fmt::format("Fill in {}", field.name),
                               {std::move(*ended), std::move(chosen)}};
          edit = std::move(chosen);
        } else if (ended) {
          edit = std::move(ended);
        }
        return true;
      }
    }
    forms_ui::Click click = forms_ui::click_widget(field, hit->widget, cx.permitted);
    switch (click.kind) {
      case forms_ui::Click::Kind::Refuse: form.refusal = std::move(click.refusal); break;
      case forms_ui::Click::Kind::Edit:
        form.focus.reset();
        if (click.edit) edit = std::move(click.edit);
        break;
      case forms_ui::Click::Kind::OpenFocus:
        if (form.focus && form.focus->name == field.name && form.focus->widget == hit->widget) {
          // A list whose options a choice closed shows them again.
          if (form.focus->choices_closed) {
            form.focus->choices_closed = false;
            form.focus->highlight.reset();
          }
          // A text field whose editor Escape closed gets it back.
          if (std::exchange(form.focus->editor_closed, false)) form.focus->request_focus = true;
          break;
        }
        if (auto ended = forms_ui::commit(form, cx.fields)) edit = std::move(ended);
        form.focus = forms_ui::open_focus(field, hit->widget);
        break;
      case forms_ui::Click::Kind::Press: form.press = std::move(click.press); break;
      case forms_ui::Click::Kind::Sign: form.signature_click = field.name; break;
      case forms_ui::Click::Kind::None: break;
    }
    return true;
  }
  return in.any_down && in.hovered;
}

void paint_form_state(ImDrawList* dl, const DocView& view, const FormStageCx& cx,
                      const folvex_render::inspect::DocInfo& summary, std::size_t p,
                      const PageXform& xf, const PointerFrame& in) {
  constexpr theme::Color focus_blue{20, 115, 230, 255};
  // The same blue at alpha 204, premultiplied.
  constexpr theme::Color hover_blue{13, 74, 147, 204};
  const auto& focus = view.form.focus;
  for (const auto& field : cx.fields) {
    for (std::size_t i = 0; i < field.widgets.size(); ++i) {
      const auto& w = field.widgets[i];
      if (!w.page || *w.page != p || w.hidden) continue;
      const Rect r = widget_screen_rect(summary, p, xf, w);
      if (focus && focus->name == field.name && focus->widget == i) {
        // Outside the rectangle: the toolkit centres a stroke on its path.
        const Rect o = r.grown(1 + 1);
        dl->AddRect(im({o.x0, o.y0}), im({o.x1, o.y1}), col(focus_blue), 2, 0, 2);
      } else if (!(field.flags & folvex_forms::flag_read_only) &&
                 field.kind != FieldKind::PushButton && field.kind != FieldKind::Signature &&
                 in.pointer && r.contains(*in.pointer)) {
        const Rect o = r.grown(0.5f);
        dl->AddRect(im({o.x0, o.y0}), im({o.x1, o.y1}), col(hover_blue), 1, 0, 1);
      }
    }
  }
}

}  // namespace folvex_ui::canvas

#pragma once
// Form filling on a page: what a click on a widget does, the pointer over it, and the outlines
// of the focused and the hovered widget.
#include <optional>

#include <imgui.h>

#include "folvex/engine/edit.h"
#include "folvex/ui/forms_ui/filling.h"
#include "page_pointer.h"

namespace folvex_ui::canvas {

struct FormStageCx {
  forms_ui::Fields fields;
  bool permitted = false;  // the security settings allow filling in fields
};

// The click stage on page p; true when it takes the pointer (a click hit a widget, or a button
// is held over one). A check box's or radio's edit, or the edit of the focus a click ended,
// goes to `edit`.
bool form_click_stage(DocView& view, const FormStageCx& cx,
                      const folvex_render::inspect::DocInfo& summary, std::size_t p,
                      const PageXform& xf, const PointerFrame& in, PageStageOut& stage,
                      std::optional<folvex_engine::Edit>& edit);

// The focused widget's outline and the hovered fillable widget's, on page p.
void paint_form_state(ImDrawList* dl, const DocView& view, const FormStageCx& cx,
                      const folvex_render::inspect::DocInfo& summary, std::size_t p,
                      const PageXform& xf, const PointerFrame& in);

}  // namespace folvex_ui::canvas

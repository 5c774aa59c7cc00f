#pragma once
// Form preparation on a page without a tool: widgets selected by a click, Shift-click or a
// marquee, the primary one moved by its body or resized by a corner; the selection painted.
#include <cstddef>
#include <optional>

#include "folvex/engine/edit.h"
#include "folvex/ui/forms_ui/filling.h"
#include "folvex/ui/prepare/prepare_view.h"
#include "page_pointer.h"

struct ImDrawList;

namespace folvex_ui::canvas {

struct PrepareStageOut {
  std::optional<folvex_engine::Edit> edit;  // a widget moved or resized
  std::optional<prepare::Target> open;      // a double-clicked widget: its properties
};

// Page p's part of the gesture; `extend` is Shift or Command held.
void prepare_stage(DocView& view, forms_ui::Fields fields,
                   const folvex_render::inspect::DocInfo& summary, std::size_t p,
                   const PageXform& xf, const PointerFrame& in, bool extend, PageStageOut& out,
                   PrepareStageOut& result);

// Every widget of page p filled, outlined and named; the selected ones marked, the primary
// with its corner handles, and the marquee.
void paint_prepare(ImDrawList* dl, const DocView& view, forms_ui::Fields fields,
                   const folvex_render::inspect::DocInfo& summary, std::size_t p,
                   const PageXform& xf);

}  // namespace folvex_ui::canvas

#pragma once
// The field tools on a page: a click adds a field of the tool's default size, a drag draws its
// rectangle; either way one "Add field" edit.
#include <cstddef>
#include <optional>

#include "folvex/engine/edit.h"
#include "folvex/ui/forms_ui/filling.h"
#include "folvex/ui/prepare/field_tool.h"
#include "page_pointer.h"

struct ImDrawList;

namespace folvex_ui::canvas {

// Page p's part of the gesture; `edit` receives the new field when the gesture ends on it.
void field_tool_stage(DocView& view, prepare::FieldTool tool, forms_ui::Fields fields,
                      const folvex_render::inspect::DocInfo& summary, std::size_t p,
                      const PageXform& xf, const PointerFrame& in, PageStageOut& out,
                      std::optional<folvex_engine::Edit>& edit);

// The rectangle being drawn, when it is on page p.
void paint_field_drawing(ImDrawList* dl, const DocView& view, std::size_t p);

}  // namespace folvex_ui::canvas

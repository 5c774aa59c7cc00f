#pragma once
// The object selection's part of the page body: the gestures first on every page while the
// "Edit text & images" tool edits content that may change, and the selection painted over the
// page afterwards.
#include <optional>
#include <utility>

#include "folvex/engine/edit.h"
#include "page_pointer.h"

namespace folvex_platform::window {
class Frame;
}
struct ImDrawList;

namespace folvex_ui::canvas {

struct ObjectStageCx {
  const folvex_engine::Document* document = nullptr;  // set: the selection runs
  // A text draft or a line editor holding changes; no group starts then.
  bool text_pending = false;
  // The object opened alone for editing and its page (the selected added item,
  // else the selected page image, else the open line editor's line).
  std::optional<std::pair<std::size_t, folvex_edit::objects::ObjectTarget>> single;
  const folvex_engine::Edit* queued = nullptr;  // the edit waiting in the view's slot
};

// Runs the selection's step on page p; true when it took the pointer from the other tools.
bool object_stage(DocView& view, const ObjectStageCx& cx, folvex_platform::window::Frame& frame,
                  const folvex_render::inspect::DocInfo& summary, std::size_t p,
                  const PageXform& xf, const Rect& visible, const PointerFrame& pointer,
                  PageStageOut& stage, std::optional<folvex_engine::Edit>& edit);

void paint_object_selection(ImDrawList* dl, const DocView& view,
                            const folvex_render::inspect::DocInfo& summary, std::size_t p,
                            const PageXform& xf);

}  // namespace folvex_ui::canvas

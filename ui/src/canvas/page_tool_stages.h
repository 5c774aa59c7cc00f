#pragma once
// The tools that turn one gesture on a page into one change: the crop drag (or a double click
// for the page boxes), redaction marks from a drag or from selected text, and stamps dropped
// with a click, standard or the user's own.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "folvex/annot/types.h"
#include "folvex/engine/edit.h"
#include "page_pointer.h"

struct ImDrawList;

namespace folvex_ui::canvas {

// A crop rectangle narrower or lower than this on the screen is dropped, and so is a
// redaction rectangle under the second.
constexpr float min_crop_side = 4.0f;
constexpr float min_redaction_side = 3.0f;

// The colour a standard stamp is placed in (red, green, blue, 0 … 1).
std::array<double, 3> stamp_colour(folvex_annot::StampKind kind);

// The active tool among these, with its gate, as the document area prepares them each frame.
struct PageToolsCx {
  enum class Tool : std::uint8_t { None, Crop, Redact, Stamp, CustomStamp };
  Tool tool = Tool::None;
  bool allowed = false; // crop: the pages may change; redact: the content; stamps: comments
  folvex_annot::StampKind stamp;
  std::string author;
  std::string by_line; // of the dynamic stamps
  // The chosen custom stamp: its name and source file (name, bytes, page).
  std::optional<std::pair<std::string, folvex_engine::MarkFile>> custom;
};

// What the tools raise for the document area.
struct PageToolsOut {
  std::optional<folvex_engine::Edit> edit; // for the queued-edit slot
  std::optional<std::size_t> page_boxes;   // the page double-clicked with the crop tool
  bool stamp_placed = false;               // the tool has done its one use
};

// What the stage draws over page p this frame.
struct ToolOverlay {
  enum class Kind : std::uint8_t { Crop, Redaction };
  Kind kind = Kind::Crop;
  Rect rect;
};

// The stage of the active tool on page p; true when it took the frame's gesture, so that text
// selection leaves it alone.
bool page_tool_stage(DocView &view, const PageToolsCx &cx,
                     const folvex_render::inspect::DocInfo &summary, std::size_t p,
                     const PageXform &xf, const PointerFrame &in, PageStageOut &stage,
                     PageToolsOut &out, std::optional<ToolOverlay> &overlay);
// After text selection: with the redaction tool, the text just selected on page p by a drag or
// a double click becomes the pending marks, and the selection is cleared.
void redaction_text_step(DocView &view, const PageToolsCx &cx,
                         const folvex_render::inspect::DocInfo &summary, std::size_t p,
                         const PointerFrame &in, bool taken);

void paint_tool_overlay(ImDrawList *dl, const ToolOverlay &overlay, const PageXform &xf);

} // namespace folvex_ui::canvas

#pragma once
// What the document area does around the page body: the notice's inputs, the tool as the page
// stages see it, and carrying out the body's results after it.
#include <optional>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/notice.h"
#include "folvex/ui/comments/page_cx.h"
#include "canvas/page_pointer.h"
#include "canvas/page_tool_stages.h"

namespace folvex_engine {
struct Document;
}
namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
struct PageTool;
}

namespace folvex_ui::canvas {

NoticeInputs notice_inputs(const folvex_engine::Document& doc, const DocView& view);
void carry_out_notice(FolvexApp& app, DocView& view, NoticeAction action);

StageTool stage_tool(const PageTool& tool, bool preparing);

// The keys of form preparation, while no text field has the keyboard: Escape gives up a
// marquee or clears the selection, Delete and Backspace delete the selected fields.
void prepare_keys(FolvexApp& app, DocView& view, folvex_platform::window::Frame& frame);

// Text marked for markup or redaction, with the tool that marked it: a frame that also reset
// the tool must not turn a highlight into redaction marks.
enum class Marker : std::uint8_t { Highlight, Redact, Other };
enum class MarkOutcome : std::uint8_t { Highlight, RedactionMarks, Dropped };
MarkOutcome mark_outcome(Marker marker);

// Comments may be changed: the document is editable and its security handler, if any, grants
// changing annotations (or the owner password opened it).
bool comments_may_change(const folvex_engine::Document& doc);

// The page content may be changed: the document is editable and its security handler, if any,
// grants modifying the content (or the owner password opened it).
bool content_may_change(const folvex_engine::Document& doc);

// The pages may be changed (cropped, their boxes set): the document is editable and its
// security handler, if any, grants modifying the content or assembling the document.
bool pages_may_change(const folvex_engine::Document& doc);

// The crop, redaction and stamp tools as the page stages see them, with their gates.
PageToolsCx page_tools_cx(const FolvexApp& app, const folvex_engine::Document& doc);

// Form fields may be filled in: the document is editable and its security handler, if any,
// grants filling in forms or changing annotations (or the owner password opened it).
bool filling_may_happen(const folvex_engine::Document& doc);

// The keys of this frame that act on the page view's selections.
struct SelectionKeys {
  bool text_focus = false;  // a text field has keyboard focus: no key here acts
  bool escape = false;
  bool erase = false;  // Delete or Backspace
};

// Keys of the page view's selections (Escape with a comment tool returns to Select; Delete
// removes the selected comment), then the body's results in their order. The tool is written
// back at the end.
// What the crop and stamp tools raised in the page body.
struct ToolRequests {
  std::optional<std::size_t> page_boxes;
  bool stamp_placed = false;
};
void carry_out_body(FolvexApp& app, DocView& view,
                    const std::optional<folvex_render::inspect::LinkTarget>& link,
                    std::optional<folvex_engine::Edit> comment_edit, SelectionKeys keys,
                    ToolRequests requests = {});

// The page tool as the comment layer sees it.
comments::ActiveTool comment_tool_of(const PageTool& tool);

}  // namespace folvex_ui::canvas

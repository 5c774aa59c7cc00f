#pragma once
// Pointer input on the pages: what the page area reported this frame, and the stages that
// belong to no single tool (text selection, link hover and following, comment tooltips).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui::canvas {

// The page area's report for one frame.
struct PointerFrame {
  bool hovered = false;
  bool clicked = false;          // a primary click (press and release without a drag)
  bool generated_click = false;  // activated without a pointer
  bool drag_started = false, dragged = false, drag_stopped = false;
  std::optional<Vec2> pointer;       // absent outside the window
  std::optional<Vec2> press_origin;  // while the primary button is held, and on its release
  std::uint32_t release_count = 0;   // a primary release completing a click: 1, 2 or 3
  bool double_clicked = false;
  bool secondary_clicked = false;  // a secondary-button click on the area
  bool any_down = false;           // some pointer button is held
  bool alt = false, shift = false;
};

enum class PageCursor : std::uint8_t {
  Unset, Text, Crosshair, PointingHand, Grab, Grabbing, NotAllowed,
  Move, ResizeAcross, ResizeUpDown, ResizeFalling, ResizeRising,  // falling: ↖↘, rising: ↗↙
  Hidden,  // a preview under the pointer stands in for it
};

// The area tools, as the stages tell them apart.
enum class AreaTool : std::uint8_t { None, Marquee, Signature, Corners };

// The tool as the stages see it.
struct StageTool {
  bool select = true, column = false, fill_sign = false;
  bool text_drag = true;  // dragging selects text
  AreaTool area = AreaTool::None;
  bool content_may_change = false;  // the page content may be edited (the corner tool's gate)
};

struct PageStageOut {
  PageCursor cursor = PageCursor::Unset;
  std::optional<std::pair<Vec2, std::string>> hover_tip;
  std::optional<folvex_render::inspect::LinkTarget> link_action;
  // A waiting click selected in this frame, as its own frame would have: the steps that take
  // a double click's selection (a redaction mark, a text markup) see this click in its place.
  std::optional<PointerFrame> late_click;
  bool words_unreadable = false;  // a word click on a page whose text could not be read
};

// A point of the displayed page (view space) lies in some glyph's box, edges included.
bool inside_glyph(const folvex_render::text::PageText& text, Vec2 view_point);

// Text selection on page p (nothing unless its text is cached and the pointer is on it). A
// double or triple click that comes before the page's text is read waits for it.
void text_selection_stage(DocView& view, const folvex_render::inspect::DocInfo& summary,
                          std::size_t p, const PageXform& xf, const PointerFrame& in,
                          const StageTool& tool, bool claimed, PageStageOut& out);
// Link tooltips, the pointing hand and, with the select tool, following.
void link_stage(const folvex_render::inspect::DocInfo& summary, std::size_t p, const PageXform& xf,
                const PointerFrame& in, const StageTool& tool, bool claimed, PageStageOut& out);
// The author (or type) and contents of the top-level comment under the pointer.
// With the summary's rectangle index it looks only at the comments near the pointer.
void comment_tip_stage(const folvex_render::inspect::DocInfo& summary,
                       const comments::RectIndex* index, std::size_t p, const PageXform& xf,
                       const PointerFrame& in, PageStageOut& out);

}  // namespace folvex_ui::canvas

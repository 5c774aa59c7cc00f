#pragma once
// The link tool on a page: every link outlined, a drag drawing a new link's rectangle, a click
// selecting a link and a double click asking for its properties. The tool never edits the
// document: it leaves requests in the view for the document area.
#include <cstddef>
#include <optional>
#include <span>

#include "folvex/annot/links.h"
#include "page_pointer.h"

struct ImDrawList;

namespace folvex_ui::canvas {

using LinkItems = std::span<const folvex_annot::links::LinkItem>;

// Screen points a link's rectangle is grown by on every side for the pointer to be over it.
constexpr float link_hit_margin = 2.0f;
// A drawn rectangle narrower or lower than this on the screen (after cutting it to the page)
// is dropped: it was a click, not a rectangle.
constexpr float min_link_drag = 4.0f;
// Two single clicks on one link closer than this (seconds) count as a double click.
constexpr double link_double_click = 0.5;

// What the stage needs of one visited page.
struct LinkStageCx {
  LinkItems links;  // the document's link list
  const folvex_render::inspect::DocInfo* summary = nullptr;
  std::size_t page = 0;
  PageXform xform;
  double now = 0;  // the input clock, seconds
};

// The index in `links` of the first link of the page whose grown screen rectangle holds the
// point; none when no link does.
std::optional<std::size_t> link_under(const LinkStageCx& cx, Vec2 point);

// Page cx.page's part of the frame's gesture; true when the stage keeps it (the comment step
// then leaves this page alone), false when it passes it on.
bool link_tool_stage(DocView& view, const LinkStageCx& cx, const PointerFrame& in,
                     PageStageOut& out);

// The outlines of the page's links and the rectangle being drawn, after the page.
void paint_link_tool(ImDrawList* dl, const DocView& view, const LinkStageCx& cx,
                     std::optional<Vec2> pointer);

}  // namespace folvex_ui::canvas

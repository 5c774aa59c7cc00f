#pragma once
// What the comment tools make: the annotation shape of a finished drawing, the edit that adds a
// new comment in the tool's style, the rectangle of a text box, the eraser's batch of edits, and
// which tool makes and which comments may be resized.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "folvex/annot/request.h"
#include "folvex/engine/edit.h"
#include "folvex/ui/comments/page_cx.h"

namespace folvex_ui::comments {

// Page units a square, oval, line or arrow must span; smaller drags make nothing.
constexpr double min_drawn_extent = 2.0;
// Page units between a callout's tip and its box; a shorter drag opens nothing.
constexpr double min_callout_drag = 8.0;
// A text box is this wide at least and at most (points), with this padding around its text.
constexpr double text_box_min_width = 40.0, text_box_max_width = 300.0;

// The shape a drawing tool makes from the gesture's page-space points (first and last are the
// ends of the drag), or none when the drawing is too small or has too few points.
std::optional<folvex_annot::Shape> drawn_shape(CommentTool tool, std::span<const PagePoint> points);
// Whether a click with the polygon or cloud tool finishes the drawing instead of adding a
// vertex: there are at least three vertices and it lies within close_reach of the first.
bool closes_polygon(const PageCx& cx, const Gesture::Draw& draw, canvas::Vec2 click);
// Whether an ink or eraser point is far enough (ink_step on the screen) from the last kept one.
bool keeps_point(const PageCx& cx, const Gesture::Draw& draw, canvas::Vec2 p);
// The edit that adds the shape on the page in the tool's style and with the author.
folvex_engine::Edit new_comment(std::size_t page, const CommentPrefs& prefs, CommentTool tool,
                                folvex_annot::Shape shape, std::string contents);
// The page-space rectangle whose top-left corner is the origin and that holds the text at the
// font size.
PageRect text_box_rect(PagePoint top_left, std::string_view text, double font_size);
// One "Erase" batch for the unlocked drawings of the page near the page-space path, highest
// index first, all sharing one copy of the path; none when no drawing is near.
std::optional<folvex_engine::Edit> erase(const PageCx& cx, std::span<const PagePoint> path);
// The point moved into the rectangle (which has min ≤ max on both axes).
canvas::Vec2 clamp_to(const canvas::Rect& r, canvas::Vec2 p);
// The tool that makes such a comment; never the replace, arrow or eraser tool.
std::optional<CommentTool> tool_for(const Annotation& a);
// The markup kind of a text-markup tool: 0 highlight, 1 underline, 2 strike-out, 3 squiggly.
std::optional<std::uint8_t> markup_kind(CommentTool tool);
// Drawings, stamps, rectangles, ovals and text boxes other than callouts.
bool resizable(const Annotation& a);

}  // namespace folvex_ui::comments

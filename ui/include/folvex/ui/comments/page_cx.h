#pragma once
// One page's context for the comment tools in one frame: the active tool, the page's screen
// transform, the document summary and the preferences; with the mapping between screen and page
// space and the tests that find the comment or the resize handle under the pointer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/comments/comment_view.h"
#include "folvex/ui/comments/prefs.h"
#include "folvex/ui/comments/rect_index.h"

namespace folvex_ui::comments {

// Pointer tolerances, in screen pixels.
constexpr float hit_slop = 3.0f;         // a comment is hit this far outside its rectangle
constexpr float handle_reach = 7.0f;     // a resize handle is grabbed this far from its point
constexpr float close_reach = 6.0f;      // a click this near the first vertex closes a polygon
constexpr float min_move = 2.0f;         // a shorter drag moves nothing
constexpr float min_resize = 4.0f;       // a resized comment keeps at least this size
constexpr float ink_step = 1.5f;         // ink and eraser points at least this far apart
constexpr float eraser_pixels = 6.0f;    // the eraser's reach on the screen

// The canvas's active tool as far as the comment tools care.
struct ActiveTool {
  enum class Kind : std::uint8_t { Select, Comment, FillSign, Other };
  Kind kind = Kind::Select;
  CommentTool comment = CommentTool::Note;  // with Kind::Comment
  bool operator==(const ActiveTool&) const = default;
};

// A resize handle: which edges it moves (see Gesture::Resize).
struct Handle {
  int hx = 0;
  int hy = 0;
  bool operator==(const Handle&) const = default;
};

// Where the pointer is this frame: the hover position, and the press origin while a button is
// down.
struct Pointer {
  std::optional<canvas::Vec2> hover;
  std::optional<canvas::Vec2> press_origin;
  bool any_down = false;
};

using Annotation = folvex_render::inspect::Annotation;
using PageRect = std::array<double, 4>;  // x0, y0, x1, y1 in page space

struct PageCx {
  ActiveTool tool;
  std::size_t page = 0;
  canvas::PageXform xform;
  const folvex_render::inspect::DocInfo* info = nullptr;
  const CommentPrefs* prefs = nullptr;
  // The grid of the summary's comment rectangles, when the caller keeps one: the pointer's
  // tests then look only near the point instead of over the page's whole list.
  const RectIndex* index = nullptr;
  bool editable = false;  // the document may be edited and permits annotation changes
  bool hidden = false;    // the view hides comments: nothing is hit, grabbed or erased

  // Screen to page space and its exact inverse.
  PagePoint to_user(canvas::Vec2 p) const;
  canvas::Vec2 to_screen(PagePoint p) const;
  // The page-space rectangle spanned by a screen rectangle's mapped corners, normalised.
  PageRect rect_to_user(const canvas::Rect& r) const;
  // A page-space rectangle on the screen, normalised.
  canvas::Rect rect_to_screen(const PageRect& r) const;
  // The screen rectangles a comment covers: one per quadrilateral of text markup, else its rect.
  std::vector<canvas::Rect> screen_rects(const Annotation& a) const;
  // The summary's annotations of this page (found by binary search; the list runs page by page).
  std::span<const Annotation> page_annotations() const;
  // The top-level comment of this page with that index, or null.
  const Annotation* find(std::size_t index) const;
  // The top-level comment under the point, the latest in list order; null when none.
  const Annotation* hit(canvas::Vec2 p) const;
  // Whether the point is on a top-level comment's screen rectangles, grown by the slop.
  bool hit_exactly(const Annotation& a, canvas::Vec2 p) const;
  // Where the comment is drawn this frame: moved or resized by the queued edit, else by the
  // gesture and the pointer, else where it is.
  canvas::Rect adjusted_rect(const Annotation& a, const Gesture* gesture,
                             std::optional<canvas::Vec2> pointer,
                             const folvex_engine::Edit* queued) const;
  // Screen pixels per page point along the page's screen width.
  float screen_scale() const;
  // Screen pixels per page unit along the screen axis that shows the fewer.
  float screen_scale_min() const;
};

// A comment of the page itself, not a reply or a pop-up.
bool top_level(const Annotation& a);
// Highlight, underline, strike-out or squiggly.
bool text_markup(const Annotation& a);

// The eight handle points of a screen rectangle in their fixed order, with their (hx, hy).
std::array<std::pair<canvas::Vec2, Handle>, 8> handles_of(const canvas::Rect& r);
// The resize handle of the comment under the point, or none (the handle test of the select
// tool): only for a resizable comment while comments may be changed.
std::optional<Handle> select_input(const Annotation* a, const PageCx& cx, canvas::Vec2 p);
// The screen rectangle a resize gesture makes from the comment's rectangle and the pointer.
canvas::Rect resized_rect(const canvas::Rect& r, const Gesture::Resize& resize,
                          canvas::Vec2 pointer);
// Whether the Fill & Sign tool hands this page's pointer input to the comment selection: only
// for its own items.
bool fill_grabs(const Pointer& pointer, const PageCx& cx, const CommentView& view);
// Whether the select tool's comment layer takes this page's pointer input: for every comment but
// text markup, which is left to text selection.
bool select_grabs(const Pointer& pointer, const PageCx& cx, const CommentView& view);

}  // namespace folvex_ui::comments

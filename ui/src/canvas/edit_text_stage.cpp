// The in-place editing of a page's own paragraphs and images: hit tests, drags, keys and their
// outlines.
#include "edit_text_stage.h"

#include <algorithm>
#include <vector>

#include "folvex/ui/edit_text_ui/inplace_view.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

namespace in_place {

namespace et = folvex_ui::edit_text_ui;
namespace edits = folvex_engine::edits;

// The accent (20, 115, 230) at the alphas the outlines use, premultiplied.
constexpr theme::Color accent{20, 115, 230, 255};
constexpr theme::Color faint{7, 40, 81, 89};
// Premultiplied, so the colour channels shrink with the alpha: at 179 of 255 the accent's 20, 115
// and 230 become 14, 81 and 161. A new alpha needs all four numbers changed together.
constexpr theme::Color hovered{14, 81, 161, 179};
constexpr theme::Color selected_fill{1, 5, 9, 10};
constexpr theme::Color open_fill{2, 9, 18, 20};
constexpr theme::Color white{255, 255, 255, 255};
constexpr float round_by = 2;

// The page's lists for this frame.
const et::PageContent& page_content(DocView& view, const EditTextStageCx& cx) {
  // Without an open editor the lists are asked for with a null document and a change count of 0.
  const folvex_cos::document::Document* doc =
      cx.doc && cx.doc->editor ? &cx.doc->editor->doc : nullptr;
  return view.inplace.content.get(doc, cx.doc ? cx.doc->changes : 0, cx.page, cx.frame);
}

// Page coordinates to screen pixels. It dereferences cx.summary, so callers must have passed the
// null check that both public functions begin with.
Rect screen_of(const EditTextStageCx& cx, const std::array<double, 4>& box) {
  return cx.xform.user_rect(*cx.summary, cx.page,
                            {static_cast<float>(box[0]), static_cast<float>(box[1]),
                             static_cast<float>(box[2]), static_cast<float>(box[3])});
}

// Entry i belongs to content.images[i]; the selection and the image edits carry that same index,
// so nothing may be skipped or reordered here.
std::vector<Rect> image_rects(const EditTextStageCx& cx, const et::PageContent& content) {
  std::vector<Rect> out;
  out.reserve(content.images.size());
  for (const auto& image : content.images) out.push_back(screen_of(cx, image.bbox));
  return out;
}

// In the order of content.blocks, but each box is larger than its paragraph by box_growth. Code
// that works out an edit must take that growth off again first.
std::vector<Rect> block_boxes(const EditTextStageCx& cx, const et::PageContent& content) {
  std::vector<Rect> out;
  out.reserve(content.blocks.size());
  for (const auto& block : content.blocks)
    out.push_back(screen_of(cx, block.bbox).grown(et::box_growth));
  return out;
}

// Edges can be grabbed only on a page shown upright or upside down.
bool horizontal(const EditTextStageCx& cx) {
  // The page's own rotation and the view's add up: 90 + 90 gives 180 and the edges work, 90 + 0
  // does not. A page outside the list counts as unrotated.
  const int own = cx.page < cx.summary->pages.size() ? cx.summary->pages[cx.page].rotation : 0;
  return (own + cx.xform.rotation) % 180 == 0;
}

// The view holds one editor for all its pages, so its presence alone does not say that it is open
// on this one.
bool editor_here(const DocView& view, std::size_t page) {
  return view.inplace.editor && view.inplace.editor->page == page;
}

// Searches from the end, so where rectangles overlap the later one wins: a point in both 0 and 2
// gives 2. An empty list or an absent pointer gives no index.
std::optional<std::size_t> topmost(const std::vector<Rect>& rects, std::optional<Vec2> at) {
  if (!at) return std::nullopt;
  for (std::size_t i = rects.size(); i-- > 0;)
    if (rects[i].contains(*at)) return i;
  return std::nullopt;
}

// The selected image's rectangle while it is dragged.
Rect image_preview(const et::SelectedImage& s, Vec2 pointer) {
  // Worked out from the rectangle and point stored at the press, not from the last frame's result,
  // so nothing accumulates during a drag. In the Selected mode it returns the start unchanged.
  if (s.mode == et::ImageMode::Moving) return et::moved(s.start, s.grab, pointer);
  if (s.mode == et::ImageMode::Resizing) return et::resized(s.start, s.anchor, pointer);
  return s.start;
}

std::optional<folvex_engine::Edit> image_moved(const EditTextStageCx& cx, std::size_t index,
                                               const Rect& to) {
  // The edit wants page coordinates, so the screen rectangle is mapped back; when that gives no
  // box there is no edit.
  const auto box = et::user_box(cx.xform, cx.summary->pages, cx.page, to);
  if (!box) return std::nullopt;
  folvex_engine::ImageEdit move{folvex_engine::ImageEdit::Move{{(*box)[0], (*box)[1], (*box)[2], (*box)[3]}}};
  return edits::EditImage{std::move(move), cx.page, index};
}

// The image part of the stage; true when it used the input.
bool image_step(DocView& view, const EditTextStageCx& cx, const et::PageContent& content,
                const PointerFrame& in, PageStageOut& out,
                std::optional<folvex_engine::Edit>& edit, bool& erased) {
  auto& inplace = view.inplace;
  const std::vector<Rect> rects = image_rects(cx, content);
  auto& sel = inplace.image;
  // The page's image list can become shorter than the stored index. Dropping the selection here is
  // what allows rects[sel->index] further down. A selection on another page is left alone.
  if (sel && sel->page == cx.page && sel->index >= rects.size()) sel.reset();
  const bool mine = sel && sel->page == cx.page;
  // A move or resize in progress comes before everything else and uses the input wherever the
  // pointer is. The point of the press stands in for a missing pointer.
  if (mine && sel->mode != et::ImageMode::Selected) {
    const Vec2 at = in.pointer.value_or(sel->grab);
    if (in.dragged && !in.drag_stopped) {
      out.cursor = sel->mode == et::ImageMode::Moving ? PageCursor::Move : PageCursor::ResizeFalling;
      return true;
    }
    // The preview depends on the mode, so it has to be taken before the mode goes back to
    // Selected. That reset also keeps the next frame from ending the same drag twice.
    const Rect to = image_preview(*sel, at);
    sel->mode = et::ImageMode::Selected;
    // A drag that ends on its starting rectangle queues no edit.
    if (!(to == sel->start)) edit = image_moved(cx, sel->index, to);
    return true;
  }
  // Only an image that is already selected can be dragged; the first click on one just selects it.
  if (mine && in.drag_started && in.press_origin) {
    const Rect& r = rects[sel->index];
    const Vec2 origin = *in.press_origin;
    // Corners are tried before the inside, since a point near a corner can also lie within the
    // rectangle and would otherwise start a move. The opposite corner becomes the fixed anchor.
    if (const auto corner = et::corner_near(r, origin)) {
      sel->mode = et::ImageMode::Resizing;
      sel->anchor = et::opposite_corner(r, *corner);
    } else if (r.contains(origin)) {
      sel->mode = et::ImageMode::Moving;
    }
    // A press that hit neither a corner nor the inside leaves the mode at Selected and goes on to
    // the hover and click handling below.
    if (sel->mode != et::ImageMode::Selected) {
      sel->grab = origin;
      sel->start = r;
      return true;
    }
  }
  // With the keyboard in a text field, Delete and Backspace belong to the text. The edit reads
  // sel->index, so it is built before the selection is reset.
  if (mine && cx.erase && !cx.text_focus) {
    edit = edits::EditImage{{folvex_engine::ImageEdit::Delete{}}, cx.page, sel->index};
    sel.reset();
    erased = true;
    return true;
  }
  const auto under = topmost(rects, in.pointer);
  // With no image under the pointer the input is handed on to block_step.
  if (!under) return false;
  const bool is_selected = mine && sel->index == *under;
  out.cursor = is_selected ? PageCursor::Move : PageCursor::PointingHand;
  // A click of either kind selects the image and closes the line editor; open_editor does the
  // reverse, so a selected image and an open paragraph exclude each other.
  if (in.clicked || in.generated_click || in.secondary_clicked) {
    inplace.drag.reset();
    inplace.editor.reset();
    sel = et::SelectedImage{cx.page, *under};
    sel->start = rects[*under];
    if (in.secondary_clicked) inplace.open_menu = true;
  }
  // Hovering alone counts as use, so a paragraph lying under an image does not react there.
  return true;
}

// The edit of a paragraph dragged from one screen box to another (both ungrown).
std::optional<folvex_engine::Edit> block_moved(const EditTextStageCx& cx,
                                               const folvex_edit::text::TextBlock& block,
                                               std::size_t index, et::BlockGrab kind,
                                               const Rect& from, const Rect& to) {
  // Both boxes go through the same mapping, so their differences come out in page units whatever
  // the zoom.
  const auto a = et::user_box(cx.xform, cx.summary->pages, cx.page, from);
  const auto b = et::user_box(cx.xform, cx.summary->pages, cx.page, to);
  if (!a || !b) return std::nullopt;
  folvex_edit::text::BlockStyle style;
  const double dx = (*b)[0] - (*a)[0], dy = (*b)[1] - (*a)[1];
  if (kind == et::BlockGrab::Move) {
    style.offset = std::array<double, 2>{dx, dy};
  } else {
    // An edge drag changes the width by the difference of the two boxes, added to the paragraph's
    // own width. For a 200 wide paragraph whose left edge goes from 100 to 80, grown is 20 and dx
    // is -20: the width becomes 220 and the offset -20. Dragging the right edge leaves dx at 0 and
    // sets the width alone.
    const double grown = ((*b)[2] - (*b)[0]) - ((*a)[2] - (*a)[0]);
    style.width = (block.bbox[2] - block.bbox[0]) + grown;
    if (dx != 0) style.offset = std::array<double, 2>{dx, 0};
  }
  // The text goes along unchanged; only the style differs.
  return edits::EditTextBlock{std::move(style), block.text, cx.page, index};
}

// Opens the paragraph in the line editor, any other one dropped.
void open_editor(DocView& view, const EditTextStageCx& cx, const et::PageContent& content,
                 std::size_t index, const Rect& grown) {
  const auto& block = content.blocks[index];
  et::LineEditor editor = et::open_line(block, cx.page, index, grown);
  // How wide the field may get depends on the right edges of both the page and the visible area.
  editor.width_limit = et::field_width_limit(grown, editor.multi_line, cx.xform.rect.x1, cx.visible.x1);
  view.inplace.image.reset();
  view.inplace.editor = std::move(editor);
}

bool block_step(DocView& view, const EditTextStageCx& cx, const et::PageContent& content,
                const PointerFrame& in, PageStageOut& out,
                std::optional<folvex_engine::Edit>& edit) {
  auto& inplace = view.inplace;
  const std::vector<Rect> boxes = block_boxes(cx, content);
  auto& drag = inplace.drag;
  if (drag && drag->page == cx.page) {
    // The drag outlives frames while the paragraph list may change, so an index past its end
    // cancels the drag.
    if (drag->block >= boxes.size()) {
      drag.reset();
      return false;
    }
    const bool edge = drag->kind != et::BlockGrab::Move;
    out.cursor = edge ? PageCursor::ResizeAcross : PageCursor::Grabbing;
    // The drag goes on only while a button is still down; otherwise it is finished below.
    if (in.dragged && !in.drag_stopped && in.any_down) return true;
    // Takes off the growth of block_boxes, so that from and to are the paragraph's true box.
    const Rect from = boxes[drag->block].grown(-et::box_growth);
    const Rect to = et::dragged_block(from, drag->kind, drag->grab, in.pointer.value_or(drag->grab));
    // The slot is emptied before the edit is built, so the copy supplies the paragraph and the
    // kind of drag.
    const et::BlockDrag done = *drag;
    drag.reset();
    // A release with a modifier held belongs to the object selection's gestures, not to this one.
    if (!(to == from) && !in.shift && !in.alt)
      edit = block_moved(cx, content.blocks[done.block], done.block, done.kind, from, to);
    return true;
  }
  const bool open_here = editor_here(view, cx.page);
  const bool handles = horizontal(cx);
  // While the editor is open on this page no paragraph drag starts, and a press and pull falls
  // through to the hover code.
  if (in.drag_started && in.press_origin && !open_here) {
    // Tested where the button went down, not where the pointer has got to since.
    const et::Grab g = et::grab_at(boxes, handles, in.press_origin->x, in.press_origin->y);
    if (g.part != et::part_none && g.index < boxes.size()) {
      const et::BlockGrab kind = g.part == et::part_left    ? et::BlockGrab::Left
                                 : g.part == et::part_right ? et::BlockGrab::Right
                                                            : et::BlockGrab::Move;
      drag = et::BlockDrag{cx.page, g.index, *in.press_origin, kind};
      inplace.image.reset();
      return true;
    }
  }
  if (!in.pointer) return false;
  // An open editor also turns off the edges, so hovering near one gives the text cursor and not
  // the resize cursor.
  const et::Grab g = et::grab_at(boxes, handles && !open_here, in.pointer->x, in.pointer->y);
  if (g.part == et::part_none || g.index >= boxes.size()) return false;
  out.cursor = g.part == et::part_body || open_here ? PageCursor::Text : PageCursor::ResizeAcross;
  if (in.clicked || in.generated_click) open_editor(view, cx, content, g.index, boxes[g.index]);
  return true;
}

void handle_bars(ImDrawList* dl, const Rect& box) {
  // Half the box's height within 14 to 28 pixels: a 40 pixel box gets bars of 20, a 20 pixel box
  // 14 and a 100 pixel box 28.
  const float h = std::clamp(box.height() / 2, 14.0f, 28.0f);
  const float cy = box.centre().y;
  for (const float x : {box.x0, box.x1}) {
    const ImVec2 a(x - 3.5f, cy - h / 2), b(x + 3.5f, cy + h / 2);
    dl->AddRectFilled(a, b, col(white), round_by);
    dl->AddRect(a, b, col(accent), round_by, 0, 1.0f);
  }
}

void paint_images(ImDrawList* dl, const DocView& view, const EditTextStageCx& cx,
                  const std::vector<Rect>& rects, const PointerFrame& in) {
  for (const Rect& r : rects) dl->AddRect(im({r.x0, r.y0}), im({r.x1, r.y1}), col(faint), 0, 0, 0.75f);
  const auto& sel = view.inplace.image;
  // The view is const here, so an index past the list is passed over rather than reset.
  const bool mine = sel && sel->page == cx.page && sel->index < rects.size();
  if (const auto under = topmost(rects, in.pointer); under && !(mine && sel->index == *under)) {
    const Rect& r = rects[*under];
    dl->AddRect(im({r.x0, r.y0}), im({r.x1, r.y1}), col(hovered), 0, 0, 1.5f);
  }
  if (!mine) return;
  const Rect& r = rects[sel->index];
  dl->AddRectFilled(im({r.x0, r.y0}), im({r.x1, r.y1}), col(selected_fill));
  dl->AddRect(im({r.x0, r.y0}), im({r.x1, r.y1}), col(accent), 0, 0, 1.5f);
  for (const Vec2 c : et::corners(r)) {
    const float half = et::handle_side / 2;
    dl->AddRectFilled(im({c.x - half, c.y - half}), im({c.x + half, c.y + half}), col(white));
    dl->AddRect(im({c.x - half, c.y - half}), im({c.x + half, c.y + half}), col(accent), 0, 0, 1.0f);
  }
  if (sel->mode != et::ImageMode::Selected && in.pointer) {
    // The same function that decides the final rectangle in image_step, so the image lands where
    // the outline showed it.
    const Rect to = image_preview(*sel, *in.pointer);
    dl->AddRect(im({to.x0, to.y0}), im({to.x1, to.y1}), col(accent), 0, 0, 1.0f);
  }
}

void paint_blocks(ImDrawList* dl, const DocView& view, const EditTextStageCx& cx,
                  const std::vector<Rect>& boxes, const PointerFrame& in) {
  for (const Rect& b : boxes)
    dl->AddRect(im({b.x0, b.y0}), im({b.x1, b.y1}), col(faint), round_by, 0, 0.75f);
  const bool open_here = editor_here(view, cx.page);
  // The editor's line is used as the paragraph's index in boxes.
  const std::optional<std::size_t> open =
      open_here ? std::optional(view.inplace.editor->line) : std::nullopt;
  if (open && *open < boxes.size()) {
    // Where the field lies, grown or shrunk with what is typed; the paragraph's box until then.
    const Rect& b = view.inplace.editor->field_rect.value_or(boxes[*open]);
    const Rect f = b.grown(1);
    dl->AddRectFilled(im({f.x0, f.y0}), im({f.x1, f.y1}), col(open_fill), round_by);
    dl->AddRect(im({b.x0, b.y0}), im({b.x1, b.y1}), col(accent), round_by, 0, 1.5f);
  }
  const auto& drag = view.inplace.drag;
  if (drag && drag->page == cx.page && drag->block < boxes.size() && in.pointer) {
    const Rect from = boxes[drag->block].grown(-et::box_growth);
    // Dragged as the true box and grown again afterwards, so the preview matches the other
    // outlines.
    const Rect to = et::dragged_block(from, drag->kind, drag->grab, *in.pointer).grown(et::box_growth);
    dl->AddRect(im({to.x0, to.y0}), im({to.x1, to.y1}), col(accent), round_by, 0, 1.5f);
    if (drag->kind != et::BlockGrab::Move) handle_bars(dl, to);
    // No hover highlight is drawn while a paragraph is being dragged.
    return;
  }
  if (!in.pointer) return;
  const bool handles = horizontal(cx) && !open_here;
  const et::Grab g = et::grab_at(boxes, handles, in.pointer->x, in.pointer->y);
  // The open paragraph already has its outline. With no editor open, the empty optional equals no
  // index.
  if (g.part == et::part_none || g.index >= boxes.size() || open == g.index) return;
  const Rect& b = boxes[g.index];
  const Rect f = b.grown(1);
  dl->AddRectFilled(im({f.x0, f.y0}), im({f.x1, f.y1}), col(open_fill), round_by);
  dl->AddRect(im({b.x0, b.y0}), im({b.x1, b.y1}), col(accent), round_by, 0, 1.5f);
  if (handles) handle_bars(dl, b);
}

}  // namespace in_place

namespace et = folvex_ui::edit_text_ui;

bool edit_text_stage(DocView& view, const EditTextStageCx& cx, const PointerFrame& in,
                     PageStageOut& out, std::optional<folvex_engine::Edit>& edit, bool& erased) {
  if (!cx.summary || cx.page >= cx.summary->pages.size()) return false;
  const et::PageContent& content = in_place::page_content(view, cx);
  // Images get the input first; paragraphs see only what image_step left.
  if (in_place::image_step(view, cx, content, in, out, edit, erased)) return true;
  return in_place::block_step(view, cx, content, in, out, edit);
}

void paint_edit_text(ImDrawList* dl, DocView& view, const EditTextStageCx& cx,
                     const PointerFrame& in) {
  if (!cx.summary || cx.page >= cx.summary->pages.size()) return;
  const et::PageContent& content = in_place::page_content(view, cx);
  // Paragraphs are painted first so that image outlines and corner handles lie over them, in line
  // with the order of the hit tests.
  in_place::paint_blocks(dl, view, cx, in_place::block_boxes(cx, content), in);
  in_place::paint_images(dl, view, cx, in_place::image_rects(cx, content), in);
}

}  // namespace folvex_ui::canvas

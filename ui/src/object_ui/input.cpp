// The selection gestures of one page: modified clicks, marquees and moving the group.
#include "folvex/ui/object_ui/input.h"

#include <algorithm>
#include <cmath>

#include "folvex/engine/document.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::object_ui {

namespace {

using canvas::Rect;
using canvas::Vec2;

bool same_object(const EditableObject& a, const EditableObject& b) {
  // Compares the target alone, so an object whose rectangle or text differs from an earlier
  // reading still counts as the same one.
  return a.target == b.target;
}

// Touching edges count: a box ending at x = 10 meets an area starting at x = 10.
bool meets(const Rect& a, const Rect& b) {
  return a.x0 <= b.x1 && a.x1 >= b.x0 && a.y0 <= b.y1 && a.y1 >= b.y0;
}

// Puts the corners in order whichever way the drag went: (50, 80) to (20, 30) gives {20, 30, 50,
// 80}.
Rect spanned(Vec2 a, Vec2 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Rectangles that don't overlap give an inverted result, with x1 below x0 or y1 below y0. Callers
// must test the size before using it as an area.
Rect clipped(const Rect& r, const Rect& to) {
  return {std::max(r.x0, to.x0), std::max(r.y0, to.y0), std::min(r.x1, to.x1),
          std::min(r.y1, to.y1)};
}

// The object under the pointer: added items first, then paragraphs, then images, each list
// from its last object, the one drawn on top.
std::optional<std::size_t> object_under(const std::vector<EditableObject>& listed,
                                        const PageInput& in, Vec2 at) {
  for (const auto kind : {folvex_edit::objects::TargetKind::AddedItem,
                          folvex_edit::objects::TargetKind::Paragraph,
                          folvex_edit::objects::TargetKind::Image}) {
    for (std::size_t i = listed.size(); i-- > 0;) {
      if (listed[i].target.kind != kind) continue;
      // The box is widened by hit_margin, so a press just beside a thin object still finds it.
      if (screen_box(listed[i], in.xform, *in.summary, in.page).grown(hit_margin).contains(at))
        return i;
    }
  }
  return std::nullopt;
}

void say(ObjectSelection& s, std::string_view text) { s.notice = std::string(i18n::t(text)); }

// An emptied selection with no gesture left is no selection.
void settle(ObjectSelection& s) {
  // While a marquee runs, an empty selection has to keep its page and start point, which clear()
  // would drop.
  if (s.objects.empty() && s.gesture == Gesture::None) s.clear();
}

// Start and current begin equal, so a press let go without movement measures as zero distance. The
// page must be set too: input() continues a gesture only where s.page is the page being handled.
void start_gesture(ObjectSelection& s, std::size_t page, Vec2 at, bool marquee, Gesture g) {
  s.page = page;
  s.start = s.current = at;
  s.marquee = marquee;
  s.gesture = g;
}

void end_marquee(ObjectSelection& s, const PageInput& in, const folvex_engine::Document& doc) {
  // Kept before the reset below, because the mode still decides whether the old objects go.
  const Gesture mode = s.gesture;
  s.gesture = Gesture::None;
  const Rect area = clipped(spanned(s.start, s.current), in.xform.rect);
  if (mode == Gesture::Replace) s.objects.clear();
  // Both sides must exceed the slop, so a click or a nearly straight drag adds nothing.
  if (area.width() > gesture_slop && area.height() > gesture_slop) {
    if (const Listing listed = s.inventory(doc, in.page)) {
      // The group grows in a copy. If it passes max_selected, the selection stays as it was
      // instead of taking an arbitrary part of the marquee.
      std::vector<EditableObject> grown = s.objects;
      for (const EditableObject& o : *listed) {
        if (!meets(screen_box(o, in.xform, *in.summary, in.page), area)) continue;
        if (std::ranges::any_of(grown, [&](const auto& g) { return same_object(g, o); })) continue;
        grown.push_back(o);
        // One object over the limit is enough to know the result, so the rest of the page isn't
        // tested.
        if (grown.size() > max_selected) break;
      }
      if (grown.size() > max_selected) {
        say(s, too_many_text);
      } else {
        s.objects = std::move(grown);
      }
    }
  }
  settle(s);
}

void end_move(ObjectSelection& s, const PageInput& in, const folvex_engine::Document& doc,
              InputResult& out) {
  const float dx = s.start.x - s.current.x, dy = s.start.y - s.current.y;
  const float distance = std::hypot(dx, dy);
  // A double click that stayed in place drops the whole selection. clear() also ends the gesture,
  // hence the return before the reset below.
  if (distance <= gesture_slop && in.double_release) {
    s.clear();
    return;
  }
  s.gesture = Gesture::None;
  // The gesture has already ended here, so a dropped drag leaves the objects drawn at their old
  // place.
  if (distance <= gesture_slop || in.slot_taken) return;
  const Vec2 from = in.xform.screen_to_view(s.start), to = in.xform.screen_to_view(s.current);
  const auto offset = doc.object_move_offset(in.page, to.x - from.x, to.y - from.y);
  if (!offset) {
    say(s, unmoved_text);
    return;
  }
  const double ox = (*offset)[0], oy = (*offset)[1];
  // s.objects keeps the old rectangles. The shifted copy goes to s.expected, where prepare() takes
  // it once the document's change count differs and looks for the objects at those places. An
  // offset of (5, -3) turns {10, 20, 30, 40} into {15, 17, 35, 37}.
  std::vector<EditableObject> moved = s.objects;
  for (EditableObject& o : moved) o.rect = {o.rect[0] + ox, o.rect[1] + oy, o.rect[2] + ox, o.rect[3] + oy};
  s.expected = std::move(moved);
  out.edit = folvex_engine::edits::MoveObjects{s.targets(), in.page, ox, oy};
}

// A press with Shift, Ctrl or Command: the object under it joins or leaves the group, or an
// added marquee starts on empty space.
void modified_press(ObjectSelection& s, const PageInput& in, const std::vector<EditableObject>& listed,
                    Vec2 at, InputResult& out) {
  // A group lives on one page, so a modified press on another page starts afresh. The object open
  // for single editing joins first: a Shift-click on a second object then selects both.
  if (s.page != in.page) {
    s.clear();
    s.page = in.page;
    if (in.single) {
      const auto open = std::ranges::find(listed, *in.single, &EditableObject::target);
      if (open != listed.end()) s.objects.push_back(*open);
    }
  }
  if (const auto hit = object_under(listed, in, at)) {
    const auto selected = std::ranges::find(s.objects, listed[*hit].target, &EditableObject::target);
    if (selected != s.objects.end()) {
      s.objects.erase(selected);
    } else if (s.objects.size() >= max_selected) {
      say(s, too_many_text);
    } else {
      s.objects.push_back(listed[*hit]);
    }
  } else {
    start_gesture(s, in.page, at, true, Gesture::Add);
  }
  out.leave_single = true;
  out.current_page = in.page;
  // Taking out the last object ends the selection, while a marquee just started survives because
  // its gesture is set.
  settle(s);
}

}  // namespace

InputResult input(ObjectSelection& s, const PageInput& in, const folvex_engine::Document& doc) {
  InputResult out;
  if (!in.summary || in.page >= in.summary->pages.size()) return out;
  // The pointer must also be inside the visible area: a part of the page that is scrolled out of
  // view takes no presses.
  const bool on_page = in.pointer && in.xform.rect.contains(*in.pointer) &&
                       in.visible.contains(*in.pointer);
  const bool here = s.page == in.page;

  if (in.text_pending) {
    // The second condition follows a press already noted on this page. s.pressed takes in.down, so
    // the frame of the release is still handled and the one after it is not.
    if ((in.pressed && on_page && in.modified) || (s.pressed && s.press_page == in.page)) {
      s.edit_press = true;
      s.pressed = in.down;
      s.press_page = in.page;
      if (in.modified) say(s, pending_text);
      out.used = true;
    }
    return out;
  }

  // A gesture on this page runs until the button is let go.
  if (here && s.gesture != Gesture::None) {
    // Without a pointer position the last one stands. The update comes before the release test, so
    // the gesture ends where the button was let go.
    if (in.pointer) s.current = *in.pointer;
    out.used = true;
    out.cursor = s.marquee ? Cursor::Crosshair : Cursor::ClosedHand;
    if (in.down) return out;
    if (s.marquee) {
      end_marquee(s, in, doc);
    } else {
      end_move(s, in, doc, out);
    }
    return out;
  }

  if (!on_page) {
    out.used = here && !s.objects.empty();
    return out;
  }
  const Vec2 at = *in.pointer;
  if (!in.pressed) {
    if (here && !s.objects.empty()) {
      out.used = true;
      if (bounding_rect(s.objects, in.xform, *in.summary, in.page).contains(at))
        out.cursor = Cursor::OpenHand;
    }
    return out;
  }

  const Listing listed = s.inventory(doc, in.page);
  if (!listed) {
    if (in.modified) {
      say(s, unreadable_text);
      out.used = true;
    }
    return out;
  }
  if (in.modified) {
    modified_press(s, in, *listed, at, out);
    out.used = true;
    return out;
  }
  // The box around the whole group counts, gaps between its objects included. A double press is
  // left out, so it falls through to the clear below and can reach a single object.
  if (here && !s.objects.empty() && !in.double_press &&
      bounding_rect(s.objects, in.xform, *in.summary, in.page).contains(at)) {
    // A move only needs a gesture other than None; the false for marquee is what sends the release
    // to end_move().
    start_gesture(s, in.page, at, false, Gesture::Replace);
    out.used = true;
    out.cursor = Cursor::ClosedHand;
    return out;
  }
  // Must come before start_gesture(), since clear() resets the page and the gesture.
  s.clear();
  if (object_under(*listed, in, at)) return out;  // opened alone by the single-object editing
  out.leave_single = true;
  start_gesture(s, in.page, at, true, Gesture::Replace);
  out.current_page = in.page;
  out.used = true;
  out.cursor = Cursor::Crosshair;
  return out;
}

}  // namespace folvex_ui::object_ui

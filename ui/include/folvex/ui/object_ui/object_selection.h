#pragma once
// Several objects of one page selected together and moved as a group: the per-view selection,
// its cache of the pages' objects, the rule that finds the moved objects again after the
// document changed, the modifier test and the selection's bounding rectangle.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/edit/objects.h"
#include "folvex/platform/window_input.h"
#include "folvex/ui/canvas/page_xform.h"

namespace folvex_engine {
struct Document;
}
namespace folvex_render::inspect {
struct DocInfo;
}

namespace folvex_ui::object_ui {

using folvex_edit::objects::EditableObject;
using folvex_edit::objects::ObjectTarget;

constexpr std::size_t max_selected = 1000;  // the most one move edit takes
constexpr std::size_t cached_pages = 8;     // inventories kept before the cache starts afresh
constexpr double match_tolerance = 0.01;    // a moved box is found again within this, in points
constexpr float gesture_slop = 3;           // points a press travels before it counts as a drag
constexpr float hit_margin = 2;             // points an object's box grows by for hit tests

// A page's objects as the engine lists them, or its reason for not listing them.
using Listing = std::expected<std::vector<EditableObject>, std::string>;
// Reads the objects of a page (the engine's editable_objects, or a stand-in in tests).
using PageReader = std::function<Listing(std::size_t page)>;

enum class Gesture : std::uint8_t { Replace = 0, Add = 1, None = 2 };

struct ObjectSelection {
  std::optional<std::uint64_t> revision;  // the change counter `cache` was read at
  std::optional<std::size_t> page;        // the page the selection belongs to
  // A press seen while a text edit was pending: the button was down then, on this page.
  bool pressed = false;
  std::size_t press_page = 0;
  std::vector<EditableObject> objects;  // in selection order, at most max_selected
  // After a queued move: the selected objects where the move puts them.
  std::optional<std::vector<EditableObject>> expected;
  std::optional<std::string> notice;      // for the tool pane
  std::map<std::size_t, Listing> cache;   // page → its objects, at most cached_pages pages
  canvas::Vec2 start, current;            // screen points of the gesture in progress
  bool marquee = false;                   // the gesture draws a rectangle, else it moves
  Gesture gesture = Gesture::None;
  bool edit_press = false;  // a press reached a page while a text edit was pending
  bool inactive = false;    // the view is not in front: nothing runs for it

  // The page's objects, from the cache or read (errors kept like results); a full cache is
  // emptied before a ninth page joins it.
  Listing inventory(std::size_t page, const PageReader& read);
  Listing inventory(const folvex_engine::Document& doc, std::size_t page);
  // Once per frame with the content tool: when the change counter moved, the cache goes and the
  // objects of a queued move are looked for where the move put them; the selection follows
  // them or is cleared.
  void prepare(std::uint64_t changes, const PageReader& read);
  void prepare(const folvex_engine::Document& doc);
  // No selection and no gesture; the notice stays.
  void clear();
  // The selection as the engine's move names it, in selection order.
  std::vector<ObjectTarget> targets() const;
};

// The objects of `current` that `expected` names after a change: same kind, label and text and
// each coordinate within match_tolerance, one current object for each expected one and none
// taken twice; nothing when any is missing or ambiguous.
std::optional<std::vector<EditableObject>> find_again(std::span<const EditableObject> expected,
                                                      std::span<const EditableObject> current);

// Shift, Ctrl or Command held: as recorded with this frame's primary press when there was one,
// else as held now.
bool modified(std::span<const folvex_platform::window::InputEvent> events,
              const folvex_platform::window::Modifiers& now);

// An object's box on the screen.
canvas::Rect screen_box(const EditableObject& object, const canvas::PageXform& xf,
                        const folvex_render::inspect::DocInfo& summary, std::size_t page);
// The union of the objects' screen boxes; empty (min +inf, max −inf) for none.
canvas::Rect bounding_rect(std::span<const EditableObject> objects, const canvas::PageXform& xf,
                           const folvex_render::inspect::DocInfo& summary, std::size_t page);

// "{n} object selected" / "{n} objects selected" in the interface's language.
std::string count_text(std::size_t n);

}  // namespace folvex_ui::object_ui

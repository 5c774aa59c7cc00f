#pragma once
// The view's form-preparation selection, shared by the Fields tab and the form tools on the
// page: a primary widget and further ones, each named by its field and the widget's index among
// the field's widgets.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folvex_ui::prepare {

struct Target {
  std::string name;
  std::size_t widget = 0;
  bool operator==(const Target &) const = default;
};

// The gesture in progress on a page: a field tool's rectangle drawn, a marquee, or the primary
// widget moved or resized by one corner (on the left or right edge, the top or bottom edge, as
// the screen shows it); the screen points where the press began and where the pointer is now.
struct Drag {
  enum class Kind : std::uint8_t { Draw, Marquee, Move, Resize };
  Kind kind = Kind::Draw;
  std::size_t page = 0;
  float start_x = 0, start_y = 0, now_x = 0, now_y = 0;
  bool moves_left = false, moves_top = false;
  bool adds = false;  // a marquee begun with Shift or Command keeps the selection it found
};

struct PrepareView {
  std::optional<Target> primary;
  std::vector<Target> further;
  std::optional<Drag> drag;
  // The number of fields when an "Add field" was queued, until it has been carried out.
  std::optional<std::size_t> awaiting_new;
  // The selection as a marquee found it (primary first), put back when it is cancelled.
  std::optional<std::vector<Target>> before_marquee;
  // Set by a cancelled gesture: the pointer is left alone until every button is up.
  bool hold_until_release = false;

  bool selected(const Target &target) const;
  // The distinct field names of the selected widgets, the primary's first, in selection order.
  std::vector<std::string> names() const;
  // Without extend (or with nothing selected) the target alone; with extend it joins the
  // selection, or leaves it when it was in it (the first further one then becomes primary).
  void select(const Target &target, bool extend);
  // Adds the target at the end unless it is selected; it becomes primary when none is.
  void add(const Target &target);
  // Makes a selected or new target the primary; the old primary stays selected.
  void make_primary(const Target &target);
  void clear();
};

} // namespace folvex_ui::prepare

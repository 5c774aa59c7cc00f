// Corners, moved and resized rectangles, cancelled marquees and deleting selected fields.
#include "folvex/ui/prepare/selecting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace folvex_ui::prepare {

// Corners are tried from the top left, so on a rectangle small enough for their reaches to
// overlap, the first one in this order wins.
std::optional<Corner> corner_at(const canvas::Rect &r, canvas::Vec2 pointer) {
  const std::array<Corner, 4> corners = {{{{r.x0, r.y0}, true, true},
                                          {{r.x1, r.y0}, false, true},
                                          {{r.x0, r.y1}, true, false},
                                          {{r.x1, r.y1}, false, false}}};
  for (const Corner &c : corners) {
    if (std::hypot(pointer.x - c.point.x, pointer.y - c.point.y) <= corner_reach) return c;
  }
  return std::nullopt;
}

// Drawing and marquee drags leave the rectangle as it is, a move shifts both corners, and a resize
// goes on to the code below.
canvas::Rect dragged(const canvas::Rect &r, const Drag &drag, canvas::Vec2 delta) {
  switch (drag.kind) {
    case Drag::Kind::Draw:
    case Drag::Kind::Marquee: return r;
    case Drag::Kind::Move: return {r.x0 + delta.x, r.y0 + delta.y, r.x1 + delta.x, r.y1 + delta.y};
    case Drag::Kind::Resize: break;
  }
  // A resize moves one vertical and one horizontal side, chosen by the drag's flags, and the
  // opposite corner stays put.
  canvas::Rect out = r;
  (drag.moves_left ? out.x0 : out.x1) += delta.x;
  (drag.moves_top ? out.y0 : out.y1) += delta.y;
  // A side may be dragged past the opposite one: with x from 10 to 50, moving the left side by 60
  // gives 70 and 50, which are put back in order as 50 to 70.
  return {std::min(out.x0, out.x1), std::min(out.y0, out.y1), std::max(out.x0, out.x1),
          std::max(out.y0, out.y1)};
}

void cancel_marquee(PrepareView &view) {
  view.drag.reset();
  view.hold_until_release = true;
  // Without a saved selection the drag still ends, and the current selection stays.
  if (!view.before_marquee) return;
  // The saved list has the primary first and the further targets after it. An empty one means
  // nothing was selected before, so the selection stays cleared.
  std::vector<Target> saved = std::move(*view.before_marquee);
  view.before_marquee.reset();
  view.clear();
  if (saved.empty()) return;
  view.primary = saved.front();
  view.further.assign(saved.begin() + 1, saved.end());
}

std::optional<folvex_engine::Edit> delete_selected(PrepareView &view) {
  if (!view.primary) return std::nullopt;
  // The names must be collected before the selection is cleared. They are unique, so a field with
  // several selected widgets is deleted once.
  const std::vector<std::string> names = view.names();
  view.clear();
  namespace ed = folvex_engine::edits;
  if (names.size() == 1) return folvex_engine::Edit{ed::DeleteField{names.front()}};
  // Several fields go into one batch, so the caller gets a single edit whatever the number.
  ed::Batch batch{fmt::format("Delete {} fields", names.size()), {}};
  for (const std::string &name : names) batch.edits.push_back(folvex_engine::Edit{ed::DeleteField{name}});
  return folvex_engine::Edit{std::move(batch)};
}

void take_new_field(PrepareView &view, std::span<const folvex_forms::Field> fields) {
  // Taking the count also empties it, so later calls do nothing until a new field is awaited
  // again.
  const auto counted = std::exchange(view.awaiting_new, std::nullopt);
  if (!counted) return;
  // More fields than before means one was added, and the last in the list is taken as the new one.
  if (fields.size() > *counted) {
    view.clear();
    view.primary = Target{fields.back().name, 0};
    return;
  }
  if (!view.primary) return;
  // With no additional field, the new widget may have joined the selected field, as a further
  // radio button does. Its last widget is then selected.
  for (const auto &f : fields) {
    if (f.name != view.primary->name || f.widgets.empty()) continue;
    view.clear();
    view.primary = Target{f.name, f.widgets.size() - 1};
    return;
  }
}

// The first widget found on the page becomes the primary, and the rest follow in field order.
void select_all(PrepareView &view, std::span<const folvex_forms::Field> fields, std::size_t page) {
  view.clear();
  for (const folvex_forms::Field &f : fields)
    for (std::size_t i = 0; i < f.widgets.size(); ++i)
      if (f.widgets[i].page == page) view.add(Target{f.name, i});
}

} // namespace folvex_ui::prepare

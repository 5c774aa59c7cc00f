#pragma once
// Selected widgets handled without a tool: the corner a press grabs, a rectangle after a move
// or a resize, a marquee given up, and deleting the selected fields.
#include <optional>
#include <span>

#include "folvex/forms/field.h"

#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/prepare/prepare_view.h"

namespace folvex_ui::prepare {

// How close to a corner of the primary widget a press grabs it, in screen points.
constexpr float corner_reach = 6.0f;

struct Corner {
  canvas::Vec2 point;
  bool moves_left = false, moves_top = false;
  bool operator==(const Corner &) const = default;
};

// The first corner within reach, tested top-left, top-right, bottom-left, bottom-right.
std::optional<Corner> corner_at(const canvas::Rect &screen, canvas::Vec2 pointer);
// The screen rectangle after the pointer travelled by `delta` in the drag: moved whole, or the
// grabbed corner's edges shifted and the result normalised (a corner dragged past the opposite
// one flips the rectangle). Drawing and marquees leave it alone.
canvas::Rect dragged(const canvas::Rect &screen, const Drag &drag, canvas::Vec2 delta);
// Every widget on the page (zero-based), in the fields' order and each field's widget order: the
// first becomes the primary; none leaves the selection empty.
void select_all(PrepareView &view, std::span<const folvex_forms::Field> fields, std::size_t page);
// Ends the gesture, puts back the selection from before a marquee and holds the pointer.
void cancel_marquee(PrepareView &view);
// Empties the selection and deletes its fields, whole: "Delete field" for one, a batch
// "Delete {n} fields" for more; none with nothing selected.
std::optional<folvex_engine::Edit> delete_selected(PrepareView &view);

// After a queued "Add field" was carried out: the new field (the last of more fields than were
// counted) becomes the selection, or the primary's last widget when a radio button joined its
// group. Nothing without a count waiting.
void take_new_field(PrepareView &view, std::span<const folvex_forms::Field> fields);

} // namespace folvex_ui::prepare

#pragma once
// Lining up, spreading out and equalising the selected widgets: the operations of the page's
// context menu, each one batch edit and so one undo step.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "folvex/engine/edit.h"
#include "folvex/forms/field.h"
#include "folvex/ui/prepare/prepare_view.h"

namespace folvex_ui::prepare {

enum class Arrange : std::uint8_t {
  Left, Right, Top, Bottom, CenterHorizontally, CenterVertically,
  DistributeHorizontally, DistributeVertically, SameWidth, SameHeight, SameSize,
};

// The undo label of the operation's batch: "Align fields", "Distribute fields" or
// "Match field sizes".
std::string_view arrange_label(Arrange op);

// The batch that moves the other widgets relative to the reference (alignment and sizes: the
// reference stays) or spreads all of them with equal gaps (distribution: the reference takes
// part, three widgets at least). Entries whose field or widget is gone are skipped; widgets that
// would not move drop out. None when nothing would change.
std::optional<folvex_engine::Edit> arrange(std::span<const folvex_forms::Field> fields,
                                           const Target &reference,
                                           std::span<const Target> others, Arrange op);

} // namespace folvex_ui::prepare

#pragma once
// A comparison of two open documents as the Compare tab shows it, what the tab asks for, and the
// pieces the tab draws its list from: the counts, the three buttons and one difference's row.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "folvex/compare/compare.h"
#include "folvex/engine/document.h"
#include "folvex/platform/window_frame.h"
#include "folvex/quarn-ui/buttons.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::compare_ui {

// The comparison the application holds: the result, which difference is selected and the two
// documents it was made of (the newer one carries the differences).
struct CompareState {
  std::optional<std::size_t> selected;
  folvex_compare::Comparison result;
  folvex_engine::DocId older;
  folvex_engine::DocId newer;
};

struct CompareAction {
  enum class Kind : std::uint8_t { Select, MarkAsComments, Report, Clear };
  Kind kind = Kind::Select;
  std::size_t index = 0; // Select
  bool operator==(const CompareAction &) const = default;
};

// The differences by kind: "{n} added", "{n} deleted", "{n} changed" on one line.
void summary(folvex_platform::window::Frame &frame, const theme::Tokens &tokens,
             const CompareState &state);
// "Mark as comments", "Report…" and "Clear", in this order; the one clicked sets `action`.
void buttons(folvex_platform::window::Frame &frame, std::optional<CompareAction> &action);
// One difference: its row text on a full-width row, filled when selected; the click response.
quarn_ui::buttons::Response row(folvex_platform::window::Frame &frame, std::size_t index,
                                std::string_view text, const folvex_compare::Change &change,
                                const theme::Tokens &tokens, bool selected);

} // namespace folvex_ui::compare_ui

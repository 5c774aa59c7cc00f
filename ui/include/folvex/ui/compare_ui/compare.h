#pragma once
// A comparison of two open documents as the Compare tab shows it, what the tab asks for, the
// pieces the tab draws its list from (the legend, the three buttons and one difference's row),
// the colours the differences are painted in, and the Compare Files dialog.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folvex/compare/compare.h"
#include "folvex/engine/document.h"
#include "folvex/engine/new_documents.h"
#include "folvex/platform/window_frame.h"
#include "folvex/quarn-ui/buttons.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::canvas {
struct CompareMark;
}

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::compare_ui {

// The comparison the application holds: the result, which difference is selected, where the
// rendered pages differ (in the newer document's page space) and the two documents it was made
// of (the newer one carries the differences).
struct CompareState {
  std::optional<std::size_t> selected;
  folvex_compare::Comparison result;
  std::vector<folvex_engine::VisualDifference> regions;
  folvex_engine::DocId older;
  folvex_engine::DocId newer;
};

struct CompareAction {
  enum class Kind : std::uint8_t { Select, MarkAsComments, Report, Clear };
  Kind kind = Kind::Select;
  std::size_t index = 0; // Select
  bool operator==(const CompareAction &) const = default;
};

// The colours of the three kinds of difference and of the places where only the pictures differ,
// shared by the page highlights, the legend and the list.
quarn_ui::Rgba kind_colour(folvex_compare::Change::Kind kind);
inline constexpr quarn_ui::Rgba visual_colour{240, 140, 26, 255};
// The English name of a kind: "Inserted", "Deleted" or "Replaced".
std::string_view kind_name(folvex_compare::Change::Kind kind);

// The highlights of a comparison on the newer document's pages: every rectangle of every
// difference in its kind's colour, then each region in the "Visual" colour unless it touches
// (edges meeting count) a difference's rectangle on its page.
std::vector<canvas::CompareMark>
highlights(const folvex_compare::Comparison &comparison,
           const std::vector<folvex_engine::VisualDifference> &regions);

// The toast of a finished comparison with `differences` differences: "The text is the same",
// "1 difference found" or "{n} differences found" (translated).
std::string found_text(std::size_t differences);

// The legend: a square in each kind's colour and "{n} {kind}" for Replaced, Inserted, Deleted and
// the regions ("Visual"), on one line.
void summary(folvex_platform::window::Frame &frame, const theme::Tokens &tokens,
             const CompareState &state);
// "Mark as comments", "Report…" and "Clear", in this order; the one clicked sets `action`.
void buttons(folvex_platform::window::Frame &frame, std::optional<CompareAction> &action);
// One difference: a bar in its kind's colour, "{kind} · page {p}" and its text on a full-width
// row, filled when selected; the click response.
quarn_ui::buttons::Response row(folvex_platform::window::Frame &frame, std::size_t index,
                                std::string_view text, const folvex_compare::Change &change,
                                const theme::Tokens &tokens, bool selected);

// What the Compare Files dialog was asked in this frame.
struct DialogPressed {
  bool compare = false;
  bool close = false;
};
// The Compare Files dialog: the older document among the other open tabs (kept in
// `FolvexApp::compare_old`), the active one as the newer, Compare and Cancel. Without an active
// document it closes at once.
DialogPressed body(FolvexApp &app, folvex_platform::window::Frame &frame,
                   const theme::Tokens &tokens);

} // namespace folvex_ui::compare_ui

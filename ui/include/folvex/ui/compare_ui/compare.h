#pragma once
// A comparison of two open documents as the Compare tab shows it, what the tab asks for, the
// pieces the tab draws its list from (the legend, the three buttons and one difference's row),
// the colours the differences are painted in, and the Compare Files dialog.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// The comparison the application holds: the result, which difference is selected (an index into
// the text differences followed by the Visual places), the places where the rendered pages
// differ away from any text difference (in the newer document's page space) and the two
// documents it was made of (the newer one carries the differences).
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

// The colours of the three kinds of difference and of the Visual places, shared by the page
// highlights, the legend and the list.
quarn_ui::Rgba kind_colour(folvex_compare::Change::Kind kind);
inline constexpr quarn_ui::Rgba visual_colour{240, 140, 26, 255};
// The English name of a kind: "Inserted", "Deleted" or "Replaced".
std::string_view kind_name(folvex_compare::Change::Kind kind);

// The Visual places, where the page looks different while its words do not: the regions that
// touch (edges meeting count) no rectangle of a text difference on their page. A region over a
// changed word is that word's difference, already counted and painted.
std::vector<folvex_engine::VisualDifference>
visual_places(const folvex_compare::Comparison &comparison,
              const std::vector<folvex_engine::VisualDifference> &regions);

// The highlights of a comparison on the newer document's pages: every rectangle of every
// difference in its kind's colour, then each of the regions' visual places in the "Visual"
// colour.
std::vector<canvas::CompareMark>
highlights(const folvex_compare::Comparison &comparison,
           const std::vector<folvex_engine::VisualDifference> &regions);

// Every difference the legend counts and the list shows: the text differences and the Visual
// places.
std::size_t difference_count(const CompareState &state);

// The toast of a finished comparison with `differences` differences: "The text is the same",
// "1 difference found" or "{n} differences found" (translated).
std::string found_text(std::size_t differences);

// The legend: a square in each kind's colour and "{n} {kind}" for Replaced, Inserted, Deleted and
// the regions ("Visual"), on one line.
void summary(folvex_platform::window::Frame &frame, const theme::Tokens &tokens,
             const CompareState &state);
// "Mark as comments", "Report…" and "Clear", in this order; the one clicked sets `action`.
void buttons(folvex_platform::window::Frame &frame, std::optional<CompareAction> &action);
// What one row of the list shows: its kind's English name and colour, the page (from 0) and the
// text below.
struct RowFace {
  std::string_view kind;
  quarn_ui::Rgba colour;
  std::size_t page = 0;
  std::string text;
};
// One difference: a bar in its kind's colour, "{kind} · page {p}" and its text on a full-width
// row, filled when selected; the click response.
quarn_ui::buttons::Response row(folvex_platform::window::Frame &frame, std::size_t index,
                                const RowFace &face, const theme::Tokens &tokens, bool selected);

// One open document the dialog may offer as the older one.
struct OlderCandidate {
  folvex_engine::DocId doc;
  std::string name;
  std::size_t pages = 0;
};
// The older document the dialog offers when none is chosen: among the candidates (every open
// document but the newer one, in tab order), the one most recently in front with the newer
// one's page count, else the one most recently in front, else the first. `fronted` lists
// documents in the order they were last in front, the most recent last; a candidate it does
// not hold counts as in front before all it holds.
std::optional<folvex_engine::DocId> offered_older(std::span<const OlderCandidate> candidates,
                                                  std::span<const folvex_engine::DocId> fronted,
                                                  std::size_t newer_pages);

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

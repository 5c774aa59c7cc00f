#pragma once
// The Set Page Boxes dialog's draft: which pages, which box, the four margins inside the media
// box in points and the unit they are shown in. It lives as long as the application, and takes
// the margins from the page again when the document, the page or the box changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "folvex/engine/document.h"

namespace folvex_ui::pageboxes {

// Page numbers count from 1.
struct BoxPages {
  enum class Kind : std::uint8_t { All, Current, Range };
  Kind kind = Kind::All;
  std::size_t from = 1, to = 1;  // Range
  static BoxPages range(std::size_t a, std::size_t b) {
    return {Kind::Range, a < b ? a : b, a < b ? b : a};
  }
  bool operator==(const BoxPages&) const = default;
};

enum Side : std::size_t { Left, Bottom, Right, Top };

struct Unit {
  std::string_view name;
  double factor;  // shown value per point
};
inline constexpr std::array<Unit, 3> units = {{{"pt", 1}, {"in", 1.0 / 72}, {"mm", 25.4 / 72}}};
inline constexpr std::array<std::string_view, 5> box_names = {"MediaBox", "CropBox", "BleedBox",
                                                             "TrimBox", "ArtBox"};
constexpr double max_shown_margin = 10000;  // in the shown unit; beyond it is a typing slip
constexpr float preview_side = 200;         // the preview's square area
constexpr float preview_page = 180;         // the longer side of the page drawn in it

struct BoxesDraft {
  BoxPages range;
  std::size_t loaded_page = 0;
  std::optional<std::uint8_t> loaded_box;     // none: take the margins at the next frame
  std::optional<folvex_engine::DocId> loaded_doc;
  std::array<double, 4> margins{};            // by Side, points, each zero or more
  std::uint8_t unit = 1;                      // index into units
  std::uint8_t kind = 1;                      // index into box_names

  // The zero-based pages the change applies to.
  std::vector<std::size_t> pages(std::size_t current, std::size_t page_count) const;
  // Takes the margins of the page's box when the document, page or box differs from the ones
  // they came from; true when it did.
  bool reload(folvex_engine::DocId doc, std::size_t page, const folvex_engine::PageBoxSet& boxes);
};

// A margin in the unit as shown: three decimals.
double shown_margin(double points, std::uint8_t unit);
// The page drawn in the preview: width and height in points of the screen, and the scale.
struct PreviewPage {
  float width = 0, height = 0, scale = 0;
};
PreviewPage preview_page_of(const std::array<double, 4>& media);

}  // namespace folvex_ui::pageboxes

namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
namespace theme {
struct Tokens;
}
namespace dialogs {
struct DialogOutcome;
}
}  // namespace folvex_ui

namespace folvex_ui::pageboxes {
// The dialog's body, its grid, preview and own button row, drawn by the dialog hub.
void body(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
          dialogs::DialogOutcome& out);
}  // namespace folvex_ui::pageboxes

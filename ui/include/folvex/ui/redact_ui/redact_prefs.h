#pragma once
// The redaction overlay preferences every new mark takes, the edit that adds one mark, and the
// screen-to-page mapping of the page tool that draws marks.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/redact/codes.h"
#include "folvex/ui/canvas/page_xform.h"

namespace folvex_ui::redact_ui {

using Rgb = std::array<double, 3>;
// Four user-space points: upper left, upper right, lower left, lower right, each x then y.
using Quad = std::array<double, 8>;

// The redaction code sets the overlay text is composed from ("U.S. FOIA", "U.S. Privacy Act").
using folvex_redact::codes::CodeSet;
using folvex_redact::codes::code_sets;

// The style of a mark's overlay text.
struct OverlayStyle {
  double font_size = 0; // 0 (or less): sized to fit the marked area
  Rgb text_colour{1, 0, 0};
  std::uint8_t alignment = 1; // 0 left, 1 centre, 2 right
  std::uint8_t font = 0;      // 0 Helvetica, 1 Times Roman, 2 Courier
  bool repeat = false;
};

// Kept for the run only: every start begins with these defaults.
struct RedactPrefs {
  std::optional<Rgb> fill = Rgb{0, 0, 0}; // none: "No colour"
  std::string custom_text;
  std::vector<std::string> codes; // in the order they were ticked
  OverlayStyle overlay;
  CodeSet code_set = code_sets().front();
  bool use_overlay = false;
  bool use_code = false;

  // The overlay text a new mark carries.
  std::string overlay_text() const;
  // The edit that adds one redaction mark over the quadrilaterals of a page; `text` is the text
  // under it, kept as the mark's contents for the lists that show the marks (empty for an area).
  folvex_engine::Edit mark(std::uint64_t page, std::vector<Quad> quads, std::string author,
                           std::string text = {}) const;
};

// The outline of every new mark (red 0.89, 0.13, 0.13).
constexpr Rgb mark_outline{0.89, 0.13, 0.13};

// The quadrilateral of a user-space rectangle given by any two opposite corners.
Quad rect_quad(double xa, double ya, double xb, double yb);

// A screen point on a page in the page's user space: the crop tool's mapping.
using crop::to_user;

} // namespace folvex_ui::redact_ui

#pragma once
// The records every redaction operation shares: the mark rectangle, one mark as read from its
// Redact annotation, the counters of a run and the library's one error type.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "folvex/cos/error.h"
#include "folvex/cos/object.h"
#include "folvex/edit/error.h"
#include "folvex/forms/error.h"

namespace folvex_redact {

// A rectangle in the default user space of a page, in points; always normalised
// (x0 <= x1, y0 <= y1).
struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const Rect &) const = default;
};

// The four corners of one area, x1 y1 … x4 y4 in the order of a "QuadPoints" entry (along the
// top edge, then along the bottom edge); on a turned baseline the area is turned with it.
using Quad = std::array<double, 8>;

enum class OverlayFont : std::uint8_t { Helvetica = 0, TimesRoman = 1, Courier = 2 };

using Rgb = std::array<double, 3>;

// One mark, built from one Redact annotation on one page.
struct Mark {
  std::size_t page = 0;                     // zero-based, in page-tree order
  folvex_cos::object::ObjRef annotation{};  // the Redact annotation
  std::vector<Rect> rects;                  // the areas to redact; never empty
  std::string overlay_text;                 // empty when the annotation has none
  std::optional<Rgb> fill;                  // absent when the annotation gives none
  Rgb text_colour{1, 0, 0};
  double font_size = 0;  // points; 0 is automatic
  OverlayFont font = OverlayFont::Helvetica;
  std::uint8_t align = 1;  // 0 left, 1 centre, 2 right
  bool repeat = false;
  // The corners of each area, one per rectangle in the same order (a rectangle's own corners
  // where the annotation gives no "QuadPoints"); empty for a mark built by hand.
  std::vector<Quad> quads;
  bool operator==(const Mark &) const = default;
};

// The counters of one redaction run, in the order they are reported.
struct RedactStats {
  std::uint64_t marks = 0;
  std::uint64_t pages = 0;
  std::uint64_t glyphs_removed = 0;
  std::uint64_t images_removed = 0;
  std::uint64_t images_cleared = 0;
  std::uint64_t paths_removed = 0;
  std::uint64_t paths_clipped = 0;
  std::uint64_t forms_copied = 0;
  std::uint64_t forms_removed = 0;
  std::uint64_t annotations_removed = 0;
  std::uint64_t fields_removed = 0;
  std::uint64_t elements_changed = 0;
  bool operator==(const RedactStats &) const = default;
};

// The one error of redaction and sanitising; message() is the text users see.
struct RedactError {
  struct NoMarks {
    bool operator==(const NoMarks &) const = default;
  };
  struct Unreadable {
    std::uint64_t page = 0;  // one-based
    bool operator==(const Unreadable &) const = default;
  };
  struct Unverified {
    std::uint64_t items = 0;
    bool operator==(const Unverified &) const = default;
  };
  // None of the kinds of hidden information asked to remove is in the document.
  struct NothingHidden {
    bool operator==(const NothingHidden &) const = default;
  };
  std::variant<NoMarks, Unreadable, Unverified, folvex_edit::EditError, folvex_forms::FormError,
               folvex_cos::CosError, NothingHidden>
      value;

  static RedactError no_marks() { return {NoMarks{}}; }
  static RedactError unreadable(std::uint64_t one_based_page) {
    return {Unreadable{one_based_page}};
  }
  static RedactError unverified(std::uint64_t items) { return {Unverified{items}}; }
  static RedactError nothing_hidden() { return {NothingHidden{}}; }
  static RedactError edit(folvex_edit::EditError e) { return {std::move(e)}; }
  static RedactError form(folvex_forms::FormError e) { return {std::move(e)}; }
  static RedactError cos(folvex_cos::CosError e) { return {std::move(e)}; }

  std::string message() const;
  bool operator==(const RedactError &) const = default;
};

}  // namespace folvex_redact

template <> struct fmt::formatter<folvex_redact::RedactError> : fmt::formatter<std::string> {
  fmt::format_context::iterator format(const folvex_redact::RedactError &e,
                                       fmt::format_context &ctx) const;
};

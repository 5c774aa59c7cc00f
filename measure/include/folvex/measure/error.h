#pragma once
// The measurement library's one error type. Its message() is the text users see.
#include <string>
#include <utility>

#include <fmt/core.h>

#include "folvex/annot/error.h"

namespace folvex_measure {

struct MeasureError {
  enum class Kind { Annot, Invalid };
  Kind kind = Kind::Invalid;
  folvex_annot::AnnotError annot; // Annot
  std::string text;               // Invalid: the message

  static MeasureError from_annot(folvex_annot::AnnotError error) {
    return {Kind::Annot, std::move(error), {}};
  }
  static MeasureError invalid(std::string text) { return {Kind::Invalid, {}, std::move(text)}; }

  std::string message() const { return kind == Kind::Annot ? annot.message() : text; }
  bool operator==(const MeasureError &) const = default;
};

// A message error; object-layer failures are turned into one carrying their text.
inline MeasureError invalid(std::string message) { return MeasureError::invalid(std::move(message)); }

// The text of every coordinate or vertex-count failure.
inline constexpr const char *geometry_message =
    "measurement geometry must be finite, within 1e9 user units, and have at most 2048 vertices";

} // namespace folvex_measure

template <> struct fmt::formatter<folvex_measure::MeasureError> : fmt::formatter<std::string> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const folvex_measure::MeasureError &e,
                                       fmt::format_context &ctx) const;
};

#pragma once
// The annotation library's one error type. Its message() is the text users see.
#include <cstddef>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "folvex/cos/error.h"

namespace folvex_annot {

struct AnnotError {
  enum class Kind {
    NoPageTree,    // "the document has no page tree"
    NoPage,        // "page {page} does not exist"
    NoComment,     // "there is no comment {index} on page {page}"
    Invalid,       // "{text}"
    CannotRestyle, // "{text} comments can't be restyled yet (their appearance can't be regenerated)"
    Cos,           // the object layer's error, unchanged
  };

  Kind kind = Kind::NoPageTree;
  std::size_t page = 0;  // NoPage, NoComment: zero-based, as passed in
  std::size_t index = 0; // NoComment
  std::string text;      // Invalid: the message; CannotRestyle: the subtype
  folvex_cos::CosError cos;

  static AnnotError no_page_tree() { return {}; }
  static AnnotError no_page(std::size_t page) { return {Kind::NoPage, page, 0, {}, {}}; }
  static AnnotError no_comment(std::size_t page, std::size_t index) {
    return {Kind::NoComment, page, index, {}, {}};
  }
  static AnnotError invalid(std::string text) { return {Kind::Invalid, 0, 0, std::move(text), {}}; }
  static AnnotError cannot_restyle(std::string subtype) {
    return {Kind::CannotRestyle, 0, 0, std::move(subtype), {}};
  }
  static AnnotError from_cos(folvex_cos::CosError error) {
    return {Kind::Cos, 0, 0, {}, std::move(error)};
  }

  std::string message() const;
  bool operator==(const AnnotError &) const = default;
};

} // namespace folvex_annot

template <> struct fmt::formatter<folvex_annot::AnnotError> : fmt::formatter<std::string> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const folvex_annot::AnnotError &e,
                                       fmt::format_context &ctx) const;
};

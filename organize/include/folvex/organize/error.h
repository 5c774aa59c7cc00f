#pragma once
// The page-organisation library's one error type. Its message() is the text users see; a page
// named in it is shown one-based.
#include <cstddef>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "folvex/cos/error.h"

namespace folvex_organize {

struct OrganizeError {
  enum class Kind {
    NoPageTree, // "the document has no page tree"
    NoSuchPage, // "page {page + 1} does not exist"
    LastPage,   // "a document must keep at least one page"
    Invalid,    // "{text}": refusals of the page-box operations
    Message,    // "{text}": every other refusal with a text of its own
    Cos,        // the object layer's error, passed on unchanged
  };

  Kind kind = Kind::NoPageTree;
  std::size_t page = 0;     // NoSuchPage: the zero-based index the caller passed
  std::string text;         // Invalid, Message
  folvex_cos::CosError cos; // Cos

  static OrganizeError no_page_tree() { return {Kind::NoPageTree, 0, {}, {}}; }
  static OrganizeError no_such_page(std::size_t index) { return {Kind::NoSuchPage, index, {}, {}}; }
  static OrganizeError last_page() { return {Kind::LastPage, 0, {}, {}}; }
  static OrganizeError invalid(std::string why) { return {Kind::Invalid, 0, std::move(why), {}}; }
  static OrganizeError message_text(std::string why) {
    return {Kind::Message, 0, std::move(why), {}};
  }
  static OrganizeError from_cos(folvex_cos::CosError error) {
    return {Kind::Cos, 0, {}, std::move(error)};
  }

  std::string message() const;
  bool operator==(const OrganizeError &) const = default;
};

} // namespace folvex_organize

template <> struct fmt::formatter<folvex_organize::OrganizeError> : fmt::formatter<std::string> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const folvex_organize::OrganizeError &e,
                                       fmt::format_context &ctx) const;
};

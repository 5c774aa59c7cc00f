// The texts of the annotation library's errors.
#include "folvex/annot/error.h"

#include <fmt/format.h>

namespace folvex_annot {

// Turns an error into text by its kind, with page and index printed as stored; the formatter
// reuses that text, so an error can be passed straight to fmt.
std::string AnnotError::message() const {
  switch (kind) {
  case Kind::NoPageTree:
    return "the document has no page tree";
  case Kind::NoPage:
    return fmt::format("page {} does not exist", page);
  case Kind::NoComment:
    return fmt::format("there is no comment {} on page {}", index, page);
  case Kind::Invalid:
    return text;
  case Kind::CannotRestyle:
    return fmt::format(
        "{} comments can't be restyled yet (their appearance can't be regenerated)", text);
  case Kind::Cos:
    return cos.message();
  }
  // Reached only by a kind outside the listed cases, since each case returns.
  return text;
}

} // namespace folvex_annot

// Delegating to the string formatter lets the message be laid out like an ordinary string.
fmt::format_context::iterator
fmt::formatter<folvex_annot::AnnotError>::format(const folvex_annot::AnnotError &e,
                                                 fmt::format_context &ctx) const {
  return fmt::formatter<std::string>::format(e.message(), ctx);
}

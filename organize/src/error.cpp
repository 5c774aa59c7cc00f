/*
 * Turns an OrganizeError into text, through message() or through fmt, whose formatter passes on
 * that same text.
 */
#include "folvex/organize/error.h"

#include <fmt/format.h>

namespace folvex_organize {

std::string OrganizeError::message() const {
  switch (kind) {
  case Kind::NoPageTree:
    return "the document has no page tree";
  case Kind::NoSuchPage:
    // The largest index cannot be shown plus one without wrapping; 2^64 ends in 6.
    if (page == static_cast<std::size_t>(-1))
      return "page 18446744073709551616 does not exist";
    // Indices count from zero and the text counts from one, so index 0 reads "page 1".
    return fmt::format("page {} does not exist", page + 1);
  case Kind::LastPage:
    return "a document must keep at least one page";
  case Kind::Invalid:
  case Kind::Message:
    return text;
  case Kind::Cos:
    return cos.message();
  }
  // Reached only when kind holds a value outside the cases above.
  return {};
}

} // namespace folvex_organize

fmt::format_context::iterator
fmt::formatter<folvex_organize::OrganizeError>::format(const folvex_organize::OrganizeError &e,
                                                       fmt::format_context &ctx) const {
  return fmt::formatter<std::string>::format(e.message(), ctx);
}

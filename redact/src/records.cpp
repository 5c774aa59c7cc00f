// The texts of the redaction error.
#include "folvex/redact/records.h"

#include <fmt/format.h>

namespace folvex_redact {

namespace {
// Inherits the call operators of several lambdas as one overload set, from which std::visit picks
// by the type of the alternative held.
template <class... F> struct Overloaded : F... {
  using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;
}  // namespace

// The generic lambda takes every alternative not named here and passes on its own message; for the
// named ones the non-template overload wins. All must return the same type, hence the explicit
// std::string on those that return a literal.
std::string RedactError::message() const {
  return std::visit(
      Overloaded{
          [](const NoMarks &) -> std::string { return "there are no redaction marks to apply"; },
          [](const Unreadable &u) {
            return fmt::format(
                "page {} has content that can't be read, so it can't be redacted safely", u.page);
          },
          [](const Unverified &u) {
            return fmt::format("redaction could not be verified: {} item(s) were still found "
                               "under the marks, so nothing was changed",
                               u.items);
          },
          [](const NothingHidden &) -> std::string {
            return "the document has none of the chosen kinds of hidden information";
          },
          [](const auto &inner) { return inner.message(); }},
      value);
}

}  // namespace folvex_redact

fmt::format_context::iterator
fmt::formatter<folvex_redact::RedactError>::format(const folvex_redact::RedactError &e,
                                                   fmt::format_context &ctx) const {
  // Delegating to the string formatter lets width and alignment apply to the message.
  return fmt::formatter<std::string>::format(e.message(), ctx);
}

/*
 * Supplies the default options for size reduction and turns an optimizer error into text, either
 * directly through message() or through the fmt formatter, which calls message() and hands the
 * result to fmt's string formatter.
 */
#include "folvex/optimize/options.h"

#include <fmt/format.h>

namespace folvex_optimize {

OptimizeOptions reduce_file_size_defaults() { return OptimizeOptions{}; }

std::string OptimizeError::message() const {
  switch (kind) {
  case Kind::NoPageTree:
    return "the document has no page tree";
  case Kind::Cos:
    return cos.message();
  case Kind::Cancelled:
    return "the optimization was cancelled";
  }
  return {};
}

} // namespace folvex_optimize

fmt::format_context::iterator
fmt::formatter<folvex_optimize::OptimizeError>::format(const folvex_optimize::OptimizeError &e,
                                                       fmt::format_context &ctx) const {
  return fmt::formatter<std::string>::format(e.message(), ctx);
}

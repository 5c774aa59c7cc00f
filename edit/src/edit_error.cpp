/*
 * Turns whichever alternative the error holds into text; the final std::get would throw on a kind
 * not tested before it.
 */
#include "folvex/edit/error.h"

#include <fmt/format.h>

namespace folvex_edit {

std::string EditError::message() const {
  if (const auto* cos = std::get_if<folvex_cos::CosError>(&value)) return cos->message();
  if (const auto* missing = std::get_if<NoPage>(&value))
    return fmt::format("page {} does not exist", missing->page);
  return std::get<Message>(value).text;
}

}  // namespace folvex_edit

#pragma once
// The one form of every page-label failure.
#include <string>
#include <string_view>

#include "folvex/organize/error.h"

namespace folvex_organize::labels {

inline OrganizeError label_error(std::string_view reason) {
  return OrganizeError::message_text(std::string("Page labels could not be processed: ") +
                                     std::string(reason));
}

} // namespace folvex_organize::labels

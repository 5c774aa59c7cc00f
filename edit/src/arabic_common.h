#pragma once
// The refusals that Arabic layout and drawing share.
#include <string_view>

#include "folvex/edit/error.h"
#include "folvex/fonts/script.h"

namespace folvex_edit::added {

// The build message without the face; otherwise "can't show" or "too complex" with the text.
EditError arabic_failure(folvex_fonts::script::OutlineFailure failure, std::string_view text);

}  // namespace folvex_edit::added

#pragma once
// The shared UTF-8 helpers under the names the interface code uses (private to folvex_ui).
#include <string_view>

#include "folvex/cos/utf8.h"

namespace folvex_ui {

namespace utf8 = folvex_cos::utf8;

namespace text {

using folvex_cos::utf8::trim_white_space;
// True when every character is Unicode White_Space (also for the empty text).
inline bool is_blank(std::string_view s) { return trim_white_space(s).empty(); }

}  // namespace text
}  // namespace folvex_ui

#pragma once
// The kinds of page mark that the program adds to pages and finds again on them; the command
// table's enable rules name them too.
#include <cstdint>

namespace folvex_edit {

enum class MarkKind : std::uint8_t { HeaderFooter, Watermark, Background };

}  // namespace folvex_edit

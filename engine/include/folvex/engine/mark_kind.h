#pragma once
// The kinds of page mark that the program adds to pages and finds again on them. The command
// table's enable rules name them; the content-editing library, which makes and finds the marks,
// takes this header over when it arrives.
#include <cstdint>

namespace folvex_edit {

enum class MarkKind : std::uint8_t { HeaderFooter, Watermark, Background };

} // namespace folvex_edit

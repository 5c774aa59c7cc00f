#pragma once
// Per-character width classes behind helvetica_width, for the fonts code's own use.
#include <cstdint>

namespace folvex_fonts {

// The approximate Helvetica width of one character in thousandths of an em.
std::uint32_t helvetica_units(char32_t c);

}  // namespace folvex_fonts

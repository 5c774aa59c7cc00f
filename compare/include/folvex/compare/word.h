#pragma once
// One word of a document, as the comparison reads it.
#include <array>
#include <cstddef>
#include <string>

namespace folvex_compare {

// One word of a document: its text, its page and its rectangle (x0, y0, x1, y1, user space).
struct Word {
  std::string text;
  std::size_t page = 0;
  std::array<double, 4> rect{};
  bool operator==(const Word &) const = default;
};

} // namespace folvex_compare

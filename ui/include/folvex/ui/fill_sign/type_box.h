#pragma once
// The text box being typed with the Fill & Sign Text tool, held by the page view.
#include <array>
#include <cstddef>
#include <string>

namespace folvex_ui::fill_sign {

using UserPoint = std::array<double, 2>;  // page user space, y up

// The text box of the Text tool; one per view at most.
struct TypeBox {
  std::string text;
  std::size_t page = 0;
  UserPoint anchor{};          // top-left corner
  bool focus_request = false;  // the editor takes the keyboard focus once
  std::string refusal;         // why the last commit was refused, shown under the editor
};

}  // namespace folvex_ui::fill_sign

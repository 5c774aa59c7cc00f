#pragma once
// The text box being typed with the Fill & Sign Text tool, held by the page view.
#include <array>
#include <cstddef>
#include <optional>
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
  // A box opened on a text placed before (its annotation index on the page and its text as
  // placed): finishing changes that item instead of adding one.
  std::optional<std::size_t> reopened;
  std::string placed_text;
  std::array<double, 4> placed_rect{};  // the item's rectangle, covered while it is retyped
  bool caret_to_end = false;  // once the field has the keyboard: the caret after the text
};


}  // namespace folvex_ui::fill_sign

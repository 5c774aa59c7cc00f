#pragma once
// A panel type for the model's tests: letters a to h.
#include <array>
#include <string_view>

#include "folvex/quarn-ui/docking/json_form.h"

namespace quarn_ui::docking::testing {

enum class Id : unsigned char { a, b, c, d, e, f, g, h };

}  // namespace quarn_ui::docking::testing

template <>
struct quarn_ui::docking::json_form::PanelNames<quarn_ui::docking::testing::Id> {
  static constexpr std::array<std::string_view, 8> names{"a", "b", "c", "d", "e", "f", "g", "h"};
};

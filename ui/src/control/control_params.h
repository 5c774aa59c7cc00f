#pragma once
// Readers of the automation methods' parameters, each with the error text clients see.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/platform/json.h"
#include "folvex/platform/window_input.h"

namespace folvex_ui::control {

template <typename T>
using Read = std::expected<T, std::string>;

Read<std::string> required_string(const folvex_platform::json::Value& params,
                                  std::string_view method, std::string_view key);
Read<void> only_params(const folvex_platform::json::Value& params, std::string_view method,
                       std::vector<std::string_view> allowed);
Read<folvex_platform::window::Rect> rect_param(const folvex_platform::json::Value& value);
Read<folvex_platform::window::PointerButton> pointer_button(
    const folvex_platform::json::Value& params, std::string_view method);
Read<folvex_platform::window::Modifiers> modifiers(const folvex_platform::json::Value* value,
                                                   std::string_view method);
// A number as clients read it: null when it is not finite (JSON has no infinities).
folvex_platform::json::Value number(double v);
// A widget id: a non-negative integer, or decimal digits with an optional leading "+".
std::optional<std::uint64_t> widget_id(const folvex_platform::json::Value& value);
// The key named as clients name keys ("A", "Enter", "ArrowDown", "F5", …).
std::optional<folvex_platform::window::Key> key_named(std::string_view name);

}  // namespace folvex_ui::control

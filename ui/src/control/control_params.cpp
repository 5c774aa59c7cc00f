/*
 * Turns the JSON parameters of automation requests into typed values, or into the error text a
 * client is shown. Readers that can explain a failure return `Read<T>` and prefix the message with
 * the method name; `rect_param`, which is given no method, uses one fixed text. `widget_id` and
 * `key_named` return an empty optional instead, which leaves the wording to their callers. The
 * functions share no state and can be called in any order, but `only_params` checks names alone,
 * so a parameter's type is tested only by the reader that takes it.
 */
#include "control/control_params.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "folvex/cos/object.h"
#include "folvex/ui/control/control_channel.h"

namespace folvex_ui::control {

namespace w = folvex_platform::window;

folvex_platform::json::Value number(double v) {
  using folvex_platform::json::Value;
  return std::isfinite(v) ? Value(v) : Value(nullptr);
}


// Values in messages are quoted as the object layer quotes them, so every message escapes alike.
std::string in_quotes(std::string_view text) { return folvex_cos::object::quoted(text); }

// An absent key and a value of another type give the same error. An empty string passes, so a
// caller that needs text must test for it.
Read<std::string> required_string(const json::Value& params, std::string_view method,
                                  std::string_view key) {
  const json::Value* value = params.find(key);
  if (!value || !value->string())
    return std::unexpected(fmt::format("{}: missing string parameter {}", method, key));
  return *value->string();
}

// Null params pass only for a method that allows no parameters; with any allowed name, an object
// is required even if it is empty. Neither the presence nor the type of an allowed parameter is
// checked here.
Read<void> only_params(const json::Value& params, std::string_view method,
                       std::vector<std::string_view> allowed) {
  if (allowed.empty() && params.is_null()) return {};
  const json::Object* object = params.object();
  if (!object) return std::unexpected(fmt::format("{}: params must be an object", method));
  // With several unknown keys only the first in key order is reported: {"zoom": 1, "area": 2}
  // against an empty list names "area".
  for (const auto& [key, value] : *object) {  // ascending key order
    if (std::ranges::find(allowed, std::string_view(key)) == allowed.end())
      return std::unexpected(fmt::format("{}: unknown parameter {}", method, in_quotes(key)));
  }
  return {};
}

Read<w::Rect> rect_param(const json::Value& value) {
  const std::string error = "region must be [x0, y0, x1, y1] in points";
  const json::Array* array = value.array();
  if (!array) return std::unexpected(error);
  std::vector<float> numbers;
  for (const json::Value& element : *array)
    if (element.is_number()) numbers.push_back(static_cast<float>(element.number()));
  // The comparisons are negated so that a NaN corner fails too, as does a region with no width or
  // height: [10, 0, 10, 5] is refused because 10 > 10 is false. They run on the floats, so corners
  // that differ only as doubles count as equal.
  if (numbers.size() != 4 || !(numbers[2] > numbers[0]) || !(numbers[3] > numbers[1]))
    return std::unexpected(error);
  return w::Rect{{numbers[0], numbers[1]}, {numbers[2], numbers[3]}};
}

// A missing button, or one that is not a string, means the primary button; only a string with an
// unknown name is an error.
Read<w::PointerButton> pointer_button(const json::Value& params, std::string_view method) {
  const json::Value* value = params.find("button");
  if (!value || !value->string()) return w::PointerButton::Primary;
  const std::string& name = *value->string();
  if (name == "primary" || name == "left") return w::PointerButton::Primary;
  if (name == "secondary" || name == "right") return w::PointerButton::Secondary;
  if (name == "middle") return w::PointerButton::Middle;
  return std::unexpected(
      fmt::format("{}: unknown button {} (primary, secondary, middle)", method, in_quotes(name)));
}

// A missing or non-array value means nothing is held. Flags are only ever set, so order and
// repeats do not matter, and one unknown name fails the whole list.
Read<w::Modifiers> modifiers(const json::Value* value, std::string_view method) {
  w::Modifiers held;
  if (!value || !value->array()) return held;
  for (const json::Value& element : *value->array()) {
    const std::string* name = element.string();
    // An element that is not a string becomes the empty name, which matches no branch and ends in
    // the error below.
    const std::string_view n = name ? std::string_view(*name) : std::string_view();
    if (n == "command" || n == "cmd") {
      held.command = true;
      held.ctrl = true;  // the platform's command modifier is Ctrl here
    } else if (n == "mac_cmd") {
      // Unlike "command", this sets the command flag alone and leaves ctrl as it was.
      held.command = true;
    } else if (n == "shift") {
      held.shift = true;
    } else if (n == "alt" || n == "option") {
      held.alt = true;
      held.option = true;
    } else if (n == "ctrl" || n == "control") {
      held.ctrl = true;
    } else {
      return std::unexpected(fmt::format("{}: unknown modifier {} (command, shift, alt, ctrl)",
                                         method, in_quotes(n)));
    }
  }
  return held;
}

std::optional<std::uint64_t> widget_id(const json::Value& value) {
  if (const auto* i = value.integer()) {
    if (*i < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*i);
  }
  if (const auto* u = value.unsigned_integer()) return *u;
  const std::string* text = value.string();
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  // `std::from_chars` accepts no plus sign, so one is removed first. "+42" gives 42, "+" leaves
  // nothing and is refused, and "++42" still has a plus that the parser rejects.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t id = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Both tests are needed: `ec` catches text with no leading digit, such as "-1", and values past
  // 64 bits, while `end` catches trailing characters, as in "12a", where parsing stops after 12
  // without an error.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

std::optional<w::Key> key_named(std::string_view name) {
  using K = w::Key;
  // The array size must equal the number of entries. A larger size would compile and leave entries
  // with empty names, which an empty `name` would then match.
  static constexpr std::array<std::pair<std::string_view, K>, 40> named = {{
      {"Escape", K::Escape},       {"Enter", K::Enter},           {"Tab", K::Tab},
      {"Backspace", K::Backspace}, {"Insert", K::Insert},         {"Delete", K::Delete},
      {"ArrowLeft", K::Left},      {"ArrowRight", K::Right},      {"ArrowUp", K::Up},
      {"ArrowDown", K::Down},      {"PageUp", K::PageUp},         {"PageDown", K::PageDown},
      {"Home", K::Home},           {"End", K::End},               {"Space", K::Space},
      {"Minus", K::Minus},         {"Equals", K::Equals},         {"Plus", K::Plus},  
      {"Comma", K::Comma},         {"Period", K::Period},         {"Slash", K::Slash},
      {"Semicolon", K::Semicolon}, {"Quote", K::Apostrophe},      {"OpenBracket", K::LeftBracket},
      {"CloseBracket", K::RightBracket}, {"Backslash", K::Backslash}, {"Backtick", K::GraveAccent},
      {"F1", K::F1}, {"F2", K::F2}, {"F3", K::F3}, {"F4", K::F4}, {"F5", K::F5}, {"F6", K::F6},
      {"F7", K::F7}, {"F8", K::F8}, {"F9", K::F9}, {"F10", K::F10}, {"F11", K::F11},
      {"F12", K::F12}, {"Shift", K::Shift},
  }};
  for (const auto& [n, key] : named)
    if (n == name) return key;
  // Relies on the enumerators from A to Z being consecutive, as the digits below rely on those
  // from Num0: "C" becomes K::A + 2. Only capitals match, so "c" names no key.
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
    return static_cast<K>(static_cast<int>(K::A) + (name[0] - 'A'));
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return static_cast<K>(static_cast<int>(K::Num0) + (name[0] - '0'));
  return std::nullopt;
}

}  // namespace folvex_ui::control

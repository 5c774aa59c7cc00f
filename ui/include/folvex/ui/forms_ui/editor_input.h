#pragma once
// What the form editor lets into its text: the maximum length of a field, and the multi-line
// editor's lines laid out as the appearance's. Callbacks of the toolkit's text fields.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "folvex/ui/forms_ui/soft_wrap.h"

namespace folvex_ui::forms_ui::editor_input {

// Limits what the focused field may type: the maximum length in characters.
struct MaxChars {
  std::size_t count = 0;
};

std::size_t utf8_chars(std::string_view s);
// The text cut to at most `max` characters.
std::string cut_text(std::string_view text, std::size_t max);
// Takes back what was typed or pasted past the maximum: the characters before the cursor
// (user data: a MaxChars).
int cut_to_max_length(ImGuiInputTextCallbackData *data);

// What the multi-line editor's callback needs: the shown text with its soft breaks (kept in
// the focus), the appearance's line box and the maximum length. A `layout` given lays the value
// out in place of the box's line breaking (another editor's lines).
struct WrapCx {
  Wrapped *wrapped = nullptr;
  WrapBox box;
  std::optional<std::size_t> max_chars;
  std::function<Wrapped(std::string_view)> layout;
};
// Every frame of the multi-line editor (user data: a WrapCx).
int rewrap(ImGuiInputTextCallbackData *data);

} // namespace folvex_ui::forms_ui::editor_input

#pragma once
// What the form editor lets into its text: the maximum length of a field, and the multi-line
// editor's lines laid out as the appearance's. Callbacks of the toolkit's text fields.
#include <cstddef>
#include <cstdint>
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

// What a field's keystroke scripts make of one change typed into it: refused, or the text to
// put in place of the typed one.
struct KeystrokeVerdict {
  bool rc = true;
  std::string change;
};
// Runs the keystroke scripts for the value before the change, the typed text and the range of
// the value it replaces (in UTF-16 units, as scripts count).
using KeystrokeRun = std::function<KeystrokeVerdict(std::string_view value, std::string_view change,
                                                    std::uint64_t sel_start, std::uint64_t sel_end)>;
struct KeystrokeCx {
  std::string before;  // the text as the frame began
  KeystrokeRun run;
  std::optional<std::size_t> max_chars;
};
// The UTF-16 units of UTF-8 text.
std::uint64_t utf16_units(std::string_view s);
// What one edit of a field's text becomes under its keystroke scripts: the change found between
// the text before and after it (whole characters) is given to them with the range it replaced,
// and the text is the one with their change in its place (the caret after it), or the text
// before when they refused it.
struct Typed {
  std::string text;
  std::size_t caret = 0;  // a byte position in `text`
};
Typed keystroke_typed(std::string_view before, std::string_view after, const KeystrokeRun &run);
// Each edit of a one-line field with keystroke scripts: the typed change found against the text
// before it, given to the scripts, and replaced by what they made of it, or taken back when they
// refused it; then the maximum length (user data: a KeystrokeCx).
int keystroke_edit(ImGuiInputTextCallbackData *data);

// What the multi-line editor's callback needs: the shown text with its soft breaks (kept in
// the focus), the appearance's line box and the maximum length. A `layout` given lays the value
// out in place of the box's line breaking (another editor's lines); a `keystroke` given runs the
// field's keystroke scripts on each change of the value.
struct WrapCx {
  Wrapped *wrapped = nullptr;
  WrapBox box;
  std::optional<std::size_t> max_chars;
  std::function<Wrapped(std::string_view)> layout;
  KeystrokeRun keystroke;
};
// Every frame of the multi-line editor (user data: a WrapCx).
int rewrap(ImGuiInputTextCallbackData *data);

} // namespace folvex_ui::forms_ui::editor_input

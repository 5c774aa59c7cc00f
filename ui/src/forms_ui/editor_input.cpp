// The form editor's input rules: the maximum length, the keystroke scripts and the multi-line
// editor's layout.
#include "folvex/ui/forms_ui/editor_input.h"

#include <algorithm>

namespace folvex_ui::forms_ui::editor_input {

std::size_t utf8_chars(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Takes back the characters before the cursor that go past the maximum.
void cut_before_cursor(ImGuiInputTextCallbackData *data, std::size_t max) {
  std::size_t count =
      utf8_chars(std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen)));
  int start = data->CursorPos;
  while (count > max && start > 0) {
    --start;
    while (start > 0 && continuation(data->Buf[start]))
      --start;
    --count;
  }
  if (start < data->CursorPos)
    data->DeleteChars(start, data->CursorPos - start);
}

} // namespace

// Takes back what was typed or pasted past the maximum: the characters before the cursor.
int cut_to_max_length(ImGuiInputTextCallbackData *data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit)
    return 0;
  cut_before_cursor(data, static_cast<const MaxChars *>(data->UserData)->count);
  return 0;
}

std::uint64_t utf16_units(std::string_view s) {
  std::uint64_t n = 0;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (!continuation(c))
      n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

Typed keystroke_typed(std::string_view before, std::string_view after, const KeystrokeRun &run) {
  // The typed change: what lies between the longest common start and end, on whole characters.
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head])
    ++head;
  while (head > 0 && (head < before.size() ? continuation(before[head]) : false))
    --head;
  while (head > 0 && head < after.size() && continuation(after[head]))
    --head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  while (tail > 0 && continuation(after[after.size() - tail]))
    --tail;
  const std::string_view typed = after.substr(head, after.size() - tail - head);
  const KeystrokeVerdict verdict = run(before, typed, utf16_units(before.substr(0, head)),
                                       utf16_units(before.substr(0, before.size() - tail)));
  // Refused, the keystroke changes nothing: what it replaced comes back.
  if (!verdict.rc)
    return {std::string(before), head};
  std::string text(after.substr(0, head));
  text += verdict.change;
  text += after.substr(after.size() - tail);
  return {std::move(text), head + verdict.change.size()};
}

int keystroke_edit(ImGuiInputTextCallbackData *data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit)
    return 0;
  auto &cx = *static_cast<KeystrokeCx *>(data->UserData);
  const std::string_view after(data->Buf, static_cast<std::size_t>(data->BufTextLen));
  const Typed typed = keystroke_typed(cx.before, after, cx.run);
  if (typed.text != after) {
    const int caret = static_cast<int>(typed.caret);
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, typed.text.data(), typed.text.data() + typed.text.size());
    data->CursorPos = caret;
    data->SelectionStart = data->SelectionEnd = caret;
  }
  if (cx.max_chars)
    cut_before_cursor(data, *cx.max_chars);
  return 0;
}

std::string cut_text(std::string_view text, std::size_t max) {
  std::size_t n = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (n == max)
        break;
      ++n;
    }
  }
  return std::string(text.substr(0, i));
}

namespace {

std::size_t char_start(std::string_view s, std::size_t at) {
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
    --at;
  return at;
}

} // namespace

// Every frame of the multi-line editor: the toolkit's edit taken into the value (a key that
// took out only a line end the layout made takes the character beside it instead), given to the
// keystroke scripts, the value held to its maximum length (what came last before the caret
// goes) and laid out again in the appearance's lines, the caret and selection kept on the same
// characters.
int rewrap(ImGuiInputTextCallbackData *data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackAlways)
    return 0;
  WrapCx &cx = *static_cast<WrapCx *>(data->UserData);
  const std::string_view now(data->Buf, static_cast<std::size_t>(data->BufTextLen));
  if (now == cx.wrapped->shown)
    return 0;
  Carried carried = carry(*cx.wrapped, now);
  std::string value = unwrap(carried.wrapped);
  const auto at = [&](int shown) {
    return value_at(carried.wrapped, static_cast<std::size_t>(shown));
  };
  std::size_t cursor = at(data->CursorPos), sel_a = at(data->SelectionStart),
              sel_b = at(data->SelectionEnd);
  if (carried.only_soft) {
    const std::size_t pos = value_at(carried.wrapped, carried.at);
    std::size_t from = pos, to = pos;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace)) && pos > 0)
      from = char_start(value, pos - 1);
    else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete)) && pos < value.size())
      to = pos + 1;
    while (to < value.size() && (static_cast<unsigned char>(value[to]) & 0xC0) == 0x80)
      ++to;
    value.erase(from, to - from);
    cursor = sel_a = sel_b = from;
  }
  // The field's keystroke scripts see the change to the value, as in a one-line field; a line
  // break typed is the change "\n".
  if (cx.keystroke) {
    const std::string before = unwrap(*cx.wrapped);
    if (value != before) {
      Typed typed = keystroke_typed(before, value, cx.keystroke);
      if (typed.text != value) {
        value = std::move(typed.text);
        cursor = sel_a = sel_b = typed.caret;
      }
    }
  }
  if (cx.max_chars && utf8_chars(value) > *cx.max_chars) {
    std::size_t count = utf8_chars(value);
    std::size_t start = cursor;
    while (count > *cx.max_chars && start > 0) {
      start = char_start(value, start - 1);
      --count;
    }
    value.erase(start, cursor - start);
    if (count > *cx.max_chars)
      value = cut_text(value, *cx.max_chars);
    cursor = sel_a = sel_b = std::min(start, value.size());
  }
  Wrapped next = cx.layout ? cx.layout(value) : soft_wrap(value, cx.box.size, cx.box.width);
  if (next.shown != now) {
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, next.shown.data(), next.shown.data() + next.shown.size());
  }
  data->CursorPos = static_cast<int>(shown_at(next, cursor));
  data->SelectionStart = static_cast<int>(shown_at(next, sel_a));
  data->SelectionEnd = static_cast<int>(shown_at(next, sel_b));
  *cx.wrapped = std::move(next);
  return 0;
}

} // namespace folvex_ui::forms_ui::editor_input

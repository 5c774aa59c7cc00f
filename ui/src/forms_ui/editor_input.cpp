// The form editor's input rules: the maximum length and the multi-line editor's layout.
#include "folvex/ui/forms_ui/editor_input.h"

#include <algorithm>

namespace folvex_ui::forms_ui::editor_input {

std::size_t utf8_chars(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Takes back what was typed or pasted past the maximum: the characters before the cursor.
int cut_to_max_length(ImGuiInputTextCallbackData *data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit)
    return 0;
  const auto *limit = static_cast<const MaxChars *>(data->UserData);
  std::size_t count =
      utf8_chars(std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen)));
  int start = data->CursorPos;
  while (count > limit->count && start > 0) {
    --start;
    while (start > 0 && (static_cast<unsigned char>(data->Buf[start]) & 0xC0) == 0x80)
      --start;
    --count;
  }
  if (start < data->CursorPos)
    data->DeleteChars(start, data->CursorPos - start);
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
// took out only a line end the layout made takes the character beside it instead), the value
// held to its maximum length (what came last before the caret goes) and laid out again in the
// appearance's lines, the caret and selection kept on the same characters.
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

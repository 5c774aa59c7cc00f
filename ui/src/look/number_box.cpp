// The shared number box and the reasons it and the dialogs give.
#include "folvex/ui/look/number_box.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::widgets {

namespace w = folvex_platform::window;

namespace {

// The warning orange the file lists use, for the outline of a box whose text can't be used.
constexpr theme::Color refused_outline = theme::Color::opaque(0xE68619);

// A text a box refused, kept while the window the box is in stays open, with the value the box
// held then: once that value is changed from elsewhere (a step button, a radio), the value wins.
// (A kept print region replays its drawing without drawing the boxes, so the window, not the
// box, is what must stay.)
struct Refused {
  std::string text;
  double value = 0;
  ImGuiID window = 0;
};

// The boxes' refused texts by toolkit id; UI thread only, as the toolkit's own state.
std::unordered_map<ImGuiID, Refused> &refused_texts() {
  static std::unordered_map<ImGuiID, Refused> kept;
  return kept;
}

// What a box takes: numbers in [minimum, maximum], whole ones only when `whole`; `pages` above 0
// makes it a page box of that many pages.
struct Rule {
  double minimum = 0;
  double maximum = 0;
  bool whole = false;
  std::size_t pages = 0;
};

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The format's text before and after its one conversion, "%%" read as "%", trimmed: the unit a
// typed number may carry.
std::pair<std::string, std::string> affixes(std::string_view format) {
  std::string before, after;
  std::string *into = &before;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      into->push_back(format[i]);
    } else if (i + 1 < format.size() && format[i + 1] == '%') {
      into->push_back('%');
      ++i;
    } else {
      while (i + 1 < format.size() && !std::isalpha(static_cast<unsigned char>(format[i + 1]))) ++i;
      ++i;  // the conversion letter
      into = &after;
    }
  }
  return {std::string(trimmed(before)), std::string(trimmed(after))};
}

// The number typed, with or without the format's unit around it.
std::optional<double> typed_number(std::string_view text, const char *format) {
  const auto [prefix, suffix] = affixes(format);
  text = trimmed(text);
  if (!prefix.empty() && text.starts_with(prefix)) text = trimmed(text.substr(prefix.size()));
  if (!suffix.empty() && text.ends_with(suffix))
    text = trimmed(text.substr(0, text.size() - suffix.size()));
  if (text.starts_with('+')) text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(number))
    return std::nullopt;
  return number;
}

std::optional<std::string> refusal_of(const Rule &rule, std::string_view typed,
                                      std::optional<double> number) {
  if (number && *number >= rule.minimum && *number <= rule.maximum &&
      (!rule.whole || std::floor(*number) == *number))
    return std::nullopt;
  if (rule.pages > 0) return no_page_text(trimmed(typed), rule.pages);
  return number_range_text(rule.minimum, rule.maximum, rule.whole);
}

std::string shown_number(const char *format, double value) {
  char shown[64];
  std::snprintf(shown, sizeof shown, format, value);
  return shown;
}

// The one number box every dialog uses. It is a text box, so that a single click anywhere in it
// takes the keyboard (a dragged box takes the click as the start of a drag); what is typed is
// read as it is typed and never bent into the range: a number outside it is refused and shown.
Typed number_box(w::Frame &frame, std::string_view label, double &value, const Rule &rule,
                 const char *format, float width) {
  const double before = value;
  const std::string id = "##" + std::string(label);
  const ImGuiID key = ImGui::GetID(id.c_str());
  const int now = ImGui::GetFrameCount();
  auto &kept = refused_texts();
  std::erase_if(kept, [now](const auto &entry) {
    const ImGuiWindow *window = ImGui::FindWindowByID(entry.second.window);
    return !window || window->LastFrameActive < now - 1;
  });
  if (auto found = kept.find(key);
      found != kept.end() && (ImGui::IsWindowAppearing() || found->second.value != value))
    kept.erase(found);
  const auto held = kept.find(key);
  std::string text = held != kept.end() ? held->second.text : shown_number(format, value);
  if (held != kept.end()) {
    ImGui::PushStyleColor(ImGuiCol_Border, theme::packed(refused_outline));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.5f);
  }
  ImGui::SetNextItemWidth(width);
  std::optional<std::string> typed;
  if (ImGui::InputText(id.c_str(), &text)) typed = text;
  if (held != kept.end()) {
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
  }
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::TextInput, label);
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue))
    typed = request->text;
  if (!typed && held != kept.end()) typed = held->second.text;  // judged again: the range may move
  Typed result;
  if (typed) {
    const std::optional<double> number = typed_number(*typed, format);
    result.refusal = refusal_of(rule, *typed, number);
    if (result.refusal) {
      kept[key] = Refused{*typed, value, ImGui::GetCurrentWindow()->ID};
    } else {
      value = *number;
      kept.erase(key);
    }
  }
  node.text = result.refusal ? kept[key].text : shown_number(format, value);
  if (result.refusal && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", result.refusal->c_str());
  result.changed = value != before;
  return result;
}

} // namespace

std::optional<std::string> first_refusal(std::initializer_list<std::optional<std::string>> reasons) {
  for (const auto &reason : reasons)
    if (reason) return reason;
  return std::nullopt;
}

std::string no_page_text(std::string_view typed, std::size_t count) {
  const std::string pages = std::to_string(count);
  if (trimmed(typed).empty())
    return i18n::fmt(i18n::t("Enter a page number from 1 to {n}"), {{"n", pages}});
  return i18n::fmt(i18n::t("There is no page {p} (1\u2013{n})"),
                   {{"p", std::string(trimmed(typed))}, {"n", pages}});
}

std::string number_range_text(double minimum, double maximum, bool whole) {
  const auto number = [](double v) { return fmt::format("{}", v); };
  return i18n::fmt(whole ? i18n::t("Enter a whole number from {min} to {max}")
                         : i18n::t("Enter a number from {min} to {max}"),
                   {{"min", number(minimum)}, {"max", number(maximum)}});
}

std::string backwards_text(std::size_t from, std::size_t to) {
  return i18n::fmt(i18n::t("Page {from} comes after page {to}"),
                   {{"from", std::to_string(from)}, {"to", std::to_string(to)}});
}

std::optional<std::string> range_refusal(std::size_t from, std::size_t to, std::size_t count) {
  for (const std::size_t page : {from, to})
    if (page < 1 || page > count) return no_page_text(std::to_string(page), count);
  if (from > to) return backwards_text(from, to);
  return std::nullopt;
}

void refusal_line(w::Frame &frame, const std::optional<std::string> &reason) {
  if (!reason) return;
  const theme::Tokens tokens = theme::Tokens::get();
  std::string scratch;
  const std::string_view shown = text::displayed(*reason, scratch);
  ImGui::PushFont(theme::font(theme::small_font));
  ImGui::PushStyleColor(ImGuiCol_Text, theme::packed(tokens.text_secondary));
  ImGui::PushTextWrapPos(0);  // wrapped at the window's edge
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
  w::widgets::record_last_item(frame, w::Role::Label, *reason);
}

Typed number_field(w::Frame &frame, std::string_view label, double &value, double minimum,
                   double maximum, const char *format, float width) {
  return number_box(frame, label, value, Rule{minimum, maximum, false}, format, width);
}

Typed whole_field(w::Frame &frame, std::string_view label, std::size_t &value, std::size_t minimum,
                  std::size_t maximum, float width) {
  double number = static_cast<double>(value);
  Typed result = number_box(frame, label, number,
                            Rule{static_cast<double>(minimum), static_cast<double>(maximum), true},
                            "%.0f", width);
  value = static_cast<std::size_t>(std::llround(number));
  return result;
}

Typed page_field(w::Frame &frame, std::string_view label, std::size_t &value, std::size_t count,
                 float width) {
  const std::size_t pages = std::max<std::size_t>(count, 1);
  double number = static_cast<double>(value);
  Typed result =
      number_box(frame, label, number, Rule{1, static_cast<double>(pages), true, pages}, "%.0f",
                 width);
  value = static_cast<std::size_t>(std::llround(number));
  return result;
}

}  // namespace folvex_ui::widgets

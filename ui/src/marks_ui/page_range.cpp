// The page range: the pages it chooses and its chooser row.
#include "folvex/ui/marks_ui/page_range.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "files/page_dialog_controls.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::marks_ui {

namespace {

namespace w = folvex_platform::window;
using folvex_engine::PageParity;

constexpr std::array<std::string_view, 3> parity_names = {"All pages in range", "Even pages only",
                                                           "Odd pages only"};
constexpr float number_width = 70;
constexpr float parity_width = 170;

bool kept(std::size_t number, PageParity parity) {
  switch (parity) {
    case PageParity::Even: return number % 2 == 0;
    case PageParity::Odd: return number % 2 == 1;
    case PageParity::All: break;
  }
  return true;
}

void label_after(w::Frame& frame, std::string_view text) {
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, text);
  ImGui::SameLine();
}

}  // namespace

std::vector<std::size_t> PageRange::pages(std::size_t page_count) const {
  const std::size_t first = all ? 1 : std::max<std::size_t>(from, 1);
  const std::size_t last = all ? page_count : std::min(to, page_count);
  std::vector<std::size_t> out;
  if (first > last) return out;
  const std::size_t step = parity == PageParity::All ? 1 : 2;
  std::size_t number = first;
  if (!kept(number, parity)) ++number;
  out.reserve((last - std::min(number, last)) / step + 1);
  for (; number <= last; number += step) out.push_back(number - 1);
  return out;
}

std::optional<std::string> PageRange::ui(w::Frame& frame, std::size_t page_count) {
  const std::size_t most = std::max<std::size_t>(page_count, 1);
  int choice = all ? 0 : 1;
  dialogs::radio(frame, i18n::t("All pages"), choice, 0);
  ImGui::SameLine();
  dialogs::radio(frame, i18n::t("Pages from"), choice, 1);
  all = choice == 0;
  // All pages shows the whole of this document, not a range kept from another one.
  if (all) {
    from = 1;
    to = most;
  }
  ImGui::SameLine();
  ImGui::BeginDisabled(all);
  // A range kept from a longer document is brought inside this one; what is typed is never bent.
  from = std::clamp<std::size_t>(from, 1, most);
  const dialogs::Typed typed_from =
      dialogs::page_field(frame, i18n::t("First page"), from, most, number_width);
  ImGui::EndDisabled();
  label_after(frame, i18n::t("to"));
  // 1 to 1 is the unset range: it becomes the whole document.
  if (from == 1 && to == 1) to = most;
  ImGui::BeginDisabled(all);
  to = std::clamp<std::size_t>(to, 1, most);
  const dialogs::Typed typed_to =
      dialogs::page_field(frame, i18n::t("Last page"), to, most, number_width);
  ImGui::EndDisabled();
  std::optional<std::string> refused;
  if (!all)
    refused = dialogs::first_refusal(
        {typed_from.refusal, typed_to.refusal, dialogs::range_refusal(from, to, most)});
  // The subset goes to a line of its own where the dialog has no room for it beside the range,
  // rather than becoming a choice too narrow to read.
  const std::string_view subset = i18n::t("Subset");
  ImGui::SameLine();
  const float needed = ImGui::CalcTextSize(subset.data(), subset.data() + subset.size()).x +
                       ImGui::GetStyle().ItemSpacing.x + parity_width;
  if (ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x - ImGui::GetCursorScreenPos().x <
      needed)
    ImGui::NewLine();
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, subset);
  ImGui::SameLine();
  const auto code = std::min<std::size_t>(static_cast<std::size_t>(parity), 2);
  if (prefs::begin_choice(frame, i18n::t("Subset"), std::string(i18n::t(parity_names[code])),
                          parity_width)) {
    for (std::size_t i = 0; i < parity_names.size(); ++i)
      if (prefs::choice_entry(frame, i18n::t(parity_names[i]), i == code))
        parity = static_cast<PageParity>(i);
    prefs::end_choice();
  }
  dialogs::refusal_line(frame, refused);
  return refused;
}

}  // namespace folvex_ui::marks_ui

// The credits tabs of the About box: the contributors view with its toolbar and the models grid.
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/home/credits.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
namespace folvex_ui::credits {

namespace {

namespace w = folvex_platform::window;

// Draws the contributors and models tabs afresh each frame. The contributors tab keeps its choices
// (sort key, direction, name style, table or run of names) in the frame's temporary memory: it
// reads them into a local View, lets the toolbar change that copy, sorts the rows by it, draws
// them and stores it back at the end. The models tab has no state and shows its rows in the order
// given. Items are recorded with the frame right after they are drawn, because the recording
// refers to the last item.
constexpr std::string_view view_key = "folvex-credits-view";
constexpr std::string_view profile_prefix = "https://github.com/";
constexpr float list_height = 380;

w::WidgetId view_id() { return ImHashStr(view_key.data(), view_key.size()); }

// Anything but exactly four bytes gives the default view, and a sort key or name style out of
// range keeps its default, so names_of never gets an index past its table from here. The bytes are
// read as unsigned, or a high one would turn negative and pass the upper bound.
View read_view(w::Frame& frame) {
  View v;
  const std::string* stored = frame.temp_memory(view_id());
  if (!stored || stored->size() != 4) return v;
  const auto b = [&](int i) { return static_cast<std::uint8_t>((*stored)[i]); };
  if (b(0) < sort_key_count) v.sort = static_cast<SortKey>(b(0));
  v.ascending = b(1) != 0;
  if (b(2) <= 2) v.names = static_cast<NameStyle>(b(2));
  v.table = b(3) != 0;
  return v;
}

// The order of the bytes must match read_view: sort, ascending, names, table.
void store_view(w::Frame& frame, const View& v) {
  const char bytes[4] = {static_cast<char>(v.sort), static_cast<char>(v.ascending),
                         static_cast<char>(v.names), static_cast<char>(v.table)};
  // The length is given because a false flag is a zero byte, which would otherwise end the string
  // early.
  frame.set_temp_memory(view_id(), std::string(bytes, 4));
}

ImVec4 colour(theme::Color c) {
  return ImGui::ColorConvertU32ToFloat4(quarn_ui::packed_straight(c));
}

bool selectable(w::Frame& frame, std::string_view english, bool selected) {
  const std::string label(i18n::t(english));
  // The explicit size keeps the item as wide as its text; by default a Selectable fills the
  // remaining width, and the next one could not stand beside it.
  const bool clicked =
      ImGui::Selectable(label.c_str(), selected, 0, ImGui::CalcTextSize(label.c_str()));
  auto& node = w::widgets::record_last_item(frame, w::Role::Button, label);
  node.states.selected = selected;
  return clicked;
}

// The contributor's name as a link to the profile page, the summary as its hover text.
void name_link(w::Frame& frame, const Contributor& c, NameStyle names) {
  const theme::Tokens t = theme::Tokens::get();
  const std::string name = shown_name(c, names);
  // The id comes from the login, as two contributors may share a shown name and would then share
  // one id.
  ImGui::PushID(c.login.data(), c.login.data() + c.login.size());
  ImGui::PushStyleColor(ImGuiCol_Text, colour(t.accent));
  const bool clicked = ImGui::Selectable(name.c_str(), false, 0, ImGui::CalcTextSize(name.c_str()));
  // Popped before the tooltip, so that only the name has the accent colour.
  ImGui::PopStyleColor();
  w::widgets::record_last_item(frame, w::Role::Button, name);
  // Names are passed through "%s", or a percent sign in one would be read as a format.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", summary(c).c_str());
  ImGui::PopID();
  // The address is built from the login whatever name style is shown.
  if (clicked) frame.send(w::ViewportCommand::open_address(std::string(profile_prefix) + std::string(c.login)));
}

// Passing the end pointer lets a view without a closing zero be drawn, and percent signs are plain
// text here.
void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

}  // namespace

// Expects rows already sorted by view. Clicking a heading only changes view, so the new order
// shows once the caller sorts again. Column k belongs to the SortKey of value k.
void table(w::Frame& frame, std::span<const Contributor* const> rows, View& view) {
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;
  // EndTable may be called only if BeginTable returned true.
  if (!ImGui::BeginTable("contributors", sort_key_count, flags)) return;
  ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
  for (int k = 0; k < sort_key_count; ++k) {
    const auto key = static_cast<SortKey>(k);
    ImGui::TableSetColumnIndex(k);
    std::string heading(i18n::t(short_name(key)));
    if (key == view.sort) heading += view.ascending ? " \u25B2" : " \u25BC";
    // What follows ## is part of the item's id but is not drawn.
    heading += "##heading";
    if (ImGui::SmallButton(heading.c_str())) {
      // The current column's heading flips the direction; another one starts in its own default,
      // so a first click on Commits puts the largest first.
      if (key == view.sort) {
        view.ascending = !view.ascending;
      } else {
        view.sort = key;
        view.ascending = ascending_by_default(key);
      }
    }
    w::widgets::record_last_item(frame, w::Role::Button, i18n::t(short_name(key)));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(i18n::t(long_name(key))).c_str());
  }
  const auto date = [](std::string_view s) { return s.empty() ? std::string_view("\u2014") : s; };
  for (const Contributor* c : rows) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    name_link(frame, *c, view.names);
    // In the order of SortKey after Name, to stand under the right headings; the name has column
    // 0, hence i + 1 below.
    const std::string cells[] = {
        group(c->prs), group(c->commits), group(c->added), group(c->deleted),
        signed_delta(static_cast<__int128>(c->added) - static_cast<__int128>(c->deleted)),
        group(c->bin_added), group(c->bin_deleted), std::string(date(c->first)),
        std::string(date(c->last))};
    for (int i = 0; i < 9; ++i) {
      ImGui::TableSetColumnIndex(i + 1);
      text(cells[i]);
    }
  }
  ImGui::EndTable();
}

void contributors_ui(w::Frame& frame, const Tables& tables) {
  const theme::Tokens t = theme::Tokens::get();
  View view = read_view(frame);
  // Toolbar: wraps onto further lines when narrow.
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  // The row is told each item's width before the item is drawn, as it must decide by then whether
  // to go on to a further line.
  folvex_ui::widgets::FlowRow row(right);
  const auto place = [&](float width) { row.place(width); };
  const auto width_of = [](std::string_view english) {
    const std::string s(i18n::t(english));
    return ImGui::CalcTextSize(s.c_str()).x + 8;
  };
  place(width_of("Show"));
  text(i18n::t("Show"));
  constexpr std::pair<NameStyle, std::string_view> styles[] = {
      {NameStyle::Username, "Username"}, {NameStyle::DisplayName, "Display name"},
      {NameStyle::RealName, "Real name"}};
  for (const auto& [style, label] : styles) {
    place(width_of(label));
    if (selectable(frame, label, view.names == style)) view.names = style;
  }
  place(12);
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  place(width_of("Sort"));
  text(i18n::t("Sort"));
  place(200);
  ImGui::SetNextItemWidth(190);
  const std::string current(i18n::t(long_name(view.sort)));
  if (ImGui::BeginCombo("##sort", current.c_str())) {
    for (int k = 0; k < sort_key_count; ++k) {
      const auto key = static_cast<SortKey>(k);
      // Picking the current key again sets its default direction, unlike a click on its table
      // heading, which flips it.
      if (selectable(frame, long_name(key), key == view.sort)) {
        view.sort = key;
        view.ascending = ascending_by_default(key);
      }
    }
    ImGui::EndCombo();
  }
  w::widgets::record_last_item(frame, w::Role::Button, "Sort");
  place(30);
  if (w::widgets::button(frame, view.ascending ? "\u25B2##order" : "\u25BC##order"))
    view.ascending = !view.ascending;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(i18n::t("Reverse the order")).c_str());
  place(12);
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  place(width_of("Grab bag"));
  // The two choices exclude each other: each only sets the flag its own way, so clicking the
  // selected one changes nothing.
  if (selectable(frame, "Grab bag", !view.table)) view.table = false;
  place(width_of("Table"));
  if (selectable(frame, "Table", view.table)) view.table = true;

  // Sorted after the toolbar, so a choice made there takes effect in this same frame.
  const auto rows = sorted(tables.contributors, view);
  ImGui::PushStyleColor(ImGuiCol_Text, colour(t.text_secondary));
  const std::string count = std::to_string(tables.contributors.size());
  const std::string commits = group(tables.contributor_commits);
  text(i18n::fmt(i18n::t("{n} contributors \u00B7 {c} commits"), {{"n", count}, {"c", commits}}));
  ImGui::PopStyleColor();
  ImGui::Separator();
  // The child scrolls within a fixed height, which leaves the toolbar and the count in place.
  // EndChild must follow whatever BeginChild returns.
  ImGui::BeginChild("contributors-list", ImVec2(0, list_height));
  if (tables.contributors.empty()) {
    text(i18n::t("No contributor data was built into this copy."));
    w::widgets::record_last_item(frame, w::Role::Label,
                                 i18n::t("No contributor data was built into this copy."));
  } else if (view.table) {
    View next = view;
    table(frame, rows, next);
    view = next;
  } else {
    // Measured again inside the child, whose scrollbar may leave less width than the toolbar has.
    const float list_right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string name = shown_name(*rows[i], view.names);
      const float want = ImGui::CalcTextSize(name.c_str()).x + 16;
      if (i > 0) {
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, colour(t.text_muted));
        text("\u00B7");
        ImGui::PopStyleColor();
        ImGui::SameLine();
        // The dot is drawn before the line is broken, so it ends a line and never starts one. With
        // the cursor at 350, a name wanting 76 and a right edge of 400, the name goes to a new
        // line.
        if (ImGui::GetCursorScreenPos().x + want > list_right) ImGui::NewLine();
      }
      name_link(frame, *rows[i], view.names);
    }
  }
  ImGui::EndChild();
  // Last, so that changes from the toolbar and from the table headings are both kept for the next
  // frame.
  store_view(frame, view);
}

void models_ui(w::Frame& frame, const Tables& tables) {
  ImGui::BeginChild("models-list", ImVec2(0, list_height));
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;
  if (ImGui::BeginTable("models", 6, flags)) {
    constexpr std::string_view headings[] = {"Company", "Model", "Version", "Commits",
                                             "% of all commits", "Lines +/\u2212"};
    // Plain texts in the heading row do not widen fixed columns: each is at least its heading
    // wide, so that an empty table still reads.
    for (const std::string_view english : headings) {
      const std::string heading(i18n::t(english));
      // The columns must be set up before the first row is begun.
      ImGui::TableSetupColumn(heading.c_str(), ImGuiTableColumnFlags_WidthFixed,
                              ImGui::CalcTextSize(heading.c_str()).x);
    }
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    for (int i = 0; i < 6; ++i) {
      ImGui::TableSetColumnIndex(i);
      text(i18n::t(headings[i]));
      w::widgets::record_last_item(frame, w::Role::Label, i18n::t(headings[i]));
    }
    // Shares are taken of the larger total: with 150 model commits and 200 contributor commits, a
    // model with 50 has 25%. If both are zero each share is 0, which avoids dividing by zero.
    const double all = static_cast<double>(std::max(tables.model_commits, tables.contributor_commits));
    for (const auto& m : tables.models) {
      ImGui::TableNextRow();
      const double share = all > 0 ? static_cast<double>(m.commits) * 100.0 / all : 0;
      // In the order of the headings above. Each share is rounded by itself, 12.5 to 13, so the
      // column need not add up to 100.
      const std::string cells[] = {
          std::string(m.company), std::string(m.model), std::string(m.version), group(m.commits),
          std::to_string(static_cast<long long>(std::llround(share))) + "%",
          "+" + group(m.added) + " / \u2212" + group(m.deleted)};
      for (int i = 0; i < 6; ++i) {
        ImGui::TableSetColumnIndex(i);
        text(cells[i]);
      }
    }
    ImGui::EndTable();
  }
  ImGui::EndChild();
}

}  // namespace folvex_ui::credits

// The Comments tab's header buttons and their menus: More options (sort, hiding, the summary,
// export and import commands) and Filter comments (the five exclusion lists and Show all).
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "comments_panel/memory.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/comments/swatches.h"
#include "folvex/ui/comments_panel/labels.h"
#include "folvex/ui/comments_panel/panel.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::comments_panel {

namespace {

namespace w = folvex_platform::window;

// Draws two header buttons from the right edge leftwards, each with its popup. Sorting and
// filtering take effect at once by writing to the view's comment state, whereas the commands are
// only handed back as an id for the caller to run. The filter rows come from the choices in the
// model that memory_for returns. Each popup is placed from its button's rectangle, so button,
// position and menu have to stay in that order.
constexpr float button_size = 26;
constexpr float more_width = 220, filter_width = 200;

void small_heading(std::string_view english) {
  const theme::Tokens t = theme::Tokens::get();
  ImGui::PushFont(theme::font(theme::small_font));
  ImGui::PushStyleColor(ImGuiCol_Text, quarn_ui::packed_straight(t.text_secondary));
  ImGui::TextUnformatted(std::string(i18n::t(english)).c_str());
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// At least one exclusion list holds a value (also one no comment has any more).
bool filter_active(const comments::CommentView& cv) {
  return !cv.hidden_types.empty() || !cv.hidden_authors.empty() || !cv.hidden_statuses.empty() ||
         !cv.hidden_colours.empty() || !cv.hidden_checkmarks.empty();
}

// One filter row: checked while the value is not hidden.
void filter_row(Frame& frame, std::vector<std::string>& hidden, const std::string& value,
         std::string_view shown) {
  // The lists hold what is hidden, so a value that turns up for the first time starts out checked
  // and visible.
  bool on = std::ranges::find(hidden, value) == hidden.end();
  // Rows are told apart by value, not label: two close colours can both carry the same swatch
  // name.
  ImGui::PushID(value.c_str());
  if (w::widgets::checkbox(frame, std::string(shown).c_str(), on)) {
    // checkbox has already flipped `on`, so it holds the new state here.
    if (on) std::erase(hidden, value);
    else hidden.push_back(value);
  }
  ImGui::PopID();
}

// The name of the first swatch within 0.02 of the colour in every channel, else "#" and the key.
std::string colour_name(const Choices::Colour& c) {
  // Must come first: the code below reads c.colour without testing it, so a choice with a key has
  // to carry a colour.
  if (c.key.empty()) return std::string(i18n::t("No colour"));
  // Against a swatch of 1, 0, 0 a colour of 0.99, 0.01, 0 gets its name, while 0.97, 0, 0 is 0.03
  // off and shows as its key.
  for (const auto& s : comments::swatches) {
    bool near = true;
    for (int k = 0; k < 3; ++k)
      near = near && std::abs(static_cast<double>((*c.colour)[k]) - s.rgb[k]) < 0.02;
    if (near) return std::string(i18n::t(s.name));
  }
  return "#" + c.key;
}

// Returns a command id in the frame it is chosen. Picking a sort order changes cv.sort and returns
// nothing.
std::optional<std::string> more_menu(Frame& frame, comments::CommentView& cv, bool hidden) {
  std::optional<std::string> chosen;
  ImGui::SetNextWindowSizeConstraints(ImVec2(more_width, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (!ImGui::BeginPopup("comments-more")) return chosen;
  theme::paint_window_shadow(theme::ShadowKind::Popup);
  small_heading("Sort by");
  using S = comments::CommentSort;
  constexpr std::pair<std::string_view, S> sorts[] = {
      {"Page", S::Page}, {"Author", S::Author}, {"Date", S::Date}, {"Type", S::Type},
      {"Colour", S::Colour}};
  for (const auto& [label, sort] : sorts) {
    if (w::widgets::menu_item(frame, std::string(i18n::t(label)).c_str(), nullptr, cv.sort == sort)) {
      cv.sort = sort;
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::Separator();
  // Only the first label depends on `hidden`; both wordings send the same id, so the command has
  // to work as a toggle.
  const std::pair<std::string_view, std::string_view> commands[] = {
      {hidden ? "Show all comments" : "Hide all comments", "comment.hide_all"},
      {"Create PDF comment summary…", "comment.summarize"},
      {"Export all to data file…", "comment.export"},
      {"Import comments…", "comment.import"}};
  for (const auto& [label, id] : commands) {
    if (w::widgets::menu_item(frame, std::string(i18n::t(label)).c_str())) {
      chosen = std::string(id);
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::EndPopup();
  return chosen;
}

void filter_menu(Frame& frame, comments::CommentView& cv, const Choices& choices) {
  ImGui::SetNextWindowSizeConstraints(ImVec2(filter_width, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (!ImGui::BeginPopup("comments-filter")) return;
  theme::paint_window_shadow(theme::ShadowKind::Popup);
  // Each section has its own ID, so an author named "Checked" can't clash with the checkmark row
  // of the same value.
  ImGui::PushID("type");
  small_heading("Type");
  // The untranslated value goes into the list and only the label is translated, so a filter still
  // holds after a change of language.
  for (const auto& type : choices.types) filter_row(frame, cv.hidden_types, type, i18n::t(type));
  ImGui::PopID();
  ImGui::Separator();
  ImGui::PushID("author");
  small_heading("Author");
  for (const auto& author : choices.authors)
    filter_row(frame, cv.hidden_authors, author, author.empty() ? i18n::t("Unknown author") : author);
  ImGui::PopID();
  ImGui::Separator();
  ImGui::PushID("status");
  small_heading("Status");
  // Statuses come from a fixed list, not from the choices, so each is offered even when no comment
  // has it.
  for (const std::string_view status : review_states)
    filter_row(frame, cv.hidden_statuses, std::string(status), i18n::t(status));
  ImGui::PopID();
  ImGui::Separator();
  ImGui::PushID("colour");
  small_heading("Colour");
  for (const auto& c : choices.colours) {
    if (c.colour) {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const float h = ImGui::GetFrameHeight();
      // Written as !(v > 0) so that NaN becomes 0 along with negative values. 0.5 gives 127, as
      // the cast cuts 127.5, and 1.5 is held at 255.
      const auto byte = [](float v) {
        return static_cast<int>(!(v > 0) ? 0 : std::min(v * 255.0f, 255.0f));
      };
      // Painted without taking layout space and centred on the row: a frame height of 20 puts it
      // from 4 to 16.
      ImGui::GetWindowDrawList()->AddRectFilled(
          ImVec2(at.x, at.y + (h - 12) / 2), ImVec2(at.x + 12, at.y + (h + 12) / 2),
          IM_COL32(byte((*c.colour)[0]), byte((*c.colour)[1]), byte((*c.colour)[2]), 255), 2);
    }
    // Applied also when there is no colour to paint, so that the checkboxes line up.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 18);
    filter_row(frame, cv.hidden_colours, c.key, colour_name(c));
  }
  ImGui::PopID();
  ImGui::Separator();
  ImGui::PushID("checkmark");
  small_heading("Checkmark");
  filter_row(frame, cv.hidden_checkmarks, "Checked", i18n::t("Checked"));
  filter_row(frame, cv.hidden_checkmarks, "Unchecked", i18n::t("Unchecked"));
  ImGui::PopID();
  // Read after the rows, so unchecking the first box brings up the button in the same frame.
  const bool active = filter_active(cv);
  if (active) {
    ImGui::Separator();
    if (w::widgets::button(frame, std::string(i18n::t("Show all")).c_str())) {
      // Clearing whole lists also drops values that no longer have a row and could not be checked
      // again one by one.
      cv.hidden_types.clear();
      cv.hidden_authors.clear();
      cv.hidden_statuses.clear();
      cv.hidden_colours.clear();
      cv.hidden_checkmarks.clear();
    }
  }
  ImGui::EndPopup();
}

}  // namespace

HeaderResult header_controls(Frame& frame, SummaryRef summary, canvas::DocView& view,
                             bool comments_hidden, float right, float top) {
  HeaderResult out;
  comments::CommentView& cv = view.comments;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Drawn in order, the first at the right: More options, then Filter comments.
  float x = right - button_size;
  ImGui::SetCursorScreenPos(ImVec2(x, top));
  if (icons::button(frame, "ellipsis", false, i18n::t("More options"), button_size).clicked)
    ImGui::OpenPopup("comments-more");
  // Applies to the next window begun, which is the popup in more_menu. BeginPopup uses the
  // position up even while the popup is closed, so it does not reach another window.
  ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y + 2),
                          ImGuiCond_Appearing, ImVec2(1, 0));
  out.command = more_menu(frame, cv, comments_hidden);
  x -= spacing + button_size;
  ImGui::SetCursorScreenPos(ImVec2(x, top));
  // Taken before filter_menu runs, so the button shows a changed filter from the next frame on.
  const bool active = filter_active(cv);
  if (icons::button(frame, "filter", active, i18n::t("Filter comments"), button_size).clicked)
    ImGui::OpenPopup("comments-filter");
  ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y + 2),
                          ImGuiCond_Appearing, ImVec2(1, 0));
  // The choice lists come from the panel's model, made again only when the summary changes.
  const Memory& m = memory_for(cv, summary.info, summary.changes);
  filter_menu(frame, cv, m.model.choices());
  // The left edge of the filter button, where the room for other header content ends.
  out.left = x;
  return out;
}

}  // namespace folvex_ui::comments_panel

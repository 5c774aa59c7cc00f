// The Combine tab page: the per-frame values, the keys, the tab body (heading row with the
// Combine button, hint, main area) and, after drawing, the one action of the frame, the
// combine request and the skip prompt.
#include "folvex/ui/combine/page.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "combine/row_facts.h"
#include "combine/stage_job.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/combine/page_model.h"
#include "folvex/ui/combine_grid/grid.h"
#include "folvex/ui/i18n/bidi.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"

namespace folvex_ui::combine_ui {

namespace w = folvex_platform::window;
using theme::Color;
using theme::FontId;
using theme::Tokens;

namespace {

// The skip prompt names this many files; the rest are counted.
constexpr std::size_t skip_prompt_rows = 8;
// The string is the popup's ImGui ID, so IsPopupOpen, OpenPopup and BeginPopupModal must all get
// exactly this text. It stays untranslated, which keeps the ID the same in every language; the
// visible heading is drawn separately inside the modal.
constexpr const char* skip_popup = "Leave out files that can't be read?";

using home::draw::col;
// The Home page's text helpers draw the tab's texts too.
void page_text(w::Frame& frame, std::string_view text, FontId font, Color color, float wrap_right) {
  home::draw::label(frame, text, font, color, wrap_right);
}

// Text wraps at 24 times the font size, so the tooltip scales with the font. The end pointer is
// passed explicitly, so the view need not be null-terminated.
void hover_text(std::string_view text) {
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

void page_space(float points) { home::draw::space(points); }

// Rounds to the nearest 1/32 point, a step a float holds exactly: 10.02 becomes 321/32 = 10.03125.
float snapped(float points) { return std::round(points * 32.0f) / 32.0f; }

// The two flags together ask for any popup at any depth of the popup stack, not for one particular
// ID.
bool no_popup_or_modal() {
  return !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) &&
         !ImGui::GetTopMostPopupModal();
}

// Fills the frame's action from the keys when the tab reads them.
std::optional<TabAction> keys_of(FolvexApp& app, w::Frame& frame, bool selected) {
  const CombineTab& tab = app.combine;
  // Returning here, as in the checks below, consumes no key, so the windows that are open can
  // still read them.
  if (tab.unlock || tab.preview || tab.skip_prompt || app.combine_files.empty()) return {};
  // While a text field takes input, Backspace, Space and the arrows must edit the text instead of
  // removing, previewing or stepping through files.
  if (ImGui::GetIO().WantTextInput || !no_popup_or_modal() || app.palette_open) return {};
  const bool grid = app.combine_view == View::Grid;
  const ImGuiID focused = ImGui::GetFocusID();
  // With the focus on the grid's own item, the keys are left for the grid to handle.
  if (grid && tab.grid_id && focused == *tab.grid_id) return {};
  w::Modifiers command, alt, shift;
  command.command = true;
  alt.alt = true;
  shift.shift = true;
  TabKeys keys;
  keys.select_all = frame.key_pressed(w::Key::A, command);
  keys.space = frame.key_pressed(w::Key::Space);
  // ImGui also uses Space to press the focused widget, so Space counts for the tab only when
  // nothing, or the tab's own view, has the focus.
  keys.space_allowed = focused == 0 || (tab.view_id && focused == *tab.view_id);
  keys.alt_up = frame.key_pressed(w::Key::Up, alt);
  keys.alt_down = frame.key_pressed(w::Key::Down, alt);
  keys.remove = frame.key_pressed(w::Key::Delete) || frame.key_pressed(w::Key::Backspace);
  keys.shift = ImGui::GetIO().KeyShift;
  keys.up = frame.key_pressed(w::Key::Up);
  keys.down = frame.key_pressed(w::Key::Down);
  keys.left = frame.key_pressed(w::Key::Left);
  keys.right = frame.key_pressed(w::Key::Right);
  // The presses were only read so far. If key_action makes nothing of them they stay unconsumed
  // for the rest of the frame.
  auto action = key_action(keys, selected, grid, tab.grid_columns);
  if (!action) return {};
  // The key that decided is consumed, so nothing later in the frame acts on it too.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, act::SelectAll>) frame.consume_key(w::Key::A, command);
        else if constexpr (std::is_same_v<A, act::PreviewSelection>) frame.consume_key(w::Key::Space);
        else if constexpr (std::is_same_v<A, act::MoveUp>) frame.consume_key(w::Key::Up, alt);
        else if constexpr (std::is_same_v<A, act::MoveDown>) frame.consume_key(w::Key::Down, alt);
        else if constexpr (std::is_same_v<A, act::RemoveSelected>) {
          // Either key removes files. Backspace is consumed only when there was no Delete press to
          // consume.
          if (!frame.consume_key(w::Key::Delete)) frame.consume_key(w::Key::Backspace);
        } else if constexpr (std::is_same_v<A, act::Step>) {
          // The arrows are tried in turn with the modifiers they were read with, Shift or none,
          // and the loop stops at the first one consumed. A second arrow pressed in the same frame
          // is left alone.
          for (const w::Key k : {w::Key::Up, w::Key::Down, w::Key::Left, w::Key::Right})
            if (frame.consume_key(k, keys.shift ? shift : w::Modifiers{})) break;
        }
      },
      *action);
  return action;
}

// The heading row: the title and, at the right end, the Combine button.
bool heading_row(w::Frame& frame, const Tokens& t, const std::optional<std::string>& blocker,
                 float right) {
  const float top = ImGui::GetCursorScreenPos().y;
  const float left = ImGui::GetCursorScreenPos().x;
  const float row_height = std::max(ImGui::GetFrameHeight(), 30.0f);
  page_text(frame, i18n::t("Combine files"), theme::semibold(20), t.text, 0);
  const std::string label(i18n::t("Combine"));
  // The button is placed from its right edge, so its width is worked out before it is drawn: the
  // label plus 46 points, the same allowance empty_state makes for its icon pill. If icon_pill's
  // padding changes, both sums must follow or the button no longer ends at the right edge.
  const float width = text::width(theme::medium(12.5f), label) + 46;
  ImGui::SetCursorScreenPos(ImVec2(right - width, top));
  ImGui::BeginDisabled(blocker.has_value());
  const auto pressed = widgets::icon_pill(frame, "files", label, true);
  ImGui::EndDisabled();
  if (blocker) {
    // The hover text goes into the button's node, which the button leaves empty.
    auto& nodes = const_cast<std::vector<w::WidgetNode>&>(frame.tree().nodes());
    // The label comparison makes sure the last node really is this button, so the reason never
    // lands on another widget's node.
    if (!nodes.empty() && nodes.back().label == label) nodes.back().text = *blocker;
    // ImGui reports a disabled item as not hovered unless this flag is given. The test concerns
    // the last item submitted, so no other item may come between the button and this line.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) hover_text(*blocker);
  }
  // Placing the button moved the cursor to the right end; this puts it back at the left edge below
  // the row, whatever the title and button did to it.
  ImGui::SetCursorScreenPos(ImVec2(left, top + row_height + ImGui::GetStyle().ItemSpacing.y));
  return pressed.clicked && !blocker;
}

// The skip prompt; true when "Combine the rest" was chosen.
bool skip_prompt_modal(FolvexApp& app, w::Frame& frame, const Tokens& t) {
  // The flag tab.skip_prompt is what drives the popup: page calls this in each frame in which the
  // flag is set, and the popup is opened once, on the first of them.
  if (!ImGui::IsPopupOpen(skip_popup)) ImGui::OpenPopup(skip_popup);
  constexpr float wide = 460, pad = 20;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The pivot of one half centres the window on the display in every frame, even as its height,
  // given as 0 below, fits itself to the number of files listed.
  ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(wide + 2 * pad, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pad, 18));
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, IM_COL32(0, 0, 0, 100));
  const bool open = ImGui::BeginPopupModal(
      skip_popup, nullptr,
      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
  // Both pops come before the test of open, so the early return leaves the style stacks balanced.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  // The popup was closed by something other than its buttons. Clearing the flag keeps the next
  // frame from opening it again, and EndPopup must not be called when BeginPopupModal returned
  // false.
  if (!open) {
    app.combine.skip_prompt = false;
    return false;
  }
  // The right limit for wrapped text. With the window at x = 100 it is 100 + 20 + 460 = 580, which
  // leaves the 20 points of padding before the window's edge at 600.
  const float right = ImGui::GetWindowPos().x + pad + wide;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(22, 22));
  const Color red = Color::opaque(0xD7373F);  // the error red, the same in both themes
  const std::string_view icon =
      icons::white_icons().contains("triangle-alert") ? "triangle-alert" : icons::fallback_icon;
  icons::paint(frame, {{at.x, at.y}, {at.x + 22, at.y + 22}}, icon, red, 22);
  ImGui::SameLine(0, 8);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + 2));
  page_text(frame, i18n::t("Leave out files that can't be read?"), theme::semibold(16), t.text, right);
  page_space(6);
  page_text(frame, i18n::t("These files can't be read, so they won't be in the combined PDF:"),
            theme::body_font, t.text_secondary, right);
  page_space(6);
  const auto entries = skipped(app.combine_files);
  for (std::size_t i = 0; i < entries.size() && i < skip_prompt_rows; ++i) {
    page_text(frame, fmt::format("\u2022 {}", bidi::visual(entries[i].first).str()), theme::medium(13),
              t.text, right);
    ImGui::SameLine(0, 6);
    page_text(frame, entries[i].second, theme::body_font, t.text_secondary, right);
  }
  // With 11 entries, 8 are listed and this line says 3 more; with exactly 8 it is not drawn.
  if (entries.size() > skip_prompt_rows)
    page_text(frame,
              i18n::fmt(i18n::t("and {n} more"),
                        {{"n", fmt::format("{}", entries.size() - skip_prompt_rows)}}),
              theme::body_font, t.text_secondary, right);
  page_space(14);
  const std::string rest(i18n::t("Combine the rest")), cancel(i18n::t("Cancel"));
  // The width of both pills and the 8 points between them, needed up front to set the row against
  // the right edge.
  const float row = widgets::pill_width(cancel) + 8 + widgets::pill_width(rest);
  ImGui::SetCursorScreenPos(ImVec2(right - row, ImGui::GetCursorScreenPos().y));
  // Three states: empty while nothing was chosen in this frame, false for cancel, true for going
  // on without the listed files.
  std::optional<bool> combine;
  if (widgets::pill_button(frame, cancel, false).clicked) combine = false;
  ImGui::SameLine(0, 8);
  if (widgets::pill_button(frame, rest, true).clicked) combine = true;
  // A click outside the modal cancels. The hover flags make a press on one of the modal's own
  // buttons, or in a child window of it, still count as inside.
  const bool outside = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                       !ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem |
                                               ImGuiHoveredFlags_ChildWindows);
  // A button's choice stands: the Escape key is not even consumed once combine is set.
  if (!combine && (frame.consume_key(w::Key::Escape) || outside)) combine = false;
  // Closing the popup and clearing the flag belong together; with the flag still set, the next
  // frame would open the popup again.
  if (combine) {
    ImGui::CloseCurrentPopup();
    app.combine.skip_prompt = false;
  }
  ImGui::EndPopup();
  return combine.value_or(false);
}

// The icons the tab draws once files are staged: the toolbar's and the cards'.
std::span<const std::pair<std::string_view, float>> drawn_icons() {
  // Built once and never changed afterwards, so the returned span stays valid. The begin and end
  // of each source list come from separate calls, so both calls must refer to the same lasting
  // storage.
  static const std::vector<std::pair<std::string_view, float>> all = [] {
    std::vector<std::pair<std::string_view, float>> out(toolbar_icons().begin(), toolbar_icons().end());
    out.insert(out.end(), combine_grid::card_icons().begin(), combine_grid::card_icons().end());
    return out;
  }();
  return all;
}

}  // namespace

// Says why running work holds the tab back, or nothing. A job that is neither combining nor
// staging does not block, and combining is named first when both are reported. The page also uses
// the result to ignore actions while the job runs.
std::optional<std::string> job_blocker(const FolvexApp& app) {
  if (!app.combine_job) return std::nullopt;
  const auto progress = app.combine_job->progress();
  if (progress.combining)
    return i18n::fmt(i18n::t("Combining {n} files\u2026"), {{"n", fmt::format("{}", *progress.combining)}});
  if (progress.staging) return std::string(i18n::t("Wait until the files are added"));
  return std::nullopt;
}

quarn_ui::buttons::Response tool(Frame& frame, bool enabled, std::string_view icon,
                                 std::string_view label, std::string_view reason) {
  ImGui::BeginDisabled(!enabled);
  const auto response = icons::button(frame, icon, false, label, 30);
  ImGui::EndDisabled();
  // A disabled tool given no reason is just greyed out, without a tooltip.
  if (!enabled && !reason.empty()) {
    // The refusal goes into the button's node, as the Combine button's blocker does.
    auto& nodes = const_cast<std::vector<w::WidgetNode>&>(frame.tree().nodes());
    if (!nodes.empty() && nodes.back().label == label) nodes.back().text = std::string(reason);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) hover_text(reason);
  }
  return response;
}

void empty_state(Frame& frame, bool highlight, const Tokens& t, FolvexApp& app) {
  const float avail_h = ImGui::GetContentRegionAvail().y;
  // Starts the block 70 points above the middle, but at least 16 from the top: a height of 400
  // gives 130, a height of 100 would give -20 and gets 16.
  page_space(snapped(std::max(avail_h * 0.5f - 70, 16.0f)));
  const float left = ImGui::GetCursorScreenPos().x;
  const float width = ImGui::GetContentRegionAvail().x;
  // Sets only the x position, and for the next item alone, so it is called again before each
  // centred item. An item wider than the area starts at the left edge.
  const auto centre = [&](float item) {
    ImGui::SetCursorScreenPos(ImVec2(left + std::max((width - item) * 0.5f, 0.0f),
                                     ImGui::GetCursorScreenPos().y));
  };
  centre(40);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(40, 40));
  icons::paint(frame, {{at.x, at.y}, {at.x + 40, at.y + 40}}, "files",
               highlight ? t.accent : t.text_muted, 40);
  page_space(10);
  const std::string title(i18n::t("Add the files to combine"));
  centre(text::width(theme::medium(15), title));
  page_text(frame, title, theme::medium(15), t.text, 0);
  page_space(4);
  const std::string hint(i18n::t("Drop PDFs, images, text files or folders here, or choose them."));
  centre(text::width(theme::body_font, hint));
  page_text(frame, hint, theme::body_font, t.text_muted, 0);
  page_space(12);
  const std::string files(i18n::t("Add files\u2026")), folder(i18n::t("Add folder\u2026"));
  const FontId pill = theme::medium(12.5f);
  // The row's width before it is drawn: 26 points around the plain pill's text, 46 around the icon
  // pill's, and an 8 point gap. Texts of 60 and 70 points make 210, so in an area 600 wide the row
  // starts at 195.
  const float row = text::width(pill, files) + 26 + text::width(pill, folder) + 46 + 8;
  ImGui::SetCursorScreenPos(ImVec2(left + snapped(std::max((width - row) * 0.5f, 0.0f)),
                                   ImGui::GetCursorScreenPos().y));
  // The horizontal spacing is what the plain SameLine below uses, so it must equal the 8 counted
  // in the row's width.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, ImGui::GetStyle().ItemSpacing.y));
  ImGui::BeginGroup();
  const bool pick = widgets::pill_button(frame, files, true).clicked;
  ImGui::SameLine();
  const bool walk = widgets::icon_pill(frame, "folder", folder, false).clicked;
  ImGui::EndGroup();
  ImGui::PopStyleVar();
  // The clicks are acted on only after the group is ended and the style popped, so the app's calls
  // run with ImGui's stacks balanced.
  if (pick) app.pick_files(pickers::Purpose::Combine, true);
  if (walk) app.combine_add_folder(false);
}

// Draws the entries inside a popup the caller has begun, since CloseCurrentPopup acts on the popup
// being drawn. The choice is kept until the loop ends, so all entries are drawn before the app
// acts on it.
void add_menu(Frame& frame, FolvexApp& app) {
  struct Entry {
    std::string_view icon, label, hover;
    int choice;
  };
  // The labels are translation keys, looked up at each drawing, so the table can be constant while
  // the language changes.
  static constexpr std::array<Entry, 3> entries = {{
      {"file-plus", "Add files\u2026", "", 0},
      {"folder", "Add folder\u2026", "Every PDF, image and text file in the folder", 1},
      {"folder-open", "Add folder and subfolders\u2026",
       "Every PDF, image and text file in the folder and the folders inside it", 2},
  }};
  ImGui::SetNextWindowSizeConstraints(ImVec2(220, 0), ImVec2(FLT_MAX, FLT_MAX));
  std::optional<int> chosen;
  const Color tint = theme::Tokens::get().text;
  for (const Entry& entry : entries) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The leading spaces leave room for the icon, which is painted over the row afterwards. The
    // widget tree gets the label without them.
    const std::string label = fmt::format("      {}", i18n::t(entry.label));
    if (ImGui::Selectable(label.c_str())) chosen = entry.choice;
    w::widgets::record_last_item(frame, w::Role::MenuItem, i18n::t(entry.label));
    const std::string_view icon =
        icons::white_icons().contains(entry.icon) ? entry.icon : icons::fallback_icon;
    // Centres the 15 point icon on the text line: a line height of 19 puts it 2 points down.
    const float y = at.y + (ImGui::GetTextLineHeight() - 15) * 0.5f;
    icons::paint(frame, {{at.x, y}, {at.x + 15, y + 15}}, icon, tint, 15);
    if (!entry.hover.empty() && ImGui::IsItemHovered()) hover_text(i18n::t(entry.hover));
  }
  if (!chosen) return;
  ImGui::CloseCurrentPopup();
  if (*chosen == 0) app.pick_files(pickers::Purpose::Combine, true);
  else app.combine_add_folder(*chosen == 2);
}

// Each frame first drops state that refers to files or pages no longer there, then reads keys,
// then draws. Drawing only collects what was asked for, because the checks are matched to the
// files by position and a change to the list halfway would break that match.
void page(FolvexApp& app, Frame& frame, Rect region) {
  CombineTab& tab = app.combine;
  const Tokens t = Tokens::get();
  // While the first files are on their way, one icon rasterised ahead a frame goes into the
  // atlas: the upload stays out of the frame that first draws the toolbar.
  if (app.combine_files.empty() && app.combine_busy()) icons::place_ahead(1);
  const bool drop_highlight = !frame.input().hovered_files.empty();
  const RowFacts& facts = row_facts(app);
  note_look(app);
  const std::vector<RangeCheck>& checks = facts.checks;
  std::erase_if(tab.selection, [&](std::uint64_t id) { return !facts.position_of(id); });
  const bool grid = app.combine_view == View::Grid;
  // Only the grid keeps selected pages, so switching to the table clears them.
  if (!grid) tab.selected_pages.clear();
  // A selected page stays only while its file is staged, expanded and has a range check that
  // covers it. Page indexes start at 0: with check->first at 5, indexes 0 to 4 stay and 5 is
  // dropped.
  std::erase_if(tab.selected_pages, [&](const PageRef& p) {
    const auto at = facts.position_of(p.first);
    if (!at || !tab.expanded.contains(p.first)) return true;
    const auto& check = checks[*at];
    return !check || p.second >= check->first;
  });
  if (tab.selected_pages.empty()) tab.page_anchor.reset();
  // A file is no longer expanded once it has left the list, its range has no valid check or its
  // pages cannot be shown.
  std::erase_if(tab.expanded, [&](std::uint64_t id) {
    const auto at = facts.position_of(id);
    if (!at) return true;
    return !checks[*at] || !combine_grid::pages_shown(tab.page_lists, app.combine_files[*at]);
  });
  // Must follow the pruning of expanded, so that the page lists of files just collapsed go as
  // well.
  std::erase_if(tab.page_lists, [&](const auto& entry) { return !tab.expanded.contains(entry.first); });
  // Worked out after the pruning, so files and pages that have gone do not count as a selection
  // for the keys.
  const bool selected = !tab.selection.empty() || !tab.selected_pages.empty();
  // Work still running blocks first: what it brings would change what is combined.
  std::optional<std::string> blocked = job_blocker(app);
  // Taken before the facts' own blocker is added. That blocker only disables the Combine button;
  // keys, toolbar and rows keep working, so the user can still change the list that causes it.
  const bool job_running = blocked.has_value();
  if (!blocked) blocked = facts.blocker;
  std::optional<TabAction> action;
  if (!job_running) action = keys_of(app, frame, selected);
  if (grid) combine_grid::page_size_keys(app, frame);
  // Zoom and scroll requests left from the grid are dropped in the table, so they do not take
  // effect when the grid is shown again later.
  if (!grid) {
    tab.pending_zoom.reset();
    tab.scroll_to.reset();
  }

  // The tab body inside its frame: 28 points left and right, 20 top and bottom.
  ImGui::SetCursorScreenPos(ImVec2(region.min.x, region.min.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(28, 20));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
  // A child without a border ignores WindowPadding unless AlwaysUseWindowPadding is set, so the
  // flag is what makes the margins pushed above apply.
  const bool shown = ImGui::BeginChild("Combine files", ImVec2(region.width(), region.height()),
                                       false, ImGuiWindowFlags_AlwaysUseWindowPadding |
                                                  ImGuiWindowFlags_NoScrollbar);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  bool combine_requested = false;
  if (shown) {
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - 28;
    combine_requested = heading_row(frame, t, blocked, right);
    page_text(frame,
              i18n::t(grid ? "Files are combined in the order shown. Drag them to change it."
                           : "Files are combined from top to bottom. Leave Pages empty to take "
                             "every page."),
              theme::body_font, t.text_muted, right);
    page_space(6);
    if (!app.combine_files.empty()) {
      std::optional<TabAction> asked;
      toolbar(app, frame, asked, grid, right);
      // The toolbar's action counts only while the tab takes actions.
      if (asked && !job_running) action = asked;
      page_space(8);
    }
    // The main area: its frame, and the empty state while nothing is staged.
    const float height = std::max(ImGui::GetContentRegionAvail().y - 34, 120.0f);
    // The height keeps 34 points below the area for the status line: 500 available points give
    // 466. It never goes under 120, even in a very low window.
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const ImVec2 bottom(right, top.y + height);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(top, bottom, col(t.surface), t.radius);
    list->AddRect(top, bottom, col(drop_highlight ? t.accent : t.border), t.radius, 0,
                  drop_highlight ? 2.0f : 1.0f);
    ImGui::SetCursorScreenPos(ImVec2(top.x + 8, top.y + 6));
    ImGui::BeginGroup();
    // An item without height that gives the group its full inner width, 8 points in from each
    // side, however narrow the content is.
    ImGui::Dummy(ImVec2(bottom.x - top.x - 16, 0));
    if (app.combine_files.empty()) {
      // The empty state is the time to prepare the icons the toolbar and cards will need;
      // place_ahead above then moves them into the atlas one per frame while files are being
      // added.
      icons::rasterise_ahead(drawn_icons());
      empty_state(frame, drop_highlight, t, app);
    } else if (!grid) {
      std::optional<TabAction> asked;
      table(app, frame, asked, checks, {bottom.x - top.x - 16, bottom.y - top.y - 12});
      if (asked && !job_running) {
        // A heading's sort replaces a row's action of the same frame; a row's replaces keys.
        action = asked;
      }
    } else {
      std::optional<TabAction> asked;
      combine_grid::grid(app, frame, asked, {checks, facts.duplicate, facts.ids, facts.readable}, bottom.x - top.x - 16, bottom.y - top.y - 12);
      if (asked && !job_running) action = asked;
    }
    ImGui::EndGroup();
    // The area itself in the widget tree, so that tests and tools find where files go.
    ImGui::SetCursorScreenPos(top);
    // With the cursor back at the top corner, this item covers exactly the frame drawn above, and
    // record_last_item takes its rectangle from it.
    ImGui::Dummy(ImVec2(bottom.x - top.x, bottom.y - top.y));
    w::widgets::record_last_item(frame, w::Role::Group, "Files to combine");
    ImGui::SetCursorScreenPos(ImVec2(top.x, bottom.y + 8));
    // A Pages field edited in the table changes the counts: the list's facts are looked at
    // again (the grid has no such field).
    if (!app.combine_files.empty())
      status_line(frame, grid ? facts.status : row_facts(app).status, t, right);
    // ImGui expects an item after the cursor was moved by hand. With nothing staged no status line
    // follows the move, so this empty item closes it.
    ImGui::Dummy(ImVec2(0, 0));
  }
  // EndChild is due whether or not BeginChild returned true, so it stands outside the test of
  // shown.
  ImGui::EndChild();
  unlock_window(app, frame, t);
  combine_grid::preview(app, frame);

  // After drawing: the action, then the combine request, then the skip prompt.
  if (action && !job_running) app.combine_apply_once(*action);
  if (combine_requested && !blocked) {
    // A single unreadable file is enough to ask first; otherwise combining starts at once.
    if (std::ranges::any_of(app.combine_files, &CombineFile::unreadable)) tab.skip_prompt = true;
    else app.combine_staged();
  }
  // The prompt appears in the same frame as the click that set the flag. Confirming clears the
  // flag inside the modal, so combining is started once.
  if (tab.skip_prompt && skip_prompt_modal(app, frame, t)) app.combine_staged();
}

}  // namespace folvex_ui::combine_ui

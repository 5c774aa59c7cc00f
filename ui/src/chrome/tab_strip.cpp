// The document tab strip.
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/chrome/tab_strip.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "folvex/platform/window_requests.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/chrome/tab.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::chrome {
namespace {

namespace w = folvex_platform::window;
// One chevron click moves the row by the floor width that tab_cap allows a tab, plus one gap, so a
// row squeezed to that floor advances by one tab.
constexpr float chevron_step = unsqueezed_share + tab_spacing;
constexpr std::string_view contact_address = "https://folvex.org/contact";

// The strip's records between frames, in the frame's per-widget memory.
struct ScrollRecord {
  // Both are measured after the row is drawn, so the chevrons of the next frame work from them.
  float offset = 0, largest = 0;
};
// What was active in the last frame. A difference from the present frame makes the row scroll the
// active tab into view.
struct TabKey {
  std::size_t active = std::numeric_limits<std::size_t>::max();  // max: none
  std::size_t views = 0;
  bool combine = false;
  bool operator==(const TabKey&) const = default;
};

// Copies the bytes back out, so T must be trivially copyable. A missing record, or one of another
// size, reads as none, and the caller falls back to its default.
template <typename T>
std::optional<T> read_record(Frame& frame, w::WidgetId id) {
  const std::string* kept = frame.temp_memory(id);
  if (!kept || kept->size() != sizeof(T)) return std::nullopt;
  T out;
  std::memcpy(&out, kept->data(), sizeof(T));
  return out;
}
template <typename T>
void write_record(Frame& frame, w::WidgetId id, const T& value) {
  frame.set_temp_memory(id, std::string(reinterpret_cast<const char*>(&value), sizeof(T)));
}

// n tabs have n - 1 gaps. The test also keeps n - 1 from wrapping round when there are no tabs.
float spacing_total(std::size_t n) { return n > 1 ? tab_spacing * static_cast<float>(n - 1) : 0; }

// The names the strip shows: the theme preference's icon, label and the command that follows.
struct ThemeStep {
  // The next field is a command id, which tab_strip executes when the theme button is clicked.
  std::string_view icon, label, next;
};
// Each click moves on in a ring: System to Light, Light to Dark, Dark back to System. Dark leaves
// the switch and uses the return after it, so every path returns a value.
ThemeStep theme_step(ThemePreference preference) {
  switch (preference) {
    case ThemePreference::System: return {"monitor", "Use system setting", "view.theme.light"};
    case ThemePreference::Light: return {"sun", "Light gray", "view.theme.dark"};
    case ThemePreference::Dark: break;
  }
  return {"moon", "Dark gray", "view.theme.system"};
}

// Centres a widget of the given height on centre_y: a centre of 20 and a height of 28 put its top
// at 6.
void place(float x, float centre_y, float height) { ImGui::SetCursorScreenPos({x, centre_y - height / 2}); }

// The node recorded last, for what its widget knows beyond the wrapper.
w::WidgetNode* last_node(Frame& frame) {
  // The tree hands out its nodes as const, hence the cast. The pointer leads into the vector, so
  // use it before another widget is recorded, since growth can move the nodes.
  auto& nodes = const_cast<std::vector<w::WidgetNode>&>(frame.tree().nodes());
  return nodes.empty() ? nullptr : &nodes.back();
}

// The hover text goes into the node's text, which buttons leave empty.
void describe_last(Frame& frame, std::string_view label, std::string_view hover) {
  // The label test makes sure that the last node is the button just drawn. Otherwise the text
  // would land on some other widget.
  if (w::WidgetNode* node = last_node(frame); node && node->label == label)
    node->text = std::string(hover);
}

// Pointer over empty strip space: a drag moves the window, a double click maximises or
// restores it. Runs first so that every later widget lies over it.
struct TitleArea {
  // tab_strip compares this id with the hovered one at the end of the frame to recognise a double
  // click on empty space.
  ImGuiID id = 0;
  bool held = false;
};
TitleArea title_area(Frame& frame, Rect region) {
  TitleArea out;
  out.id = ImGui::GetID("titledrag");
  const ImRect bb({region.min.x, region.min.y}, {region.max.x, region.max.y});
  // Written as a negation so that a NaN size is rejected along with empty ones. The id is already
  // set on this early return, but held stays false.
  if (!(bb.GetWidth() > 0 && bb.GetHeight() > 0) || !ImGui::ItemAdd(bb, out.id)) return out;
  bool hovered = false;
  // Allowing overlap lets the tabs and buttons drawn later take the hover away from this large
  // area.
  ImGui::ButtonBehavior(bb, out.id, &hovered, &out.held,
                        ImGuiButtonFlags_AllowItemOverlap | ImGuiButtonFlags_PressedOnClick);
  ImGui::SetItemAllowOverlap();
  // A second id derived from the first, under which the "move already requested" mark is kept
  // between frames.
  const w::WidgetId moving = out.id ^ 0x6d6f7665u;  // "move"
  if (out.held && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
    // Dragging stays true for as long as the drag lasts. The mark limits it to one move request
    // per drag.
    if (!frame.temp_memory(moving)) {
      frame.set_temp_memory(moving, "1");
      w::request_move(frame);
    }
  } else if (!out.held) {
    // Releasing the button drops the mark, so that the next drag can ask again.
    frame.clear_temp_memory(moving);
  }
  return out;
}

}  // namespace

// Counts each tab at no more than unsqueezed_share, so true means that the tabs do not fit even
// when squeezed to that floor. If the share were 100 and the gap 4, widths of 60 and 300 would
// need 164.
bool tabs_overflow(std::span<const float> widths, float avail) {
  float sum = spacing_total(widths.size());
  for (const float w : widths) sum += std::min(w, unsqueezed_share);
  return sum > avail;
}

// Finds the one width limit that makes the row fit, leaving narrow tabs alone and sharing the rest
// among wide ones. For a budget of 350 and widths 50, 200 and 300, the 50 is below its share of
// 116.7, which leaves 300 for two tabs. 200 exceeds 150, so the cap is 150, unless
// unsqueezed_share is larger. No value means that no tab needs capping.
std::optional<float> tab_cap(std::span<const float> widths, float avail) {
  float budget = avail - spacing_total(widths.size());
  if (std::accumulate(widths.begin(), widths.end(), 0.0f) <= budget) return std::nullopt;
  std::vector<float> sorted(widths.begin(), widths.end());
  // Ascending order lets the narrow tabs give their unused share to the wider ones. strong_order
  // keeps the comparison a valid ordering even for NaN.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](float a, float b) { return std::strong_order(a, b) < 0; });
  std::size_t remaining = sorted.size();
  for (const float width : sorted) {
    const float share = budget / static_cast<float>(remaining);
    // The floor can make the row wider than avail. That is the case tabs_overflow reports, and the
    // row then scrolls.
    if (width > share) return std::max(share, unsqueezed_share);
    budget -= width;
    --remaining;
  }
  // Reached when each width fitted its share, or when there were no widths.
  return std::nullopt;
}

// Draws a scroll chevron that can be disabled. The icon button is not told of the state, so the
// recorded node is marked here by hand.
bool arrow(Frame& frame, std::string_view icon, bool enabled, std::string_view hover, float size) {
  ImGui::BeginDisabled(!enabled);
  const bool clicked = icons::button(frame, icon, false, hover, size).clicked;
  ImGui::EndDisabled();
  if (w::WidgetNode* node = last_node(frame); node && !enabled) node->states.disabled = true;
  return enabled && clicked;
}

// Draws Home, the tabs and Open from the left and the other buttons from the right edge. Clicks
// are noted while drawing and applied at the end, so the whole strip shows one state.
void tab_strip(FolvexApp& app, Frame& frame, Rect region, float tab_height, float button) {
  const ImGuiID strip_id = ImGui::GetID("tab-strip");
  const TitleArea title = title_area(frame, region);
  const float cy = (region.min.y + region.max.y) / 2;
  // An active view takes precedence: the Combine tab counts as active only without one, and Home
  // is active when neither is.
  const bool combine_active = !app.active_view && app.combine.open && app.combine.current;
  const bool home_active = !app.active_view && !combine_active;

  enum class Click { None, Home, Tab, Combine };
  Click click = Click::None;
  std::size_t clicked_tab = 0;

  float x = region.min.x;
  place(x, cy, button);
  if (icons::button(frame, "house", home_active, i18n::t("Home"), button).clicked) click = Click::Home;
  x += button + tab_spacing;

  // The width budget: what is left after Home, less the right-hand group and "Open".
  const theme::FontId medium = theme::medium(13);
  const float contact_width = text::width(medium, "Contact");
  const std::string_view open_label = i18n::t("Open");
  std::string scratch;
  const float open_text = text::width(medium, text::displayed(open_label, scratch));
  const float reserve = 2 * button + contact_width + 50 + open_text + 38 + 12;
  // A window narrower than the fixed parts gives zero here, not a negative width.
  float avail = std::max(region.max.x - x - reserve, 0.0f);

  struct Entry {
    // An index into app.views, not into the row: views without a document are skipped, so the two
    // can differ.
    std::size_t view;  // max: the Combine tab
    const folvex_engine::Document* doc;
  };
  std::vector<Entry> entries;
  std::vector<float> widths;
  for (std::size_t i = 0; i < app.views.size(); ++i) {
    const auto* doc = app.session.find(app.views[i].doc);
    // A view whose document is not in the session gets no tab.
    if (!doc) continue;
    entries.push_back({i, doc});
    widths.push_back(tab_natural_width(one_line(doc->name)));
  }
  const std::string_view combine_label = i18n::t("Combine files");
  if (app.combine.open) {
    // The null document is what marks this entry as the Combine tab in the loop below.
    entries.push_back({std::numeric_limits<std::size_t>::max(), nullptr});
    widths.push_back(tab_natural_width(combine_label));
  }
  const bool overflow = tabs_overflow(widths, avail);
  // The chevrons appear only in overflow, so their room is taken off after the test and before the
  // cap is worked out.
  if (overflow) avail = std::max(avail - 2 * (tab_spacing + button), 0.0f);
  const std::optional<float> cap = tab_cap(widths, avail);

  const w::WidgetId scroll_id = ImHashStr("scroll", 0, strip_id);
  const w::WidgetId target_id = ImHashStr("scroll-target", 0, strip_id);
  const w::WidgetId key_id = ImHashStr("tab-key", 0, strip_id);
  // Last frame's values, because the left chevron is drawn before the row has been laid out.
  const ScrollRecord scroll = read_record<ScrollRecord>(frame, scroll_id).value_or(ScrollRecord{});
  std::optional<float> target;

  if (overflow) {
    place(x, cy, button);
    // The half-pixel tolerance disables the chevron when the row is practically at its start.
    if (arrow(frame, "chevron-left", scroll.offset > 0.5f, i18n::t("Scroll tabs left"), button))
      target = std::max(scroll.offset - chevron_step, 0.0f);
    x += button + tab_spacing;
  }

  // The row: a horizontal scroll area as wide as its tabs, at most `avail`.
  float content = spacing_total(entries.size());
  for (const float w : widths) content += cap ? std::min(w, *cap) : w;
  const TabKey key{app.active_view.value_or(std::numeric_limits<std::size_t>::max()),
                   app.views.size(), combine_active};
  // With no record yet, as in the first frame, this is true and the active tab is brought into
  // view.
  const bool key_changed = read_record<TabKey>(frame, key_id) != key;
  write_record(frame, key_id, key);
  std::optional<std::size_t> close_slot;
  bool close_combine_tab = false;
  if (!entries.empty()) {
    const float row_width = std::min(avail, content);
    place(x, cy, tab_height);
    // A chevron's target from the previous frame. It is cleared on use so that it applies once;
    // the -1 leaves the vertical scroll alone.
    if (const auto pending = read_record<float>(frame, target_id)) {
      frame.clear_temp_memory(target_id);
      ImGui::SetNextWindowScroll({*pending, -1});
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {tab_spacing, 0});
    ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
    // ImGui reads a width of 0 as "use the remaining space", hence the minimum of 1.
    ImGui::BeginChild("tab-row", {std::max(row_width, 1.0f), tab_height}, false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoBackground);
    // The vertical wheel scrolls the row sideways.
    const float wheel = ImGui::GetIO().MouseWheel + ImGui::GetIO().MouseWheelH;
    // Turning the wheel up moves towards the first tab, a quarter of a chevron step per notch.
    if (wheel != 0 && ImGui::IsWindowHovered())
      ImGui::SetScrollX(ImGui::GetScrollX() - wheel * chevron_step / 4);
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (k > 0) ImGui::SameLine(0, tab_spacing);
      const Entry& e = entries[k];
      TabInput in;
      in.cap = cap;
      in.height = tab_height;
      std::string second;
      if (e.doc) {
        // Built from the document's id, so a tab keeps its identity when tabs before it close.
        in.id = ImGui::GetID(fmt::format("doc-{}", e.doc->id.value).c_str());
        in.icon = "file-text";
        in.label = e.doc->name;
        if (e.doc->path) {
          // The file name is shown as a second line only where it differs from the document's
          // name.
          second = std::filesystem::path(*e.doc->path).filename().string();
          if (second != e.doc->name) in.second_line = second;
        }
        in.unsaved = e.doc->unsaved;
        in.active = app.active_view == e.view;
        in.index = e.view;
      } else {
        in.id = ImGui::GetID("combine-tab");
        in.icon = "files";
        in.label = combine_label;
        in.active = combine_active;
        in.index = std::numeric_limits<std::size_t>::max();
      }
      std::optional<std::size_t> slot;
      if (tab(frame, in, slot).clicked) {
        click = e.doc ? Click::Tab : Click::Combine;
        clicked_tab = e.view;
      }
      if (slot && e.doc) close_slot = slot;
      if (slot && !e.doc) close_combine_tab = true;
      // Done only on a change. Doing it each frame would undo the user's own scrolling.
      if (key_changed && in.active) ImGui::SetScrollHereX(0.5f);
    }
    // The scroll functions read the current window, so this must come before EndChild.
    write_record(frame, scroll_id,
                 ScrollRecord{ImGui::GetScrollX(), std::max(ImGui::GetScrollMaxX(), 0.0f)});
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    x += row_width + tab_spacing;
  } else {
    // Resets the record, so that no old offset enables a chevron when tabs return.
    write_record(frame, scroll_id, ScrollRecord{});
  }

  if (overflow) {
    place(x, cy, button);
    if (arrow(frame, "chevron-right", scroll.offset < scroll.largest - 0.5f,
              i18n::t("Scroll tabs right"), button))
      target = std::min(scroll.offset + chevron_step, scroll.largest);
    x += button + tab_spacing;
  }
  // The row is already drawn, so the target waits for the next frame, which is requested at once.
  if (target) {
    write_record(frame, target_id, *target);
    frame.request_redraw();
  }

  x += tab_spacing;
  place(x, cy, tab_height);
  const std::string open_hover =
      commands::command_tip(ImGui::GetCurrentContext(), "Open a PDF ({key})", "file.open");
  const bool open_clicked = widgets::ghost_button_sized(frame, "plus", open_label, tab_height).clicked;
  // Must directly follow the button, since it writes to the node recorded last.
  describe_last(frame, open_label, open_hover);
  theme::tooltip_after_delay(open_hover);

  // The right-hand group, from the right edge leftwards.
  float right = region.max.x - button;
  const ThemeStep step = theme_step(app.theme_preference);
  place(right, cy, button);
  const std::string theme_hover =
      fmt::format("{}: {}", i18n::t("Display theme"), i18n::t(step.label));
  const bool theme_clicked = icons::button(frame, step.icon, false, theme_hover, button).clicked;
  // Tests the item drawn last, so it has to stay right behind the theme button.
  if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup("theme-menu");
  bool appearance = false;
  if (ImGui::BeginPopup("theme-menu")) {
    theme::paint_window_shadow(theme::ShadowKind::Popup);
    if (widgets::menu_item(frame, i18n::t("Appearance settings\u2026"), "").clicked) {
      appearance = true;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  right -= tab_spacing + button;
  place(right, cy, button);
  const bool shortcuts_clicked =
      icons::button(frame, "circle-help", false, i18n::t("Keyboard shortcuts"), button).clicked;
  right -= tab_spacing + contact_width + 38;
  place(right, cy, tab_height);
  const bool contact_clicked =
      widgets::ghost_button_sized(frame, "messages-square", "Contact", tab_height).clicked;
  describe_last(frame, "Contact", contact_address);
  theme::tooltip_after_delay(contact_address);

  // A double click on empty strip space: the pointer ended the frame over the title area.
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // Every other widget has been drawn by now, so the title area is still hovered only if none of
  // them took the pointer.
  if (g.HoveredId == title.id && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
    w::request_maximized(frame, !w::is_maximized(frame));

  // The tab switch comes before any close, while clicked_tab still matches the views as they were
  // drawn.
  switch (click) {
    case Click::Home:
      app.active_view.reset();
      // Without this the Combine tab would count as active again as soon as no view is.
      app.combine.current = false;
      break;
    case Click::Tab: app.active_view = clicked_tab; break;
    case Click::Combine:
      app.combine.open = true;
      app.combine.current = true;
      app.active_view.reset();
      break;
    case Click::None: break;
  }
  if (close_slot) app.request_close_tab(*close_slot);
  if (close_combine_tab) app.close_combine_tab();
  if (open_clicked) app.open_dialog();
  if (theme_clicked) app.execute(step.next);
  if (appearance) app.dialog = Dialog::plain(Dialog::Kind::Preferences);
  if (shortcuts_clicked) app.dialog = Dialog::plain(Dialog::Kind::Shortcuts);
  if (contact_clicked) app.execute("help.discord");
}

}  // namespace folvex_ui::chrome

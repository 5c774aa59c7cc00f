// The Home page's "Folders" section: each pinned folder with its newest PDFs or a state text.
// Clicks are collected while it is drawn and carried out after the last folder.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/combine/combine_ago.h"
#include "folvex/ui/home/home.h"
#include "folvex/ui/i18n/bidi.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"

namespace folvex_ui::folders_ui {

namespace {

namespace w = folvex_platform::window;
using home::draw::col;
using home::draw::label;
using home::draw::space;
using theme::FontId;
using theme::Tokens;

// Draws the pinned folders with their newest PDFs and turns clicks into changes of the pinned
// state. section first lets the app refresh the listings, then folder_block draws a header row for
// each folder and either a state text or file rows from the matching listing. Clicks travel back
// in a Requests value and are applied after the loop, because unpinning changes the very list
// being walked. A listing is matched to its folder by path.
constexpr std::size_t collapsed_rows = 8;
constexpr theme::Color file_icon_colour{224, 62, 62, 255};

// Holds copies of the paths, not references. unpin_folder erases from the list that the drawn path
// came from, so a reference would dangle halfway through.
struct Requests {
  bool pin = false;
  std::optional<std::string> unpin, toggle, open;
};

// A ghost button at the right end of the current line; the cursor moves below it.
bool right_ghost(w::Frame& frame, float left, float width, std::string_view icon,
                 std::string_view text, std::string_view key, std::string_view announce) {
  // The 38 is 30 before the text, where the icon sits, and 8 after it; these match the offsets
  // used for painting below.
  const float w_button = text::width(theme::medium(13), text) + 38;
  const ImVec2 here = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(left + width - w_button, here.y));
  const Tokens t = Tokens::get();
  const auto r = widgets::clickable(frame, "ghost", key, announce, {w_button, 30});
  if (!r.allocated) return false;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (r.hovered)
    dl->AddRectFilled(ImVec2(r.rect.min.x, r.rect.min.y), ImVec2(r.rect.max.x, r.rect.max.y),
                      col(t.hover), t.radius);
  const float cy = (r.rect.min.y + r.rect.max.y) / 2;
  icons::paint(frame, {{r.rect.min.x + 6, cy - 9}, {r.rect.min.x + 24, cy + 9}}, icon, t.icon, 17);
  text::draw(dl, theme::medium(13), r.rect.min.x + 30, cy - 6.5f, t.text, text);
  return r.clicked;
}

// Draws one PDF with its age and size at the right and its name in the space that is left. The
// full path is both the tooltip and what a click asks to open.
void file_row(w::Frame& frame, const Tokens& t, const FolderFile& file, float width,
              Requests& requests) {
  const auto r = widgets::clickable(frame, "folder_file", file.path, file.name, {width, 38});
  if (!r.allocated) return;
  theme::tooltip_after_delay(file.path);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
  if (r.hovered) dl->AddRectFilled(a, b, col(t.hover), 8);
  icons::paint(frame, {{a.x + 32, a.y + 9}, {a.x + 52, a.y + 29}}, "file-text", file_icon_colour, 18);
  const std::string size = home::size_text(file.size);
  const std::string meta =
      file.modified ? fmt::format("{}  \u00B7  {}",
                                  combine_ui::ago(file.modified->seconds, file.modified->nanos), size)
                    : size;
  const FontId meta_font{theme::Family::Proportional, 12};
  std::string scratch;
  const std::string_view meta_shown = text::displayed(meta, scratch);
  // The details are laid out first because their width limits the name. In a row 600 wide with
  // details of 100, they start at 488 and the name gets 488 - 16 - 62 = 410.
  const float meta_x = b.x - 12 - text::width(meta_font, meta_shown);
  const float cy = (a.y + b.y) / 2;
  text::draw(dl, meta_font, meta_x, cy - meta_font.size / 2, t.text_secondary, meta_shown);
  widgets::row_text(std::string(bidi::visual(file.name).str()), theme::medium(13), t.text, a.x + 62, a.y + 19,
                    meta_x - 16 - (a.x + 62));
  if (r.clicked) requests.open = file.path;
}

void folder_block(w::Frame& frame, FolvexApp& app, const Tokens& t, const std::string& path,
                  float left, float width, Requests& requests) {
  space(6);
  const float top = ImGui::GetCursorScreenPos().y;
  // The folder row: icon, name, location, and "Unpin" at the right end.
  ImGui::Dummy(ImVec2(22, 30));
  icons::paint(frame, {{left, top + 4}, {left + 22, top + 26}}, "folder", t.icon, 20);
  const std::string name = folder_name(path);
  const std::string shown_name = std::string(bidi::visual(name).str());
  const FontId name_font = theme::semibold(14);
  const float name_w = text::width(name_font, shown_name);
  ImGui::SameLine(0, 6);
  const ImVec2 name_at = ImGui::GetCursorScreenPos();
  widgets::clickable(frame, "folder_name", path, name, {name_w, 30}, w::Role::Label);
  theme::tooltip_after_delay(path);
  widgets::row_text(shown_name, name_font, t.text, name_at.x, top + 15, name_w + 1);
  const char* home = std::getenv("HOME");
  // Without HOME the location is the full parent path, not one relative to the home folder.
  const std::string where =
      location_in(path, home ? std::optional<std::string_view>(home) : std::nullopt);
  const std::string location(bidi::visual(where).str());
  const float loc_x = name_at.x + name_w + 4;
  // 110 is kept free for the Unpin button. With a width of 600 and a name of 120, the location
  // starts at 152 and gets 338; a very long name leaves it 0 and not a negative width.
  const float loc_w = std::max(0.0f, left + width - loc_x - 110);
  ImGui::SameLine(0, 4);
  widgets::clickable(frame, "folder_location", path, location, {loc_w, 30}, w::Role::Label);
  theme::tooltip_after_delay(path);
  widgets::row_text(location, {theme::Family::Proportional, 12}, t.text_muted, loc_x, top + 15, loc_w);
  ImGui::SameLine();
  const std::string announce = i18n::fmt(i18n::t("Unpin {folder}"), {{"folder", shown_name}});
  if (right_ghost(frame, left, width, "x", i18n::t("Unpin"), path, announce)) requests.unpin = path;
  // Sets the cursor by hand to just below the 30-high header row, so the content starts there
  // wherever the button left it.
  ImGui::SetCursorScreenPos(ImVec2(left, top + 30));

  const auto& listings = app.pinned.listings;
  const auto it = std::ranges::find(listings, path, &FolderListing::path);
  const auto state = [&](std::string_view english) {
    space(2);
    label(frame, i18n::t(english), theme::body_font, t.text_secondary, left + width);
  };
  // No listing means that no worker has delivered one for this folder yet, as just after pinning.
  // That differs from a listing with no files, so this test must come first.
  if (it == listings.end()) return state("Looking for PDFs…");
  if (it->unreadable) {
    return state(
        "This folder isn't available right now. It may have moved, or its drive or cloud sync is "
        "offline.");
  }
  if (it->files.empty()) return state("No PDFs in this folder yet");
  const bool expanded = std::ranges::find(app.pinned.expanded, path) != app.pinned.expanded.end();
  // With 20 files a collapsed block shows 8 rows and offers "Show 12 more". That number covers the
  // files kept in the listing, not its total.
  const std::size_t rows = expanded ? it->files.size() : std::min(it->files.size(), collapsed_rows);
  // Rows bring their own height of 38, so item spacing is zero to let them touch; it must be
  // popped before the button below.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  for (std::size_t i = 0; i < rows; ++i) file_row(frame, t, it->files[i], width, requests);
  ImGui::PopStyleVar();
  if (it->files.size() <= collapsed_rows) return;
  ImGui::SetCursorScreenPos(ImVec2(left + 30, ImGui::GetCursorScreenPos().y + 4));
  const std::string more =
      expanded ? std::string(i18n::t("Show less"))
               : i18n::fmt(i18n::t("Show {n} more"), {{"n", std::to_string(it->files.size() - rows)}});
  ImGui::PushStyleColor(ImGuiCol_Text, col(t.accent_strong));
  // Two folders can have the same button text, so the path in the ID stack keeps their buttons
  // apart. The part from "##" on belongs to the ID and isn't displayed.
  ImGui::PushID(path.c_str());
  const bool toggled = w::widgets::button(frame, (more + "##more").c_str());
  ImGui::PopID();
  ImGui::PopStyleColor();
  if (toggled) requests.toggle = path;
  // total exceeds the files held when list cut the result at max_listed_files; the note then says
  // that even the expanded list is partial.
  if (expanded && it->total > it->files.size()) {
    ImGui::SameLine(0, 12);
    label(frame,
          i18n::fmt(i18n::t("The newest {n} of {total} PDFs"),
                    {{"n", std::to_string(it->files.size())}, {"total", std::to_string(it->total)}}),
          theme::body_font, t.text_muted);
  }
}

}  // namespace

void section(w::Frame& frame, FolvexApp& app) {
  const Tokens t = Tokens::get();
  // Runs before anything is drawn, so a result that has just arrived shows in this same frame.
  app.refresh_pinned(frame.input().time);
  const float left = ImGui::GetCursorScreenPos().x;
  const float width = std::max(ImGui::GetContentRegionAvail().x - 36, 1.0f);
  Requests requests;
  const float top = ImGui::GetCursorScreenPos().y;
  label(frame, i18n::t("Folders"), theme::heading_font, t.text);
  // Goes back up to the heading's line, since the label has already moved the cursor below it.
  ImGui::SetCursorScreenPos(ImVec2(left, top - 4));
  requests.pin = right_ghost(frame, left, width, "folder-plus", i18n::t("Pin a folder…"),
                             "pin-folder", i18n::t("Pin a folder…"));
  ImGui::SetCursorScreenPos(ImVec2(left, top + 26));
  space(4);
  if (app.pinned.folders.empty()) {
    label(frame,
          i18n::t("Pin a folder to list its newest PDFs here, such as where your scanner or a "
                  "synced cloud drive saves them."),
          theme::body_font, t.text_secondary, left + width);
  } else {
    for (const std::string& path : app.pinned.folders)
      folder_block(frame, app, t, path, left, width, requests);
  }
  // From here on the loop over the folders is done and the pinned lists may change.
  if (requests.pin) app.pin_folder_dialog();
  if (requests.unpin) app.unpin_folder(*requests.unpin);
  if (requests.toggle) {
    auto& expanded = app.pinned.expanded;
    // Being in expanded is the whole state of the toggle: a path found there is removed, which
    // collapses the folder, and another is added.
    if (std::ranges::find(expanded, *requests.toggle) != expanded.end()) {
      std::erase(expanded, *requests.toggle);
    } else {
      expanded.push_back(*requests.toggle);
    }
  }
  if (requests.open) app.open_recent(*requests.open);
}

}  // namespace folvex_ui::folders_ui

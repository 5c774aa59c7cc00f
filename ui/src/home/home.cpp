// The Home page, top to bottom: header, contact card, recommended tools, folders, recent files
// and the privacy note. It keeps nothing between frames; list clicks are collected while a list
// is drawn and carried out right after it.
#include "folvex/ui/home/home.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "folvex/engine/catalog.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/bidi.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"
#include "base/utf8.h"
#include "home/home_draw.h"

namespace folvex_ui::home {

namespace w = folvex_platform::window;
using theme::Color;
using theme::FontId;
using theme::Tokens;

// Lays out the Home page anew for each frame and carries out what was clicked on it. show opens
// the scroll area, works out the common width and calls the parts in order. The draw helpers give
// them text, spacing and the Card background, and size_text also serves the folder rows. Cards and
// lists note clicks in local variables and act after the card is closed or the list is drawn, so
// app state doesn't change under the code drawing it.
std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} bytes", bytes);
  if (bytes < 1048576) return fmt::format("{:.1f} KB", static_cast<double>(bytes) / 1024.0);
  // The largest unit is MB, so 5 GB reads "5120.0 MB"; 1536 bytes read "1.5 KB".
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1048576.0);
}

namespace draw {

ImU32 col(Color c) { return quarn_ui::packed_straight(c); }

// Draws text in one font and colour and records it as a widget. wrap_right is the screen x at
// which lines wrap; zero or less means no wrapping.
w::WidgetNode& label(w::Frame& frame, std::string_view text, FontId font, Color color,
                     float wrap_right) {
  std::string scratch;
  const std::string_view shown = text::displayed(text, scratch);
  ImGui::PushFont(theme::font(font));
  ImGui::PushStyleColor(ImGuiCol_Text, col(color));
  const bool wrap = wrap_right > 0;
  if (wrap) {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    // ImGui wants the wrap position relative to the window's content, so the window's place is
    // taken off and the scroll added: 700 in a window at 100 becomes 600. The floor of 1 matters
    // because ImGui reads 0 as the window's edge and negative values as no wrapping.
    ImGui::PushTextWrapPos(std::max(wrap_right - window->Pos.x + window->Scroll.x, 1.0f));
  }
  // Passing the end pointer means the view needs no terminating zero, and a "%" in the text isn't
  // read as a format.
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  if (wrap) ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
  // Refers to the item submitted last, so no other item may come between the text and this call.
  // It records the text as given, not the form prepared for display.
  return w::widgets::record_last_item(frame, w::Role::Label, text);
}

void space(float points) { ImGui::Dummy(ImVec2(0, points)); }

// Opens a card that lasts as long as the object. The content goes to channel 1, because the
// background must lie beneath it but can't be sized until the content is complete. ImGui doesn't
// nest channel splits, so one card has to end before another begins on the same draw list.
Card::Card(float margin, float width) : margin_(margin), width_(std::max(width, 1.0f)) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  start_ = ImGui::GetCursorScreenPos();
  ImGui::BeginGroup();
  // This empty item gives the group its full width as well as the top margin, even if the content
  // is narrow.
  ImGui::Dummy(ImVec2(width_, margin));
  ImGui::Indent(margin);
}

Card::Card(float margin, float width, Color fill, float radius, bool outline)
    : Card(margin, width) {
  // Setting these after the delegated constructor is in time, since the fill, radius and outline
  // are read when the card is closed.
  fill_ = fill;
  radius_ = radius;
  outline_ = outline;
}

// Leaves the margin free on both sides: a width of 600 with a margin of 18 gives 564.
float Card::inner_width() const { return std::max(width_ - 2 * margin_, 1.0f); }
// A screen coordinate, as label expects for wrap_right, while inner_width is a length.
float Card::inner_right() const { return start_.x + width_ - margin_; }

// Closes the group, then paints the background at the height the content turned out to have. Code
// that acts on a click should run after this, when the draw list is whole again.
Card::~Card() {
  ImGui::Unindent(margin_);
  ImGui::Dummy(ImVec2(0, margin_));
  ImGui::EndGroup();
  // The group has just become the last item, so its rectangle covers all the content and both
  // margins.
  const float bottom = ImGui::GetItemRectMax().y;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->ChannelsSetCurrent(0);
  const Tokens t = Tokens::get();
  const ImVec2 a = start_, b(start_.x + width_, bottom);
  dl->AddRectFilled(a, b, col(fill_.value_or(t.raised)), radius_);
  // The half-pixel inset puts the one-pixel outline in the middle of pixels, which keeps it sharp.
  if (outline_)
    dl->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f), col(t.border),
                radius_);
  // Joins the channels in order, so the background from channel 0 ends up below the content from
  // channel 1.
  dl->ChannelsMerge();
}

}  // namespace draw

namespace {

using draw::col;
using draw::label;
using draw::space;

constexpr Color file_icon_colour{224, 62, 62, 255};

void header(w::Frame& frame, const Tokens& t, float right) {
  label(frame, i18n::t("Welcome to Folvex"), theme::semibold(24), t.text);
  label(frame, i18n::t("An open-source PDF workbench — local, private, and scriptable."),
        {theme::Family::Proportional, 14}, t.text_secondary, right);
  space(14);
}

void contact_card(FolvexApp& app, w::Frame& frame, const Tokens& t, float width) {
  // Declared outside the card's scope so that the command runs once the card has been painted.
  std::optional<std::string_view> command;
  {
    draw::Card card(14, width);
    const float y0 = ImGui::GetCursorPosY();
    widgets::folvex_mark(frame, 28);
    ImGui::SameLine(0, 10);
    ImGui::BeginGroup();
    const FontId title = theme::semibold(15);
    const float text_h = title.size + theme::body_font.size + 8;
    // Centres the two text lines on the 28-high mark. If they are taller than the mark, the offset
    // is 0 and they start at its top.
    ImGui::SetCursorPosY(y0 + std::max(0.0f, (28 - text_h) / 2));
    label(frame, i18n::t("Contact Kestrin Labs"), title, t.text);
    label(frame, i18n::t("Get help, share feedback and hear about new versions."),
          theme::body_font, t.text_secondary, card.inner_right());
    ImGui::EndGroup();
    space(8);
    command = widgets::community_links(frame);
  }
  if (command) app.execute(*command);
  space(22);
}

// One line of text cut with "…" to max_width.
std::string cut_line(std::string_view s, FontId font, float max_width, bool& was_cut) {
  was_cut = false;
  if (text::width(font, s) <= max_width) return std::string(s);
  was_cut = true;
  constexpr std::string_view ellipsis = "\u2026";
  const float ew = text::width(font, ellipsis);
  std::size_t cut = 0;
  float used = 0;
  for (std::size_t i = 0; i < s.size();) {
    // Takes a first byte and its UTF-8 continuation bytes together, so the cut falls between
    // characters and not inside one.
    std::size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    const float cw = text::width(font, s.substr(i, n));
    if (used + cw + ew > max_width) break;
    used += cw;
    i += n;
    cut = i;
  }
  return std::string(s.substr(0, cut)) + std::string(ellipsis);
}

// Up to two lines wrapped at word boundaries, the second cut with "…".
std::vector<std::string> two_lines(std::string_view s, FontId font, float max_width,
                                   bool& was_cut) {
  was_cut = false;
  std::vector<std::string> lines;
  std::string current;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto sp = s.find(' ', i);
    const std::string_view word = s.substr(i, sp == s.npos ? s.npos : sp - i);
    const std::string trial = current.empty() ? std::string(word) : current + " " + std::string(word);
    // A word that is too wide by itself is still accepted on an empty line; otherwise the loop
    // would push an empty line for it.
    if (!current.empty() && text::width(font, trial) > max_width) {
      lines.push_back(current);
      if (lines.size() == 2) break;
      current = std::string(word);
    } else {
      current = trial;
    }
    i = sp == s.npos ? s.size() : sp + 1;
  }
  // The text ran out before a second line was pushed. Clearing current and moving i to the end
  // tells the test below that nothing is left over.
  if (lines.size() < 2 && !current.empty()) {
    lines.push_back(current);
    current.clear();
    i = s.size();
  }
  if (lines.size() == 2 && (i < s.size() || !current.empty())) {
    bool cut = false;
    lines[1] = cut_line(lines[1] + " " + current + std::string(s.substr(std::min(i, s.size()))),
                        font, max_width, cut);
    was_cut = true;
  } else if (!lines.empty()) {
    bool cut = false;
    // Everything found a place, yet the last line may be a single word wider than the limit, so it
    // is still measured.
    lines.back() = cut_line(lines.back(), font, max_width, cut);
    was_cut = was_cut || cut;
  }
  return lines;
}

// Draws one 190 by 104 tile for a tool section and tells whether it was clicked. Its small text
// names up to three tools from the first group; a section without groups gets none.
bool tool_tile(w::Frame& frame, const Tokens& t, const folvex_engine::catalog::ToolSection& group) {
  const std::string title(i18n::t(group.title));
  std::string tools;
  if (!group.groups.empty()) {
    const auto& items = group.groups.front().items;
    for (std::size_t i = 0; i < items.size() && i < 3; ++i) {
      if (i > 0) tools += " \u00B7 ";
      tools += i18n::t(items[i].label);
    }
  }
  const auto r = widgets::clickable(frame, "home_tile", group.key, title, {190, 104});
  if (!r.allocated) return false;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
  dl->AddRectFilled(a, b, col(r.hovered ? t.hover : t.raised), 10);
  dl->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f), col(t.divider), 10);
  const Color accent{group.colour[0], group.colour[1], group.colour[2], 255};
  icons::paint(frame, {{a.x + 14, a.y + 14}, {a.x + 36, a.y + 36}}, group.icon, accent, 21);
  const FontId title_font = theme::semibold(13.5f);
  bool title_cut = false, tools_cut = false;
  // The title starts 44 from the left, after the icon, and stops 14 before the right edge, so 190
  // - 58 = 132 remain.
  const std::string shown_title = cut_line(title, title_font, 190 - 58, title_cut);
  text::draw(dl, title_font, a.x + 44, a.y + 25 - title_font.size / 2, t.text, shown_title);
  const FontId tools_font{theme::Family::Proportional, 11.5f};
  // Margins of 14 on both sides leave 162 for the tool names.
  const auto lines = two_lines(tools, tools_font, 190 - 28, tools_cut);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text::draw(dl, tools_font, a.x + 14, a.y + 46 + static_cast<float>(i) * (tools_font.size + 3),
               t.text_secondary, lines[i]);
  }
  const FontId use_font = theme::medium(12);
  text::draw(dl, use_font, a.x + 14, b.y - 14 - use_font.size / 2, t.accent_strong,
             i18n::t("Use now"));
  // The tooltip gives the full texts, so it is needed just when one of them was shortened.
  if (title_cut || tools_cut) theme::tooltip_after_delay(fmt::format("{}\n{}", title, tools));
  return r.clicked;
}

// Matches the tool tiles in height but is 170 wide, a number tools_card repeats when it places the
// tile.
bool open_tile(w::Frame& frame, const Tokens& t) {
  const std::string name(i18n::t("Open file"));
  const auto r = widgets::clickable(frame, "home_tile", "open-file", name, {170, 104});
  if (!r.allocated) return false;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
  dl->AddRectFilled(a, b, col(r.hovered ? t.hover : t.canvas), 10);
  dl->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f), col(t.divider), 10);
  const float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
  // The icon's centre is 16 above the tile's middle and the label's is 22 below it, so the pair
  // looks centred together.
  icons::paint(frame, {{cx - 14, cy - 16 - 14}, {cx + 14, cy - 16 + 14}}, "folder-open", t.icon, 26);
  const FontId font = theme::semibold(13);
  std::string scratch;
  const std::string_view shown = text::displayed(name, scratch);
  text::draw(dl, font, cx - text::width(font, shown) / 2, cy + 22 - font.size / 2, t.text, shown);
  return r.clicked;
}

void tools_card(FolvexApp& app, w::Frame& frame, const Tokens& t, float width) {
  std::optional<std::string_view> chosen;
  bool open = false;
  {
    draw::Card card(18, width);
    label(frame, i18n::t("Recommended tools"), theme::semibold(15), t.text);
    space(10);
    const float left = ImGui::GetCursorScreenPos().x;
    const float right = left + card.inner_width();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(14, 14));
    widgets::FlowRow row(right);
    // Must run before each tile with the width that tile then draws, 190 or 170, since the row
    // places a tile from this number and not from the drawn result.
    const auto place = [&](float width) { row.place(width); };
    for (const std::string_view id : recommended) {
      const auto* group = folvex_engine::catalog::group(id);
      // An id the catalogue doesn't know is skipped before a place is taken, so it leaves no gap.
      if (!group) continue;
      place(190);
      if (tool_tile(frame, t, *group)) chosen = group->key;
    }
    place(170);
    open = open_tile(frame, t);
    ImGui::PopStyleVar();
  }
  // Waits until the card is closed, as changing the panels or opening a dialog has no place in the
  // middle of its drawing.
  if (chosen) {
    app.left_panel = LeftPanel::tool(*chosen);
    app.panels.left_open = true;
  }
  if (open) app.open_dialog();
  space(26);
}

// Draws a recent file and, while the pointer is over it, a remove button on top. Clicks are
// reported through open and remove; the list itself isn't changed here because the caller is
// walking it.
void recent_row(w::Frame& frame, const Tokens& t, const RecentFile& file, float width,
                std::optional<std::string>& open, std::optional<std::string>& remove) {
  const std::string name = std::string(bidi::visual(file.name).str());
  const auto r = widgets::clickable(frame, "recent_row", file.path, file.name, {width, 46});
  if (!r.allocated) return;
  // Lets the remove button, submitted later over the same area, take the pointer; otherwise the
  // row would claim the click.
  ImGui::SetItemAllowOverlap();
  theme::tooltip_after_delay(file.path);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
  // Inside the row's visible part only: the scroll area clips the rest.
  const ImRect visible = ImGui::GetCurrentWindow()->ClipRect;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // Tests the pointer against the rectangle and not r.hovered, so the highlight and the button
  // stay while the button itself holds the hover.
  const bool inside = mouse.x >= std::max(a.x, visible.Min.x) && mouse.x < std::min(b.x, visible.Max.x) &&
                      mouse.y >= std::max(a.y, visible.Min.y) && mouse.y < std::min(b.y, visible.Max.y);
  if (inside) dl->AddRectFilled(a, b, col(t.hover), 8);
  icons::paint(frame, {{a.x + 10, a.y + 11}, {a.x + 34, a.y + 35}}, "file-text", file_icon_colour, 22);
  const std::string pages = i18n::trn(i18n::CURRENT, file.pages, "{n} page", "{n} pages");
  const std::string detail = fmt::format("{}  \u00B7  {}", pages, size_text(file.size));
  const FontId detail_font{theme::Family::Proportional, 12};
  std::string scratch;
  const std::string_view detail_shown = text::displayed(detail, scratch);
  const float detail_w = text::width(detail_font, detail_shown);
  // 48 is kept free for the button, which spans 40 to 12 from the right edge, leaving a gap of 8.
  // The space stays free without the button too, so the text doesn't shift when it appears.
  const float detail_x = b.x - 48 - detail_w;
  const float cy = (a.y + b.y) / 2;
  text::draw(dl, detail_font, detail_x, cy - detail_font.size / 2, t.text_secondary, detail_shown);
  // In a row 600 wide with details of 100, the details start at 452 and the name and path get 452
  // - 16 - 46 = 390.
  const float max_w = detail_x - 16 - (a.x + 46);
  widgets::row_text(name, theme::medium(13.5f), t.text, a.x + 46, a.y + 15, max_w);
  widgets::row_text(std::string(bidi::visual(file.path).str()), theme::small_font, t.text_muted, a.x + 46, a.y + 32, max_w);
  if (r.clicked) open = file.path;
  if (!inside) return;
  // The remove button over the row's right end.
  const ImVec2 keep = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(b.x - 26 - 14, cy - 14));
  const std::string announce = i18n::fmt(i18n::t("Remove {name} from Recent"), {{"name", file.name}});
  const auto x = widgets::clickable(frame, "recent_remove", file.path, announce, {28, 28});
  if (x.allocated) {
    if (x.hovered) {
      dl->AddRectFilled(ImVec2(x.rect.min.x, x.rect.min.y), ImVec2(x.rect.max.x, x.rect.max.y),
                        col(t.pressed), 6);
    }
    icons::paint(frame, {{x.rect.min.x + 6, x.rect.min.y + 6}, {x.rect.max.x - 6, x.rect.max.y - 6}},
                 "x", t.icon, 16);
    theme::tooltip_after_delay(i18n::t("Remove from Recent"));
    if (x.clicked) {
      remove = file.path;
      open.reset();  // the click was on the button, not on the row
    }
  }
  ImGui::SetCursorScreenPos(keep);
}

void recent(FolvexApp& app, w::Frame& frame, const Tokens& t, float width) {
  const ImVec2 head = ImGui::GetCursorScreenPos();
  const float row_left = head.x;
  label(frame, i18n::t("Recent"), theme::heading_font, t.text);
  const std::string clear(i18n::t("Clear"));
  const float clear_w = text::width(theme::medium(13), clear) + 38;
  // "Clear" (30 high) centred on the heading's line, at the right end.
  const float button_top = head.y + theme::heading_font.size / 2 - 15;
  ImGui::SetCursorScreenPos(ImVec2(row_left + width - clear_w, button_top));
  const auto c = widgets::clickable(frame, "ghost", "clear-recent", i18n::t("Clear Recent Files"),
                                    {clear_w, 30});
  if (c.allocated) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (c.hovered)
      dl->AddRectFilled(ImVec2(c.rect.min.x, c.rect.min.y), ImVec2(c.rect.max.x, c.rect.max.y),
                        col(t.hover), t.radius);
    const float cy = (c.rect.min.y + c.rect.max.y) / 2;
    icons::paint(frame, {{c.rect.min.x + 6, cy - 9}, {c.rect.min.x + 24, cy + 9}}, "trash-2", t.icon, 17);
    text::draw(dl, theme::medium(13), c.rect.min.x + 30, cy - 6.5f, t.text, clear);
    theme::tooltip_after_delay(i18n::t("Clear Recent Files"));
  }
  // Continues from the button's lower edge, which lies below the heading's centre by 15, and back
  // at the left end.
  ImGui::SetCursorScreenPos(ImVec2(row_left, button_top + 30));
  space(8);
  std::optional<std::string> open, remove;
  if (app.recent.empty()) {
    label(frame, i18n::t("Files you open in Folvex appear here. Drop a PDF anywhere to open it."),
          theme::body_font, t.text_secondary, row_left + width);
  } else {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    for (const RecentFile& file : app.recent) recent_row(frame, t, file, width, open, remove);
    ImGui::PopStyleVar();
  }
  // The loop over app.recent has ended, so these calls may change it. open and remove are copies
  // of the paths and stay valid while entries are erased.
  if (open) app.open_recent(*open);
  if (remove) std::erase_if(app.recent, [&](const RecentFile& f) { return f.path == *remove; });
  if (c.clicked) app.execute("file.clear_recent");
  space(20);
}

}  // namespace

void show(FolvexApp& app, w::Frame& frame, w::Rect region) {
  const Tokens t = Tokens::get();
  ImGui::SetCursorScreenPos(ImVec2(region.min.x, region.min.y));
  // Makes the scroll area's background transparent. It is popped right after the area begins, so
  // child areas inside don't inherit it.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
  const bool shown = w::widgets::begin_scroll_area(frame, "Home", {region.width(), region.height()});
  ImGui::PopStyleColor();
  if (shown) {
    space(28);
    ImGui::Indent(36);
    // The 36 taken off matches the indent on the left, giving equal side margins; the floor of 1
    // keeps widths positive in a tiny window.
    const float width = std::max(ImGui::GetContentRegionAvail().x - 36, 1.0f);
    ImGui::PushItemWidth(width);
    const float right = ImGui::GetCursorScreenPos().x + width;
    header(frame, t, right);
    contact_card(app, frame, t, width);
    tools_card(app, frame, t, width);
    folders_ui::section(frame, app);  // collects and starts the folder listings first
    space(26);
    recent(app, frame, t, width);
    widgets::section_title(frame, "Privacy");
    label(frame,
          i18n::t("Folvex works offline. No telemetry, no account, and no cloud processing unless "
                  "you add a provider."),
          theme::body_font, t.text_secondary, right);
    space(28);
    ImGui::PopItemWidth();
    ImGui::Unindent(36);
  }
  // Called whether or not the area is shown, so that begin and end stay paired.
  w::widgets::end_scroll_area(frame, "Home");
}

}  // namespace folvex_ui::home

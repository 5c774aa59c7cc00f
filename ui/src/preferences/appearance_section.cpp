// The Appearance section of Preferences: the mode chooser, which runs the theme commands, and a
// card per theme, each painting a miniature window in that theme's own fixed colours.
#include <imgui.h>

#include <array>
#include <cmath>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/preferences/preferences.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::appearance {

namespace w = folvex_platform::window;
using home::draw::col;
using theme::Color;
using theme::ThemeKind;

namespace {

constexpr Color rgb(std::uint32_t v) { return Color::opaque(v); }

// The label is the English translation key, the command is what gets queued when the entry is
// picked, and the value is compared with the app's preference to mark the current entry.
struct Choice {
  std::string_view label, command;
  ThemePreference value;
};
constexpr std::array<Choice, 3> choices = {{
    {"Use system setting", "view.theme.system", ThemePreference::System},
    {"Light", "view.theme.light", ThemePreference::Light},
    {"Dark", "view.theme.dark", ThemePreference::Dark},
}};

// A card paints its miniature in the palette of its first swatch, so the order within a list
// counts.
constexpr std::array<ThemeSwatch, 1> light_swatches = {{{ThemeKind::Light, "Light gray"}}};
constexpr std::array<ThemeSwatch, 1> dark_swatches = {{{ThemeKind::Dark, "Dark gray"}}};

w::Rect box(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}}; }

// Turns a piece's role into a colour. Paper and the two page text colours ignore the palette, so
// the little page looks the same in both themes.
Color fill_of(const MockupPalette& p, Fill fill) {
  switch (fill) {
    case Fill::Window: return p.window;
    case Fill::TitleBar: return p.title_bar;
    case Fill::Text: return p.text;
    case Fill::Icon: return p.icon;
    case Fill::Accent: return p.accent;
    case Fill::Secondary: return p.secondary;
    case Fill::Selection: return p.selection;
    case Fill::Canvas: return p.canvas;
    case Fill::Shadow: return p.shadow;
    case Fill::Paper: return Color::white();
    case Fill::PageHeading: return rgb(0x303030);
    case Fill::PageLine: return rgb(0x606060);
  }
  return p.window;
}

// Paints through a clip of the area, so that pieces past a narrow card's edge are cut there.
void paint_mockup(const MockupLayout& layout, const MockupPalette& palette, w::Rect area) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The last argument intersects this clip with the current one, so a card scrolled partly out of
  // view doesn't paint outside its window.
  draw->PushClipRect(ImVec2(area.min.x, area.min.y), ImVec2(area.max.x, area.max.y), true);
  for (const MockupPiece& piece : layout.pieces) {
    const ImVec2 a(piece.rect.min.x, piece.rect.min.y), b(piece.rect.max.x, piece.rect.max.y);
    const ImU32 c = col(fill_of(palette, piece.fill));
    // A circle's rectangle is its bounding box: the centre is the middle and the radius half the
    // width. The piece's own radius field is not used.
    if (piece.circle) {
      draw->AddCircleFilled(ImVec2((a.x + b.x) / 2, (a.y + b.y) / 2), (b.x - a.x) / 2, c);
      continue;
    }
    draw->AddRectFilled(a, b, c, piece.radius);
    if (piece.outlined) draw->AddRect(a, b, col(palette.outline), piece.radius, 0, 0.5f);
  }
  draw->PopClipRect();
}

}  // namespace

// The values are positional, so each must stay in the order of the struct's fields. They are fixed
// here instead of being read from the running theme, because both cards are shown together.
MockupPalette MockupPalette::of(ThemeKind kind) {
  if (kind == ThemeKind::Dark)
    return {rgb(0x26262A), rgb(0x1B1B1E), rgb(0xECECEF), rgb(0xD4D4DA), rgb(0x4B8BF5),
            rgb(0xAEAEB6), rgb(0x243657), rgb(0x19191C), Color::black(120), rgb(0x3C3C43)};
  return {rgb(0xFFFFFF), rgb(0xE9E9EB), rgb(0x222226), rgb(0x44444B), rgb(0x1B63E0),
          rgb(0x5E5E66), rgb(0xE3ECFD), rgb(0xF1F1F3), Color::black(34), rgb(0xDADADE)};
}

// Works out the miniature window as a list of pieces without drawing anything. The list is in
// painting order, later pieces covering earlier ones, so moving an add call can hide something.
MockupLayout mockup(float x, float y, float width) {
  MockupLayout out;
  // The side columns scale with the width and are rounded to whole pixels. A width of 200 gives a
  // sidebar of 32 and a panel of 44, leaving 124 for the canvas.
  const float W = width, H = mockup_height, S = std::round(0.16f * W), P = std::round(0.22f * W);
  out.sidebar = S;
  out.panel = P;
  auto& pieces = out.pieces;
  const auto add = [&](w::Rect r, float radius, Fill fill, bool outlined = false) {
    pieces.push_back({r, radius, fill, false, outlined});
  };
  add(box(x, y, x + W, y + H), 3, Fill::Window);
  add(box(x, y, x + W, y + 12), 0, Fill::TitleBar);
  // The tab has the window's colour and ends at y + 12, where the toolbar of the same colour
  // begins, so the two read as one surface.
  add(box(x + 6, y + 3, x + 42, y + 12), 2, Fill::Window);
  add(box(x + 9, y + 6, x + 29, y + 8), 1, Fill::Text);
  // Placed from the right edge, so it follows the card's width, unlike the tab and the toolbar
  // squares. It is added directly because the helper can't make circles.
  pieces.push_back({box(x + W - 9.5f, y + 3.5f, x + W - 4.5f, y + 8.5f), 0, Fill::Icon, true});
  add(box(x, y + 12, x + W, y + 24), 0, Fill::Window);
  add(box(x + 8, y + 15.5f, x + 13, y + 20.5f), 1, Fill::Accent);
  for (int i = 0; i < 7; ++i) {
    // The squares start at x + 17 and repeat every 9, so the seventh spans x + 71 to x + 76
    // whatever the width. On a narrow card they run past the edge and paint_mockup cuts them.
    const float left = x + 17 + 9.0f * static_cast<float>(i);
    add(box(left, y + 15.5f, left + 5, y + 20.5f), 1, Fill::Icon);
  }
  add(box(x, y + 25, x + S, y + H), 0, Fill::Window);
  // The thumbnails take the middle half of the sidebar: with S = 32 they run from x + 8 to x + 24.
  const float t0 = x + S / 4, t1 = x + 3 * S / 4;
  add(box(t0, y + 31, t1, y + 51), 1, Fill::Paper, true);
  // Added before the second thumbnail and 2 larger on every side, so that it shows as a border
  // around it.
  add(box(t0 - 2, y + 55, t1 + 2, y + 79), 2, Fill::Selection);
  add(box(t0, y + 57, t1, y + 77), 1, Fill::Paper, true);
  add(box(t0, y + 83, t1, y + 103), 1, Fill::Paper, true);
  add(box(x + W - P, y + 25, x + W, y + H), 0, Fill::Window);
  add(box(x + W - P + 5, y + 30, x + W - P / 2 + 5, y + 32.5f), 1, Fill::Text);
  for (const float top : {39.0f, 47.0f, 55.0f, 63.0f})
    add(box(x + W - P + 5, y + top, x + W - P + 5 + 0.7f * P, y + top + 2), 1, Fill::Secondary);
  out.canvas = box(x + S, y + 25, x + W - P, y + H);
  add(out.canvas, 0, Fill::Canvas);
  // Leaves 5 above and below the page. The page's width follows from its height, not from the
  // card's width, so on a narrow card it can reach over the side columns.
  const float page_h = out.canvas.height() - 10, page_w = 0.77f * page_h;
  const w::Vec2 c = out.canvas.center();
  out.page = box(c.x - page_w / 2, c.y - page_h / 2, c.x + page_w / 2, c.y + page_h / 2);
  const w::Rect& pg = out.page;
  // Shifted by one pixel and added before the paper, so only a thin strip at the right and bottom
  // stays visible.
  add(box(pg.min.x + 1, pg.min.y + 1, pg.max.x + 1, pg.max.y + 1), 1, Fill::Shadow);
  add(pg, 1, Fill::Paper);
  add(box(pg.min.x + 6, pg.min.y + 7, pg.min.x + 6 + page_w / 2, pg.min.y + 10), 1,
      Fill::PageHeading);
  for (const float top : {15.0f, 21.0f, 27.0f, 33.0f, 39.0f, 45.0f, 51.0f, 57.0f}) {
    // The fourth and eighth lines are short, like the ends of paragraphs. Comparing floats exactly
    // works because these whole numbers are represented exactly. The fraction is measured from the
    // page's left edge: on a page 77 wide, long lines end at 61.6 and short ones at 34.65.
    const float end = top == 33 || top == 57 ? 0.45f : 0.8f;
    add(box(pg.min.x + 6, pg.min.y + top, pg.min.x + end * page_w, pg.min.y + top + 1.5f), 1,
        Fill::PageLine);
  }
  return out;
}

// Draws one theme's card at the cursor and returns whether the mouse is over it. The radio results
// are discarded, so clicking a swatch changes nothing.
bool card(w::Frame& frame, const theme::Tokens& t, std::string_view title, bool selected,
          std::span<const ThemeSwatch> swatches) {
  constexpr float margin = 8;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // The caller sets this with PushItemWidth, so a card must be drawn inside such a pair.
  const float width = ImGui::CalcItemWidth();
  const float inner = std::max(width - 2 * margin, 1.0f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The frame goes under the content, whose height is known only once it is drawn.
  draw->ChannelsSplit(2);
  // Content goes to channel 1 and the frame later to channel 0. The merge puts channel 0
  // underneath, whatever the order of drawing.
  draw->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(start.x + margin, start.y + margin));
  // The group's bounding box, read after EndGroup, gives the content's height.
  ImGui::BeginGroup();
  // Keeps the widget ids of the two cards apart, even if they hold controls with the same text.
  ImGui::PushID(title.data(), title.data() + title.size());
  home::draw::label(frame, title, theme::semibold(12.5f), t.text);
  if (selected) {
    ImGui::SameLine(0, 8);
    home::draw::label(frame, i18n::t("Active"), theme::small_font, t.accent_strong);
  }
  home::draw::space(4);
  // A card without swatches falls back to the light palette, since front() on an empty span is
  // undefined.
  const ThemeKind kind = swatches.empty() ? ThemeKind::Light : swatches.front().kind;
  // Read before the Dummy, which reserves the space and moves the cursor on; the miniature is then
  // painted over that space.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(inner, mockup_height));
  // Named after its card, so that the automation channel finds where each mock-up lies.
  w::widgets::record_last_item(frame, w::Role::Label,
                               i18n::fmt(i18n::t("{name} preview"), {{"name", std::string(title)}}));
  paint_mockup(mockup(at.x, at.y, inner), MockupPalette::of(kind),
               box(at.x, at.y, at.x + inner, at.y + mockup_height));
  home::draw::space(4);
  for (const ThemeSwatch& swatch : swatches)
    (void)prefs::radio(frame, i18n::t(swatch.name), swatch.kind == kind, start.x + width);
  ImGui::PopID();
  ImGui::EndGroup();
  const float bottom = ImGui::GetItemRectMax().y + margin;
  draw->ChannelsSetCurrent(0);
  const ImVec2 end(start.x + width, bottom);
  draw->AddRectFilled(start, end, col(t.raised), 6);
  draw->AddRect(start, end, col(selected ? t.accent : t.border), 6, 0, 1);
  draw->ChannelsMerge();
  // Goes back to the start and lays one item over the whole card. The layout then sees the frame
  // and its margins, and the hover test below covers the full area.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(width, bottom - start.y));
  return ImGui::IsItemHovered();
}

void preferences_section(w::Frame& frame, FolvexApp& app, const theme::Tokens& t) {
  prefs::row_label(frame, i18n::t("Appearance mode"), t);
  std::string shown;
  // Looks up the label of the current preference for the closed control; it stays empty if no
  // choice matches.
  for (const Choice& choice : choices)
    if (choice.value == app.theme_preference) shown = std::string(i18n::t(choice.label));
  if (prefs::begin_choice(frame, "Appearance mode", shown, 240)) {
    for (const Choice& choice : choices) {
      // Run at the start of the next frame: a theme applied inside this dialog would be undone
      // for its restyled colours when they are popped.
      if (prefs::choice_entry(frame, i18n::t(choice.label), choice.value == app.theme_preference)) {
        // The command carries the active view's document, or none when no view is active.
        const canvas::DocView* view = app.active();
        app.pending_commands.push_back(
            {std::string(choice.command),
             view ? std::optional<folvex_engine::DocId>(view->doc) : std::nullopt});
      }
    }
    prefs::end_choice();
  }
  home::draw::space(4);
  // Two columns of equal width; each card takes its column's width as its item width.
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  // With 500 to the right of the cursor and a gap of 8, each column is 246 wide. The lower bound
  // keeps the width positive in a very narrow window.
  const float column = std::max((right - ImGui::GetCursorScreenPos().x - gap) / 2, 40.0f);
  ImGui::PushItemWidth(column);
  // Each card is grouped so that SameLine puts the second beside the whole first card. The Active
  // mark follows app.dark, not the preference, so it also appears under the system setting.
  ImGui::BeginGroup();
  (void)card(frame, t, i18n::t("Light theme"), !app.dark, light_swatches);
  ImGui::EndGroup();
  ImGui::SameLine(0, gap);
  ImGui::BeginGroup();
  (void)card(frame, t, i18n::t("Dark theme"), app.dark, dark_swatches);
  ImGui::EndGroup();
  ImGui::PopItemWidth();
}

}  // namespace folvex_ui::appearance

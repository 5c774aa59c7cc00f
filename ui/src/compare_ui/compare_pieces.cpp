// The Compare tab's pieces: the legend, the three buttons and one difference's row; the colours
// of the kinds and the highlights a comparison paints on the newer document's pages.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/compare_ui/compare.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::compare_ui {

namespace {

namespace w = folvex_platform::window;

// Turns a text comparison and a list of visual regions into page highlights, and draws the widgets
// that present them. Rectangles are narrowed to floats for the page, and a region that touches a
// changed text rectangle on its page gets no mark of its own. The legend takes its text colours
// from the same function as the highlights, so the two agree. The widgets draw at the current
// ImGui cursor and carry nothing out themselves: a click goes back to the caller as a response or
// an optional action.
constexpr float row_height = 38;
constexpr float bar_width = 4;
constexpr float bar_height = 34;
constexpr float square_size = 10;

using theme::packed;
using Kind = folvex_compare::Change::Kind;

// A square of the colour followed by its label, on the current line.
void legend_entry(w::Frame &frame, quarn_ui::Rgba colour, const std::string &text) {
  const float line = ImGui::GetTextLineHeight();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Centres the square on the text line: with a 16-pixel line it starts (16 - 10) / 2 = 3 pixels
  // down.
  const float top = at.y + (line - square_size) / 2;
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, top),
                                            ImVec2(at.x + square_size, top + square_size),
                                            packed(colour), 2);
  // Drawing on the draw list does not move the cursor, so this reserves the square's space.
  // Without it the label would land on top of the square.
  ImGui::Dummy(ImVec2(square_size, line));
  ImGui::SameLine(0, 4);
  w::widgets::label(frame, text);
}

std::array<float, 4> narrowed(const std::array<double, 4> &r) {
  return {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
          static_cast<float>(r[3])};
}

// Compared as the page paints them, in 32-bit floats.
bool region_touches(const std::array<double, 4> &region, const std::array<float, 4> &mark) {
  // Boxes are read as min x, min y, max x, max y, and a shared edge counts as touching: a region
  // ending at x = 20 meets a mark starting at x = 20.
  return region[2] >= mark[0] && region[0] <= mark[2] && region[3] >= mark[1] &&
         region[1] <= mark[3];
}

} // namespace

// Replaced leaves the switch for the final return, so a value outside the three kinds gets that
// colour too.
quarn_ui::Rgba kind_colour(Kind kind) {
  switch (kind) {
  case Kind::Inserted: return {51, 191, 76, 255};
  case Kind::Deleted: return {229, 63, 63, 255};
  case Kind::Replaced: break;
  }
  return {51, 114, 242, 255};
}

// Returns the English key, not display text: summary passes it through i18n::t before showing it.
std::string_view kind_name(Kind kind) {
  switch (kind) {
  case Kind::Inserted: return "Inserted";
  case Kind::Deleted: return "Deleted";
  case Kind::Replaced: break;
  }
  return "Replaced";
}

// Keeps the regions that touch no text change, in their given order. A change without rectangles
// on the new side hides nothing.
std::vector<folvex_engine::VisualDifference>
visual_places(const folvex_compare::Comparison &comparison,
              const std::vector<folvex_engine::VisualDifference> &regions) {
  std::vector<folvex_engine::VisualDifference> places;
  for (const auto &region : regions) {
    const bool on_text = std::ranges::any_of(comparison.changes, [&](const auto &change) {
      // The page is compared first because rectangles are relative to their own page: equal
      // coordinates on two pages are not an overlap.
      return change.new_side.page == region.page &&
             std::ranges::any_of(change.new_side.rects, [&](const std::array<double, 4> &r) {
               return region_touches(region.rect, narrowed(r));
             });
    });
    if (!on_text)
      places.push_back(region);
  }
  return places;
}

// A change yields one mark for each of its new-side rectangles, so the number of marks can differ
// from difference_count. Text marks come first, the remaining visual places after them.
std::vector<canvas::CompareMark>
highlights(const folvex_compare::Comparison &comparison,
           const std::vector<folvex_engine::VisualDifference> &regions) {
  std::vector<canvas::CompareMark> marks;
  for (const auto &change : comparison.changes)
    for (const auto &r : change.new_side.rects)
      marks.push_back({narrowed(r), change.new_side.page, kind_colour(change.kind)});
  // Regions are tested against the text differences only, so that a changed word's picture
  // difference does not paint it twice.
  for (const auto &place : visual_places(comparison, regions))
    marks.push_back({narrowed(place.rect), place.page, visual_colour});
  return marks;
}

// Counts changes, not rectangles, and takes the stored regions as they are, without passing them
// through visual_places.
std::size_t difference_count(const CompareState &state) {
  return state.result.changes.size() + state.regions.size();
}

std::string found_text(std::size_t differences) {
  if (differences == 0)
    return std::string(i18n::t("The text is the same"));
  // One has its own string because the general template is worded for a plural.
  if (differences == 1)
    return std::string(i18n::t("1 difference found"));
  return i18n::fmt(i18n::t("{n} differences found"), {{"n", std::to_string(differences)}});
}

void summary(w::Frame &frame, const theme::Tokens &, const CompareState &state) {
  // Indexed by the numeric value of the kind. The loop below reads it without the modulo, so the
  // three kinds must keep values from 0 to 2.
  std::size_t counts[3] = {0, 0, 0};
  for (const auto &c : state.result.changes)
    ++counts[static_cast<std::size_t>(c.kind) % 3];
  const auto entry = [&](quarn_ui::Rgba colour, std::size_t n, std::string_view english) {
    legend_entry(frame, colour,
                 i18n::fmt(i18n::t("{n} {kind}"),
                           {{"n", std::to_string(n)}, {"kind", std::string(i18n::t(english))}}));
  };
  // The gap goes before every entry but the first; a SameLine ahead of the first would pull the
  // legend up beside whatever was drawn before it.
  bool first = true;
  for (const Kind kind : {Kind::Replaced, Kind::Inserted, Kind::Deleted}) {
    if (!first)
      ImGui::SameLine(0, 12);
    first = false;
    entry(kind_colour(kind), counts[static_cast<std::size_t>(kind)], kind_name(kind));
  }
  ImGui::SameLine(0, 12);
  entry(visual_colour, state.regions.size(), "Visual");
}

// Writes action only on a click, so a value the caller already holds survives a frame without one.
void buttons(w::Frame &frame, std::optional<CompareAction> &action) {
  using Kind = CompareAction::Kind;
  // The flow takes the right edge in screen coordinates: a cursor at x = 100 with 300 available
  // gives 400.
  widgets::FlowRow flow(ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
  const std::pair<std::string_view, Kind> items[] = {{"Mark as comments", Kind::MarkAsComments},
                                                     {"Report…", Kind::Report},
                                                     {"Clear", Kind::Clear}};
  for (const auto &[label, kind] : items) {
    // Translated before measuring, since the pill's width depends on the words shown.
    const std::string shown(i18n::t(label));
    flow.place(widgets::pill_width(shown));
    if (widgets::pill_button(frame, shown, false).clicked)
      action = CompareAction{kind, 0};
  }
}

quarn_ui::buttons::Response row(w::Frame &frame, std::size_t index, const RowFace &face,
                                const theme::Tokens &t, bool selected) {
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  // Rows off screen take their height only: a long comparison costs little per frame.
  if (top.y > clip.Max.y || top.y + row_height < clip.Min.y) {
    // The Dummy keeps the scroll height and the positions of later rows unchanged. With a clip
    // area starting at y = 100, a row at 60 ends at 98 and is skipped, while one at 62 ends at 100
    // and is drawn. A skipped row returns an empty response.
    ImGui::Dummy(ImVec2(width, row_height));
    return {};
  }
  // The ID comes from the index, so rows drawn in one window need distinct indexes or they would
  // share their press state.
  auto pressed = quarn_ui::buttons::press_item(
      frame, ImGui::GetCurrentWindow()->GetID(static_cast<int>(index)), {width, row_height},
      w::Role::Button, face.text);
  if (pressed.node)
    pressed.node->states.selected = selected;
  const auto &r = pressed.response;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImVec2 a(r.rect.min.x, r.rect.min.y), b(r.rect.max.x, r.rect.max.y);
  // Centres the bar in the row: 38 - 34 leaves 2 pixels above and below.
  const float bar_top = (a.y + b.y - bar_height) / 2;
  dl->AddRectFilled(ImVec2(a.x, bar_top), ImVec2(a.x + bar_width, bar_top + bar_height),
                    packed(face.colour), 2);
  // The text beside the bar is the selectable part: filled when chosen, lit when hovered.
  const ImVec2 text_a(a.x + bar_width + 4, (a.y + b.y) / 2), text_b(b.x, bar_top + bar_height);
  // Selection wins over hover. Either fill has to be drawn before the texts, or it would cover
  // them.
  if (selected)
    dl->AddRectFilled(text_a, text_b, packed(t.selection), 4);
  else if (r.hovered)
    dl->AddRectFilled(text_a, text_b, packed(t.hover), 4);
  // The text starts 8 pixels after the bar and the other 8 stay free on the right: a 200-pixel row
  // leaves 180. The floor keeps the width positive in a very narrow panel.
  const float inner = std::max(width - bar_width - 16, 10.0f);
  // Pages are counted from zero inside and from one on screen.
  const std::string where = i18n::fmt(
      i18n::t("{kind} · page {p}"),
      {{"kind", std::string(i18n::t(face.kind))}, {"p", std::to_string(face.page + 1)}});
  // The two texts sit at a quarter and three quarters of the bar's height, 8.5 and 25.5 pixels
  // below its top.
  widgets::row_text(where, theme::FontId{theme::Family::Proportional, 11}, t.text_muted,
                    a.x + bar_width + 8, bar_top + bar_height / 4, inner);
  widgets::row_text(face.text, theme::FontId{theme::Family::Proportional, 13}, t.text,
                    a.x + bar_width + 8, bar_top + bar_height * 3 / 4, inner);
  return r;
}

} // namespace folvex_ui::compare_ui

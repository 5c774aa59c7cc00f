// The Measure panel: the tool row, the reading of the measurement, the label, snapping, the
// drawing scale with calibration and Apply scale, the saved measurements and the CSV export.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "canvas/app/area_results.h"
#include "files/page_dialog_controls.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/measure_ui/app/measure_app.h"
#include "folvex/ui/panels/field.h"

namespace folvex_ui::measure_ui {

namespace {

namespace w = folvex_platform::window;
using folvex_measure::Point;

constexpr float text_width = 130;
constexpr float unit_width = 64;
constexpr float number_width = 90;
constexpr float list_height = 140;
const ImVec4 red{190 / 255.f, 50 / 255.f, 50 / 255.f, 1};
const ImVec4 amber{190 / 255.f, 120 / 255.f, 30 / 255.f, 1};

// Declared ahead because panel_body calls it before its definition, which stands in the second
// unnamed namespace below.
void body(FolvexApp &app, canvas::DocView *view, w::Frame &ui);

// What the panel's clicks ask for, carried out after drawing.
struct Clicks {
  // Set by the tool row or by the calibration button; body hands it to choose_tool as its last
  // step.
  std::optional<Tool> tool;
  bool apply = false;
  bool export_csv = false;
  std::optional<std::size_t> chosen; // index into the supported measurements
};

// A text of at most `limit` characters (UTF-8), cut at a character boundary.
void cut_chars(std::string &text, std::size_t limit) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and aren't counted. With a limit of 2, "aéb"
    // is cut when "b" becomes the third character, at byte 3, which keeps both bytes of "é".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      continue;
    if (++chars > limit) {
      text.resize(i);
      return;
    }
  }
}

// A one-line text field after its label, named by the label in the tree.
void text_row(w::Frame &frame, std::string_view english, std::string &text, float width,
              std::size_t limit) {
  const std::string label(i18n::t(english));
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, label);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(width);
  // The id is built from the English text, not the translation, so the field keeps its identity
  // when the language changes.
  const std::string id = "##measure-" + std::string(english);
  panels::labelled_field(frame, id.c_str(), label, text);
  // Cut after the field has taken its input, so a long paste is already shortened when the rest of
  // the frame reads the text.
  cut_chars(text, limit);
}

// A dragged number whose shown text starts with the prefix.
void drag(w::Frame &frame, std::string_view name, const std::string &prefix, double &value,
          double lo, double hi, const char *number_format) {
  // The prefix becomes part of the number format: "pt " and "%.3f" show 72 as "pt 72.000". It must
  // therefore hold no percent sign of its own.
  const std::string format = prefix + number_format;
  dialogs::number_field(frame, name, value, lo, hi, format.c_str(), number_width);
}

std::string prefixed(std::string_view english) { return fmt::format("{}: ", i18n::t(english)); }

bool tool_button(w::Frame &frame, const FolvexApp &app, std::string_view english, Tool tool) {
  // The kind is tested too, because the measure field alone doesn't say that a measuring tool is
  // the active one. The result is fixed before the button is drawn, so push and pop agree even in
  // the frame of a click.
  const bool selected =
      app.page_tool.kind == PageTool::Kind::Measure && app.page_tool.measure == tool;
  if (selected)
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
  const std::string label(i18n::t(english));
  const bool clicked = w::widgets::button(frame, label.c_str());
  if (selected)
    ImGui::PopStyleColor();
  return clicked;
}

// Steps 3 and 4: the listing read once per document change, the scale entry once per page.
void refresh(MeasureView &m, const canvas::DocView &view, const folvex_engine::Document &doc) {
  // An error text counts as a reading as well: a document without an editor is not tried again
  // until its change counter moves.
  if (std::holds_alternative<std::monostate>(m.listing) || m.listing_generation != doc.changes) {
    if (doc.editor)
      m.listing = folvex_measure::list(doc.editor->doc);
    else
      m.listing = std::string("the document can't be read");
    m.listing_generation = doc.changes;
  }
  if (m.scale_page == view.page)
    return;
  // The page is marked before the lookups, so a page without a scale is asked once and leaves the
  // entry as it was. Marking it also keeps later frames from overwriting what the user types.
  m.scale_page = view.page;
  // Two points 72 apart are measured under the page's own scale to fill the entry. If one point
  // stands for 0.5 units, the reading is 36 and the entry becomes 72 pt = 36.
  const auto a = doc.measurement_to_user(view.page, {0, 0});
  const auto b = doc.measurement_to_user(view.page, {72, 0});
  if (!a || !b)
    return;
  const auto scale = doc.measurement_scale(view.page, *a);
  if (!scale)
    return;
  const Point line[2] = {*a, *b};
  const auto reading = folvex_measure::reading(folvex_measure::MeasureKind::Distance, line, *scale);
  if (!reading)
    return;
  // The entry is written only once every lookup has succeeded, so it never mixes values of two
  // scales.
  m.scale_points = 72;
  m.scale_units = reading->value;
  m.unit = scale->unit;
  m.decimals = scale->precision;
}

void information(w::Frame &frame, const MeasureView &m) {
  w::widgets::label(frame, i18n::t("Measurement information"));
  // The reading comes either from the measurement in progress or from a click in the saved list,
  // which body copies into the same field.
  if (!m.reading) {
    w::widgets::label(frame, i18n::t("Click the first point to begin."));
    return;
  }
  const auto &r = *m.reading;
  ImGui::PushFont(theme::font(theme::semibold(13)));
  w::widgets::label(frame, r.text);
  ImGui::PopFont();
  w::widgets::label(frame, fmt::format("X: {:.3f}   Y: {:.3f}", r.dx, r.dy));
  w::widgets::label(frame, fmt::format("{}: {:.2f}°", i18n::t("Angle"), r.angle));
  if (m.scale)
    w::widgets::label(frame, m.scale->ratio);
}

void snapping(w::Frame &frame, MeasureView &m) {
  w::widgets::checkbox(frame, std::string(i18n::t("Snap to drawing")).c_str(), m.snap);
  // Switching snapping off only hides these controls; the choices and the sensitivity stay in the
  // view and return with the next switch on.
  if (m.snap) {
    w::widgets::checkbox(frame, std::string(i18n::t("Endpoints")).c_str(), m.snap_endpoints);
    ImGui::SameLine();
    w::widgets::checkbox(frame, std::string(i18n::t("Midpoints")).c_str(), m.snap_midpoints);
    w::widgets::checkbox(frame, std::string(i18n::t("Intersections")).c_str(),
                         m.snap_intersections);
    ImGui::SameLine();
    w::widgets::checkbox(frame, std::string(i18n::t("Paths")).c_str(), m.snap_paths);
    // The slider works on a float copy, which is written back only when it reports a change.
    float s = static_cast<float>(m.sensitivity);
    if (w::widgets::slider(frame, std::string(i18n::t("Sensitivity")).c_str(), s, 1, 20, 1, "%.0f"))
      m.sensitivity = s;
  }
  ImGui::Separator();
}

// Edits the entry in place in the view's state, so it lasts between frames. Calibration and Apply
// scale are only noted in the clicks, for body to carry out.
void drawing_scale(w::Frame &frame, MeasureView &m, Clicks &clicks, bool can_apply) {
  w::widgets::label(frame, i18n::t("Drawing scale"));
  // This distance and the real one together give units per point, the quotient that apply_scale
  // forms. That makes it a divisor, and the range offered starts above zero.
  drag(frame, "Page distance", "pt ", m.scale_points, 1e-6, 1e9, "%.3f");
  ImGui::SameLine();
  w::widgets::label(frame, "=");
  ImGui::SameLine();
  drag(frame, "Real distance", "", m.scale_units, 1e-6, 1e12, "%.3f");
  text_row(frame, "Unit", m.unit, unit_width, max_unit_chars);
  ImGui::SameLine();
  double decimals = m.decimals;
  drag(frame, "Decimals", prefixed("Decimals"), decimals, 0, folvex_measure::max_precision, "%.0f");
  // Rounded and clamped before the cast, since converting a double outside the range of the small
  // integer is undefined. 2.6 becomes 3, and 7.2 becomes 6.
  m.decimals = static_cast<std::uint8_t>(std::clamp(std::round(decimals), 0.0, 6.0));
  if (w::widgets::button(frame, std::string(i18n::t("Calibrate from two points")).c_str()))
    clicks.tool = Tool::Calibrate;
  w::widgets::checkbox(frame, std::string(i18n::t("Entire page")).c_str(), m.entire_page);
  // The rectangle keeps its numbers while hidden, and apply_scale ignores them as long as the
  // entire page is chosen.
  if (!m.entire_page) {
    w::widgets::label(frame, i18n::t("Viewport rectangle in page points (x, y, width, height)"));
    static constexpr std::string_view names[4] = {"X", "Y", "Width", "Height"};
    for (std::size_t i = 0; i < 4; ++i)
      drag(frame, names[i], prefixed(names[i]), m.viewport_rect[i], 0, 1e9, "%.1f");
  }
  text_row(frame, "Viewport", m.viewport_name, text_width, max_label_chars);
  // A disabled button reports no click, so apply stays false for a document that has no editor or
  // whose comments may not change.
  ImGui::BeginDisabled(!can_apply);
  if (w::widgets::button(frame, std::string(i18n::t("Apply scale")).c_str()))
    clicks.apply = true;
  ImGui::EndDisabled();
}

void saved_list(w::Frame &frame, const MeasureView &m, Clicks &clicks) {
  // The listing has three states: an error text, a listing, or nothing read yet, which draws
  // nothing.
  if (const auto *error = std::get_if<std::string>(&m.listing)) {
    ImGui::PushStyleColor(ImGuiCol_Text, red);
    w::widgets::label(frame, *error);
    ImGui::PopStyleColor();
    return;
  }
  const auto *listing = std::get_if<folvex_measure::Listing>(&m.listing);
  if (!listing)
    return;
  w::widgets::label(
      frame, fmt::format("{}: {}", i18n::t("Saved measurements"), listing->measurements.size()));
  if (!listing->unsupported.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, amber);
    w::widgets::label(frame, fmt::format("{}: {}", i18n::t("Unsupported measurements"),
                                         listing->unsupported.size()));
    ImGui::PopStyleColor();
    // The hover test refers to the last item drawn, the amber label, so no other widget may come
    // between them.
    if (ImGui::IsItemHovered()) {
      std::string tip;
      for (const auto &u : listing->unsupported) {
        if (!tip.empty())
          tip += '\n';
        tip += fmt::format("{} {}: {}", i18n::t("Page"), u.page + 1, u.message);
      }
      // Passed through "%s" so that a percent sign in a message is shown as it stands.
      ImGui::SetTooltip("%s", tip.c_str());
    }
  }
  if (listing->measurements.empty())
    return;
  // The list grows with its rows up to the limit: at 25 pixels a row, 3 rows take 75, while 10
  // rows stop at 140 and scroll.
  const float height = std::min(list_height, ImGui::GetFrameHeightWithSpacing() *
                                                 static_cast<float>(listing->measurements.size()));
  if (w::widgets::begin_scroll_area(frame, "measurement-list", {0, height})) {
    for (std::size_t i = 0; i < listing->measurements.size(); ++i) {
      const auto &s = listing->measurements[i];
      std::string text =
          fmt::format("{} {}: {} {}", i18n::t("Page"), s.page + 1, s.reading.text, s.label);
      // A measurement without a label would end in the space that the format puts before it.
      while (!text.empty() && text.back() == ' ')
        text.pop_back();
      // Rows with the same page, reading and label would share one ImGui id; the index tells them
      // apart.
      ImGui::PushID(static_cast<int>(i));
      if (w::widgets::button(frame, text.c_str()))
        clicks.chosen = i;
      ImGui::PopID();
    }
  }
  // Stands outside the condition, so the area is ended even when begin_scroll_area returns false.
  // The pair in panel follows the same rule.
  w::widgets::end_scroll_area(frame, "measurement-list");
}

// Step 18: the scale of the entry written as a viewport of the current page.
void apply_scale(FolvexApp &app, canvas::DocView &view, const folvex_engine::Document &doc) {
  MeasureView &m = view.measure;
  if (view.page >= doc.info.pages.size())
    return;
  const auto &info = doc.info.pages[view.page];
  // The two points lie one page point apart, so the real distance between them is units divided by
  // points. An entry of 72 pt = 36 calibrates with 0.5.
  const auto a = doc.measurement_to_user(view.page, {0, 0});
  const auto b = doc.measurement_to_user(view.page, {1, 0});
  if (!a || !b) {
    // The message appears with the next frame, because body has already drawn the message line
    // when it calls this function.
    m.message = !a ? a.error() : b.error();
    return;
  }
  const auto scale =
      folvex_measure::Scale::calibrate(*a, *b, m.scale_units / m.scale_points, m.unit, m.decimals);
  if (!scale) {
    m.message = scale.error().message();
    return;
  }
  // Works on a copy: choosing the entire page must not overwrite the rectangle the user typed.
  std::array<double, 4> r = m.viewport_rect;
  if (m.entire_page)
    r = {0, 0, double{info.view_width}, double{info.view_height}};
  const auto p = info.view_to_user({static_cast<float>(r[0]), static_cast<float>(r[1])});
  const auto q =
      info.view_to_user({static_cast<float>(r[0] + r[2]), static_cast<float>(r[1] + r[3])});
  folvex_engine::edits::SetMeasurementScale edit;
  edit.page = view.page;
  // Converting the corners can swap their order, as the y axis may run the other way. If view
  // heights 0 and 100 map to 800 and 700, the rectangle still runs from 700 to 800.
  edit.rect = {std::min<double>(p.x, q.x), std::min<double>(p.y, q.y), std::max<double>(p.x, q.x),
               std::max<double>(p.y, q.y)};
  edit.viewport = m.viewport_name;
  edit.scale = *scale;
  // One edit waits per document: an edit already queued under the same key is replaced.
  app.queued_edits.insert_or_assign(view.doc.value,
                                    QueuedEdit{folvex_engine::Edit{std::move(edit)}});
}

} // namespace

void panel(FolvexApp &app, w::Frame &ui) {
  const ImVec2 room = ImGui::GetContentRegionAvail();
  if (w::widgets::begin_scroll_area(ui, "measure", {room.x, room.y}))
    panel_body(app, ui);
  w::widgets::end_scroll_area(ui, "measure");
}

void panel_body(FolvexApp &app, w::Frame &ui) {
  canvas::DocView *view = app.active();
  if (!view) {
    w::widgets::label(ui, i18n::t("Open a PDF to measure it."));
    return;
  }
  // Framed fields, drags and sliders, so that they stand out on the panel's fill.
  const theme::Tokens t = theme::Tokens::get();
  // The pushes and pops surround the call of body, so its early return can't leave a style behind.
  // The count of 2 must match the colours pushed.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_Border, quarn_ui::packed_straight(t.border));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, quarn_ui::packed_straight(t.field));
  body(app, view, ui);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
}

namespace {

void body(FolvexApp &app, canvas::DocView *view, w::Frame &ui) {
  Clicks clicks;
  if (tool_button(ui, app, "Distance", Tool::Distance))
    clicks.tool = Tool::Distance;
  ImGui::SameLine();
  if (tool_button(ui, app, "Perimeter", Tool::Perimeter))
    clicks.tool = Tool::Perimeter;
  ImGui::SameLine();
  if (tool_button(ui, app, "Area", Tool::Area))
    clicks.tool = Tool::Area;
  // Looked up after the tool row, so a tool can still be chosen when the session doesn't find the
  // document; the rest of the panel needs it.
  const auto *doc = app.session.find(view->doc);
  if (!doc) {
    if (clicks.tool)
      choose_tool(app, *view, *clicks.tool);
    return;
  }
  MeasureView &m = view->measure;
  // Must come before the widgets below, which show the listing and the scale entry that it brings
  // up to date.
  refresh(m, *view, *doc);
  const float wrap = ImGui::GetContentRegionAvail().x;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  w::widgets::label(ui, i18n::t("Click vertices. Enter or double-click finishes a perimeter or "
                                "area. Click the first point to close an area."));
  w::widgets::label(ui, i18n::t("Shift constrains to 45 degrees. Backspace removes a vertex. "
                                "Escape cancels."));
  ImGui::PopTextWrapPos();
  ImGui::Separator();
  information(ui, m);
  text_row(ui, "Label", m.label, text_width, max_label_chars);
  ImGui::Separator();
  snapping(ui, m);
  // Saving a scale needs an editor to write with as well as permission to change comments.
  const bool permitted = doc->editor && canvas::comments_may_change(*doc);
  drawing_scale(ui, m, clicks, permitted);
  if (m.message) {
    ImGui::PushStyleColor(ImGuiCol_Text, red);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    w::widgets::label(ui, *m.message);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  ImGui::Separator();
  saved_list(ui, m, clicks);
  if (w::widgets::button(ui, std::string(i18n::t("Export measurements as CSV")).c_str()))
    clicks.export_csv = true;

  if (clicks.apply)
    apply_scale(app, *view, *doc);
  if (clicks.chosen) {
    // The index was set by saved_list in this same frame and refresh hasn't run since, so the
    // listing is still the one it points into.
    const auto &s = std::get<folvex_measure::Listing>(m.listing).measurements[*clicks.chosen];
    view->go_to_page(s.page);
    view->comments.selection = comments::CommentRef{s.page, s.index};
    // The saved reading and scale take the place of the current ones, and the information block
    // shows them from the next frame.
    m.reading = s.reading;
    m.scale = s.scale;
    app.page_tool = PageTool::plain(PageTool::Kind::Select);
  }
  if (clicks.export_csv)
    export_csv(app);
  // Comes last because choose_tool cancels the measurement and sets the page tool, which must
  // outlast the other actions.
  if (clicks.tool)
    choose_tool(app, *view, *clicks.tool);
}

} // namespace

} // namespace folvex_ui::measure_ui

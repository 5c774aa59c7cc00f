// The checker's two dialog bodies: Accessibility Checker Options, which edits the application's
// checker options in place, and Set Alternate Text, which steps through the draft's figures
// with a preview of each.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"
#include "marks_ui/marks_parts.h"

namespace folvex_ui::a11y_ui {

namespace {

namespace w = folvex_platform::window;
namespace raster = folvex_render::raster;

constexpr float preview_w = 380, preview_h = 220;

// A framed group in the hover fill, drawn under what the callback draws.
template <class Body>
void framed(const theme::Tokens& t, float margin, Body&& body) {
  // The fill's size is known only once the body is drawn, yet it must lie beneath. So the body
  // goes to channel 1, the fill to channel 0 afterwards, and the merge puts channel 0 first.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(at.x + margin, at.y + margin));
  ImGui::BeginGroup();
  body();
  ImGui::EndGroup();
  const ImVec2 end = ImGui::GetItemRectMax();
  // The frame reaches the right edge of the available width, or further when the body with its
  // margin is wider.
  const float right = std::max(end.x + margin, at.x + ImGui::GetContentRegionAvail().x);
  dl->ChannelsSetCurrent(0);
  dl->AddRectFilled(at, ImVec2(right, end.y + margin), theme::packed(t.hover), 6);
  dl->ChannelsMerge();
  ImGui::SetCursorScreenPos(ImVec2(at.x, end.y + margin));
  // Moving the cursor alone doesn't extend the window's content in ImGui; the empty item makes the
  // bottom margin count.
  ImGui::Dummy(ImVec2(0, 0));
}

void heading(w::Frame& frame, const theme::Tokens& t, std::string_view english, float size) {
  home::draw::label(frame, i18n::t(english), theme::semibold(size), t.text);
}

bool check_box(w::Frame& frame, std::string_view label, bool& value) {
  // The widget takes a C string, and a `string_view` need not end in a null character, hence the
  // copy.
  const std::string text(label);
  return w::widgets::checkbox(frame, text.c_str(), value);
}

bool plain_button(w::Frame& frame, std::string_view english) {
  const std::string text(i18n::t(english));
  return w::widgets::button(frame, text.c_str());
}

// The category list: a drop-down, also set by naming a category in a set-value request.
void category_combo(w::Frame& frame, folvex_a11y::Category& category) {
  // Taken before the list is drawn, so a choice made in this frame shows in the box and in the
  // recorded node from the next frame on.
  const std::string shown(i18n::t(folvex_a11y::display_name(category)));
  ImGui::SetNextItemWidth(260);
  const std::string label(i18n::t("Category:"));
  // The "##" name draws no text beside the box. The visible "Category:" is drawn by the caller,
  // and the same words are given to the recorded node.
  if (ImGui::BeginCombo("##a11y-category", shown.c_str())) {
    for (std::size_t c = 0; c < folvex_a11y::category_count; ++c) {
      // The cast relies on the categories being numbered from 0 to `category_count` - 1 without
      // gaps.
      const auto each = static_cast<folvex_a11y::Category>(c);
      const std::string name(i18n::t(folvex_a11y::display_name(each)));
      if (ImGui::Selectable(name.c_str(), each == category)) category = each;
    }
    ImGui::EndCombo();
  }
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, label);
  node.actions = w::action_bit(w::AccessAction::SetValue);
  node.text = shown;
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue)) {
    for (std::size_t c = 0; c < folvex_a11y::category_count; ++c) {
      const auto each = static_cast<folvex_a11y::Category>(c);
      // A request may name the category in English or in the current language; a text that matches
      // neither leaves the category unchanged.
      if (request->text == folvex_a11y::display_name(each) ||
          request->text == i18n::t(folvex_a11y::display_name(each)))
        category = each;
    }
  }
}

// A row of pill buttons laid out from the right edge leftwards; the index of the one clicked.
struct RowButton {
  std::string_view english;
  bool primary;
};
// The first button in the list ends up rightmost, and the returned index follows the list, not the
// screen: with "Start Checking" before "Cancel", 0 means "Start Checking".
std::optional<std::size_t> right_to_left(w::Frame& frame, std::initializer_list<RowButton> buttons) {
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  const float top = ImGui::GetCursorScreenPos().y;
  float x = right;
  std::optional<std::size_t> clicked;
  std::size_t i = 0;
  for (const RowButton& b : buttons) {
    const std::string label(i18n::t(b.english));
    // Each button is placed by its left edge, so its width is subtracted before it is drawn. With
    // the right edge at 400 and widths of 100 and 60, the buttons start at 300 and, after the gap
    // of 8, at 232.
    x -= widgets::pill_width(label);
    ImGui::SetCursorScreenPos(ImVec2(x, top));
    if (widgets::pill_button(frame, label, b.primary).clicked) clicked = i;
    x -= 8;
    ++i;
  }
  // The buttons were placed by hand, so the cursor is set 28 below the row's top and an empty item
  // is submitted there, for the layout to go on from.
  ImGui::SetCursorScreenPos(ImVec2(right - (right - x), top + 28));
  ImGui::Dummy(ImVec2(0, 0));
  return clicked;
}

void make_preview(FolvexApp& app, AltDraft& draft, double pixels_per_point) {
  draft.preview = nullptr;
  // Set before the first early return, so that a figure without a preview isn't tried again in
  // every frame. Only a change of the index leads to another try.
  draft.preview_tried = true;
  draft.preview_index = draft.index;
  const auto& figure = draft.figures[draft.index];
  const folvex_engine::Document* record =
      draft.doc ? app.session.find(folvex_engine::DocId{*draft.doc}) : nullptr;
  if (!record || !figure.page || !figure.area || *figure.page >= record->info.pages.size() ||
      !app.texture_maker)
    return;
  const auto& page = record->info.pages[*figure.page];
  const Region region =
      figure_region(*figure.area, page.bounds, page.view_width, page.view_height, page.rotation);
  const double scale = preview_scale(region, pixels_per_point);
  // The corner is rounded down and the size up, to whole pixels. At scale 2, an x of 10.3 gives 20
  // and a width of 20.2 gives 41. Negative values are raised to 0 first, because converting them
  // to an unsigned type is undefined.
  const auto left = static_cast<std::uint32_t>(std::max(std::floor(region.x * scale), 0.0));
  const auto top = static_cast<std::uint32_t>(std::max(std::floor(region.y * scale), 0.0));
  const auto width = static_cast<std::uint32_t>(std::max(std::ceil(region.w * scale), 0.0));
  const auto height = static_cast<std::uint32_t>(std::max(std::ceil(region.h * scale), 0.0));
  if (width == 0 || height == 0) return;
  // One renderer serves all figures of the draft. It is made at the first figure that needs it,
  // with the password, page updates and display bytes the record has at that moment.
  if (!draft.renderer) {
    raster::RenderConfig config;
    if (record->password) config.password = std::make_shared<const std::string>(*record->password);
    config.page_updates = record->render.page_updates;
    draft.renderer = std::make_shared<raster::PageRenderer>(record->display_bytes, std::move(config));
  }
  raster::RenderedPage rendered;
  try {
    rendered = draft.renderer->render(raster::RenderRequest{
        *figure.page, 0, raster::Tile{left, top, width, height}, static_cast<float>(scale),
        raster::RenderKind::Image});
  } catch (...) {
    return;  // a page the renderer cannot draw shows "No preview"
  }
  // The pixel count is checked against the reported size before the texture is made from it. One
  // factor is widened to `size_t` so that the product isn't computed in 32 bits.
  if (rendered.error || rendered.width == 0 || rendered.height == 0 ||
      rendered.pixels.size() < std::size_t{rendered.width} * rendered.height)
    return;
  draft.preview =
      app.texture_maker->make("alt-figure", rendered.width, rendered.height, rendered.pixels);
}

void preview_box(w::Frame& frame, const theme::Tokens& t, const AltDraft& draft) {
  framed(t, 8, [&] {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The full box is reserved first, so the dialog keeps its layout whether a picture or the "No
    // preview" text is drawn in it.
    ImGui::Dummy(ImVec2(preview_w, preview_h));
    if (!draft.preview || !draft.preview->gui_id || !draft.preview->width || !draft.preview->height) {
      const std::string text(i18n::t("No preview"));
      ImFont* font = theme::font(theme::body_font);
      const ImVec2 size = font->CalcTextSizeA(13, 10000, 0, text.c_str());
      ImGui::GetWindowDrawList()->AddText(
          font, 13, ImVec2(at.x + (preview_w - size.x) / 2, at.y + (preview_h - size.y) / 2),
          theme::packed(t.text_muted), text.c_str());
      return;
    }
    const float tw = static_cast<float>(draft.preview->width);
    const float th = static_cast<float>(draft.preview->height);
    // The picture keeps its proportions, fits the box and is enlarged at most twice. A 100 by 50
    // texture could grow 3.8 times, but is drawn at 200 by 100, offset by 90 and 60; a 760 by 220
    // one is halved to 380 by 110.
    const float k = std::min({preview_w / tw, preview_h / th, 2.0f});
    const float dw = tw * k, dh = th * k;
    const ImVec2 lo(at.x + (preview_w - dw) / 2, at.y + (preview_h - dh) / 2);
    ImGui::GetWindowDrawList()->AddImage(
        reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(draft.preview->gui_id)), lo,
        ImVec2(lo.x + dw, lo.y + dh));
    // The picture's own place, inside the box reserved above, so that the automation channel
    // can find it on a screenshot.
    ImGui::SetCursorScreenPos(lo);
    ImGui::Dummy(ImVec2(dw, dh));
    w::widgets::record_last_item(frame, w::Role::Label, i18n::t("Figure preview"));
  });
}

}  // namespace

BodyFlags options_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& t) {
  CheckerOptions& o = app.a11y_options;
  BodyFlags flags;
  const folvex_engine::Document* record =
      app.active() ? app.session.find(app.active()->doc) : nullptr;
  // Without a document, or with an empty page list, one page is assumed, so the range below always
  // has a valid upper bound.
  const unsigned pages =
      record ? static_cast<unsigned>(std::max<std::size_t>(record->info.pages.size(), 1)) : 1;
  // `to` is limited first because `from` is then limited by it; together they give 1 <= from <= to
  // <= pages. A stored range of 8 to 20 becomes 5 to 5 in a document of five pages. This runs on
  // every frame, so a `from` typed above `to` is lowered on the next one.
  o.to = o.to == 0 ? 1 : std::min(o.to, pages);
  o.from = o.from == 0 ? 1 : std::min(o.from, o.to);
  heading(frame, t, "Accessibility Checker Options", 18);
  home::draw::space(8);

  heading(frame, t, "Report Options", 13);
  framed(t, 10, [&] { check_box(frame, i18n::t("Create accessibility report"), o.report); });
  home::draw::space(8);

  heading(frame, t, "Page Range", 13);
  framed(t, 10, [&] {
    int choice = o.all_pages ? 0 : 1;
    dialogs::radio(frame, i18n::t("All pages in document"), choice, 0);
    ImGui::SameLine();
    dialogs::radio(frame, i18n::t("Pages from"), choice, 1);
    o.all_pages = choice == 0;
    ImGui::SameLine();
    // `all_pages` already holds this frame's choice, so the page fields follow the radio buttons
    // at once.
    ImGui::BeginDisabled(o.all_pages);
    // The fields work on `size_t` while the options hold `unsigned`, so the values go through
    // copies and are written back after both fields are drawn.
    std::size_t from = o.from, to = o.to;
    dialogs::whole_field(frame, i18n::t("from page"), from, 1, pages, 60);
    ImGui::SameLine();
    w::widgets::label(frame, i18n::t("to"));
    ImGui::SameLine();
    dialogs::whole_field(frame, i18n::t("to page"), to, 1, pages, 60);
    ImGui::EndDisabled();
    o.from = static_cast<unsigned>(from);
    o.to = static_cast<unsigned>(to);
  });
  home::draw::space(8);

  // The number counts the chosen rules of all categories, although the boxes below show one
  // category at a time. It is drawn before them, so a click changes it on the next frame.
  heading(frame, t, i18n::fmt(i18n::t("Checking Options ({on} of 32 in all categories)"),
                             {{"on", std::to_string(o.rules.size())}}),
          13);
  framed(t, 10, [&] {
    w::widgets::label(frame, i18n::t("Category:"));
    ImGui::SameLine();
    category_combo(frame, o.category);
    home::draw::space(4);
    for (const folvex_a11y::Rule rule : folvex_a11y::all_rules()) {
      if (folvex_a11y::category(rule) != o.category) continue;
      bool on = o.rules.contains(rule);
      // The rule's number makes each box's ImGui identity distinct, even if two rules had the same
      // text.
      ImGui::PushID(static_cast<int>(rule));
      if (check_box(frame, i18n::t(folvex_a11y::passed_text(rule)), on)) {
        if (on) o.rules.insert(rule);
        else o.rules.erase(rule);
      }
      ImGui::PopID();
    }
    home::draw::space(4);
    const bool all = plain_button(frame, "Select All");
    ImGui::SameLine();
    const bool none = plain_button(frame, "Clear All");
    // Both buttons act on the shown category alone; rules of the others keep their state. The
    // boxes are already drawn by now and show the result on the next frame.
    for (const folvex_a11y::Rule rule : folvex_a11y::all_rules()) {
      if (folvex_a11y::category(rule) != o.category) continue;
      if (all) o.rules.insert(rule);
      if (none) o.rules.erase(rule);
    }
  });
  home::draw::space(8);
  check_box(frame, i18n::t("Show this dialog when the Checker starts"), o.show_options);
  home::draw::space(10);
  const auto clicked = right_to_left(frame, {{"Start Checking", true}, {"Cancel", false}});
  if (clicked) {
    // Both buttons close the dialog and only the first confirms. The choices above were written
    // into the application's options as they were made, so nothing is copied here.
    flags.confirmed = *clicked == 0;
    flags.closed = true;
  }
  return flags;
}

BodyFlags alt_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& t) {
  AltDraft& d = app.alt_draft;
  BodyFlags flags;
  heading(frame, t, "Set Alternate Text", 18);
  home::draw::space(8);
  // This must come before the index is limited: with no figures, `n - 1` would wrap around to a
  // huge number.
  if (d.figures.empty()) {
    home::draw::label(frame, i18n::t("This document has no tagged figures."), theme::body_font,
                      t.text_secondary);
    home::draw::space(10);
    if (right_to_left(frame, {{"Close", true}})) flags.closed = true;
    return flags;
  }
  const std::size_t n = d.figures.size();
  d.index = std::min(d.index, n - 1);
  // Texts and decorative marks are brought to the number of figures, since all three are read
  // below with the same index. Added entries are empty and not decorative.
  d.texts.resize(n);
  d.decorative.resize(n, false);
  // A preview is made only for a figure not tried yet, so rendering happens on opening and on
  // moving to another figure, not on every frame.
  if (!d.preview_tried || d.preview_index != d.index)
    make_preview(app, d, frame.input().pixels_per_point);
  const auto& figure = d.figures[d.index];
  // Pages are stored from 0 and shown from 1, so index 4 reads " on page 5". A figure without a
  // page adds nothing to the line.
  const std::string on_page =
      figure.page ? i18n::fmt(i18n::t(" on page {p}"), {{"p", std::to_string(*figure.page + 1)}})
                  : std::string();
  home::draw::label(frame,
                    i18n::fmt(i18n::t("Figure {i} of {n}{page}"),
                              {{"i", std::to_string(d.index + 1)},
                               {"n", std::to_string(n)},
                               {"page", on_page}}),
                    theme::body_font, t.text_secondary);
  home::draw::space(6);
  preview_box(frame, t, d);
  home::draw::space(8);
  w::widgets::label(frame, i18n::t("Alternate text"));
  // The index in the identity keeps ImGui from carrying the editing state of one figure's text box
  // over to the next figure's.
  ImGui::PushID(static_cast<int>(d.index));
  // Marking a figure as decorative only disables its text box. The text stays in the draft and can
  // be edited again once the mark is removed.
  ImGui::BeginDisabled(d.decorative[d.index]);
  marks_ui::parts::text_box(frame, "Alternate text", d.texts[d.index], preview_w,
                            ImGui::GetTextLineHeight() * 3 + ImGui::GetStyle().FramePadding.y * 2,
                            i18n::t("Describe the figure"));
  ImGui::EndDisabled();
  bool decorative = d.decorative[d.index];
  check_box(frame, i18n::t("Decorative figure"), decorative);
  d.decorative[d.index] = decorative;
  ImGui::PopID();
  home::draw::space(10);
  // Remembered so that the buttons on the right can be put on the same line as the two arrows.
  const float top = ImGui::GetCursorScreenPos().y;
  ImGui::BeginDisabled(d.index == 0);
  // The index moves after this frame's figure is drawn; the new figure, its text and its preview
  // appear on the next frame.
  if (icons::button(frame, "chevron-left", false, i18n::t("Previous figure"), 28).clicked &&
      d.index > 0)
    --d.index;
  ImGui::EndDisabled();
  ImGui::SameLine(0, 4);
  ImGui::BeginDisabled(d.index + 1 >= n);
  if (icons::button(frame, "chevron-right", false, i18n::t("Next figure"), 28).clicked &&
      d.index + 1 < n)
    ++d.index;
  ImGui::EndDisabled();
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetWindowPos().x + ImGui::GetStyle().WindowPadding.x, top));
  // Only the horizontal position changes here. `right_to_left` measures the available width from
  // the cursor, so the cursor has to be back at the left edge of the content, not beside the
  // arrows.
  ImGui::SetCursorPosX(ImGui::GetCursorStartPos().x);
  const auto clicked = right_to_left(frame, {{"Save & Close", true}, {"Cancel", false}});
  if (clicked) {
    // Text and marks have only been written to the draft so far; `confirmed` tells the caller
    // whether they are to be kept.
    flags.confirmed = *clicked == 0;
    flags.closed = true;
  }
  return flags;
}

}  // namespace folvex_ui::a11y_ui

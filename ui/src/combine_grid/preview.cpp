// The page preview: one taken page of one staged file, large, in a modal window with its place
// among the taken pages and buttons and keys to step through them. Its image is the thumbnail
// cache's preview key; the card's smaller image stands in while the large one renders.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/render_seam.h"
#include "folvex/ui/combine/page.h"
#include "folvex/ui/combine_grid/grid.h"
#include "folvex/ui/i18n/bidi.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "home/home_draw.h"

namespace folvex_ui::combine_grid {

namespace w = folvex_platform::window;
namespace cu = combine_ui;
using home::draw::col;

namespace {

// The popup is found by this id, so opening it, testing it and beginning it must use the same
// string.
constexpr const char* preview_popup = "combine-preview";
constexpr theme::Color preview_grey = theme::Color::opaque(0x5E5E66);

// The taken pages of the previewed file, kept while its range and page count stay.
std::shared_ptr<const std::vector<std::size_t>> preview_pages(cu::Preview& pv, const cu::CombineFile& file) {
  // The list is shared, so a caller can go on using it after the cache has been replaced or the
  // preview reset.
  if (pv.cached_pages && std::get<0>(*pv.cached_pages) == file.range &&
      std::get<1>(*pv.cached_pages) == file.pages)
    return std::get<2>(*pv.cached_pages);
  auto taken = file.pages_taken();
  if (!taken) return nullptr;
  auto list = std::make_shared<const std::vector<std::size_t>>(std::move(*taken));
  pv.cached_pages.emplace(file.range, file.pages, list);
  return list;
}

void draw_texture(ImDrawList* dl, const canvas::TextureHandle& texture, Rect r) {
  if (!texture || texture->gui_id == 0) return;
  texture->drawn_exact(false);  // stretched over the page, also the card's image standing in
  dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->gui_id)),
               ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1));
}

// The image area: the page fitted, its shadow, the image or what stands for it, the border.
void preview_page(FolvexApp& app, w::Frame& frame, cu::CombineFile& file, std::size_t page,
                  Vec2 area_size, float cap, const theme::Tokens& t) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(area_size.x, area_size.y));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // This page size stands in when the file's sizes are absent or unusable, so that the blank sheet
  // still has a shape. No render is wanted in that case.
  float pw = 612, ph = 792;
  bool usable = false;
  if (file.sizes && page < file.sizes->size()) {
    const auto [sw, sh] = (*file.sizes)[page];
    usable = std::isfinite(sw) && std::isfinite(sh) && sw > 0 && sh > 0;
    if (usable) pw = sw, ph = sh;
  }
  // The 8 leaves a margin of at least 4 on each side once the page is centred.
  const float fit = std::min((area_size.x - 8) / pw, (area_size.y - 8) / ph);
  const float iw = pw * fit, ih = ph * fit;
  const float x0 = at.x + (area_size.x - iw) / 2, y0 = at.y + (area_size.y - ih) / 2;
  const Rect r{x0, y0, x0 + iw, y0 + ih};
  dl->AddRectFilled(ImVec2(r.x0, r.y0 + 2), ImVec2(r.x1, r.y1 + 2), col(t.shadow), 1);
  dl->AddRectFilled(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), IM_COL32_WHITE);
  if (!usable) {
    const Vec2 c = r.centre();
    icons::paint(frame, {{c.x - 18, c.y - 18}, {c.x + 18, c.y + 18}}, "eye-off", preview_grey, 36);
  } else {
    const float ppp = frame.input().pixels_per_point > 0 ? frame.input().pixels_per_point : 1.0f;
    // Screen pixels per page unit, held down so that the longer side stays within the cap. A 612
    // by 792 page shown at its own size with 2 pixels per point gets scale 2 if the cap allows
    // 1584.
    const float scale = std::min({ppp * iw / pw, ppp * ih / ph, cap / std::max(pw, ph)});
    // Sides are rounded up to multiples of 16, so 1224 by 1584 becomes 1232 by 1584. A slight
    // resize of the window therefore often keeps the same key and needs no new render.
    const SizeKey size = size_key(static_cast<double>(pw) * scale, static_cast<double>(ph) * scale);
    const Source source = source_of(file);
    Thumbs& thumbs = app.combine_thumbs;
    // There is a single preview entry, under page 0 of preview_origin, whatever page is shown. The
    // source and the real page are compared inside look, so after a step the previous page's image
    // counts as stale without a texture.
    const Look found = thumbs.look(preview_origin, 0, source, page, size);
    bool want = false;
    if (const auto* fresh = std::get_if<look::Fresh>(&found)) {
      draw_texture(dl, fresh->texture, r);
    } else if (const auto* stale = std::get_if<look::Stale>(&found)) {
      // Stale covers both a missing image and one of another size. A failed image leaves `want`
      // false, so it is not asked for again.
      want = true;
      if (stale->texture) {
        draw_texture(dl, stale->texture, r);
      } else if (const auto card = thumbs.entries.find({file.origin, page});
                 card != thumbs.entries.end() && card->second.source == source) {
        draw_texture(dl, card->second.texture, r);  // the card's smaller image meanwhile
      }
    } else {
      const std::string text = i18n::fmt(i18n::t("Preview unavailable: {e}"),
                                         {{"e", std::get<look::Failed>(found).error}});
      const theme::FontId font{theme::Family::Proportional, 13};
      const Vec2 c = r.centre();
      text::draw(dl, font, c.x - text::width(font, text) / 2, c.y - text::line_height(font) / 2,
                 preview_grey, text);
    }
    if (want && std::isfinite(scale) && scale > 0)
      thumbs.wants.push_back({file.bytes, {preview_origin, 0}, source, page, size, file.password,
                              scale, true});
  }
  dl->AddRect(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), col(t.border), 0, 0, 1);
}

}  // namespace

void preview(FolvexApp& app, Frame& frame) {
  cu::CombineTab& tab = app.combine;
  if (!tab.preview) return;
  cu::Preview& pv = *tab.preview;
  const auto found = std::ranges::find(app.combine_files, pv.file, &cu::CombineFile::id);
  // Resetting the preview leaves `pv` dangling, so each use of this has to return at once. It runs
  // before BeginPopupModal, where there is no current popup of its own for CloseCurrentPopup to
  // close.
  const auto close = [&] {
    tab.preview.reset();
    if (ImGui::IsPopupOpen(preview_popup)) ImGui::ClosePopupToLevel(0, true);
  };
  if (found == app.combine_files.end() || found->problem || found->access != cu::Access::Open) return close();
  cu::CombineFile& file = *found;
  const auto list = preview_pages(pv, file);
  if (!list || list->empty()) return close();
  // The range may have become shorter since the last frame: place 7 in a list that now has 3 pages
  // becomes place 2.
  pv.page = std::min(pv.page, list->size() - 1);
  // pv.page is a place in the list, pv.shown the page of the file found there. The thumbnail
  // service reads pv.shown to decide which preview render is still needed, so it must be set
  // before the wants are served.
  pv.shown = (*list)[pv.page];
  const std::size_t page = *pv.shown;

  // Keys before drawing: the size shortcuts do nothing while the preview is open.
  bool zero = false, plus = false, minus = false;
  consume_size_keys(frame, zero, plus, minus);
  int step = 0;
  if (!ImGui::GetIO().WantTextInput) {
    // The single | is deliberate in effect: both keys are consumed, where || would leave the
    // second one for other code whenever the first was pressed.
    const bool back = frame.consume_key(w::Key::Left) | frame.consume_key(w::Key::PageUp);
    const bool forward = frame.consume_key(w::Key::Right) | frame.consume_key(w::Key::PageDown);
    // Keys for both directions in one frame cancel out.
    step = (forward ? 1 : 0) - (back ? 1 : 0);
  }

  const theme::Tokens t = theme::Tokens::get();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float width = std::max(0.86f * display.x, 320.0f);
  const float image_height = std::max(0.86f * display.y - 110, 200.0f);
  // This is the same bound that entry_of puts on a finished preview image, so a larger render
  // would come back only to be refused.
  const float cap = static_cast<float>(
      std::min<std::uint32_t>(app.texture_maker ? app.texture_maker->max_side() : max_preview_side,
                              max_preview_side));
  if (!ImGui::IsPopupOpen(preview_popup)) ImGui::OpenPopup(preview_popup);
  ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  const bool open = ImGui::BeginPopupModal(
      preview_popup, nullptr,
      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
          ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
  // EndPopup must not be called when BeginPopupModal returns false. The state is dropped as well,
  // or the popup would be opened again next frame.
  if (!open) {
    tab.preview.reset();
    return;
  }
  bool closing = false;
  // The header: the name, and at the right end the place and the close button.
  const ImVec2 top = ImGui::GetCursorScreenPos();
  // This full-width item fixes the width of the auto-sized window. The cursor then goes back so
  // that the name, the place and the button lie over it.
  ImGui::Dummy(ImVec2(width, 30));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const theme::FontId name_font = theme::semibold(15);
  // The visual order is for painting; the recorded label further down keeps the name as stored.
  const std::string name(bidi::visual(file.name).str());
  text::draw(dl, name_font, top.x, top.y + (30 - text::line_height(name_font)) / 2, t.text, name);
  ImGui::SetCursorScreenPos(top);
  ImGui::Dummy(ImVec2(text::width(name_font, name), 30));
  w::widgets::record_last_item(frame, w::Role::Label, file.name);
  ImGui::SetCursorScreenPos(ImVec2(top.x + width - 30, top.y));
  if (icons::button(frame, "x", false, i18n::t("Close"), 30).clicked) closing = true;
  const std::string place = i18n::fmt(i18n::t("Page {p} of {n}"), {{"p", fmt::format("{}", pv.page + 1)},
                                                                  {"n", fmt::format("{}", list->size())}});
  const theme::FontId place_font = theme::body_font;
  const float place_x = top.x + width - 30 - 8 - text::width(place_font, place);
  ImGui::SetCursorScreenPos(ImVec2(place_x, top.y));
  ImGui::Dummy(ImVec2(text::width(place_font, place), 30));
  text::draw(dl, place_font, place_x, top.y + (30 - text::line_height(place_font)) / 2,
             t.text_secondary, place);
  w::widgets::record_last_item(frame, w::Role::Label, place);
  ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + 30 + 8));
  preview_page(app, frame, file, page, {width, image_height}, cap, t);
  ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
  const ImVec2 row = ImGui::GetCursorScreenPos();
  // Centres the pair of buttons, counted as 66 wide with the gap, on a multiple of 1/32: for a
  // width of 860.1 the offset 397.05 becomes 397.0625.
  ImGui::SetCursorScreenPos(ImVec2(top.x + std::round((width - 66) / 2 * 32) / 32, row.y));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 6));
  const bool can_back = pv.page > 0, can_forward = pv.page + 1 < list->size();
  if (combine_ui::tool(frame, can_back, "chevron-left", i18n::t("Previous page"), "").clicked && can_back)
    step = -1;
  ImGui::SameLine(0, 6);
  if (combine_ui::tool(frame, can_forward, "chevron-right", i18n::t("Next page"), "").clicked &&
      can_forward)
    step = 1;
  ImGui::PopStyleVar();
  // Escape or a click outside the window closes it, as the window's own gesture.
  const bool outside = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                       !ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem |
                                               ImGuiHoveredFlags_ChildWindows);
  if (frame.consume_key(w::Key::Escape) || outside) closing = true;
  // CloseCurrentPopup acts on the popup being built, so it has to come before EndPopup. The state
  // is reset afterwards, and the return keeps the step below from touching the destroyed preview.
  if (closing) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  if (closing) {
    tab.preview.reset();
    return;
  }
  // The step is applied after drawing and shows in the next frame. Steps from keys were not
  // checked against the ends of the list, so that is done here.
  if (step < 0 && pv.page > 0) --pv.page;
  if (step > 0 && pv.page + 1 < list->size()) ++pv.page;
}

}  // namespace folvex_ui::combine_grid

// One grid card: its widget, background, page image with sheets, shadow and status icon, the
// warning badge, its texts, the hover bar and context menu of its actions, its hover text, and
// the click or drag it starts.
#include "combine_grid/card.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/combine/list_model.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"
#include "home/home_draw.h"

namespace folvex_ui::combine_grid {

namespace w = folvex_platform::window;
namespace act = combine_ui::act;
using theme::Color;
using home::draw::col;

namespace {

// Fixed in every theme: the page and sheets, the grey of status icons, the error and warning.
constexpr Color card_white = Color::white();
constexpr Color card_grey = Color::opaque(0x5E5E66);
constexpr Color card_red = Color::opaque(0xD7373F);
constexpr Color card_orange = Color::opaque(0xE68619);
// A page of unknown size is drawn as US Letter.
constexpr float letter_width = 612, letter_height = 792;

// One action as offered in both places: `hover` is the button's hover text as well as the menu
// row's label, and `action` is what the card returns when it is chosen.
struct CardAction {
  std::string hover;
  std::string_view icon;
  combine_ui::TabAction action;
};

// Why a card has no thumbnail. The icon stands in the middle of the empty page, and the text goes
// to the hover text and the widget's node.
struct Status {
  std::string_view icon;
  Color color;
  std::string text;
};

ImVec2 v(Vec2 p) { return ImVec2(p.x, p.y); }

void card_rect(ImDrawList* dl, Rect r, Color fill, float radius) {
  dl->AddRectFilled(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), col(fill), radius);
}

void card_outline(ImDrawList* dl, Rect r, Color line, float radius, float thickness) {
  dl->AddRect(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), col(line), radius, 0, thickness);
}

Rect moved(Rect r, float dx, float dy) { return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy}; }

// A name missing from the icon set becomes the fallback icon, so a wrong name still shows
// something.
std::string_view known_icon(std::string_view name) {
  return icons::white_icons().contains(name) ? name : icons::fallback_icon;
}

void card_icon(w::Frame& frame, Vec2 centre, std::string_view name, Color color, float side) {
  icons::paint(frame, {{centre.x - side / 2, centre.y - side / 2}, {centre.x + side / 2, centre.y + side / 2}},
               known_icon(name), color, side);
}

// One line centred on x with its middle at y.
void centred_line(ImDrawList* dl, theme::FontId font, float x, float y, Color color,
                  std::string_view line) {
  // The displayed form may live in `scratch`, so it has to outlast the drawing. The same form is
  // measured and drawn, which keeps the line centred.
  std::string scratch;
  const std::string_view shown = text::displayed(line, scratch);
  text::draw(dl, font, x - text::width(font, shown) / 2, y - text::line_height(font) / 2, color, shown);
}

// Measures each shortened candidate in its displayed form, the one centred_line draws, so that a
// name which fits here also fits on the card.
std::string fitted(std::string_view name, theme::FontId font, float width) {
  return fit_name(name, width, [&](std::string_view s) {
    std::string scratch;
    return text::width(font, text::displayed(s, scratch));
  });
}

// The modifiers held when the card was pressed: the click comes at the release, when a key let
// go in the same moment no longer counts. Kept in the toolkit's memory of the card's widget.
void note_press_mods(ImGuiID id) {
  const ImGuiIO& io = ImGui::GetIO();
  // Alt is 1, Ctrl 2 and Shift 4, so Ctrl with Shift is stored as 6. press_mods has to read the
  // bits in the same way.
  ImGui::GetStateStorage()->SetInt(id, (io.KeyAlt ? 1 : 0) | (io.KeyCtrl ? 2 : 0) | (io.KeyShift ? 4 : 0));
}

combine_ui::Mods press_mods(ImGuiID id) {
  // A card that was never pressed, for example one clicked through an accessibility request,
  // yields 0 and so no modifiers. The Ctrl bit fills two fields of the result.
  const int bits = ImGui::GetStateStorage()->GetInt(id, 0);
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 2) != 0};
}

// A sheet `d` points behind the page, drawn where the one `front` points behind does not hide
// it: its top strip and right strip, and the outline along them.
void sheet_edges(ImDrawList* dl, Rect page, float d, float front, Color line) {
  // For a page from (0, 0) to (100, 140) with d 6 and front 3, the sheet runs from (6, -6) to
  // (106, 134) and the cover from (3, -3) to (103, 137). What is left to see is the strip from y
  // -6 to -3 and the one from x 103 to 106.
  const Rect sheet = moved(page, d, -d), cover = moved(page, front, -front);
  const ImU32 white = col(card_white), edge = col(line);
  dl->AddRectFilled(ImVec2(sheet.x0, sheet.y0), ImVec2(sheet.x1, cover.y0), white);
  dl->AddRectFilled(ImVec2(cover.x1, cover.y0), ImVec2(sheet.x1, sheet.y1), white);
  dl->AddLine(ImVec2(sheet.x0, sheet.y0 + 0.5f), ImVec2(sheet.x1, sheet.y0 + 0.5f), edge);
  dl->AddLine(ImVec2(sheet.x1 - 0.5f, sheet.y0), ImVec2(sheet.x1 - 0.5f, sheet.y1), edge);
  // The left edge stops where the sheet in front begins, and the bottom edge starts where that
  // sheet ends, so no line crosses the page.
  dl->AddLine(ImVec2(sheet.x0 + 0.5f, sheet.y0), ImVec2(sheet.x0 + 0.5f, cover.y0), edge);
  dl->AddLine(ImVec2(cover.x1, sheet.y1 - 0.5f), ImVec2(sheet.x1, sheet.y1 - 0.5f), edge);
}

// The page image over `r`, texel on pixel when it was drawn at this size (an opaque page image
// then needs neither filtering nor blending, which a software renderer fills far faster); false
// when there is no image to paint.
bool paint_image(ImDrawList* dl, const canvas::TextureHandle& texture, Rect r, float ppp) {
  if (!texture || texture->gui_id == 0) return false;
  const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->gui_id));
  // The texture's size in points. The size counts as exact when both sides are within 1.5 pixels
  // of the target: at 2 pixels per point, a texture 300 pixels wide is 150 points, and a target of
  // 150.5 is one pixel off and passes.
  const float w = static_cast<float>(texture->width) / ppp, h = static_cast<float>(texture->height) / ppp;
  const bool exact = std::abs(w - (r.x1 - r.x0)) * ppp <= 1.5f && std::abs(h - (r.y1 - r.y0)) * ppp <= 1.5f;
  texture->drawn_exact(exact);
  if (!exact) {
    dl->AddImage(id, ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1));
    return true;
  }
  // On whole pixels, keeping the page's bottom edge, where the shadow and the outline are.
  const float x = std::round(r.x0 * ppp) / ppp, bottom = std::round(r.y1 * ppp) / ppp;
  // The image keeps its own size here instead of being stretched to `r`. With 2 pixels per point,
  // a bottom at 100.3 rounds to pixel 201, which is 100.5, and the top follows from the height.
  dl->AddImage(id, ImVec2(x, bottom - h), ImVec2(x + w, bottom));
  return true;
}

// Rectangles that only touch do not overlap.
bool overlaps(Rect a, Rect b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

void card_layer(ImDrawListSplitter* layers, ImDrawList* dl, CardLayer layer) {
  // Without a splitter everything lands in the list in call order. With one, the channels must
  // already have been split before the card is shown.
  if (layers) layers->SetCurrentChannel(dl, static_cast<int>(layer));
}

}  // namespace

// Registers the card as one clickable widget, chooses its page and status, paints it, asks for a
// missing thumbnail, and then adds the hover bar, hover text and context menu. At most one action
// is returned: a bar button or menu row sets it first, and a plain click counts only if neither
// did.
Card::Shown Card::show(w::Frame& frame, Rect cell) {
  Shown out;
  ImGuiWindow* win = ImGui::GetCurrentWindow();
  ImDrawList* dl = win->DrawList;
  const theme::Tokens& t = tokens;
  // Built from the file's id and the page's position, not from the place in the list, so that a
  // press or drag stays with its file when cards are reordered.
  const std::string key = page ? fmt::format("combine-card/{}/{}", file.id, page->position)
                               : fmt::format("combine-card/{}", file.id);
  const ImGuiID id = win->GetID(key.c_str());
  out.widget = id;
  const Rect inner = cell.grown(-4);
  const ImRect bb(ImVec2(inner.x0, inner.y0), ImVec2(inner.x1, inner.y1));
  // The result is not tested, so a card that is clipped still handles its input and records its
  // node.
  ImGui::ItemAdd(bb, id);
  bool hovered = false, held = false;
  // The click is reported at the release. Until then the held card can turn into a drag.
  bool clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_PressedOnClickRelease);
  // Lets the buttons of the hover bar, which are added later on top of the card, take the pointer
  // from it.
  ImGui::SetItemAllowOverlap();
  if (ImGui::IsItemActivated()) note_press_mods(id);
  // Read now, since the bar's buttons and other items become the last item before the answer is
  // used.
  const bool item_hovered = ImGui::IsItemHovered();
  out.focused = ImGui::GetFocusID() == id;
  if (held && !dragging && ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
    // The payload is copied as raw bytes, so the struct must stay plain data without pointers it
    // owns. It is set once, when the drag starts, and carries the list's revision from that
    // moment.
    const GridDrag drag{page.has_value(), file.id, page ? page->index : 0, page ? page->position : 0,
                        revision};
    ImGui::SetDragDropPayload(grid_drag_payload, &drag, sizeof drag, ImGuiCond_Once);
    ImGui::EndDragDropSource();
  }

  // The page: its size, the image fitted into the thumbnail box.
  const std::size_t shown_page = page ? page->index : (check ? check->second : 0);
  float pw = letter_width, ph = letter_height;
  bool unusable = false;
  if (page || check) {
    const auto& sizes = file.sizes;
    // The fit below divides by both sides, so zero, negative and non-finite sizes are refused. The
    // card then keeps the letter proportions and says that there is no preview.
    if (sizes && shown_page < sizes->size() && std::isfinite((*sizes)[shown_page].first) &&
        std::isfinite((*sizes)[shown_page].second) && (*sizes)[shown_page].first > 0 &&
        (*sizes)[shown_page].second > 0) {
      pw = (*sizes)[shown_page].first;
      ph = (*sizes)[shown_page].second;
    } else {
      unusable = true;
    }
  }
  const Vec2 box = thumb_box(zoom);
  const float cx = (cell.x0 + cell.x1) / 2;
  const float box_top = cell.y0 + 32, box_bottom = box_top + box.y;
  // The smaller ratio wins, so the whole page fits. In a box of 120 by 150 a letter page gets 150
  // / 792, about 0.189, and becomes about 116 wide and 150 high.
  const float fit = std::min(box.x / pw, box.y / ph);
  const float iw = pw * fit, ih = ph * fit;
  // The page stands on the bottom of the box, so pages of different heights share a base line. The
  // shift of 3 to the left balances the sheets, which stick out 6 to the right.
  const Rect image{cx - iw / 2 - 3, box_bottom - ih, cx + iw / 2 - 3, box_bottom};

  // Background.
  card_layer(layers, dl, CardLayer::Under);
  const Rect back = cell.grown(-6);
  // Selection goes before hover: a selected card looks the same with the pointer on it.
  if (selected) {
    card_rect(dl, back, t.selection, 8);
    card_outline(dl, back, t.accent, 8, 1.5f);
  } else if (hovered) {
    card_rect(dl, back, t.hover, 8);
  }
  // With a range that cannot be read, the sheets follow the file's full page count.
  const std::size_t taken = check ? check->first : file.pages;
  if (!page && sheets_behind(taken)) {
    // Back to front; each sheet is only its strips beside the one in front of it.
    sheet_edges(dl, image, 6, 3, t.border);
    sheet_edges(dl, image, 3, 0, t.border);
  }
  // The shadow is only seen below the page.
  dl->AddRectFilled(ImVec2(image.x0, image.y1), ImVec2(image.x1, image.y1 + 1.5f), col(t.shadow), 1);

  // The thumbnail, or why there is none.
  std::optional<Status> status;
  const bool good_check = check.has_value();
  // The first reason that applies is shown. A locked file with a wrong range therefore shows the
  // lock, and the range error only appears once the file is open and has no problem of its own.
  // check.error() is reached only when the check has failed.
  if (file.access == combine_ui::Access::Locked) {
    status = Status{"lock", card_grey, std::string(i18n::t("Password-protected"))};
  } else if (file.access == combine_ui::Access::Restricted) {
    status = Status{"lock", card_grey,
                    std::string(i18n::t("Its security settings don't allow copying pages"))};
  } else if (file.problem) {
    status = Status{"circle-x", card_red, *file.problem};
  } else if (!page && !good_check) {
    status = Status{"circle-x", card_red, check.error()};
  } else if (shown_page >= file.pages || unusable) {
    status = Status{"eye-off", card_grey, std::string(i18n::t("No preview"))};
  }
  bool no_preview = status.has_value();
  if (!status) {
    const float ppp = pixels_per_point;
    // Pixels per page unit, limited so that the longer side stays within max_card_render_pixels.
    // At 2 pixels per point, a page 612 wide shown at 116 points gets about 0.38.
    const float scale = std::min({ppp * iw / pw, ppp * ih / ph, max_card_render_pixels / std::max(pw, ph)});
    const SizeKey size = size_key(static_cast<double>(pw) * scale, static_cast<double>(ph) * scale);
    const Source source = source_of(file);
    // Looked up by the input's origin and not by the file's id, so rows that came from one input
    // can use the same thumbnail.
    const Look found = thumbs.look(file.origin, shown_page, source, shown_page, size);
    canvas::TextureHandle texture;
    if (const auto* fresh = std::get_if<look::Fresh>(&found)) {
      texture = fresh->texture;
    } else if (const auto* stale = std::get_if<look::Stale>(&found)) {
      // A stale image is still painted while a new one is asked for, so the card does not go blank
      // during zooming. The request carries whether the card is in view.
      texture = stale->texture;
      if (std::isfinite(scale) && scale > 0)
        thumbs.wants.push_back({file.bytes, {file.origin, shown_page}, source, shown_page, size,
                                file.password, scale, overlaps(cell, visible)});
    } else {
      // A failed page is not asked for again here; the card says why instead.
      status = Status{"triangle-alert", card_orange,
                      i18n::fmt(i18n::t("Preview unavailable: {e}"),
                                {{"e", std::get<look::Failed>(found).error}})};
    }
    card_layer(layers, dl, CardLayer::Image);
    // With no texture yet, a white page is drawn in the lower layer, and the card keeps its shape
    // until the image arrives.
    if (!paint_image(dl, texture, image, ppp)) {
      card_layer(layers, dl, CardLayer::Under);
      card_rect(dl, image, card_white, 0);
    }
  } else {
    card_rect(dl, image, card_white, 0);
  }
  card_layer(layers, dl, CardLayer::Over);
  if (status) card_icon(frame, image.centre(), status->icon, status->color, 28);
  card_outline(dl, image, t.border, 0, 1);
  // The missing-preview status is recognised by its icon's name, so changing that icon above means
  // changing it here. Such a card still gets the warning badge; one with an error or a lock does
  // not.
  const bool shows_image = !status || status->icon == "eye-off";
  if (!page && shows_image && (!file.warnings.empty() || duplicate)) {
    const Vec2 at{image.x1 - 2, image.y0 + 2};
    dl->AddCircleFilled(v(at), 10, col(t.surface), 24);
    card_icon(frame, at, "triangle-alert", card_orange, 15);
  }

  // Texts under the box.
  const float first_line = box_bottom + 16, width = cell.x1 - cell.x0 - 20;
  const theme::FontId small{theme::Family::Proportional, 11.5f};
  const std::string page_label =
      page ? i18n::fmt(i18n::t("Page {label}"), {{"label", fmt::format("{}", page->index + 1)}}) : "";
  if (!page) {
    const theme::FontId font = theme::medium(12.5f);
    centred_line(dl, font, cx, first_line, t.text, fitted(file.name, font, width));
    // An empty range takes the whole file and needs no second line.
    if (!combine_ui::blank(file.range)) {
      if (good_check)
        centred_line(dl, small, cx, first_line + 17, t.text_secondary,
                     i18n::fmt(i18n::t("Pages: {k} of {n}"), {{"k", fmt::format("{}", check->first)},
                                                               {"n", fmt::format("{}", file.pages)}}));
      else
        centred_line(dl, small, cx, first_line + 17, card_red, i18n::t("Check the pages"));
    }
  } else {
    centred_line(dl, theme::semibold(12.5f), cx, first_line, t.text, page_label);
    centred_line(dl, small, cx, first_line + 17, t.text_secondary, fitted(file.name, small, width));
  }

  // The actions the hover bar and the menu share.
  std::vector<CardAction> actions;
  const bool open = file.access == combine_ui::Access::Open && !file.problem;
  // check->first may only be read after good_check, as a failed check holds an error instead.
  if (!page && open && good_check && expandable(check->first))
    actions.push_back({std::string(i18n::t("Expand")), "maximize-2", act::Expand{true, file.id}});
  if (page) {
    actions.push_back({std::string(i18n::t("Collapse")), "minimize-2", act::Expand{false, file.id}});
    actions.push_back({std::string(i18n::t("Remove page")), "trash-2",
                       act::RemovePages{true, file.id, page->position}});
  } else {
    actions.push_back({i18n::fmt(i18n::t("Remove {name}"), {{"name", file.name}}), "trash-2",
                       act::RemoveFile{file.id}});
  }
  // Any status rules out the preview, including a thumbnail that has just failed.
  if (!status) {
    if (page) actions.push_back({std::string(i18n::t("Preview")), "search", act::OpenPreviewAt{file.id, page->position}});
    else actions.push_back({std::string(i18n::t("Preview")), "search", act::OpenPreview{file.id}});
  }

  // The widget's node: its label, selection and description.
  const std::string count_text =
      page ? i18n::fmt(i18n::t("Page {p} of {n}"), {{"p", fmt::format("{}", page->index + 1)},
                                                    {"n", fmt::format("{}", file.pages)}})
           : i18n::trn(i18n::CURRENT, file.pages, "1 page", "{n} pages");
  // Makes the card the last item again, whatever was added since, because the node is recorded for
  // that item.
  ImGui::SetLastItemData(id, 0, ImGuiItemStatusFlags_None, bb);
  w::WidgetNode& node = w::widgets::record_last_item(
      frame, w::Role::Button, page ? fmt::format("{} \u00b7 {}", page_label, file.name) : file.name);
  node.states.selected = selected;
  node.states.hovered = hovered;
  node.text = status ? fmt::format("{}. {}", count_text, status->text) : count_text;
  node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  // Joins the pointer's click, so it passes the same conditions at the end and becomes the same
  // action.
  if (frame.take_access_request(node.id, w::AccessAction::Click)) clicked = true;
  (void)no_preview;

  // The hover bar over the image while the pointer is on the card and nothing is dragged.
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // Tests the whole cell and not the smaller click area. The flag keeps the bar in place while a
  // button on it or the card itself is held down.
  const bool pointer_in = ImGui::IsMousePosValid() && cell.contains({mouse.x, mouse.y}) &&
                          ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  bool over_bar = false;
  if (!modal_open && pointer_in && !ImGui::GetDragDropPayload() && !actions.empty()) {
    const float n = static_cast<float>(actions.size());
    // Buttons of 26, gaps of 2 and 4 points of padding at either end: three actions need 78 + 4 +
    // 8 = 90.
    const float bar_w = n * 26 + std::max(n - 1, 0.0f) * 2 + 8, bar_h = 34;
    // The bar's middle is 8.5 points above the page, so with its height of 34 it covers the top
    // 8.5 points of the image.
    const float bx = (image.x0 + image.x1) / 2 - bar_w / 2, by = image.y0 - 8.5f - bar_h / 2;
    const Rect bar{bx, by, bx + bar_w, by + bar_h};
    over_bar = bar.contains({mouse.x, mouse.y});
    card_layer(layers, dl, CardLayer::Bar);
    card_rect(dl, bar, t.surface, 8);
    card_outline(dl, bar, t.border, 8, 1);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2, 2));
    // The buttons are placed by hand and would move the layout cursor, so it is put back for
    // whatever the grid lays out next.
    const ImVec2 keep = ImGui::GetCursorScreenPos();
    // The buttons of different cards share icons and texts; the card's key keeps their ids apart.
    ImGui::PushID(key.c_str());
    for (std::size_t i = 0; i < actions.size(); ++i) {
      // One step is a button of 26 and its gap of 2, so the third button starts 60 points from the
      // bar's left edge.
      ImGui::SetCursorScreenPos(ImVec2(bx + 4 + static_cast<float>(i) * 28, by + 4));
      if (icons::button(frame, known_icon(actions[i].icon), false, actions[i].hover, 26).clicked)
        out.action = actions[i].action;
    }
    ImGui::PopID();
    ImGui::SetCursorScreenPos(keep);
    ImGui::PopStyleVar();
    card_layer(layers, dl, CardLayer::Over);
  }

  // The hover text.
  if (item_hovered && !over_bar && !modal_open && !ImGui::GetDragDropPayload()) {
    std::string tip;
    if (page) {
      tip = fmt::format("{}\n{}", file.name, count_text);
    } else {
      // A file without bytes is given as size 0.
      tip = fmt::format("{}\n{} \u00b7 {}", file.name, count_text,
                        combine_ui::size_text(file.bytes ? file.bytes->size() : 0));
    }
    if (status) tip += "\n" + status->text;
    for (const auto& warning : file.warnings) tip += "\n" + warning;
    if (duplicate) tip += "\n" + std::string(i18n::t("Added more than once"));
    if (!page && !good_check) tip += "\n" + std::string(i18n::t("Switch to List view to change the pages it takes."));
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24);
    ImGui::TextUnformatted(tip.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }

  // The context menu: the actions in reverse order, then Unlock for a locked file.
  ImGui::PushID(key.c_str());
  // Opened and begun under the same pushed key, so each card has a menu of its own.
  if (item_hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup("##card-menu");
  if (ImGui::BeginPopup("##card-menu")) {
    const Color tint = t.text;
    const auto row = [&](std::string_view icon, const std::string& label) {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      // The spaces leave room for the icon, which is painted over the row afterwards. The node
      // gets the label without them.
      bool chosen = ImGui::Selectable(fmt::format("      {}", label).c_str());
      w::WidgetNode& entry = w::widgets::record_last_item(frame, w::Role::MenuItem, label);
      entry.actions = w::action_bit(w::AccessAction::Click);
      if (frame.take_access_request(entry.id, w::AccessAction::Click)) chosen = true;
      const float y = at.y + (ImGui::GetTextLineHeight() - 15) * 0.5f;
      icons::paint(frame, {{at.x, y}, {at.x + 15, y + 15}}, known_icon(icon), tint, 15);
      return chosen;
    };
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
      if (row(it->icon, it->hover)) out.action = it->action;
    // Covers restricted files as well as locked ones. The row is only drawn when the first test
    // holds. The prompt is anchored at the pointer, with true and the list position naming this
    // card.
    if (file.access != combine_ui::Access::Open && row("lock-open", std::string(i18n::t("Unlock\u2026"))))
      out.action = act::Unlock{{mouse.x, mouse.y}, true, list_position};
    // A row chosen through an accessibility request does not close the menu by itself.
    if (out.action) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  ImGui::PopID();

  // A release that ends a drag is no click.
  if (clicked && !out.action && !dragging && !ImGui::GetDragDropPayload()) {
    // A page is named by its file and position, a file by its place in the list. Both pass the
    // modifiers from the press and not those held now.
    if (page) out.action = act::ClickPage{file.id, page->position, press_mods(id)};
    else out.action = act::ClickFile{list_position, press_mods(id)};
  }
  return out;
}

// The icons a card draws with their sizes. The warning triangle has two entries, at 28 as a status
// and at 15 as the badge, and a size changed in the drawing above must be changed here too. The
// array is static because the returned span only points at it.
std::span<const std::pair<std::string_view, float>> card_icons() {
  // A hover-bar button is 26 points with a 13-point icon; a status mark is 28, the warning 15.
  static constexpr std::array<std::pair<std::string_view, float>, 9> drawn = {{
      {"maximize-2", 13}, {"minimize-2", 13}, {"trash-2", 13},  {"search", 13}, {"lock", 28},
      {"circle-x", 28},   {"eye-off", 28},    {"triangle-alert", 28}, {"triangle-alert", 15},
  }};
  return drawn;
}

}  // namespace folvex_ui::combine_grid

// The saved-signature menu (both slots with their previews) and the pictures' textures.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/fill_sign/app/pad.h"
#include "folvex/ui/fill_sign/script_preview.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"

namespace folvex_ui::fill_sign {

namespace w = folvex_platform::window;

namespace {

// Draws the saved signature and initials as menu rows and turns a click on them into a command id.
// signature_entries goes through the two slots, and slot_row returns the id of the clicked
// control, so nothing is placed, changed or removed here. Typed and picture signatures are drawn
// from a texture kept in the slot's PreviewCache and made again when the saved value differs from
// the cached key. Drawn strokes need no texture: they go to the window's draw list every frame.
constexpr float menu_least = 240, menu_most = 248;
// card_beside is held back from the row for the two icon buttons: 2 * 26 and two gaps of 4 make
// 60, with 8 to spare. The widest menu leaves a card of 248 - 68 = 180.
constexpr float card_least = 140, card_beside = 68, card_height = 52;
constexpr float card_inset = 8;
constexpr float card_icon = 26;
// Texture pixels, not screen units. The shape is close to the inside of a 180 wide card (164 by
// 36), so card_fit scales by 164 / 480, about 0.34, and nearly fills it.
constexpr std::uint32_t card_preview_w = 480, card_preview_h = 104;

ImTextureID menu_tex_id(const canvas::TextureHandle& t) {
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(t->gui_id));
}

// The saved value must hold the Typed kind, since std::get throws on another; slot_row checks this
// first.
canvas::TextureHandle card_typed_texture(FolvexApp& app, const SavedSig& saved,
                                         PreviewCache& cache, std::string name) {
  if (cache.key && *cache.key == saved) return cache.texture;
  // The key is stored before the texture is made, so a null result is remembered too and the work
  // is not repeated each frame.
  cache.key = saved;
  cache.texture = nullptr;
  if (!app.texture_maker) return nullptr;
  const Rgba picture =
      script_preview(std::get<SavedSig::Typed>(saved.value).text, card_preview_w, card_preview_h);
  std::vector<std::uint32_t> pixels(std::size_t{picture.width} * picture.height);
  // The preview holds only black with alpha 0 or 255, so its bytes are the same premultiplied or
  // not and can be copied unchanged.
  std::memcpy(pixels.data(), picture.pixels.data(), pixels.size() * 4);
  cache.texture = app.texture_maker->make(std::move(name), picture.width, picture.height, pixels);
  return cache.texture;
}

// Scales by the tighter of the two ratios, so the picture keeps its proportions, and centres it
// between a and b. A 100 by 50 picture in a 164 by 36 space gets min(1.64, 0.72) and is drawn 72
// by 36.
void card_fit(const canvas::TextureHandle& tex, ImVec2 a, ImVec2 b, float iw, float ih) {
  if (!tex || !tex->gui_id || iw <= 0 || ih <= 0) return;
  const float s = std::min((b.x - a.x) / iw, (b.y - a.y) / ih);
  const float w = iw * s, h = ih * s;
  const float x = (a.x + b.x - w) / 2, y = (a.y + b.y - h) / 2;
  ImGui::GetWindowDrawList()->AddImage(menu_tex_id(tex), ImVec2(x, y), ImVec2(x + w, y + h));
}

// Two passes: the first finds the bounds of all finite points, the second maps their centre to the
// centre of the card.
void card_strokes(const std::vector<PadStroke>& strokes, ImVec2 a, ImVec2 b) {
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const auto& s : strokes)
    for (const auto& p : s)
      if (std::isfinite(p[0]) && std::isfinite(p[1])) {
        x0 = std::min(x0, p[0]);
        x1 = std::max(x1, p[0]);
        y0 = std::min(y0, p[1]);
        y1 = std::max(y1, p[1]);
      }
  // Still infinite when there was no finite point, so there is nothing to scale.
  if (!std::isfinite(x0)) return;
  // The floor of 0.01 avoids a division by zero for a flat or upright line; the other direction
  // then usually sets the scale.
  const float scale = std::min((b.x - a.x) / std::max(x1 - x0, 0.01f),
                               (b.y - a.y) / std::max(y1 - y0, 0.01f));
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const float mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (const auto& s : strokes) {
    std::vector<ImVec2> points;
    // A point that is not finite is left out, and the line joins its neighbours. The y term is
    // subtracted because pad y grows upwards and screen y downwards.
    for (const auto& p : s)
      if (std::isfinite(p[0]) && std::isfinite(p[1]))
        points.emplace_back(mx + (p[0] - cx) * scale, my - (p[1] - cy) * scale);
    if (points.size() >= 2)
      dl->AddPolyline(points.data(), static_cast<int>(points.size()), IM_COL32(0, 0, 0, 255), 0,
                      1.5f);
  }
}

// Holds references into the app's state, so a Slot must not outlive the app object it was made
// from.
struct Slot {
  bool initials;
  const std::optional<SavedSig>& saved;
  PreviewCache& cache;
};

std::optional<std::string> slot_row(FolvexApp& app, w::Frame& frame, const theme::Tokens& t,
                                    const Slot& slot, float width) {
  const std::string what(i18n::t(slot.initials ? "initials" : "signature"));
  const std::string base = slot.initials ? "sign.fill.initials" : "sign.fill.signature";
  if (!slot.saved) {
    const std::string label = fmt::format(fmt::runtime(i18n::t("Add {}")), what);
    if (widgets::ghost_button_sized(frame, "plus", label, 30).clicked) return base;
    return std::nullopt;
  }
  std::optional<std::string> chosen;
  const float card_w = std::max(width - card_beside, card_least);
  // Read before the card is submitted, because that moves the cursor; the card's frame, contents
  // and icons are all laid out from this point.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const std::string use = fmt::format(fmt::runtime(i18n::t("Use {}")), what);
  const auto card = widgets::clickable(frame, "signature-card", base, use, {card_w, card_height});
  const ImVec2 end(at.x + card_w, at.y + card_height);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(at, end, IM_COL32(255, 255, 255, 255), 4);
  dl->AddRect(at, end, home::draw::col(card.hovered ? t.accent : t.border), 4, 0, 1);
  if (card.hovered)
    theme::tooltip_after_delay(fmt::format(fmt::runtime(i18n::t("Place saved {}")), what));
  if (card.clicked) chosen = base;
  const ImVec2 a(at.x + card_inset, at.y + card_inset), b(end.x - card_inset, end.y - card_inset);
  const SavedSig& saved = *slot.saved;
  if (const auto* d = std::get_if<SavedSig::Drawn>(&saved.value)) {
    card_strokes(d->strokes, a, b);
  } else if (std::holds_alternative<SavedSig::Typed>(saved.value)) {
    const auto tex = card_typed_texture(app, saved, slot.cache,
                                        slot.initials ? "saved-initials" : "saved-signature");
    card_fit(tex, a, b, card_preview_w, card_preview_h);
  } else {
    const auto& image = std::get<SavedSig::Image>(saved.value).image;
    card_fit(image_texture(app, image, slot.cache), a, b, static_cast<float>(image.width),
             static_cast<float>(image.height));
  }
  ImGui::SameLine(0, 4);
  // Centres the icon on the card's height: (52 - 26) / 2 = 13 below its top.
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + (card_height - card_icon) / 2));
  if (icons::button(frame, "pencil", false,
                    fmt::format(fmt::runtime(i18n::t("Change {}")), what), card_icon)
          .clicked)
    chosen = base + ".change";
  ImGui::SameLine(0, 4);
  if (icons::button(frame, "x", false,
                    fmt::format(fmt::runtime(i18n::t("Remove saved {}")), what), card_icon)
          .clicked)
    chosen = base + ".remove";
  // Returns to the left edge under the card, so the next row does not start beside the icons.
  ImGui::SetCursorScreenPos(ImVec2(at.x, end.y));
  home::draw::space(4);
  return chosen;
}

}  // namespace

canvas::TextureHandle image_texture(FolvexApp& app, const SignatureImage& image,
                                    PreviewCache& cache) {
  // Wrapped as a SavedSig so that pictures share the key type of typed signatures, and a slot that
  // changes kind misses the cache.
  const SavedSig key{SavedSig::Image{image}};
  if (cache.key && *cache.key == key) return cache.texture;
  cache.key = key;
  cache.texture = nullptr;
  if (!app.texture_maker) return nullptr;
  const std::vector<std::uint32_t> pixels = premultiplied(image);
  if (pixels.empty()) return nullptr;
  cache.texture = app.texture_maker->make("signature-image", image.width, image.height, pixels);
  return cache.texture;
}

std::optional<std::string> signature_entries(FolvexApp& app, w::Frame& frame) {
  const theme::Tokens t = theme::Tokens::get();
  const float width = std::clamp(ImGui::GetContentRegionAvail().x, menu_least, menu_most);
  std::optional<std::string> chosen;
  ImGui::PushID("signature-entries");
  for (const Slot& slot : {Slot{false, app.saved_signature, app.signature_card},
                           Slot{true, app.saved_initials, app.initials_card}}) {
    // A later row's choice replaces an earlier one, so at most one id leaves the menu per frame.
    if (auto c = slot_row(app, frame, t, slot, width)) chosen = std::move(c);
  }
  ImGui::PopID();
  return chosen;
}

}  // namespace folvex_ui::fill_sign

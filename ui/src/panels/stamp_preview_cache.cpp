// The standard stamps' previews drawn into one texture and shown from it.
#include <imgui.h>

#include <cmath>
#include <optional>

#include "folvex/ui/panels/left_panel.h"
#include "panels/stamp_previews.h"

namespace folvex_ui::panels {

namespace {

namespace w = folvex_platform::window;

// Kept clear round each box in its cell: the outline's anti-aliased fringe reaches half a point
// past the box, and a label's ink may too.
constexpr float cell_margin = 2;

float pixel_snapped(float points, float scale) { return std::round(points * scale) / scale; }

// The box of stamp `index` in the texture's points: cells one under another.
w::Rect stamp_cell_box(std::size_t index, const StampPreviews::Key& key, w::Rect box) {
  const float top = static_cast<float>(index) * static_cast<float>(key.cell_height) / key.scale;
  return {{cell_margin, top + cell_margin},
          {cell_margin + box.width(), top + cell_margin + box.height()}};
}

}  // namespace

void StampPreviews::show(w::Textures* textures, StandardStamp kind, w::Rect box,
                         const theme::Tokens& t, bool on_fill) {
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
  if (!(scale > 0) || box.width() <= 0 || box.height() <= 0) {
    paint_stamp_preview(dl, kind, box);
    return;
  }
  const Key key{static_cast<int>(std::ceil((box.width() + 2 * cell_margin) * scale)),
                static_cast<int>(std::ceil((box.height() + 2 * cell_margin) * scale)),
                scale,
                t.kind,
                theme::packed(t.panel),
                ImGui::GetIO().Fonts->TexID,
                theme::baked_size_count()};
  if (!drawn_ || !(key == key_) || textures != textures_) redraw(textures, key, box);
  if (id_ == 0) {
    paint_stamp_preview(dl, kind, box);
    return;
  }
  const std::uint64_t id = on_fill || opaque_id_ == 0 ? id_ : opaque_id_;
  const auto index = static_cast<float>(kind);
  constexpr auto cells = static_cast<float>(standard_stamp_count);
  const ImVec2 p0(pixel_snapped(box.min.x - cell_margin, scale),
                  pixel_snapped(box.min.y - cell_margin, scale));
  const ImVec2 p1(p0.x + static_cast<float>(key.cell_width) / scale,
                  p0.y + static_cast<float>(key.cell_height) / scale);
  dl.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)), p0, p1,
              ImVec2(0, index / cells), ImVec2(1, (index + 1) / cells), IM_COL32_WHITE);
}

void StampPreviews::redraw(w::Textures* textures, const Key& key, w::Rect shown) {
  if (textures_)
    for (const std::uint64_t id : {id_, opaque_id_})
      if (id) textures_->remove(id);
  id_ = opaque_id_ = 0;
  textures_ = textures;
  // A size not baked yet would draw in the default face: the frame that asks for it bakes it
  // and is drawn again, and the texture is drawn then.
  drawn_ = theme::font_is_final(stamp_label_font) && theme::font_is_final(stamp_byline_font);
  key_ = key;
  if (!textures || !drawn_) return;
  const int height = key.cell_height * static_cast<int>(standard_stamp_count);
  const ImVec2 size(static_cast<float>(key.cell_width) / key.scale,
                    static_cast<float>(height) / key.scale);
  const w::Rect box{{0, 0}, {shown.width(), shown.height()}};
  const auto drawn = [&](std::optional<ImU32> under) {
    const ImDrawList& window_list = *ImGui::GetWindowDrawList();
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    // Anti-aliased as the window's own shapes are.
    list.Flags = window_list.Flags;
    list._FringeScale = window_list._FringeScale;
    list.PushClipRect(ImVec2(0, 0), size);
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    if (under) list.AddRectFilled(ImVec2(0, 0), size, *under);
    for (std::size_t i = 0; i < standard_stamp_count; ++i)
      paint_stamp_preview(list, static_cast<StandardStamp>(i), stamp_cell_box(i, key, box));
    return textures->create_drawn(key.cell_width, height, key.scale, list);
  };
  id_ = drawn(std::nullopt);
  // Over the pane's own opaque fill the previews are opaque too, blended there as they would be
  // on the screen: such a texture is drawn texel for pixel without blending, which a software
  // driver does several times faster.
  if (id_ != 0 && (key.panel >> IM_COL32_A_SHIFT & 0xFF) == 0xFF) {
    opaque_id_ = drawn(key.panel);
    if (opaque_id_ != 0) textures->set_sharp(opaque_id_, true);
  }
}

}  // namespace folvex_ui::panels

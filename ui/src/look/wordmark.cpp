// The wordmark of the About page: a compiled-in PNG for each theme, decoded once per set of
// image loaders into a texture and drawn at a height, its width following its proportions.
#include <imgui.h>

#include <cstdint>

#include "folvex/platform/imagecodec.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/look/icons.h"
#include "look/assets.h"

namespace folvex_ui::icons {

namespace w = folvex_platform::window;

namespace {

std::string_view file_of(bool white) { return white ? "folvex-logo-white.png" : "folvex-logo.png"; }

// Width over height of the picture; 0 when it cannot be decoded.
float aspect_of(bool white) {
  static const float light = [] {
    const auto image = wordmark_image(false);
    return image ? static_cast<float>(image->width) / static_cast<float>(image->height) : 0.0f;
  }();
  static const float dark = [] {
    const auto image = wordmark_image(true);
    return image ? static_cast<float>(image->width) / static_cast<float>(image->height) : 0.0f;
  }();
  return white ? dark : light;
}

}  // namespace

std::optional<w::Image> wordmark_image(bool white) {
  for (const assets::Asset& asset : assets::images()) {
    if (asset.name != file_of(white)) continue;
    auto picture = folvex_platform::imagecodec::decode(asset.bytes(), {});
    if (!picture || picture->width == 0 || picture->height == 0) return std::nullopt;
    return w::Image{static_cast<int>(picture->width), static_cast<int>(picture->height),
                    std::move(picture->rgba)};
  }
  return std::nullopt;
}

void wordmark(Frame& frame, float height, bool white) {
  const float width = height * aspect_of(white);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(width, height));
  // Its alternative text, for the automation channel and for readers.
  w::widgets::record_last_item(frame, w::Role::Label, "Folvex");
  const std::uint64_t id = made_texture(white ? wordmark_white_address : wordmark_address, [white] {
    return wordmark_image(white).value_or(w::Image{});
  });
  if (!id || !(width > 0)) return;
  ImGui::GetWindowDrawList()->AddImage(
      reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)), at,
      ImVec2(at.x + width, at.y + height));
}

}  // namespace folvex_ui::icons

#pragma once
// The application's icon set (186 line icons, white, stroke 1.75), the icon painter and the
// themed square icon button.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/platform/window_input.h"
#include "folvex/quarn-ui/buttons.h"
#include "folvex/quarn-ui/icons.h"
#include "folvex/ui/look/theme.h"

namespace folvex_platform::window {
class Textures;
}

namespace folvex_ui::icons {

using folvex_platform::window::Frame;
using folvex_platform::window::Rect;
using quarn_ui::buttons::Response;

inline constexpr std::string_view fallback_icon = "square";
inline constexpr std::string_view uri_prefix = "bytes://icons/";

// Built on first use and shared for the rest of the run.
const quarn_ui::icons::SvgIconSet& white_icons();
// The names of the compiled-in icons, in table order.
std::span<const std::string_view> names();

// Where an icon lies: its texture and the texture coordinates of its corners.
struct AtlasSlot {
  std::uint64_t texture = 0;  // 0: none could be made
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// The image loaders: SVG sources rasterised at a pixel size into textures, each once per
// address and size. Installed for the UI thread while the object lives (the shell makes one on
// its first frame, before fonts and theme); paint draws nothing without one.
class ImageLoaders {
 public:
  explicit ImageLoaders(folvex_platform::window::Textures& textures);
  ~ImageLoaders();
  ImageLoaders(const ImageLoaders&) = delete;
  ImageLoaders& operator=(const ImageLoaders&) = delete;

  // The texture of an icon at side × side pixels (0 when it cannot be made).
  std::uint64_t texture(std::string_view name, int side);
  // The same icon in the textures shared by the icons paint draws, so that a run of them is
  // one draw call; one too large for them keeps its own texture.
  AtlasSlot placed(std::string_view name, int side);
  // The texture of another SVG picture under its own address.
  std::uint64_t picture(std::string_view address, std::string_view svg, int side);
  // The texture of a picture drawn by code under its own address; `make` runs on first use.
  std::uint64_t made(std::string_view address,
                     const std::function<folvex_platform::window::Image()>& make);
  std::size_t rasterised() const;  // rasterisations so far (on this thread)
  // Rasterises these icons (name, side in pixels) on a thread of its own: the frame that first
  // draws one then places it without rasterising. Icons placed or asked for already are left out.
  void rasterise_ahead(const std::vector<std::pair<std::string_view, int>>& icons);
  // Places up to `most` of the icons rasterised ahead; true while some are still to come.
  bool place_ahead(std::size_t most);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// ImageLoaders::made on the installed loaders; 0 without them.
std::uint64_t made_texture(std::string_view address,
                           const std::function<folvex_platform::window::Image()>& make);

// The icon square of `size` points centred on rect, each edge on a whole device pixel.
Rect snapped_square(Rect rect, float size, float pixels_per_point);

// Draws one icon tinted with `color`; an unknown name draws "square".
void paint(Frame& frame, Rect rect, std::string_view name, theme::Color color, float size);

// ImageLoaders::rasterise_ahead on the installed loaders, for icons as paint draws them: a
// name and a size in points, at the display's density.
void rasterise_ahead(std::span<const std::pair<std::string_view, float>> icons);
// ImageLoaders::place_ahead on the installed loaders.
bool place_ahead(std::size_t most);

// The logo mark (image address "bytes://folvex-mark.svg") fitted into rect, untinted.
void paint_mark(Rect rect);

// The wordmark pictures compiled into the program: dark letters for the light theme, white
// ones for the dark theme.
inline constexpr std::string_view wordmark_address = "bytes://folvex-logo.png";
inline constexpr std::string_view wordmark_white_address = "bytes://folvex-logo-white.png";
// The wordmark decoded (straight alpha); none when it cannot be decoded.
std::optional<folvex_platform::window::Image> wordmark_image(bool white);
// The wordmark `height` points high at the cursor, recorded as the label "Folvex".
void wordmark(Frame& frame, float height, bool white);

// The logo mark drawn into side × side pixels for the window's icon (straight alpha); nothing
// when it cannot be drawn. Needs no GUI context.
std::optional<folvex_platform::window::Image> app_icon(int side);

// A size × size themed icon button with an icon of half its size; with a tooltip the label is
// the tooltip (shown on hover), else the icon name.
Response button(Frame& frame, std::string_view name, bool selected, std::string_view tooltip,
                float size);

}  // namespace folvex_ui::icons

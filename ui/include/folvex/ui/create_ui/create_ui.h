#pragma once
// New PDFs from the window: the images waiting in "Create PDF from images", what the clipboard
// held, the pixels made a PNG, the tab names and the dialog's body.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::create_ui {

// The chosen image files (name, bytes) in the order chosen, and how pixels become points.
struct ImageImport {
  std::vector<std::pair<std::string, folvex_cos::bytes::SharedBuffer>> images;
  double dpi = 300;             // the custom resolution
  std::uint8_t resolution = 0;  // 0 the image's own, 1 72 DPI, 2 the custom one
};

// Clipboard content: an image as straight RGBA rows from the top, or plain text as read.
struct ClipImage {
  std::size_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};
struct ClipText {
  std::string text;
};
using ClipContent = std::variant<ClipImage, ClipText>;

// The clipboard image checked (32-bit sides, non-zero, 4 bytes a pixel) and encoded as an
// 8-bit RGBA PNG; the error text otherwise.
std::expected<std::vector<std::uint8_t>, std::string> png_from_rgba(const ClipImage& image);
// "{name before its last dot}.pdf" for one image, "Images.pdf" for several.
std::string images_tab_name(std::span<const std::pair<std::string, folvex_cos::bytes::SharedBuffer>> images);
// The resolution "Create" passes on: none for the image's own, 72, or the custom one.
std::optional<double> chosen_dpi(const ImageImport& import);

// The dialog's body; `confirm` when Create was pressed, `close` on either button.
struct ImportPressed {
  bool confirm = false;
  bool close = false;
};
ImportPressed image_import_body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                                ImageImport& import);

}  // namespace folvex_ui::create_ui

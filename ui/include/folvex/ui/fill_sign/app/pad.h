#pragma once
// The signature pad (the Signature dialog's body), its buttons, the preview textures and the
// saved-signature menu.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "folvex/ui/canvas/render_seam.h"
#include "folvex/ui/fill_sign/preview_cache.h"
#include "folvex/ui/fill_sign/saved_sig.h"

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::fill_sign {

constexpr float pad_width = 460;   // the drawing and preview area
constexpr float pad_height = 150;
constexpr float pad_line_inset = 24;  // the signing line's ends inside the area
constexpr float pad_line_above = 34;  // the signing line above the area's bottom
constexpr float pad_min_step = 0.002f;  // pad units between kept points: |dx| + |dy|
// A picked file is read up to one byte past 4 MiB: enough to tell it is too large.
constexpr std::uint64_t max_image_read = 4'194'305;

// Draws the pad for the application's draft; true when it closes (Apply or Cancel).
bool signature_pad(FolvexApp& app, folvex_platform::window::Frame& frame);
struct PadPress {
  bool apply = false;
  bool cancel = false;
};
// Clear (acting on the draft), Apply (enabled while the draft can be applied) and Cancel.
PadPress pad_buttons(folvex_platform::window::Frame& frame, SigDraft& draft);
// Stores the draft in its slot, chooses its tool and closes the pad.
void apply_draft(FolvexApp& app);
// A point of a drag at (px, py) in the area whose left and bottom edges are given, clamped into
// it; added to the stroke unless its last point lies within pad_min_step.
void add_pad_point(PadStroke& stroke, float px, float py, float left, float top, float bottom);

// The bytes of a picked picture checked and its near-white background made transparent, or
// the text after "Couldn't import the signature image: ".
std::expected<SignatureImage, std::string> import_signature_image(
    std::span<const std::uint8_t> bytes);

// The picture's texture "signature-image" through the cache; null without a texture maker.
canvas::TextureHandle image_texture(FolvexApp& app, const SignatureImage& image,
                                    PreviewCache& cache);

// Draws the menu of both slots; the command of the element pressed this frame.
std::optional<std::string> signature_entries(FolvexApp& app, folvex_platform::window::Frame& frame);

}  // namespace folvex_ui::fill_sign

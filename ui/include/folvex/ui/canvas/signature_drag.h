#pragma once
// The preview of a picture signature being moved or resized: while the gesture runs and until
// the page's new image arrives, the page is drawn from a render of its own without the stamp,
// with the stamp's picture at its current rectangle, so the old stamp never shows beside the
// new one. The render runs on a pool that belongs to the preview alone.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "folvex/engine/edit.h"
#include "folvex/engine/signature_image.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/render_seam.h"
#include "folvex/ui/comments/comment_view.h"
#include "folvex/ui/comments/page_cx.h"

namespace folvex_ui::signature_drag {

// The comment the layers belong to, in one state of the document.
struct Key {
  std::uint64_t changes = 0;  // the document's change counter
  std::uint64_t page = 0;
  std::uint64_t annotation = 0;
  bool operator==(const Key&) const = default;
};

// The page without the stamp and the stamp's picture, with the render that keeps the first.
struct Layers {
  canvas::TextureHandle image;                  // "signature-drag-image"
  std::unique_ptr<canvas::RenderSource> pool;   // the preview's own, one worker
  std::optional<std::uint64_t> requested;       // scale key of the render asked for last
  std::optional<std::uint64_t> received;        // scale key of the background held
  canvas::TextureHandle background;             // "signature-drag-background"
  std::uint32_t rotation = 0;                   // the picture's turn, degrees
  float opacity = 1;
  bool hold = false;  // an applied move or resize still waits for the page's new image
};

// The view's part: the key, the picture's shown proportions and the layers.
struct Preview {
  std::optional<Key> key;
  std::optional<float> image_aspect;  // width ÷ height as shown on the page
  std::optional<Layers> layers;
};

// What the layers are made from: the engine's preview of a comment and the pool it renders with
// (the second is a seam for tests; empty: the preview's own renderer).
using PreviewResult =
    std::expected<std::optional<folvex_engine::signature_image::ImageSignaturePreview>, std::string>;
struct Sources {
  std::function<PreviewResult(std::size_t page, std::size_t annotation)> preview;
  std::function<std::unique_ptr<canvas::RenderSource>(
      const folvex_engine::signature_image::ImageSignaturePreview&)>
      pool;
  canvas::TextureMaker* textures = nullptr;
};

// The key of the selected comment with the Select or Fill & Sign tool while comments show.
std::optional<Key> wanted_key(comments::ActiveTool::Kind tool, bool comments_hidden,
                              const std::optional<comments::CommentRef>& selected,
                              std::uint64_t changes);
// Width ÷ height of a picture as the page shows it: the reciprocal when the page and the picture
// are turned differently by a quarter.
float image_aspect(std::uint32_t width, std::uint32_t height, int page_rotation,
                   int picture_rotation);
// The background's scale: the view's, at most 2048 ÷ the page's longer displayed side; and its
// key, the scale in thousandths.
float background_scale(float render_scale, float view_width, float view_height);
std::uint64_t scale_key(float scale);

// A new wanted key drops the layers and, for an unlocked stamp with a picture, makes new ones.
void change_key(Preview& preview, const std::optional<Key>& wanted,
                const folvex_render::inspect::DocInfo& summary, const Sources& sources);
// Asks for the background at the frame's scale and takes at most one result: a stale one is
// dropped, a failed one ends the preview. True while no background of that scale is held (the
// caller asks for a frame 16 ms later).
bool upkeep(Preview& preview, const folvex_render::inspect::DocInfo& summary, float render_scale,
            canvas::TextureMaker& textures);
// Whether page `page` draws the preview this frame: the layers' page, while a move or resize of
// the comment runs or waits to be applied, or while an applied one waits for the page's image.
bool shows(const Preview& preview, std::size_t page, comments::ActiveTool::Kind tool,
           bool comments_hidden, const std::optional<comments::Gesture>& gesture,
           const folvex_engine::Edit* queued);
// The channel value of the picture's tint: a premultiplied white at the stamp's opacity.
std::uint8_t tint_level(float opacity);
// Paints the background over the page and the picture into the comment's current rectangle.
void draw(const Preview& preview, const comments::PageCx& page,
          const std::optional<comments::Gesture>& gesture, std::optional<canvas::Vec2> pointer,
          const folvex_engine::Edit* queued);

// After an applied edit: a move or resize of the comment keeps the layers (the key follows the
// document's new counter) and holds them on screen; any other edit drops them.
void after_edit(Preview& preview, const folvex_engine::Edit& edit, std::uint64_t changes);
// A new whole-page image of the layers' page arrived: the hold ends.
void page_received(Preview& preview, std::size_t page);

}  // namespace folvex_ui::signature_drag

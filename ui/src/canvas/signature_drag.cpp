// The picture signature drag preview: its key, its own background render, when it shows and
// how it is drawn.
#include "folvex/ui/canvas/signature_drag.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "folvex/ui/fill_sign/saved_sig.h"

namespace folvex_ui::signature_drag {

namespace {

using folvex_engine::signature_image::ImageSignaturePreview;
using Tool = comments::ActiveTool::Kind;

// The preview's own pool as the view's render seam: it lives and goes with the layers.
class OwnedPool final : public canvas::RenderSource {
 public:
  explicit OwnedPool(folvex_render::raster::RenderPool pool)
      : pool_(std::move(pool)), source_(pool_) {}
  void set_queue(const std::vector<folvex_render::raster::RenderRequest>& requests) override {
    source_.set_queue(requests);
  }
  std::optional<folvex_render::raster::RenderedPage> try_recv() override {
    return source_.try_recv();
  }
  bool is_inline() const override { return source_.is_inline(); }

 private:
  // Declared before source_, which is constructed from it. Members are built in declaration order
  // and destroyed in reverse, so swapping the two would hand source_ a pool that does not exist
  // yet.
  folvex_render::raster::RenderPool pool_;
  canvas::PoolSource source_;
};

// Whether a move or resize, running or queued, is of the key's comment on that page.
bool moves_key(const Key& key, std::size_t page, const std::optional<comments::Gesture>& gesture,
               const folvex_engine::Edit* queued) {
  // Both tests are needed: the edit must be on the page asked about, and must name the key's own
  // comment there. An index alone is ambiguous, since it is compared together with its page.
  const auto same = [&](std::uint64_t p, std::uint64_t i) {
    return p == page && p == key.page && i == key.annotation;
  };
  if (gesture) {
    if (const auto* m = std::get_if<comments::Gesture::Move>(&gesture->value); m && same(m->page, m->index))
      return true;
    if (const auto* r = std::get_if<comments::Gesture::Resize>(&gesture->value); r && same(r->page, r->index))
      return true;
  }
  // Reached also when a gesture is running on some other comment, so a queued move of the key's
  // comment still counts.
  if (queued) {
    namespace ed = folvex_engine::edits;
    if (const auto* m = std::get_if<ed::MoveComment>(&queued->value); m && same(m->page, m->index))
      return true;
    if (const auto* r = std::get_if<ed::ResizeComment>(&queued->value); r && same(r->page, r->index))
      return true;
  }
  return false;
}

ImTextureID texture_id(const canvas::TextureHandle& t) {
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(t->gui_id));
}

void paint(ImDrawList* dl, const canvas::TextureHandle& t, const canvas::Quad& q, ImU32 tint) {
  // A handle can exist without a texture behind it: WindowTextures::make returns one with gui_id 0
  // for pixels it cannot upload. Such a layer is skipped, and texture_id relies on this check
  // before it dereferences the handle.
  if (!t || t->gui_id == 0) return;
  const auto v = [](canvas::Vec2 p) { return ImVec2(p.x, p.y); };
  dl->AddImageQuad(texture_id(t), v(q[0].pos), v(q[1].pos), v(q[2].pos), v(q[3].pos), v(q[0].uv),
                   v(q[1].uv), v(q[2].uv), v(q[3].uv), tint);
}

}  // namespace

// The change count is part of the key, so the same selected comment yields a different key once
// the document has changed, and change_key then rebuilds the layers.
std::optional<Key> wanted_key(Tool tool, bool comments_hidden,
                              const std::optional<comments::CommentRef>& selected,
                              std::uint64_t changes) {
  if ((tool != Tool::Select && tool != Tool::FillSign) || comments_hidden || !selected)
    return std::nullopt;
  return Key{changes, selected->first, selected->second};
}

// Both sides must be above zero, because each can end up as the divisor; change_key returns early
// on an empty picture for that reason.
float image_aspect(std::uint32_t width, std::uint32_t height, int page_rotation,
                   int picture_rotation) {
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  // The remainder of a negative number is negative in C++, hence the second step. Page 0 and
  // picture 90 give -90, then 90: a quarter turn, so a 200 by 100 picture has aspect 0.5 instead
  // of 2. Page 90 and picture 270 give 0 and leave it at 2.
  const int turn = ((page_rotation - picture_rotation) % 180 + 180) % 180;
  return turn != 0 ? 1.0f / aspect : aspect;
}

// Caps the longer side of the background at 2048 pixels. A 612 by 792 page asked for at scale 4 is
// rendered at 2048 / 792, about 2.59. The floor of 1 keeps an empty page size from dividing by
// zero.
float background_scale(float render_scale, float view_width, float view_height) {
  return std::min(render_scale, 2048.0f / std::max({view_width, view_height, 1.0f}));
}

// Compares scales in whole thousandths, so 1.2504 and 1.2501 both give 1250 and do not cause a
// second render. Zero, negative and non-finite scales give 0, since converting them to an unsigned
// integer would not be defined.
std::uint64_t scale_key(float scale) {
  return scale > 0 && std::isfinite(scale) ? static_cast<std::uint64_t>(scale * 1000.0f) : 0;
}

void change_key(Preview& preview, const std::optional<Key>& wanted,
                const folvex_render::inspect::DocInfo& summary, const Sources& sources) {
  if (wanted == preview.key) return;
  // Stored before anything is loaded, so a comment that turns out to have no usable picture is
  // looked up once and not again while the same key is wanted.
  preview.key = wanted;
  preview.image_aspect.reset();
  preview.layers.reset();
  if (!wanted) return;
  const auto record = std::ranges::find_if(summary.annotations, [&](const auto& a) {
    return a.page == wanted->page && a.index == wanted->annotation && a.subtype == "Stamp" &&
           !a.locked;
  });
  if (record == summary.annotations.end() || !sources.preview) return;
  // A comment without a picture, or one that cannot be read, keeps the plain page image; the
  // error is not the user's concern while they only select it.
  PreviewResult got = sources.preview(wanted->page, wanted->annotation);
  if (!got || !*got) return;
  const ImageSignaturePreview& p = **got;
  if (p.image.width == 0 || p.image.height == 0) return;
  const int page_rotation =
      wanted->page < summary.pages.size() ? summary.pages[wanted->page].rotation : 0;
  preview.image_aspect = image_aspect(p.image.width, p.image.height, page_rotation,
                                      static_cast<int>(p.rotation));
  Layers layers;
  if (sources.textures) {
    const auto pixels = fill_sign::premultiplied(p.image);
    // Without pixels, or without a texture maker, the image handle stays null. The layers are
    // still kept, and draw then paints the background alone.
    if (!pixels.empty())
      layers.image = sources.textures->make("signature-drag-image", p.image.width, p.image.height,
                                            pixels);
  }
  layers.pool = sources.pool ? sources.pool(p) : std::make_unique<OwnedPool>(p.renderer());
  layers.rotation = p.rotation;
  layers.opacity = p.opacity;
  preview.layers = std::move(layers);
}

// Meant to be called repeatedly: it queues a render when the scale key changes, takes at most one
// result per call, and returns true while the background for the current scale is still
// outstanding.
bool upkeep(Preview& preview, const folvex_render::inspect::DocInfo& summary, float render_scale,
            canvas::TextureMaker& textures) {
  if (!preview.layers || !preview.key || preview.key->page >= summary.pages.size()) return false;
  Layers& layers = *preview.layers;
  if (!layers.pool) return false;
  const std::uint64_t page = preview.key->page;
  const auto& info = summary.pages[page];
  const float s = background_scale(render_scale, info.view_width, info.view_height);
  const std::uint64_t k = scale_key(s);
  if (layers.requested != k) {
    folvex_render::raster::RenderRequest request;
    request.page = page;
    request.tag = k;
    request.scale = s;
    layers.pool->set_queue({request});
    layers.requested = k;
  }
  // A late result for an earlier scale carries another tag and is dropped. The previous background
  // stays in place until the matching one arrives.
  if (auto got = layers.pool->try_recv(); got && got->request.tag == k) {
    if (got->error) {
      // Not tried again until the key changes: the page image stands in meanwhile.
      preview.layers.reset();
      return false;
    }
    layers.received = k;
    layers.background =
        textures.make("signature-drag-background", got->width, got->height, got->pixels);
  }
  return layers.received != k;
}

bool shows(const Preview& preview, std::size_t page, Tool tool, bool comments_hidden,
           const std::optional<comments::Gesture>& gesture, const folvex_engine::Edit* queued) {
  if (!preview.key || !preview.layers || preview.key->page != page) return false;
  if ((tool != Tool::Select && tool != Tool::FillSign) || comments_hidden) return false;
  // Either the comment is being moved now, or after_edit has set hold because the move is done but
  // the page's new image has not come in yet.
  return moves_key(*preview.key, page, gesture, queued) || preview.layers->hold;
}

std::uint8_t tint_level(float opacity) {
  // Written as a negation so that NaN also gives 0. Otherwise 0.5 becomes 127.5 and rounds to 128,
  // and values above 1 stop at 255.
  if (!(opacity > 0)) return 0;
  return static_cast<std::uint8_t>(std::min(std::lround(opacity * 255.0f), 255L));
}

void draw(const Preview& preview, const comments::PageCx& page,
          const std::optional<comments::Gesture>& gesture, std::optional<canvas::Vec2> pointer,
          const folvex_engine::Edit* queued) {
  if (!preview.key || !preview.layers || !page.info || page.page >= page.info->pages.size()) return;
  const Layers& layers = *preview.layers;
  const comments::Annotation* record = page.find(preview.key->annotation);
  // The background is rendered asynchronously, so until upkeep has received it nothing is painted,
  // not even the picture.
  if (!record || !layers.background) return;
  const comments::PageRect r =
      page.rect_to_user(page.adjusted_rect(*record, gesture ? &*gesture : nullptr, pointer, queued));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const canvas::Rect& s = page.xform.rect;
  // Clips to the page's rectangle, within the clip already in force, so a picture dragged over the
  // edge is cut off there.
  dl->PushClipRect(ImVec2(s.x0, s.y0), ImVec2(s.x1, s.y1), true);
  paint(dl, layers.background, page.xform.image_quad(0, 0, 1, 1), IM_COL32_WHITE);
  // The picture's pixels are premultiplied, so opacity has to scale colour and alpha alike.
  // Lowering alpha alone would leave the colours too bright.
  const ImU32 t = tint_level(layers.opacity);
  paint(dl, layers.image,
        page.xform.user_image_quad(page.info->pages[page.page], r, static_cast<int>(layers.rotation)),
        IM_COL32(t, t, t, t));
  dl->PopClipRect();
}

void after_edit(Preview& preview, const folvex_engine::Edit& edit, std::uint64_t changes) {
  if (preview.layers && preview.key &&
      moves_key(*preview.key, preview.key->page, std::nullopt, &edit)) {
    // The key takes the new change count so that change_key finds it equal to the wanted one and
    // keeps the layers. Left at the old count, it would drop them right after the drop of the
    // picture, before the page is redrawn.
    preview.key->changes = changes;
    preview.layers->hold = true;
    return;
  }
  // Any other edit may have changed what the background shows. Clearing the key as well makes the
  // next change_key build everything anew, even if the same comment is still selected.
  preview.layers.reset();
  preview.key.reset();
}

void page_received(Preview& preview, std::size_t page) {
  // Ends the hold but keeps the layers, so another drag of the same comment can start without a
  // new render.
  if (preview.layers && preview.key && preview.key->page == page) preview.layers->hold = false;
}

}  // namespace folvex_ui::signature_drag

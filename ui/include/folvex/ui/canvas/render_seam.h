#pragma once
// What the view's render caches need of the outside: a source of renders (the document's render
// pool) and a maker of textures (the GUI toolkit). Tests put fakes in their place.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/render/raster/raster.h"

namespace folvex_render::raster {
class RenderPool;
}

namespace folvex_ui::canvas {

// A texture held by the GUI toolkit; freed when the last handle goes.
class Texture {
 public:
  virtual ~Texture() = default;
  // Said before it is drawn: one texel on one pixel (exact; only opaque page images are) or
  // stretched. The toolkit may sample an exact one nearest and draw it without blending, which
  // looks the same and costs a software driver far less.
  virtual void drawn_exact(bool exact) const { (void)exact; }
  std::string name;
  std::uint32_t width = 0, height = 0;
  std::uint64_t gui_id = 0;  // what the toolkit draws it by; 0 when it cannot be drawn
};
using TextureHandle = std::shared_ptr<const Texture>;

class TextureMaker {
 public:
  virtual ~TextureMaker() = default;
  // Loads premultiplied RGBA pixels (width × height values) under a name.
  virtual TextureHandle make(std::string name, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint32_t> pixels) = 0;
  // Another frame as soon as possible (zero) or after a delay.
  virtual void request_redraw(std::chrono::nanoseconds after) = 0;
  // The longest texture side the toolkit takes for a page image.
  virtual std::uint32_t max_side() const { return 4096; }
  // The pre-blurred shadow painted under pages (none: no shadow).
  virtual TextureHandle shadow() { return nullptr; }
  // Asks for a frame from any thread; empty when the toolkit has no such call.
  virtual std::function<void()> waker() { return {}; }
};

class RenderSource {
 public:
  virtual ~RenderSource() = default;
  virtual void set_queue(const std::vector<folvex_render::raster::RenderRequest>& requests) = 0;
  virtual std::optional<folvex_render::raster::RenderedPage> try_recv() = 0;
  // Up to `max` finished texts in one go, most wanted first; none when the source has no such
  // call (try_recv brings them one by one).
  virtual std::vector<folvex_render::raster::RenderedPage> try_recv_texts(std::size_t) {
    return {};
  }
  virtual bool is_inline() const = 0;
  // `wake` is called from a worker's thread when a result is ready.
  virtual void set_result_waker(std::function<void()>) {}
};

// The document's render pool as a source of renders.
class PoolSource final : public RenderSource {
 public:
  explicit PoolSource(folvex_render::raster::RenderPool& pool) : pool_(pool) {}
  void set_queue(const std::vector<folvex_render::raster::RenderRequest>& requests) override;
  std::optional<folvex_render::raster::RenderedPage> try_recv() override;
  std::vector<folvex_render::raster::RenderedPage> try_recv_texts(std::size_t max) override;
  bool is_inline() const override;
  void set_result_waker(std::function<void()> wake) override;

 private:
  folvex_render::raster::RenderPool& pool_;
};

}  // namespace folvex_ui::canvas

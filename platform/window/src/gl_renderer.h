#pragma once
// The OpenGL 3.3 core renderer: the toolkit's OpenGL 3 back-end plus our texture registry and
// framebuffer read-back.
#include <array>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "folvex/platform/window.h"
#include "frame_print.h"
#include "hidden_fills.h"
#include "texture_stock.h"

struct ImDrawData;

namespace folvex_platform::window {

class GlRenderer final : public Textures {
public:
  // With the window's context current. `enter_shared` makes a context that shares the window's
  // objects current on the calling thread and `leave_shared` lets it go; without them every
  // texture is made in the frame that asks for it.
  static std::expected<std::unique_ptr<GlRenderer>, std::string>
  start(std::function<bool()> enter_shared = {}, std::function<void()> leave_shared = {});
  GlRenderer() = default;
  ~GlRenderer() override;
  GlRenderer(const GlRenderer &) = delete;
  GlRenderer &operator=(const GlRenderer &) = delete;

  const RendererInfo &info() const { return info_; }
  void new_frame();
  void draw(ImDrawData *data, int width, int height, const std::array<float, 4> &clear);
  // True when drawing `data` would give exactly the pixels of the last frame given here (the
  // window shows them still): that frame need not be drawn again. Asked before `draw`, which
  // reworks the data.
  bool repeats_last(const ImDrawData *data, int width, int height,
                    const std::array<float, 4> &clear);
  // The next frame is drawn whatever it holds.
  void forget_last() { print_.forget(); }
  // The back buffer as drawn, rows top to bottom.
  Image read_back(int width, int height);
  void rebuild_fonts_texture();

  std::uint64_t create(const Image &image) override;
  std::uint64_t create_rgba(int width, int height, std::span<const std::uint8_t> rgba) override;
  // A texture made once (the heavier font atlas): none of its size is made ahead for later.
  std::uint64_t create_single(const Image &image);
  // A texture whose storage was made ahead keeps its size: an image of another size is refused.
  bool update(std::uint64_t id, const Image &image) override;
  bool update_part(std::uint64_t id, int x, int y, const Image &part) override;
  void remove(std::uint64_t id) override;
  void set_sharp(std::uint64_t id, bool sharp) override;
  std::uint64_t create_drawn(int width, int height, float scale, const ImDrawList &list) override;
  void drop_spares() override;
  // After a frame that repeats the last one and so is not drawn: what the frame removed and the
  // spares a drop asked to go are settled as after a drawn frame, so that a closed document's
  // textures do not wait for the screen to change again (the frame on the screen cannot show a
  // texture removed in a frame that repeats it).
  void settle_undrawn();

  // How the textures made so far came about, for tests.
  struct Counts {
    std::uint64_t fresh = 0;    // storage made in the frame
    std::uint64_t recycled = 0; // a removed texture filled in place
    std::uint64_t ahead = 0;    // storage made ahead by the stock, filled in place
  };
  const Counts &counts() const { return counts_; }
  // Spare textures of this size ready to be filled, and those still being made ahead.
  std::size_t spares(int width, int height) const;
  std::size_t ordered(int width, int height) const;

private:
  RendererInfo info_;
  bool started_ = false;
  std::vector<ClearedSpan> cleared_; // this frame's spans set by clears, kept for their storage
  std::unordered_set<std::uint64_t> textures_;
  std::unordered_set<std::uint64_t> sharp_; // of textures_, those sampled nearest
  // Removed textures kept for a new one of the same size: making a texture anew allocates and
  // clears its storage, which costs more than filling one that exists. A texture removed during a
  // frame is reused only after that frame was drawn, since the frame may still show it. Storage
  // the stock made ahead waits here too.
  struct Spare {
    unsigned name = 0;
    int width = 0, height = 0;
    bool ahead = false; // made by the stock, never shown
  };
  std::vector<Spare> removed_; // this frame's
  std::vector<Spare> spare_;   // oldest first
  std::uint64_t spare_bytes_ = 0;
  // Asked for: every spare goes at the end of this frame, and so does every texture removed in
  // the frames that follow, while this counts down the drawn ones.
  int drop_frames_ = 0;
  // Large textures are made ahead on the stock's thread while removed ones do not come back.
  std::unique_ptr<TextureStock> stock_;
  bool device_objects_ = false; // the back-end's shaders and font texture are made
  std::vector<Spare> ordered_; // asked of the stock, not yet received
  Counts counts_;
  // Moves on with a change of the pixels or sampling of a texture the last frame drew.
  std::uint64_t changes_ = 0;
  void changed(std::uint64_t id);
  FramePrint print_;
  void keep_spares(bool drawn);
  // Sharp textures are opaque: their draws go without blending, which a software driver pays
  // for in every pixel.
  void draw_sharp_unblended(ImDrawData &data) const;
  unsigned reuse_or_make(int width, int height, std::span<const std::uint8_t> rgba);
  void receive_stock();
  void stock_up(int width, int height);
};

} // namespace folvex_platform::window

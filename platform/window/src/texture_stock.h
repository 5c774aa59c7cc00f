#pragma once
// Texture storage made ahead of need, on a thread of its own in a second OpenGL context that
// shares the window's objects. The software driver backs a new page-sized texture with fresh
// memory, and touching that memory for the first time costs tens of milliseconds: a frame
// that made the texture itself would stall for that long.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace folvex_platform::window {

// Linear filtering without mipmaps and clamped edges, on the texture bound to GL_TEXTURE_2D:
// page images are drawn at or near their own size, and a tile's edge must not pull in the
// opposite edge.
void set_texture_sampling();

class TextureStock {
public:
  // A texture name with immutable storage of this size (RGBA8, one level) and the sampling
  // above, complete before it is handed over: the receiving context binds it and fills it.
  struct Made {
    unsigned name = 0;
    int width = 0, height = 0;
  };

  // `enter` makes the shared context current on the calling thread (false when it cannot, and
  // then nothing is made); `leave` lets it go. Both run on the stock's thread.
  TextureStock(std::function<bool()> enter, std::function<void()> leave);
  // Stops after the texture being made; what was made and not taken is deleted there.
  ~TextureStock();
  TextureStock(const TextureStock &) = delete;
  TextureStock &operator=(const TextureStock &) = delete;

  // One more texture of this size.
  void order(int width, int height);
  // Textures of this size ordered and not yet taken.
  std::size_t outstanding(int width, int height) const;
  // The orders finished since the last call, in the order they came; name 0 where the driver
  // refused the storage.
  std::vector<Made> take();

private:
  void body();
  void serve();

  std::function<bool()> enter_;
  std::function<void()> leave_;
  mutable std::mutex lock_; // guards orders_, made_ and stop_
  std::condition_variable wake_;
  std::deque<Made> orders_; // sizes still to make (name 0)
  std::vector<Made> made_;
  bool stop_ = false;
  std::thread thread_;
};

} // namespace folvex_platform::window

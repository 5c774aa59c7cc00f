#pragma once
// Telling a frame that would draw exactly what the window already shows. Most frames a waiting
// program draws (an answer to the automation channel, a timer that found nothing new) repeat the
// last one, and a software GL driver pays for every pixel of every one of them.
#include <array>
#include <cstdint>
#include <vector>

struct ImDrawData;

namespace folvex_platform::window {

class FramePrint {
public:
  // True when `data` at this size and clear, with the textures at `textures` (a count the
  // renderer moves on each change of any texture's pixels), is byte for byte the frame last
  // given; either way it becomes the one kept. Draw data with callbacks never counts as the same:
  // what a callback draws is not in the data.
  bool same_as_last(const ImDrawData &data, int width, int height,
                    const std::array<float, 4> &clear, std::uint64_t textures);
  // The next frame is drawn whatever it holds (the window was uncovered, its pixels were lost).
  void forget() { last_.clear(); }
  // Whether the frame last given drew texture `id`. A change to a texture it did not draw
  // cannot make a frame that repeats it look different: a frame that draws the texture differs
  // from it in its draw data already. So a texture made this frame (shown from the next) costs
  // no frame of its own.
  bool drew(std::uint64_t id) const;

private:
  std::vector<std::uint8_t> last_, next_;
  std::vector<std::uint64_t> drawn_; // the last frame's texture ids, sorted without repeats
};

} // namespace folvex_platform::window

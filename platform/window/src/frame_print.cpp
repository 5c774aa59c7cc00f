#include "frame_print.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include <imgui.h>

namespace folvex_platform::window {

namespace {

// The frame's bytes compared with the last frame's as they come, and copied only from the first
// that differs: a frame that repeats the last costs one pass of comparisons and no copy.
class PrintWriter {
public:
  PrintWriter(std::vector<std::uint8_t> &last, std::vector<std::uint8_t> &next)
      : last_(last), next_(next) {}

  template <class T> void put(const T &value) { add(&value, sizeof value); }

  template <class T> void put_all(std::span<const T> values) {
    put(values.size());
    add(values.data(), values.size_bytes());
  }

  // Makes `last` this frame's bytes; true when they were the same already.
  bool finish() {
    if (!differs_) {
      const bool same = at_ == last_.size();
      last_.resize(at_);
      return same;
    }
    last_.swap(next_);
    return false;
  }

private:
  void add(const void *data, std::size_t n) {
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    if (!differs_) {
      if (n <= last_.size() - at_ && std::memcmp(last_.data() + at_, bytes, n) == 0) {
        at_ += n;
        return;
      }
      differs_ = true;
      next_.assign(last_.begin(), last_.begin() + static_cast<std::ptrdiff_t>(at_));
    }
    next_.insert(next_.end(), bytes, bytes + n);
  }

  std::vector<std::uint8_t> &last_, &next_;
  std::size_t at_ = 0; // bytes of `last` matched so far
  bool differs_ = false;
};

} // namespace

bool FramePrint::same_as_last(const ImDrawData &data, int width, int height,
                              const std::array<float, 4> &clear, std::uint64_t textures) {
  next_.clear();
  drawn_.clear();
  PrintWriter out(last_, next_);
  out.put(width);
  out.put(height);
  out.put(clear);
  out.put(textures);
  out.put(data.DisplayPos);
  out.put(data.DisplaySize);
  out.put(data.FramebufferScale);
  out.put(data.CmdListsCount);
  bool callback = false;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList &list = *data.CmdLists[n];
    out.put_all(std::span<const ImDrawVert>(list.VtxBuffer.Data,
                                            static_cast<std::size_t>(list.VtxBuffer.Size)));
    out.put_all(std::span<const ImDrawIdx>(list.IdxBuffer.Data,
                                           static_cast<std::size_t>(list.IdxBuffer.Size)));
    out.put(list.CmdBuffer.Size);
    for (const ImDrawCmd &cmd : list.CmdBuffer) {
      callback = callback || cmd.UserCallback != nullptr;
      // Field by field: the command's padding holds whatever was in memory.
      out.put(cmd.ClipRect);
      out.put(cmd.TextureId);
      drawn_.push_back(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cmd.TextureId)));
      out.put(cmd.VtxOffset);
      out.put(cmd.IdxOffset);
      out.put(cmd.ElemCount);
    }
  }
  std::ranges::sort(drawn_);
  drawn_.erase(std::unique(drawn_.begin(), drawn_.end()), drawn_.end());
  const bool same = out.finish() && !callback;
  if (callback)
    last_.clear();
  return same;
}

bool FramePrint::drew(std::uint64_t id) const { return std::ranges::binary_search(drawn_, id); }

} // namespace folvex_platform::window

#include "frame_print.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include <imgui.h>

namespace folvex_platform::window {

namespace {

template <class T> void put(std::vector<std::uint8_t> &out, const T &value) {
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

template <class T> void put_all(std::vector<std::uint8_t> &out, std::span<const T> values) {
  put(out, values.size());
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(values.data());
  out.insert(out.end(), bytes, bytes + values.size_bytes());
}

} // namespace

bool FramePrint::same_as_last(const ImDrawData &data, int width, int height,
                              const std::array<float, 4> &clear, std::uint64_t textures) {
  next_.clear();
  drawn_.clear();
  put(next_, width);
  put(next_, height);
  put(next_, clear);
  put(next_, textures);
  put(next_, data.DisplayPos);
  put(next_, data.DisplaySize);
  put(next_, data.FramebufferScale);
  put(next_, data.CmdListsCount);
  bool callback = false;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList &list = *data.CmdLists[n];
    put_all(next_, std::span<const ImDrawVert>(list.VtxBuffer.Data,
                                               static_cast<std::size_t>(list.VtxBuffer.Size)));
    put_all(next_, std::span<const ImDrawIdx>(list.IdxBuffer.Data,
                                              static_cast<std::size_t>(list.IdxBuffer.Size)));
    put(next_, list.CmdBuffer.Size);
    for (const ImDrawCmd &cmd : list.CmdBuffer) {
      callback = callback || cmd.UserCallback != nullptr;
      // Field by field: the command's padding holds whatever was in memory.
      put(next_, cmd.ClipRect);
      put(next_, cmd.TextureId);
      drawn_.push_back(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cmd.TextureId)));
      put(next_, cmd.VtxOffset);
      put(next_, cmd.IdxOffset);
      put(next_, cmd.ElemCount);
    }
  }
  std::ranges::sort(drawn_);
  drawn_.erase(std::unique(drawn_.begin(), drawn_.end()), drawn_.end());
  const bool same = !callback && !last_.empty() && next_.size() == last_.size() &&
                    std::memcmp(next_.data(), last_.data(), next_.size()) == 0;
  last_.swap(next_);
  if (callback)
    last_.clear();
  return same;
}

bool FramePrint::drew(std::uint64_t id) const { return std::ranges::binary_search(drawn_, id); }

} // namespace folvex_platform::window

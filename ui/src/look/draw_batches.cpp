// Gathering a range of draw commands by texture; the vertices stay where they are, only the
// commands and their indices move.
#include "folvex/ui/look/draw_batches.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace folvex_ui::theme {

namespace {

bool same_state(const ImDrawCmd& a, const ImDrawCmd& b) {
  return a.TextureId == b.TextureId && a.VtxOffset == b.VtxOffset &&
         std::memcmp(&a.ClipRect, &b.ClipRect, sizeof a.ClipRect) == 0 && !a.UserCallback &&
         !b.UserCallback;
}

}  // namespace

int batch_start(ImDrawList& dl) {
  dl.AddDrawCmd();
  return dl.CmdBuffer.Size - 1;
}

void batch_by_texture(ImDrawList& dl, int first) {
  const int count = dl.CmdBuffer.Size;
  if (first < 0 || first >= count || dl._Splitter._Count > 1) return;
  const unsigned base = dl.CmdBuffer[first].IdxOffset;
  std::vector<ImTextureID> textures;
  for (int i = first; i < count; ++i) {
    const ImDrawCmd& c = dl.CmdBuffer[i];
    if (c.UserCallback) return;
    // The commands' indices follow each other to the buffer's end, or they were not drawn here.
    const unsigned expected = i + 1 < count ? dl.CmdBuffer[i + 1].IdxOffset
                                            : static_cast<unsigned>(dl.IdxBuffer.Size);
    if (c.IdxOffset + c.ElemCount != expected) return;
    if (std::find(textures.begin(), textures.end(), c.TextureId) == textures.end())
      textures.push_back(c.TextureId);
  }
  if (textures.size() < 2) return;
  // Fills are drawn with the plain font's texture: what lies on them comes after.
  const ImTextureID plain = ImGui::GetIO().Fonts->TexID;
  if (const auto at = std::find(textures.begin(), textures.end(), plain); at != textures.end())
    std::rotate(textures.begin(), at, at + 1);
  std::vector<ImDrawCmd> commands;
  std::vector<ImDrawIdx> indices;
  commands.reserve(static_cast<std::size_t>(count - first));
  indices.reserve(static_cast<std::size_t>(dl.IdxBuffer.Size) - base);
  for (const ImTextureID texture : textures) {
    for (int i = first; i < count; ++i) {
      const ImDrawCmd& c = dl.CmdBuffer[i];
      if (c.TextureId != texture || c.ElemCount == 0) continue;
      ImDrawCmd moved = c;
      moved.IdxOffset = base + static_cast<unsigned>(indices.size());
      indices.insert(indices.end(), dl.IdxBuffer.Data + c.IdxOffset,
                     dl.IdxBuffer.Data + c.IdxOffset + c.ElemCount);
      if (!commands.empty() && same_state(commands.back(), moved))
        commands.back().ElemCount += moved.ElemCount;
      else
        commands.push_back(moved);
    }
  }
  std::memcpy(dl.IdxBuffer.Data + base, indices.data(), indices.size() * sizeof(ImDrawIdx));
  dl.CmdBuffer.resize(first);
  for (const ImDrawCmd& c : commands) {
    ImDrawCmd* before = dl.CmdBuffer.Size > 0 ? &dl.CmdBuffer.back() : nullptr;
    if (before && same_state(*before, c) && before->IdxOffset + before->ElemCount == c.IdxOffset)
      before->ElemCount += c.ElemCount;
    else
      dl.CmdBuffer.push_back(c);
  }
  // Drawing goes on in a fresh command of the list's current state, at the indices' end.
  dl.AddDrawCmd();
}

}  // namespace folvex_ui::theme

#include "backdrop.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>

namespace folvex_platform::window {

namespace {

bool covers(float x0, float y0, float x1, float y1, const ImDrawData &data) {
  const ImVec2 a = data.DisplayPos;
  const ImVec2 b(a.x + data.DisplaySize.x, a.y + data.DisplaySize.y);
  return x0 <= a.x && y0 <= a.y && x1 >= b.x && y1 >= b.y;
}

} // namespace

bool fold_backdrop(ImDrawData &data, std::array<float, 4> &clear) {
  if (!data.Valid || data.CmdListsCount <= 0 || !ImGui::GetCurrentContext())
    return false;
  const ImFontAtlas *atlas = ImGui::GetIO().Fonts;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    ImDrawList &list = *data.CmdLists[l];
    if (list.CmdBuffer.empty())
      continue;
    ImDrawCmd &cmd = list.CmdBuffer[0];
    if (cmd.UserCallback == nullptr && cmd.ElemCount == 0 && list.CmdBuffer.Size == 1)
      continue; // an empty list draws nothing
    // Anything else drawn first decides: it must be a plain rectangle of two triangles.
    if (cmd.UserCallback != nullptr || cmd.ElemCount < 6 || cmd.TextureId != atlas->TexID)
      return false;
    if (!covers(cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w, data))
      return false;
    const unsigned first = cmd.IdxOffset;
    if (first + 6 > static_cast<unsigned>(list.IdxBuffer.Size))
      return false;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    const ImDrawVert *base = nullptr;
    for (unsigned i = 0; i < 6; ++i) {
      const unsigned v = list.IdxBuffer[static_cast<int>(first + i)] + cmd.VtxOffset;
      if (v >= static_cast<unsigned>(list.VtxBuffer.Size))
        return false;
      const ImDrawVert &vert = list.VtxBuffer[static_cast<int>(v)];
      if (!base)
        base = &vert;
      if (vert.col != base->col || vert.uv.x != atlas->TexUvWhitePixel.x ||
          vert.uv.y != atlas->TexUvWhitePixel.y)
        return false;
      x0 = std::min(x0, vert.pos.x);
      y0 = std::min(y0, vert.pos.y);
      x1 = std::max(x1, vert.pos.x);
      y1 = std::max(y1, vert.pos.y);
    }
    // Two triangles over a rectangle share its four corners: the first triangle's corners span
    // it, and the second's must lie on it too; the span test together with the corner count
    // keeps a fan of slivers from passing.
    if (!covers(x0, y0, x1, y1, data))
      return false;
    int corners = 0;
    for (unsigned i = 0; i < 6; ++i) {
      const ImDrawVert &vert =
          list.VtxBuffer[static_cast<int>(list.IdxBuffer[static_cast<int>(first + i)] + cmd.VtxOffset)];
      if ((vert.pos.x == x0 || vert.pos.x == x1) && (vert.pos.y == y0 || vert.pos.y == y1))
        ++corners;
    }
    if (corners != 6)
      return false;
    const ImVec4 c = ImGui::ColorConvertU32ToFloat4(base->col);
    // The renderer blends colour with (a, 1 − a) and alpha with (1, 1 − a).
    for (int k = 0; k < 3; ++k)
      clear[k] = (&c.x)[k] * c.w + clear[k] * (1 - c.w);
    clear[3] = c.w + clear[3] * (1 - c.w);
    cmd.IdxOffset += 6;
    cmd.ElemCount -= 6;
    return true;
  }
  return false;
}

} // namespace folvex_platform::window

#include "fan_fills.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "convex_outline.h"

namespace folvex_platform::window {

namespace {

// Fans with fewer corners or a shorter side cover a tile or two whatever their cut.
constexpr int min_fan_corners = 8;
constexpr float min_fan_side = 64;
// Re-cutting takes time quadratic in the corners: larger fans are left as they are drawn.
constexpr int max_fan_corners = 512;

// The corners of the fan whose first triangle starts at index `i`: its first corner is shared by
// every triangle and the others follow at a fixed vertex step (1, or 2 where the toolkit puts an
// outer edge vertex between two). Empty when fewer than `min_fan_corners` follow.
struct Fan {
  int first = 0; // the first index of its first triangle
  int corners = 0;
  unsigned start = 0, step = 0; // its corners' indices: start, start + step, ...
};

Fan fan_at(const ImDrawIdx *idx, int i, int end) {
  Fan fan{i, 0, idx[i], 0};
  const long a = idx[i], b = idx[i + 1], c = idx[i + 2];
  const long step = c - b;
  if ((step != 1 && step != 2) || b != a + step)
    return {};
  int j = i + 3;
  while (j + 2 < end && idx[j] == a && idx[j + 1] == idx[j - 1] &&
         static_cast<long>(idx[j + 2]) == static_cast<long>(idx[j + 1]) + step)
    j += 3;
  fan.corners = (j - i) / 3 + 2;
  fan.step = static_cast<unsigned>(step);
  return fan;
}

// One colour and one texture point at every corner, so no triangle's shading depends on its cut,
// and a large, strictly convex outline that goes round once, so every cut covers the same area.
bool recuttable(const std::vector<const ImDrawVert *> &v) {
  std::vector<ImVec2> corners;
  corners.reserve(v.size());
  float x0 = v[0]->pos.x, y0 = v[0]->pos.y, x1 = x0, y1 = y0;
  for (const ImDrawVert *p : v) {
    if (p->col != v[0]->col || p->uv.x != v[0]->uv.x || p->uv.y != v[0]->uv.y ||
        !std::isfinite(p->pos.x) || !std::isfinite(p->pos.y))
      return false;
    x0 = std::min(x0, p->pos.x), y0 = std::min(y0, p->pos.y);
    x1 = std::max(x1, p->pos.x), y1 = std::max(y1, p->pos.y);
    corners.push_back(p->pos);
  }
  if (x1 - x0 < min_fan_side || y1 - y0 < min_fan_side)
    return false;
  return strictly_convex(corners);
}

double squared_distance(ImVec2 a, ImVec2 b) {
  const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
  return dx * dx + dy * dy;
}

// Cuts off, again and again, the corner whose neighbours lie closest together, writing the
// triangles over the fan's own indices in its turning direction.
void recut(ImDrawIdx *idx, const Fan &fan, const std::vector<const ImDrawVert *> &v) {
  const int n = fan.corners;
  std::vector<int> prev(static_cast<std::size_t>(n)), next(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    prev[static_cast<std::size_t>(i)] = (i + n - 1) % n;
    next[static_cast<std::size_t>(i)] = (i + 1) % n;
  }
  auto corner = [&](int i) { return static_cast<ImDrawIdx>(fan.start + fan.step * i); };
  int out = fan.first, left = n, any = 0;
  while (left > 3) {
    int best = -1;
    double best_cut = 0;
    int i = any;
    do {
      const double cut = squared_distance(v[prev[i]]->pos, v[next[i]]->pos);
      if (best < 0 || cut < best_cut)
        best = i, best_cut = cut;
      i = next[i];
    } while (i != any);
    idx[out] = corner(prev[best]), idx[out + 1] = corner(best), idx[out + 2] = corner(next[best]);
    out += 3;
    next[prev[best]] = next[best];
    prev[next[best]] = prev[best];
    any = next[best];
    --left;
  }
  idx[out] = corner(prev[any]), idx[out + 1] = corner(any), idx[out + 2] = corner(next[any]);
}

} // namespace

int recut_fan_fills(ImDrawData &data) {
  if (!data.Valid || data.CmdListsCount <= 0)
    return 0;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    for (const ImDrawCmd &cmd : data.CmdLists[l]->CmdBuffer) {
      if (cmd.UserCallback != nullptr)
        return 0;
    }
  }
  int recut_fans = 0;
  std::vector<const ImDrawVert *> corners;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    ImDrawList &list = *data.CmdLists[l];
    for (const ImDrawCmd &cmd : list.CmdBuffer) {
      if (cmd.IdxOffset + cmd.ElemCount > static_cast<unsigned>(list.IdxBuffer.Size))
        continue;
      ImDrawIdx *idx = list.IdxBuffer.Data;
      const int end = static_cast<int>(cmd.IdxOffset + cmd.ElemCount / 3 * 3);
      for (int i = static_cast<int>(cmd.IdxOffset); i < end;) {
        const Fan fan = fan_at(idx, i, end);
        if (fan.corners < min_fan_corners) {
          i += 3;
          continue;
        }
        i += 3 * (fan.corners - 2);
        if (fan.corners > max_fan_corners)
          continue;
        corners.clear();
        for (int k = 0; k < fan.corners; ++k) {
          const unsigned v = fan.start + fan.step * static_cast<unsigned>(k) + cmd.VtxOffset;
          if (v >= static_cast<unsigned>(list.VtxBuffer.Size))
            break;
          corners.push_back(&list.VtxBuffer[static_cast<int>(v)]);
        }
        if (static_cast<int>(corners.size()) != fan.corners || !recuttable(corners))
          continue;
        recut(idx, fan, corners);
        ++recut_fans;
      }
    }
  }
  return recut_fans;
}

} // namespace folvex_platform::window

#include "hidden_fills.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "convex_outline.h"

namespace folvex_platform::window {

namespace {

// Rectangles narrower or lower than this many pixels are not worth testing against: they hide
// little, and every piece of the frame is tested against every one kept.
constexpr float min_tested_side = 32;
// How far inside an outline, in pixels, the edges of a span found in it are moved, so that
// rounding in finding them never puts a span's pixel on the outline's edge.
constexpr double outline_margin = 1.0 / 64;
// A band left to a clear is trimmed off at most this many earlier shapes along its edges: each
// trim tests the band against every earlier shape again.
constexpr int max_band_trims = 4;

// A span of framebuffer pixels, top down, its edges included.
struct Box {
  float x0, y0, x1, y1;
};

bool inside(const Box &a, const Box &b) {
  return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1;
}

bool touches(const Box &a, const Box &b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Whether two spans share pixels: a whole-pixel span's pixels lie strictly within it.
bool overlaps(const Box &a, const Box &b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool large(const Box &b) {
  return b.x1 - b.x0 >= min_tested_side && b.y1 - b.y0 >= min_tested_side;
}

// One triangle, or the two of a solid rectangle, in drawing order.
struct Piece {
  ImDrawList *list = nullptr;
  int first = 0; // its first index in the list's index buffer
  int count = 0; // 3 or 6 indices
  Box box{};     // all it can cover: its corners' span inside its clip
  // A solid, opaque rectangle, or the first triangle of a convex fill: whole-pixel spans inside
  // `box` (of the fill's box) every pixel of which it (the fill) sets.
  std::array<Box, 2> hides{};
  int hiding = 0;
  // With `hides`: the fill's colour, its span and the end of its indices.
  ImU32 colour = 0;
  Box fill_box{};
  int fill_end = 0;
  int cmd = 0;                 // its command in the list
  bool clear_coloured = false; // a solid, opaque rectangle of the clear's colour
  bool dropped = false;
};

// The clip as the toolkit's OpenGL 3 back end turns it into a scissor, in whole pixels; nothing
// when the back end skips the command.
std::optional<Box> scissor(const ImDrawCmd &cmd, const ImDrawData &data, int fb_height) {
  const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
  const ImVec2 min((cmd.ClipRect.x - off.x) * scale.x, (cmd.ClipRect.y - off.y) * scale.y);
  const ImVec2 max((cmd.ClipRect.z - off.x) * scale.x, (cmd.ClipRect.w - off.y) * scale.y);
  if (max.x <= min.x || max.y <= min.y)
    return std::nullopt;
  const int x = static_cast<int>(min.x);
  const int y = static_cast<int>(static_cast<float>(fb_height) - max.y);
  const int w = static_cast<int>(max.x - min.x);
  const int h = static_cast<int>(max.y - min.y);
  return Box{static_cast<float>(x), static_cast<float>(fb_height - (y + h)),
             static_cast<float>(x + w), static_cast<float>(fb_height - y)};
}

// The clear as the 8-bit colour a solid vertex would need to write the same pixel; nothing when
// it lies between two.
std::optional<ImU32> clear_as_vertex_colour(const std::array<float, 4> &clear) {
  ImU32 packed = 0;
  for (int k = 0; k < 4; ++k) {
    const float v = clear[k] * 255.0f;
    const float whole = std::round(v);
    if (!(std::fabs(v - whole) < 1e-3f) || whole < 0 || whole > 255)
      return std::nullopt;
    packed |= static_cast<ImU32>(whole) << (8 * k);
  }
  return packed;
}

class Pieces {
public:
  Pieces(const ImDrawData &data, const ImFontAtlas &atlas)
      : data_(data), atlas_(atlas),
        fb_width_(static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x)),
        fb_height_(static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y)),
        sx_(static_cast<float>(fb_width_) / data.DisplaySize.x),
        sy_(static_cast<float>(fb_height_) / data.DisplaySize.y) {}

  // False when the frame has a draw callback, which may draw anything.
  bool collect(std::vector<Piece> &out, std::optional<ImU32> clear) const {
    std::vector<ImVec2> corners;
    for (int l = 0; l < data_.CmdListsCount; ++l) {
      ImDrawList &list = *data_.CmdLists[l];
      for (int c = 0; c < list.CmdBuffer.Size; ++c) {
        const ImDrawCmd &cmd = list.CmdBuffer[c];
        if (cmd.UserCallback != nullptr)
          return false;
        const std::optional<Box> clip = scissor(cmd, data_, fb_height_);
        if (!clip || cmd.IdxOffset + cmd.ElemCount > static_cast<unsigned>(list.IdxBuffer.Size))
          continue;
        const bool solid_texture = cmd.TextureId == atlas_.TexID;
        const int end = static_cast<int>(cmd.IdxOffset + cmd.ElemCount / 3 * 3);
        int looked_at = 0; // the end of the last run of one solid colour looked at as a fill
        for (int i = static_cast<int>(cmd.IdxOffset); i < end;) {
          Piece piece;
          piece.list = &list;
          piece.first = i;
          piece.cmd = c;
          const bool rectangle =
              i + 6 <= end && solid_texture && solid_rectangle(list, cmd, i, *clip, piece, clear);
          if (!rectangle && !corner_span(list, cmd, i, *clip, piece.box)) {
            i += 3;
            continue;
          }
          if (!rectangle && solid_texture && i >= looked_at)
            looked_at = convex_fill(list, cmd, i, end, *clip, piece, corners);
          piece.count = rectangle ? 6 : 3;
          i += piece.count;
          out.push_back(piece);
        }
      }
    }
    return true;
  }

private:
  const ImDrawVert *vertex(const ImDrawList &list, const ImDrawCmd &cmd, int index) const {
    return vertex_of(list, cmd, list.IdxBuffer[index]);
  }

  static const ImDrawVert *vertex_of(const ImDrawList &list, const ImDrawCmd &cmd, unsigned i) {
    const unsigned v = i + cmd.VtxOffset;
    return v < static_cast<unsigned>(list.VtxBuffer.Size) ? &list.VtxBuffer[static_cast<int>(v)]
                                                          : nullptr;
  }

  bool solid(const ImDrawVert *v, ImU32 col) const {
    return v && v->col == col && v->uv.x == atlas_.TexUvWhitePixel.x &&
           v->uv.y == atlas_.TexUvWhitePixel.y;
  }

  // Returns the end of the run of triangles from `i` in one solid, opaque colour. When the run
  // is the toolkit's fill of one large convex outline, its corners in turn, each triangle cutting
  // off a corner of what is left of the outline (its fan, or the fan re-cut), it sets on `piece`,
  // the run's first triangle, what it hides: the outline's band between its sides, and its band
  // between its top and bottom.
  int convex_fill(const ImDrawList &list, const ImDrawCmd &cmd, int i, int end, const Box &clip,
                  Piece &piece, std::vector<ImVec2> &corners) const {
    const ImDrawVert *first = vertex(list, cmd, i);
    if (!first || (first->col & IM_COL32_A_MASK) != IM_COL32_A_MASK)
      return i + 3;
    const ImDrawIdx *idx = list.IdxBuffer.Data;
    int j = i;
    unsigned lo = idx[i], hi = idx[i];
    while (j + 3 <= end && solid(vertex(list, cmd, j), first->col) &&
           solid(vertex(list, cmd, j + 1), first->col) &&
           solid(vertex(list, cmd, j + 2), first->col)) {
      for (int k = j; k < j + 3; ++k)
        lo = std::min<unsigned>(lo, idx[k]), hi = std::max<unsigned>(hi, idx[k]);
      j += 3;
    }
    const int triangles = (j - i) / 3;
    if (triangles < 2)
      return std::max(j, i + 3);
    // The toolkit puts an outer edge vertex between two corners of an anti-aliased fill.
    unsigned step = 2;
    for (int k = i; k < j; ++k) {
      if ((idx[k] - lo) % 2 != 0)
        step = 1;
    }
    const unsigned n = (hi - lo) / step + 1;
    if ((hi - lo) % step != 0 || n != static_cast<unsigned>(triangles) + 2)
      return j;
    corners.clear();
    Box span{1e30f, 1e30f, -1e30f, -1e30f};
    for (unsigned k = 0; k < n; ++k) {
      const ImDrawVert *v = vertex_of(list, cmd, lo + step * k);
      if (!v)
        return j;
      const ImVec2 p = pixel(*v);
      if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return j;
      corners.push_back(p);
      span = {std::min(span.x0, p.x), std::min(span.y0, p.y), std::max(span.x1, p.x),
              std::max(span.y1, p.y)};
    }
    if (!large(span) || !cut_corner_by_corner(idx + i, triangles, lo, step, n) ||
        !strictly_convex(corners))
      return j;
    for (bool across : {false, true}) {
      if (const std::optional<Box> band = band_inside(corners, across, clip))
        piece.hides[static_cast<std::size_t>(piece.hiding++)] = *band;
    }
    piece.colour = first->col;
    piece.fill_box = span;
    piece.fill_end = j;
    return j;
  }

  // True when each triangle, in turn, is a corner of what is left of the outline of `n` corners
  // (vertex lo, lo + step, ...) with its two neighbours: then the triangles tile the outline,
  // once each, whenever the outline is convex.
  static bool cut_corner_by_corner(const ImDrawIdx *idx, int triangles, unsigned lo, unsigned step,
                                   unsigned n) {
    std::vector<unsigned> prev(n), next(n);
    std::vector<bool> gone(n);
    for (unsigned k = 0; k < n; ++k)
      prev[k] = (k + n - 1) % n, next[k] = (k + 1) % n;
    for (int t = 0; t < triangles; ++t, idx += 3) {
      const unsigned a = (idx[0] - lo) / step, b = (idx[1] - lo) / step, c = (idx[2] - lo) / step;
      if (gone[b] || prev[b] != a || next[b] != c)
        return false;
      gone[b] = true;
      next[a] = c, prev[c] = a;
    }
    return true;
  }

  // The whole pixels, inside the clip, of a band of the convex outline: between the longest of
  // its sides that go down and the longest that go up, as wide as the outline is at both the
  // band's ends (then the outline holds all of it); `across`, between its top and bottom.
  static std::optional<Box> band_inside(std::span<const ImVec2> p, bool across, const Box &clip) {
    auto along = [&](ImVec2 v) -> double { return across ? v.y : v.x; };
    auto up = [&](ImVec2 v) -> double { return across ? v.x : v.y; };
    const std::size_t n = p.size();
    double longest[2] = {0, 0}, from[2] = {0, 0}, to[2] = {0, 0};
    for (std::size_t k = 0; k < n; ++k) {
      const ImVec2 a = p[k], b = p[(k + 1) % n];
      const double d = up(b) - up(a);
      if (std::fabs(d) <= std::fabs(along(b) - along(a)))
        continue;
      const int side = d > 0 ? 1 : 0;
      if (std::fabs(d) > longest[side]) {
        longest[side] = std::fabs(d);
        from[side] = std::min(up(a), up(b)), to[side] = std::max(up(a), up(b));
      }
    }
    const double y0 = std::max(from[0], from[1]) + outline_margin,
                 y1 = std::min(to[0], to[1]) - outline_margin;
    if (longest[0] == 0 || longest[1] == 0 || !(y0 < y1))
      return std::nullopt;
    // Where the line at `y` enters and leaves the outline.
    auto width_at = [&](double y, double &x0, double &x1) {
      x0 = 1e30, x1 = -1e30;
      for (std::size_t k = 0; k < n; ++k) {
        const ImVec2 a = p[k], b = p[(k + 1) % n];
        const double ya = up(a), yb = up(b);
        if (!((ya <= y && y <= yb) || (yb <= y && y <= ya)))
          continue;
        const double x =
            ya == yb ? along(a) : along(a) + (y - ya) * (along(b) - along(a)) / (yb - ya);
        const double other = ya == yb ? along(b) : x;
        x0 = std::min({x0, x, other}), x1 = std::max({x1, x, other});
      }
    };
    double a0, a1, b0, b1;
    width_at(y0, a0, a1);
    width_at(y1, b0, b1);
    const double x0 = std::max(a0, b0) + outline_margin, x1 = std::min(a1, b1) - outline_margin;
    if (!(x0 < x1))
      return std::nullopt;
    const auto whole = [](double v, bool up_) {
      return static_cast<float>(up_ ? std::ceil(v) : std::floor(v));
    };
    Box band = across ? Box{whole(y0, true), whole(x0, true), whole(y1, false), whole(x1, false)}
                      : Box{whole(x0, true), whole(y0, true), whole(x1, false), whole(y1, false)};
    band = {std::max(band.x0, clip.x0), std::max(band.y0, clip.y0), std::min(band.x1, clip.x1),
            std::min(band.y1, clip.y1)};
    if (!(band.x0 < band.x1 && band.y0 < band.y1))
      return std::nullopt;
    return band;
  }

  ImVec2 pixel(const ImDrawVert &v) const {
    return {(v.pos.x - data_.DisplayPos.x) * sx_, (v.pos.y - data_.DisplayPos.y) * sy_};
  }

  // The triangle at `i`'s corners' span inside the clip; false when it covers no pixel of it.
  bool corner_span(const ImDrawList &list, const ImDrawCmd &cmd, int i, const Box &clip,
                   Box &box) const {
    Box span{1e30f, 1e30f, -1e30f, -1e30f};
    for (int k = 0; k < 3; ++k) {
      const ImDrawVert *v = vertex(list, cmd, i + k);
      if (!v)
        return false;
      const ImVec2 p = pixel(*v);
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        box = clip; // where it lands is anyone's guess: say it may cover all its clip
        return true;
      }
      span = {std::min(span.x0, p.x), std::min(span.y0, p.y), std::max(span.x1, p.x),
              std::max(span.y1, p.y)};
    }
    box = {std::max(span.x0, clip.x0), std::max(span.y0, clip.y0), std::min(span.x1, clip.x1),
           std::min(span.y1, clip.y1)};
    return box.x0 <= box.x1 && box.y0 <= box.y1;
  }

  // The toolkit fills a rectangle with indices a b c, a c d over its four corners, a and c
  // opposite: true for such a pair in one untextured, opaque colour.
  bool solid_rectangle(const ImDrawList &list, const ImDrawCmd &cmd, int i, const Box &clip,
                       Piece &piece, std::optional<ImU32> clear) const {
    const ImDrawIdx *idx = &list.IdxBuffer[i];
    if (idx[3] != idx[0] || idx[4] != idx[2])
      return false;
    const ImDrawVert *corner[4] = {vertex(list, cmd, i), vertex(list, cmd, i + 1),
                                   vertex(list, cmd, i + 2), vertex(list, cmd, i + 5)};
    for (const ImDrawVert *v : corner) {
      if (!v || v->col != corner[0]->col || v->uv.x != atlas_.TexUvWhitePixel.x ||
          v->uv.y != atlas_.TexUvWhitePixel.y)
        return false;
    }
    if ((corner[0]->col & IM_COL32_A_MASK) != IM_COL32_A_MASK)
      return false;
    const ImVec2 a = pixel(*corner[0]), b = pixel(*corner[1]), c = pixel(*corner[2]),
                 d = pixel(*corner[3]);
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(c.x) || !std::isfinite(c.y) ||
        a.x == c.x || a.y == c.y)
      return false;
    const bool other_corners = (b.x == a.x && b.y == c.y && d.x == c.x && d.y == a.y) ||
                               (b.x == c.x && b.y == a.y && d.x == a.x && d.y == c.y);
    if (!other_corners)
      return false;
    const Box span{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    piece.box = {std::max(span.x0, clip.x0), std::max(span.y0, clip.y0), std::min(span.x1, clip.x1),
                 std::min(span.y1, clip.y1)};
    if (piece.box.x0 > piece.box.x1 || piece.box.y0 > piece.box.y1)
      return false; // nothing of it shows; let it count as two plain triangles
    // A pixel is set when its centre lies inside the rectangle. Pixel centres lie halfway
    // between whole pixels, so each inside the whole-pixel span within it is inside, and none
    // is on that span's edge. (A scrolled page's edges fall between pixels.)
    const Box whole{std::max(std::ceil(span.x0), clip.x0), std::max(std::ceil(span.y0), clip.y0),
                    std::min(std::floor(span.x1), clip.x1), std::min(std::floor(span.y1), clip.y1)};
    if (whole.x0 < whole.x1 && whole.y0 < whole.y1)
      piece.hides[static_cast<std::size_t>(piece.hiding++)] = whole;
    piece.colour = corner[0]->col;
    piece.fill_box = span;
    piece.fill_end = i + 6;
    piece.clear_coloured = clear && corner[0]->col == *clear;
    return true;
  }

  const ImDrawData &data_;
  const ImFontAtlas &atlas_;
  int fb_width_, fb_height_;
  float sx_, sy_;
};

// The largest of the spans a fill sets that are worth testing against, if any.
const Box *largest_band(const Piece &p) {
  const Box *best = nullptr;
  auto area = [](const Box &b) { return (b.x1 - b.x0) * (b.y1 - b.y0); };
  for (int k = 0; k < p.hiding; ++k) {
    const Box &b = p.hides[static_cast<std::size_t>(k)];
    if (large(b) && (!best || area(b) > area(*best)))
      best = &b;
  }
  return best;
}

// The largest part of the whole-pixel span `band` that shares no pixel with `drawn`: what lies
// on one side of it, whichever keeps most.
Box trimmed_off(const Box &band, const Box &drawn) {
  const Box sides[] = {{std::max(band.x0, std::ceil(drawn.x1)), band.y0, band.x1, band.y1},
                       {band.x0, band.y0, std::min(band.x1, std::floor(drawn.x0)), band.y1},
                       {band.x0, std::max(band.y0, std::ceil(drawn.y1)), band.x1, band.y1},
                       {band.x0, band.y0, band.x1, std::min(band.y1, std::floor(drawn.y0))}};
  auto area = [](const Box &b) {
    return b.x0 < b.x1 && b.y0 < b.y1 ? (b.x1 - b.x0) * (b.y1 - b.y0) : 0.0f;
  };
  const Box *best = &sides[0];
  for (const Box &b : sides) {
    if (area(b) > area(*best))
      best = &b;
  }
  return area(*best) > 0 ? *best : Box{band.x0, band.y0, band.x0, band.y0};
}

// Leaves the band of each fill over pixels nothing has drawn on to a clear of the fill's colour
// made before the frame, and draws the fill only around it: its command becomes the parts before
// and after its fills, with each fill once for each clip around its band. Clips are whole pixels
// here only when a point is a pixel, so other frames are left alone.
void leave_bands_to_clears(ImDrawData &data, std::vector<Piece> &pieces, int fb_height,
                           std::vector<ClearedSpan> &cleared) {
  if (data.FramebufferScale.x != 1 || data.FramebufferScale.y != 1 || data.DisplayPos.x != 0 ||
      data.DisplayPos.y != 0)
    return;
  struct Split {
    const Piece *fill;
    Box band;
  };
  std::vector<Split> splits;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece &p = pieces[i];
    const Box *largest = p.dropped ? nullptr : largest_band(p);
    if (!largest || (!splits.empty() && splits.back().fill->list == p.list &&
                     splits.back().fill->cmd == p.cmd && splits.back().fill->fill_end > p.first))
      continue;
    Box band = *largest;
    // The rest of a fill left to a clear is drawn only around its band, so it leaves alone a
    // band inside that one (a highlighted row on a panel).
    const auto around = [&](const Piece &e) {
      return std::ranges::any_of(splits, [&](const Split &s) {
        return s.fill->list == e.list && e.first >= s.fill->first && e.first < s.fill->fill_end &&
               inside(band, s.band);
      });
    };
    const auto drawn_on = [&]() -> const Piece * {
      const auto end = pieces.begin() + static_cast<std::ptrdiff_t>(i);
      const auto e = std::find_if(pieces.begin(), end, [&](const Piece &e) {
        return !e.dropped && overlaps(e.box, band) && !around(e);
      });
      return e == end ? nullptr : &*e;
    };
    // What was drawn before along the band's edges (a panel's border, a header above it) is
    // trimmed off it, and the fill drawn over it as before.
    const Piece *under = drawn_on();
    for (int trims = 0; under && trims < max_band_trims; ++trims) {
      if (!(band = trimmed_off(band, under->box), large(band)))
        break;
      under = drawn_on();
    }
    if (under)
      continue;
    splits.push_back({&p, band});
    std::array<float, 4> colour{};
    for (std::size_t k = 0; k < 4; ++k)
      colour[k] = static_cast<float>((p.colour >> (8 * k)) & 0xFF) / 255.0f;
    cleared.push_back({static_cast<int>(band.x0), fb_height - static_cast<int>(band.y1),
                       static_cast<int>(band.x1 - band.x0), static_cast<int>(band.y1 - band.y0),
                       colour});
  }
  // Commands are split from the last, so that those before keep their places.
  std::vector<ImDrawCmd> parts;
  for (std::size_t end = splits.size(); end > 0;) {
    std::size_t begin = end - 1;
    const Piece &last = *splits[begin].fill;
    while (begin > 0 && splits[begin - 1].fill->list == last.list &&
           splits[begin - 1].fill->cmd == last.cmd)
      --begin;
    ImVector<ImDrawCmd> &cmds = last.list->CmdBuffer;
    const ImDrawCmd whole = cmds[last.cmd];
    parts.clear();
    auto part = [&](unsigned from, unsigned to, ImVec4 clip) {
      if (to <= from || !(clip.x < clip.z && clip.y < clip.w))
        return;
      ImDrawCmd c = whole;
      c.IdxOffset = from;
      c.ElemCount = to - from;
      c.ClipRect = clip;
      parts.push_back(c);
    };
    unsigned from = whole.IdxOffset;
    for (std::size_t k = begin; k < end; ++k) {
      const Piece &fill = *splits[k].fill;
      const auto first = static_cast<unsigned>(fill.first),
                 past = static_cast<unsigned>(fill.fill_end);
      part(from, first, whole.ClipRect);
      const Box &f = fill.fill_box, &b = splits[k].band;
      const ImVec4 r{std::max(std::floor(f.x0), whole.ClipRect.x),
                     std::max(std::floor(f.y0), whole.ClipRect.y),
                     std::min(std::ceil(f.x1), whole.ClipRect.z),
                     std::min(std::ceil(f.y1), whole.ClipRect.w)};
      part(first, past, {r.x, r.y, r.z, b.y0});
      part(first, past, {r.x, b.y1, r.z, r.w});
      part(first, past, {r.x, b.y0, b.x0, b.y1});
      part(first, past, {b.x1, b.y0, r.z, b.y1});
      from = past;
    }
    part(from, whole.IdxOffset + whole.ElemCount, whole.ClipRect);
    end = begin;
    // A command that is nothing but fills within their bands leaves all it draws to the clears.
    if (parts.empty()) {
      cmds.erase(cmds.Data + last.cmd);
      continue;
    }
    cmds[last.cmd] = parts[0];
    for (std::size_t k = parts.size() - 1; k >= 1; --k)
      cmds.insert(cmds.Data + last.cmd + 1, parts[k]);
  }
}

} // namespace

int drop_hidden_fills(ImDrawData &data, const std::array<float, 4> &clear,
                      std::vector<ClearedSpan> *cleared) {
  if (!data.Valid || data.CmdListsCount <= 0 || !ImGui::GetCurrentContext() ||
      !(data.DisplaySize.x > 0) || !(data.DisplaySize.y > 0))
    return 0;
  std::vector<Piece> pieces;
  if (!Pieces(data, *ImGui::GetIO().Fonts).collect(pieces, clear_as_vertex_colour(clear)))
    return 0;
  // What a later opaque fill covers does not show, whatever is drawn in between.
  std::vector<Box> later;
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
    p->dropped = std::ranges::any_of(later, [&](const Box &o) { return inside(p->box, o); });
    for (int k = 0; !p->dropped && k < p->hiding; ++k) {
      if (large(p->hides[static_cast<std::size_t>(k)]))
        later.push_back(p->hides[static_cast<std::size_t>(k)]);
    }
  }
  // A rectangle of the clear's colour over pixels nothing has touched leaves them as they are.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Piece &p = pieces[i];
    if (p.dropped || !p.clear_coloured || !large(p.box))
      continue;
    p.dropped = std::none_of(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(i),
                             [&](const Piece &e) { return !e.dropped && touches(e.box, p.box); });
  }
  if (cleared)
    leave_bands_to_clears(data, pieces,
                          static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y), *cleared);
  int emptied = 0;
  for (const Piece &p : pieces) {
    if (!p.dropped)
      continue;
    ImDrawIdx *idx = &p.list->IdxBuffer[p.first];
    std::fill(idx + 1, idx + p.count, idx[0]);
    emptied += p.count / 3;
  }
  return emptied;
}

} // namespace folvex_platform::window

#include "hidden_fills.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace folvex_platform::window {

namespace {

// Rectangles narrower or lower than this many pixels are not worth testing against: they hide
// little, and every piece of the frame is tested against every one kept.
constexpr float min_tested_side = 32;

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

bool large(const Box &b) {
  return b.x1 - b.x0 >= min_tested_side && b.y1 - b.y0 >= min_tested_side;
}

// One triangle, or the two of a solid rectangle, in drawing order.
struct Piece {
  ImDrawList *list = nullptr;
  int first = 0;               // its first index in the list's index buffer
  int count = 0;               // 3 or 6 indices
  Box box{};                   // all it can cover: its corners' span inside its clip
  // A solid, opaque rectangle: the whole-pixel span inside `box` every pixel of which it sets.
  std::optional<Box> hides;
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
    for (int l = 0; l < data_.CmdListsCount; ++l) {
      ImDrawList &list = *data_.CmdLists[l];
      for (const ImDrawCmd &cmd : list.CmdBuffer) {
        if (cmd.UserCallback != nullptr)
          return false;
        const std::optional<Box> clip = scissor(cmd, data_, fb_height_);
        if (!clip || cmd.IdxOffset + cmd.ElemCount > static_cast<unsigned>(list.IdxBuffer.Size))
          continue;
        const bool solid_texture = cmd.TextureId == atlas_.TexID;
        const int end = static_cast<int>(cmd.IdxOffset + cmd.ElemCount / 3 * 3);
        for (int i = static_cast<int>(cmd.IdxOffset); i < end;) {
          Piece piece;
          piece.list = &list;
          piece.first = i;
          const bool rectangle =
              i + 6 <= end && solid_texture && solid_rectangle(list, cmd, i, *clip, piece, clear);
          if (!rectangle && !corner_span(list, cmd, i, *clip, piece.box)) {
            i += 3;
            continue;
          }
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
    const unsigned v = list.IdxBuffer[index] + cmd.VtxOffset;
    return v < static_cast<unsigned>(list.VtxBuffer.Size) ? &list.VtxBuffer[static_cast<int>(v)]
                                                          : nullptr;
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
      piece.hides = whole;
    piece.clear_coloured = clear && corner[0]->col == *clear;
    return true;
  }

  const ImDrawData &data_;
  const ImFontAtlas &atlas_;
  int fb_width_, fb_height_;
  float sx_, sy_;
};

} // namespace

int drop_hidden_fills(ImDrawData &data, const std::array<float, 4> &clear) {
  if (!data.Valid || data.CmdListsCount <= 0 || !ImGui::GetCurrentContext() ||
      !(data.DisplaySize.x > 0) || !(data.DisplaySize.y > 0))
    return 0;
  std::vector<Piece> pieces;
  if (!Pieces(data, *ImGui::GetIO().Fonts).collect(pieces, clear_as_vertex_colour(clear)))
    return 0;
  // What a later opaque rectangle covers does not show, whatever is drawn in between.
  std::vector<Box> later;
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
    p->dropped = std::ranges::any_of(later, [&](const Box &o) { return inside(p->box, o); });
    if (!p->dropped && p->hides && large(*p->hides))
      later.push_back(*p->hides);
  }
  // A rectangle of the clear's colour over pixels nothing has touched leaves them as they are.
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Piece &p = pieces[i];
    if (p.dropped || !p.clear_coloured || !large(p.box))
      continue;
    p.dropped = std::none_of(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(i),
                             [&](const Piece &e) { return !e.dropped && touches(e.box, p.box); });
  }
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

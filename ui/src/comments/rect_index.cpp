// The grid of comment rectangles: each page's cells hold the list positions of the comments
// whose box meets them, in one flat array per page.
#include "folvex/ui/comments/rect_index.h"

#include <algorithm>
#include <cmath>

#include "folvex/ui/comments/page_cx.h"

namespace folvex_ui::comments {
namespace {

using folvex_render::inspect::DocInfo;

// The cell of a coordinate, clamped to the grid: comments off the page pile into its edge cells.
std::uint32_t cell_of(double v, float origin, float size, std::uint32_t side) {
  // The clamp must come before the cast, since converting a negative double to an unsigned type is
  // undefined. With origin 0 and size 10, -30 gives -3 and ends in cell 0.
  const double c = std::floor((v - origin) / size);
  return static_cast<std::uint32_t>(std::clamp(c, 0.0, static_cast<double>(side - 1)));
}

}  // namespace

// Makes one grid per run of annotations with the same page. The list must be sorted by page:
// grids_ then comes out in ascending page order, which grid_of needs for its search by halving,
// and no page gets two grids.
RectIndex RectIndex::build(const DocInfo& info) {
  RectIndex index;
  const auto& all = info.annotations;
  // Runs parallel to the annotation list, so a list position finds its box directly. Replies keep
  // their slot but get no computed box.
  index.boxes_.resize(all.size());
  std::vector<std::uint32_t> members;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> by_index;
  for (std::size_t i = 0; i < all.size();) {
    const std::size_t page = all[i].page;
    members.clear();
    by_index.clear();
    for (; i < all.size() && all[i].page == page; ++i) {
      const Annotation& a = all[i];
      // Replies are entered here although they get no cell, so position_of can return one;
      // PageCx::find checks top_level afterwards.
      by_index.emplace_back(a.index, static_cast<std::uint32_t>(i));
      if (a.in_reply_to) continue;
      float x0 = std::min(a.rect[0], a.rect[2]), x1 = std::max(a.rect[0], a.rect[2]);
      float y0 = std::min(a.rect[1], a.rect[3]), y1 = std::max(a.rect[1], a.rect[3]);
      // The quads of text markup may reach outside its rectangle, and a box without them would
      // make near() miss hits there.
      if (text_markup(a)) {
        for (const auto& q : a.quads) {
          x0 = std::min({x0, q[0], q[2], q[4], q[6]});
          x1 = std::max({x1, q[0], q[2], q[4], q[6]});
          y0 = std::min({y0, q[1], q[3], q[5], q[7]});
          y1 = std::max({y1, q[1], q[3], q[5], q[7]});
        }
      }
      index.boxes_[i] = {x0, y0, x1, y1};
      members.push_back(static_cast<std::uint32_t>(i));
    }
    // A page holding only replies gets no grid, and lookups on it find nothing.
    if (members.empty()) continue;
    Grid g;
    g.page = page;
    // The cells cover the page; without its bounds, the comments' own extent.
    Box area{0, 0, 0, 0};
    if (page < info.pages.size()) {
      const auto& b = info.pages[page].bounds;
      area = {std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]),
              std::max(b[1], b[3])};
    }
    if (!(area.x1 > area.x0 && area.y1 > area.y0) || !std::isfinite(area.x1 - area.x0) ||
        !std::isfinite(area.y1 - area.y0))
      area = {0, 0, 1, 1};
    // Aims at about one comment per cell: 10 comments give a side of 4, so 16 cells. The upper
    // bound limits the memory for crowded pages.
    g.side = static_cast<std::uint32_t>(std::clamp<double>(
        std::ceil(std::sqrt(static_cast<double>(members.size()))), 1.0, max_grid_side));
    g.x0 = area.x0;
    g.y0 = area.y0;
    // The lower limit keeps cell_of from dividing by zero or a vanishing size.
    g.cell_w = std::max((area.x1 - area.x0) / static_cast<float>(g.side), 1e-3f);
    g.cell_h = std::max((area.y1 - area.y0) / static_cast<float>(g.side), 1e-3f);
    fill(g, members, index.boxes_);
    // Being stable, the sort keeps list order among equal indices, so position_of returns the
    // earliest of them.
    std::ranges::stable_sort(by_index, {}, &std::pair<std::uint64_t, std::uint32_t>::first);
    g.by_index = by_index;
    index.grids_.push_back(std::move(g));
  }
  return index;
}

// Lays the cells out in one flat array in two passes: the first counts the entries of each cell,
// the second places them. Cell c then owns the entries from starts[c] up to starts[c + 1].
void RectIndex::fill(Grid& g, std::span<const std::uint32_t> members, std::span<const Box> boxes) {
  const std::size_t cells = std::size_t{g.side} * g.side;
  // The cell span of each member, or none when it goes on the page's list.
  struct Span {
    std::uint32_t cx0, cy0, cx1, cy1;
    bool listed;
  };
  std::vector<Span> spans(members.size());
  std::vector<std::uint32_t> counts(cells + 1, 0);
  for (std::size_t m = 0; m < members.size(); ++m) {
    const Box& b = boxes[members[m]];
    Span& s = spans[m];
    s.listed = !std::isfinite(b.x0) || !std::isfinite(b.x1) || !std::isfinite(b.y0) ||
               !std::isfinite(b.y1);
    if (!s.listed) {
      s.cx0 = cell_of(b.x0, g.x0, g.cell_w, g.side);
      s.cx1 = cell_of(b.x1, g.x0, g.cell_w, g.side);
      s.cy0 = cell_of(b.y0, g.y0, g.cell_h, g.side);
      s.cy1 = cell_of(b.y1, g.y0, g.cell_h, g.side);
      // A comment over too many cells goes on the wide list, which bounds the entries one comment
      // can add.
      s.listed = std::size_t{s.cx1 - s.cx0 + 1} * (s.cy1 - s.cy0 + 1) > max_cells_per_comment;
    }
    if (s.listed) {
      g.wide.push_back(members[m]);
      continue;
    }
    for (std::uint32_t y = s.cy0; y <= s.cy1; ++y)
      for (std::uint32_t x = s.cx0; x <= s.cx1; ++x) ++counts[std::size_t{y} * g.side + x + 1];
  }
  // Counts were stored one slot late, so the running sum yields starts: cells with 2, 0 and 3
  // entries are held as 0, 2, 0, 3 and become 0, 2, 2, 5.
  for (std::size_t c = 1; c <= cells; ++c) counts[c] += counts[c - 1];
  g.entries.resize(counts[cells]);
  g.starts = counts;  // the next free slot of each cell while filling, then its start again
  for (std::size_t m = 0; m < members.size(); ++m) {
    const Span& s = spans[m];
    if (s.listed) continue;
    for (std::uint32_t y = s.cy0; y <= s.cy1; ++y)
      for (std::uint32_t x = s.cx0; x <= s.cx1; ++x)
        g.entries[g.starts[std::size_t{y} * g.side + x]++] = members[m];
  }
  // Filling has moved each start to its cell's end; the untouched counts put the starts back.
  g.starts = std::move(counts);
}

const RectIndex::Grid* RectIndex::grid_of(std::size_t page) const {
  const auto it = std::ranges::partition_point(grids_, [&](const Grid& g) { return g.page < page; });
  return it == grids_.end() || it->page != page ? nullptr : &*it;
}

std::optional<std::uint32_t> RectIndex::position_of(std::size_t page, std::uint64_t index) const {
  const Grid* g = grid_of(page);
  if (!g) return std::nullopt;
  // Finds the first entry not below the index, which relies on the sort done in build.
  const auto it = std::ranges::partition_point(
      g->by_index, [&](const auto& entry) { return entry.first < index; });
  if (it == g->by_index.end() || it->first != index) return std::nullopt;
  return it->second;
}

void RectIndex::near(std::size_t page, double x, double y, double reach,
                     std::vector<std::uint32_t>& out) const {
  out.clear();
  const Grid* found = grid_of(page);
  if (!found) return;
  const Grid& g = *found;
  // Wide comments are handed over without a box test, so the result holds candidates only and the
  // caller must test them exactly.
  out = g.wide;
  if (std::isfinite(x) && std::isfinite(y) && std::isfinite(reach)) {
    // The query is clamped like the boxes were, so a point off the page still meets the comments
    // kept in the edge cells.
    const std::uint32_t cx0 = cell_of(x - reach, g.x0, g.cell_w, g.side);
    const std::uint32_t cx1 = cell_of(x + reach, g.x0, g.cell_w, g.side);
    const std::uint32_t cy0 = cell_of(y - reach, g.y0, g.cell_h, g.side);
    const std::uint32_t cy1 = cell_of(y + reach, g.y0, g.cell_h, g.side);
    for (std::uint32_t cy = cy0; cy <= cy1; ++cy) {
      for (std::uint32_t cx = cx0; cx <= cx1; ++cx) {
        const std::size_t c = std::size_t{cy} * g.side + cx;
        for (std::uint32_t e = g.starts[c]; e < g.starts[c + 1]; ++e) {
          const std::uint32_t i = g.entries[e];
          const Box& b = boxes_[i];
          if (x < b.x0 - reach || x > b.x1 + reach || y < b.y0 - reach || y > b.y1 + reach)
            continue;
          out.push_back(i);
        }
      }
    }
  }
  // A comment over several cells was met in each of them.
  std::ranges::sort(out);
  // Removing duplicates needs the sorted order, and so does PageCx::hit, which walks the result
  // backwards to meet later comments first.
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

const RectIndex& RectIndexCache::get(const DocInfo& info, std::uint64_t version) {
  const void* list = info.annotations.data();
  // Pointer and size alone would miss an edit made in place, so the version must change with it. A
  // rebuild replaces the index, so callers should not keep the returned reference across calls.
  if (!index_ || list != list_ || info.annotations.size() != size_ || version != version_) {
    index_ = std::make_shared<const RectIndex>(RectIndex::build(info));
    list_ = list;
    size_ = info.annotations.size();
    version_ = version;
  }
  return *index_;
}

}  // namespace folvex_ui::comments

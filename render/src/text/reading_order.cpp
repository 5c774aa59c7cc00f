// Reading order: captured glyphs, in painting order, become lines, blocks and columns in the
// order a person reads them, with word breaks from the spacing and right-to-left runs reversed.
// Horizontal, turned and upside-down text is laid into a frame where it reads rightwards; text
// at other angles and text set along a curve form flows of their own, placed among the lines by
// where their first glyph would fall as ordinary text.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "folvex/cos/utf8.h"
#include "folvex/render/text/text.h"
#include "text/reading_bidi.h"
#include "text/reading_chars.h"

namespace folvex_render::text {

namespace {

// The first character of a glyph's UTF-8 text; U+FFFD for none.
char32_t first_char(const std::string& utf8) {
  char32_t first = 0xFFFD;
  bool seen = false;
  folvex_cos::utf8::for_each(utf8, [&](char32_t c, std::size_t, std::size_t) {
    if (!seen) first = c;
    seen = true;
  });
  return first;
}

// Directions whose cross product stays within this agree; glyphs this close to an axis are
// axis-aligned (the single-precision value, compared in double), as reads_rightward tells them.
constexpr double tilt = turned_tilt;
constexpr double min_extent = 0.1; // glyph heights below this count as this
constexpr float min_height = 0.1f;
constexpr float duplicate_share = 0.2f;    // of the height: a re-painting lies this close
constexpr float duplicate_width = 0.5f;    // and this close of the painted glyph's width
constexpr std::int64_t max_grid_span = 64; // cells per axis searched before scanning all
constexpr std::size_t max_height_sample = 512; // glyph heights whose median sizes the grid's cells
constexpr float piece_gap = 3.0f, piece_centre = 0.5f, piece_back = 2.0f; // of the height
constexpr float block_overlap = 0.5f, block_gap = 1.1f, block_share = 0.3f, block_ratio = 0.6f;
constexpr float column_slack = 1.0f; // points a left column may reach past a right one's edge
constexpr float break_share = 0.15f; // of the line height above the typical gap
constexpr float cjk_break = 0.5f, complex_break = 0.6f;
// A gap this wide (of the line height) is a word break even when every gap of the line is as
// wide: without it a row of numbers set far apart, or a line of two glyphs, never broke.
constexpr float wide_break = 0.5f;
// Letter spacing, at most, that the typical gap of a line may stand for (of the line height).
// Wider even gaps are word gaps: a table row of one-glyph cells (digits, check marks) has no other
// gaps, and readers set its cells apart from a fifth of an em, as they do letters spaced that far.
constexpr float max_letter_spacing = 0.05f;
// Dots of a leader, at least: fewer are an ellipsis or the end of a sentence, whose gaps are
// letter spacing.
constexpr std::size_t min_leader_dots = 4;
constexpr std::uint64_t no_rank = std::numeric_limits<std::uint64_t>::max();

// Sizing a list through this allocator leaves plain values unset: the lists of one glyph each
// are written whole straight after, and zero-filling them first was a pass over each for nothing.
template <typename T> struct Unfilled : std::allocator<T> {
  template <typename U> struct rebind {
    using other = Unfilled<U>;
  };
  Unfilled() = default;
  template <typename U> Unfilled(const Unfilled<U> &) noexcept {}
  template <typename U> void construct(U *at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void *>(at)) U;
  }
  template <typename U, typename... Args> void construct(U *at, Args &&...args) {
    std::construct_at(at, std::forward<Args>(args)...);
  }
};
template <typename T> using Scratch = std::vector<T, Unfilled<T>>;

struct Dir {
  double x = 1, y = 0;
};

Dir dir_of(const CapturedGlyph &g) { return Dir{g.dir_x, g.dir_y}; }

// A glyph's extent along and across a direction.
struct Extent {
  double lo = 0, hi = 0, across_min = 0, across_max = 0;
  double across_length() const { return across_max - across_min; }
  double across_centre() const { return (across_min + across_max) / 2; }
};

Extent extent_in(const TextGlyph &g, Dir d) {
  double along[4], across[4];
  for (int i = 0; i < 4; ++i) {
    const double x = g.quad[i].x, y = g.quad[i].y;
    along[i] = x * d.x + y * d.y;
    across[i] = y * d.x - x * d.y;
  }
  const double start = (along[0] + along[3]) / 2, end = (along[1] + along[2]) / 2;
  Extent e;
  e.lo = std::min(start, end);
  e.hi = std::max(start, end);
  e.across_min = std::min({across[0], across[1], across[2], across[3]});
  e.across_max = std::max({across[0], across[1], across[2], across[3]});
  return e;
}

double cross(Dir a, Dir b) { return a.x * b.y - a.y * b.x; }
double dot(Dir a, Dir b) { return a.x * b.x + a.y * b.y; }
bool agree(Dir a, Dir b) { return dot(a, b) > 0 && std::fabs(cross(a, b)) <= tilt; }
bool rotated(Dir d) { return std::min(std::fabs(d.x), std::fabs(d.y)) > tilt; }

// Whether glyph c carries on the painting run of glyph p, the glyph painted just before it;
// own_p and own_c are the glyphs' extents in their own directions.
bool continues(const CapturedGlyph &p, const CapturedGlyph &c, const Extent &own_p,
               const Extent &own_c) {
  const Dir dp = dir_of(p), dc = dir_of(c);
  if (!(std::fabs(cross(dp, dc)) < dot(dp, dc)))
    return false;
  const bool same_dir = dp.x == dc.x && dp.y == dc.y && std::signbit(dp.x) == std::signbit(dc.x) &&
                        std::signbit(dp.y) == std::signbit(dc.y);
  const Extent &ep = own_p;
  const Extent ec = same_dir ? own_c : extent_in(c.glyph, dp);
  const double hc = own_c.across_length();
  const double h = std::max(std::min(ep.across_length(), hc), min_extent);
  if (!(std::fabs(ec.across_centre() - ep.across_centre()) < 0.5 * h))
    return false;
  return ec.lo - ep.hi < 3 * h && ec.lo > ep.lo - 2 * h;
}

Rect class_box(const Rect &r, std::uint32_t cls, float w, float h) {
  switch (cls) {
  case 1:
    return Rect{r.y0, w - r.x1, r.y1, w - r.x0};
  case 2:
    return Rect{w - r.x1, h - r.y1, w - r.x0, h - r.y0};
  case 3:
    return Rect{h - r.y1, r.x0, h - r.y0, r.x1};
  default:
    return r;
  }
}

// Single-precision values in their total order, as unsigned keys.
std::uint32_t order_key(float f) {
  const auto bits = std::bit_cast<std::uint32_t>(f);
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

float height_of(const Rect &r) { return r.y1 - r.y0; }
float width_of(const Rect &r) { return r.x1 - r.x0; }
float centre_of(const Rect &r) { return (r.y0 + r.y1) / 2; }
// Inline: called for every glyph a piece takes, its rectangle returned in halves otherwise.
[[gnu::always_inline]] inline Rect unite(const Rect &a, const Rect &b) {
  return Rect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
              std::max(a.y1, b.y1)};
}

// Kept glyphs of one flow by the grid cell of their frame x0, y0, in an open-addressing table
// of 32-bit heads small enough to stay in cache. A cell is four fifths of a median glyph
// height, twice a duplicate's reach, so the duplicates of an ordinary glyph lie in its own cell
// or the next along each axis: fewer cells are visited than with smaller ones, and a cell still
// holds no more than a few glyphs of one line.
class DuplicateGrid {
public:
  explicit DuplicateGrid(std::span<const Rect> frame) : frame_(frame) {
    kept_.resize(frame.size());
    if (frame.size() >= none)
      return; // no page holds that many; every glyph is scanned for
    // The median of at most max_height_sample heights spread over the flow: the cell size only
    // decides how fast glyphs are found, never which.
    const std::size_t step = frame.size() / max_height_sample + 1;
    std::vector<float> heights;
    heights.reserve(frame.size() / step + 1);
    for (std::size_t i = 0; i < frame.size(); i += step)
      heights.push_back(std::max(height_of(frame[i]), min_height));
    if (!heights.empty()) {
      std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
      cell_ = static_cast<double>(heights[heights.size() / 2]) * duplicate_share * 4;
    }
    if (!(cell_ > 0) || !std::isfinite(cell_))
      cell_ = 1.0;
    per_cell_ = 1.0 / cell_;
    next_.resize(frame.size()); // each written as its glyph is added, before any chain holds it
    // Where every glyph has a cell and the cells span a moderate rectangle, the heads are a plain
    // array over that rectangle; otherwise a hash table. The rectangle is found first without
    // keeping the cells: the plain array needs only each glyph's head, worked out again from its
    // corner (16 bytes a glyph less to write and read back).
    // Its corners are the cells of the smallest and the largest x0 and y0: a cell number never
    // decreases as its coordinate grows, and the coordinates that have one form one range, so
    // every glyph has a cell when the extremes have (and none is NaN).
    bool bounded = !frame.empty();
    Cell lo{0, 0}, hi{0, 0};
    if (bounded) {
      float x_min = frame[0].x0, x_max = x_min, y_min = frame[0].y0, y_max = y_min;
      bool nan = false;
      for (const Rect &r : frame) {
        x_min = std::min(x_min, r.x0);
        x_max = std::max(x_max, r.x0);
        y_min = std::min(y_min, r.y0);
        y_max = std::max(y_max, r.y0);
        nan |= std::isnan(r.x0) | std::isnan(r.y0);
      }
      const auto low = cell_at(x_min, y_min), high = cell_at(x_max, y_max);
      bounded = !nan && low && high;
      if (bounded) {
        lo = *low;
        hi = *high;
      }
    }
    const std::uint64_t dense_limit =
        std::min<std::uint64_t>(std::max<std::uint64_t>(16 * frame.size(), 1 << 16), 1 << 20);
    if (bounded && static_cast<std::uint64_t>(hi.first - lo.first) < dense_limit &&
        static_cast<std::uint64_t>(hi.second - lo.second) < dense_limit) {
      const auto width = static_cast<std::uint64_t>(hi.first - lo.first) + 1;
      const auto height = static_cast<std::uint64_t>(hi.second - lo.second) + 1;
      if (width * height <= dense_limit) {
        dense_ = true;
        origin_ = lo;
        last_ = hi;
        width_ = static_cast<std::int64_t>(width);
        heads_.assign(static_cast<std::size_t>(width * height), none);
        return;
      }
    }
    cells_.resize(frame.size());
    has_cell_.assign(frame.size(), 0);
    for (std::size_t i = 0; i < frame.size(); ++i) {
      if (const auto c = cell_at(frame[i].x0, frame[i].y0)) {
        cells_[i] = *c;
        has_cell_[i] = 1;
      }
    }
    std::size_t size = 16;
    while (size < frame.size() * 2)
      size *= 2;
    heads_.assign(size, none);
  }

  // Keeps glyph i unless a kept glyph for which same(j) holds has its corner within `near` of
  // i's; whether it kept it. `near` is positive or NaN. Inline, with the test: both are made for
  // every glyph, and the compiler left them calls.
  template <typename Same>
  [[gnu::always_inline]] bool keep(std::size_t i, float near, const Same &same) {
    const Rect &r = frame_[i];
    if (dense_) {
      // Every glyph has a cell (nothing is in all_). Coordinates well inside the range of cell
      // numbers, as nearly all are, give their cells as cell_of does, without its checks.
      constexpr double plain_range = 1e14;
      const double x0 = static_cast<double>(r.x0 - near) * per_cell_;
      const double x1 = static_cast<double>(r.x0 + near) * per_cell_;
      const double y0 = static_cast<double>(r.y0 - near) * per_cell_;
      const double y1 = static_cast<double>(r.y0 + near) * per_cell_;
      // Each low corner lies below its high one (or is NaN): one comparison of each tells
      // both within the range.
      if (x0 > -plain_range && x1 < plain_range && y0 > -plain_range && y1 < plain_range) {
        const Cell lo{floor_of(x0), floor_of(y0)}, hi{floor_of(x1), floor_of(y1)};
        if (hi.first - lo.first <= max_grid_span && hi.second - lo.second <= max_grid_span) {
          if (any_in_dense(lo, hi, same))
            return false;
          // The glyph's own cell lies between the corners' cells.
          const Cell own{floor_of(static_cast<double>(r.x0) * per_cell_),
                         floor_of(static_cast<double>(r.y0) * per_cell_)};
          add_dense(i, *slot(own));
          return true;
        }
      }
    }
    if (any_near_slowly(r, near, same))
      return false;
    if (dense_)
      add_dense(i, *slot(*cell_at(r.x0, r.y0)));
    else
      add_to_table(i);
    return true;
  }

  // The glyphs kept, in order; the grid is done with.
  Scratch<std::uint32_t> take_kept() {
    kept_.resize(kept_count_);
    return std::move(kept_);
  }

private:
  using Cell = std::pair<std::int64_t, std::int64_t>;
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

  [[gnu::always_inline]] void add_dense(std::size_t i, std::uint32_t &head) {
    next_[i] = head;
    head = static_cast<std::uint32_t>(i);
    kept_[kept_count_++] = static_cast<std::uint32_t>(i);
  }

  [[gnu::noinline]] void add_to_table(std::size_t i) {
    kept_[kept_count_++] = static_cast<std::uint32_t>(i);
    if (heads_.empty() || !has_cell_[i]) {
      all_.push_back(i);
      return;
    }
    std::uint32_t &head = find(cells_[i]);
    next_[i] = head;
    head = static_cast<std::uint32_t>(i);
  }

  // Glyphs without a cell, queries reaching past the cell numbers or over many cells, and the
  // hash table; kept out of line so that the common query above stays small.
  template <typename Same>
  [[gnu::noinline]] bool any_near_slowly(const Rect &r, float near, const Same &same) {
    if (std::any_of(all_.begin(), all_.end(), same))
      return true;
    const auto lo = cell_of(r.x0 - near, r.y0 - near), hi = cell_of(r.x0 + near, r.y0 + near);
    if (heads_.empty())
      return false;
    if (!lo || !hi || hi->first - lo->first > max_grid_span ||
        hi->second - lo->second > max_grid_span) {
      return std::any_of(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(kept_count_),
                         same); // those of all_ once more, which changes nothing
    }
    if (dense_)
      return any_in_dense(*lo, *hi, same);
    for (std::int64_t x = lo->first; x <= hi->first; ++x) {
      for (std::int64_t y = lo->second; y <= hi->second; ++y) {
        for (std::uint32_t k = find({x, y}); k != none; k = next_[k])
          if (same(k))
            return true;
      }
    }
    return false;
  }

  // Whether a glyph of the cells from lo to hi is the same; the plain array only. Inline into
  // the common query: a call there cost as much as walking its few cells.
  template <typename Same>
  [[gnu::always_inline]] bool any_in_dense(const Cell &lo, const Cell &hi, const Same &same) {
    // Only cells inside the rectangle hold glyphs.
    const std::int64_t x_from = std::max(lo.first, origin_.first);
    const std::int64_t x_to = std::min(hi.first, last_.first);
    const std::int64_t y_from = std::max(lo.second, origin_.second);
    const std::int64_t y_to = std::min(hi.second, last_.second);
    if (x_from > x_to || y_from > y_to)
      return false;
    const std::int64_t columns = x_to - x_from + 1;
    const std::uint32_t *row = slot({x_from, y_from});
    for (std::int64_t y = y_from; y <= y_to; ++y, row += width_) {
      for (std::int64_t x = 0; x < columns; ++x) {
        for (std::uint32_t k = row[x]; k != none; k = next_[k])
          if (same(k))
            return true;
      }
    }
    return false;
  }

  // floor(q) through integers, for |q| well below 2^63 (floor itself is a call here).
  static std::int64_t floor_of(double q) {
    auto t = static_cast<std::int64_t>(q); // toward zero
    if (static_cast<double>(t) > q)
      --t;
    return t;
  }

  // The head of a cell's chain in the plain array; the cell lies inside the rectangle.
  std::uint32_t *slot(const Cell &c) {
    const std::int64_t at = (c.second - origin_.second) * width_ + (c.first - origin_.first);
    return &heads_[static_cast<std::size_t>(at)];
  }

  // The head of a cell's chain: its own slot, or the empty one where it would go.
  std::uint32_t &find(const Cell &c) {
    std::uint64_t h = static_cast<std::uint64_t>(c.first) * 0x9E3779B97F4A7C15ull +
                      static_cast<std::uint64_t>(c.second);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    const std::size_t mask = heads_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(h ^ (h >> 31));; ++at) {
      std::uint32_t &head = heads_[at & mask];
      if (head == none || cells_[head] == c)
        return head;
    }
  }
  // Nothing for coordinates too far out for a cell number; such glyphs are scanned for. Any
  // cell numbering that never decreases with the coordinate finds every glyph within reach, so
  // the coordinate is scaled by the cell's reciprocal (rounding keeps the order) instead of
  // divided.
  std::optional<Cell> cell_of(double x, double y) const {
    const auto cx = cell_number(x * per_cell_), cy = cell_number(y * per_cell_);
    if (!cx || !cy)
      return std::nullopt;
    return Cell{*cx, *cy};
  }
  // cell_of, with coordinates well inside the range of cell numbers (nearly all) taken without
  // its checks.
  std::optional<Cell> cell_at(double x, double y) const {
    constexpr double plain_range = 1e14;
    const double qx = x * per_cell_, qy = y * per_cell_;
    if (std::fabs(qx) < plain_range && std::fabs(qy) < plain_range)
      return Cell{floor_of(qx), floor_of(qy)};
    return cell_of(x, y);
  }
  // floor(q) when its magnitude is below 1e15, through integers (floor itself is a call here).
  static std::optional<std::int64_t> cell_number(double q) {
    if (!(std::fabs(q) < 4e15)) // its floor is 1e15 or more away from 0 too
      return std::nullopt;
    const std::int64_t t = floor_of(q);
    if (!(std::fabs(static_cast<double>(t)) < 1e15))
      return std::nullopt;
    return t;
  }

  std::span<const Rect> frame_;
  double cell_ = 1.0;
  double per_cell_ = 1.0;
  // Hash table: at least twice as many heads as glyphs, so probing stays short. Plain array:
  // one head per cell of the rectangle from origin_ to last_, rows width_ cells long.
  std::vector<std::uint32_t> heads_;
  bool dense_ = false;
  Cell origin_{0, 0}, last_{0, 0};
  std::int64_t width_ = 0;
  Scratch<std::uint32_t> next_;
  std::vector<Cell> cells_;            // hash table: each glyph's cell
  std::vector<std::uint8_t> has_cell_; // hash table: whether cells_ holds the glyph's cell
  Scratch<std::uint32_t> kept_;        // the first kept_count_ are the glyphs kept, in order
  std::size_t kept_count_ = 0;
  std::vector<std::size_t> all_; // glyphs too far out for a cell
};

// Two pieces of one line are painted over each other when most glyphs of the smaller one
// overlap, by more than half their width, a glyph of the other.
constexpr float overprint_share = 0.5f;

bool overprinted(std::span<const std::size_t> a, std::span<const std::size_t> b,
                 std::span<const Rect> frame) {
  const std::span<const std::size_t> small = a.size() <= b.size() ? a : b;
  const std::span<const std::size_t> large = a.size() <= b.size() ? b : a;
  std::size_t covered = 0;
  for (std::size_t i : small) {
    const Rect &g = frame[i];
    for (std::size_t j : large) {
      const Rect &o = frame[j];
      const float overlap = std::min(g.x1, o.x1) - std::max(g.x0, o.x0);
      if (overlap > overprint_share * std::min(g.x1 - g.x0, o.x1 - o.x0)) {
        ++covered;
        break;
      }
    }
  }
  return covered * 2 > small.size();
}

// Orders a line whose strings were painted over each other (two strings set on one baseline at
// one place): each group of such runs keeps its runs whole, in painting order, where a plain sort
// by x would interleave their letters. Other glyphs are sorted by x among the groups. False when
// no runs overprint (the line is left to the plain sort).
bool order_overprints(Seg &line, std::span<const Rect> frame) {
  constexpr std::size_t max_pieces = 64; // pairs are compared glyph by glyph
  if (line.positions.size() < 2 || line.positions.size() > 4096)
    return false;
  // Runs in painting order (positions rise with it) that go on rightwards; a glyph that steps
  // back by more than half the width of the glyph before it starts a new run.
  // Most lines are one run painted in order: they are told apart without a copy of the line.
  std::vector<std::size_t> sorted_copy;
  if (!std::is_sorted(line.positions.begin(), line.positions.end())) {
    sorted_copy = line.positions;
    std::sort(sorted_copy.begin(), sorted_copy.end());
  }
  const std::vector<std::size_t> &painted_order =
      sorted_copy.empty() ? line.positions : sorted_copy;
  const auto starts_run = [&](std::size_t k) {
    const Rect &p = frame[painted_order[k - 1]], &c = frame[painted_order[k]];
    return c.x0 < p.x0 + 0.5f * (p.x1 - p.x0) && c.x0 < p.x1 - 0.5f * (c.x1 - c.x0);
  };
  std::size_t first_start = 1;
  while (first_start < painted_order.size() && !starts_run(first_start))
    ++first_start;
  if (first_start == painted_order.size())
    return false; // one run
  std::vector<std::size_t> ends;
  for (std::size_t k = first_start; k < painted_order.size(); ++k)
    if (starts_run(k))
      ends.push_back(k);
  ends.push_back(painted_order.size());
  const std::size_t m = ends.size();
  if (m < 2 || m > max_pieces)
    return false;
  std::vector<std::span<const std::size_t>> piece(m);
  std::vector<Rect> extent(m);
  for (std::size_t k = 0, from = 0; k < m; from = ends[k++]) {
    piece[k] = std::span<const std::size_t>(painted_order).subspan(from, ends[k] - from);
    extent[k] = frame[piece[k][0]];
    for (std::size_t i : piece[k])
      extent[k] = unite(extent[k], frame[i]);
  }
  std::vector<std::size_t> group(m);
  for (std::size_t k = 0; k < m; ++k)
    group[k] = k;
  const auto root = [&](std::size_t k) {
    while (group[k] != k)
      k = group[k] = group[group[k]];
    return k;
  };
  bool any = false;
  for (std::size_t a = 0; a < m; ++a)
    for (std::size_t b = a + 1; b < m; ++b)
      if (std::min(extent[a].x1, extent[b].x1) > std::max(extent[a].x0, extent[b].x0) &&
          overprinted(piece[a], piece[b], frame)) {
        group[root(b)] = root(a);
        any = true;
      }
  if (!any)
    return false;
  // Units: a group of overprinting pieces, or one glyph of a piece that overprints nothing.
  struct Unit {
    float x0;
    std::vector<std::size_t> glyphs;
    std::vector<std::size_t> starts; // where its later pieces start within glyphs
  };
  const auto by_x0 = [&](std::size_t a, std::size_t b) {
    return order_key(frame[a].x0) < order_key(frame[b].x0);
  };
  std::vector<std::size_t> size(m, 0);
  for (std::size_t k = 0; k < m; ++k)
    ++size[root(k)];
  std::vector<Unit> units;
  std::vector<std::size_t> unit_of(m, std::numeric_limits<std::size_t>::max());
  // Pieces by painting order: positions rise with it.
  std::vector<std::size_t> painted(m);
  for (std::size_t k = 0; k < m; ++k)
    painted[k] = k;
  std::stable_sort(painted.begin(), painted.end(),
                   [&](std::size_t a, std::size_t b) { return piece[a][0] < piece[b][0]; });
  for (std::size_t k : painted) {
    std::vector<std::size_t> glyphs(piece[k].begin(), piece[k].end());
    std::stable_sort(glyphs.begin(), glyphs.end(), by_x0);
    if (size[root(k)] == 1) {
      for (std::size_t g : glyphs)
        units.push_back(Unit{frame[g].x0, {g}, {}});
      continue;
    }
    std::size_t &u = unit_of[root(k)];
    if (u == std::numeric_limits<std::size_t>::max()) {
      u = units.size();
      units.push_back(Unit{frame[glyphs[0]].x0, {}, {}});
    }
    units[u].x0 = std::min(units[u].x0, frame[glyphs[0]].x0);
    if (!units[u].glyphs.empty())
      units[u].starts.push_back(units[u].glyphs.size());
    units[u].glyphs.insert(units[u].glyphs.end(), glyphs.begin(), glyphs.end());
  }
  std::stable_sort(units.begin(), units.end(), [](const Unit &a, const Unit &b) {
    return order_key(a.x0) < order_key(b.x0);
  });
  line.positions.clear();
  for (const Unit &u : units) {
    for (std::size_t at : u.starts)
      line.forced_breaks.push_back(line.positions.size() + at);
    line.positions.insert(line.positions.end(), u.glyphs.begin(), u.glyphs.end());
  }
  return true;
}

// Whether the glyphs from `at` on, positions into ids, open with a leader: a row of dots, white
// space between them aside.
template <typename It>
bool opens_with_leader(const std::vector<chars::Classes> &kinds, It at, It end) {
  std::size_t dots = 0;
  for (; at != end && dots < min_leader_dots; ++at) {
    const chars::Classes &k = kinds[*at];
    if (k.leader_dot)
      ++dots;
    else if (!k.whitespace_only)
      return false;
  }
  return dots >= min_leader_dots;
}

struct Block {
  std::vector<std::size_t> lines; // indices into the merged lines, in joining order
  Rect box;
};

// The special groups' lists with their frame boxes.
struct Group {
  std::vector<std::size_t> glyphs;
  std::vector<Rect> boxes;
};

Flow arrange_flow_with(std::span<const CapturedGlyph> captured, const auto &indices,
                       std::size_t listed, const auto &box_of);

// The indices of every glyph of the list, in order, without a list of them.
struct Every {
  std::size_t operator[](std::size_t k) const { return k; }
};

Flow arrange_class(std::span<const CapturedGlyph> captured, const std::vector<std::size_t> &list,
                   std::uint32_t cls, float w, float h) {
  // The frame boxes are worked out as the glyphs are first read: a list of them made beforehand
  // was one more pass over every glyph of the page, which no cache holds.
  if (cls == 0) // text reading rightwards, nearly all of it: its boxes as they are
    return arrange_flow_with(captured, list, list.size(),
                             [&](std::size_t, const CapturedGlyph &g) { return g.glyph.rect; });
  return arrange_flow_with(captured, list, list.size(), [&](std::size_t, const CapturedGlyph &g) {
    return class_box(g.glyph.rect, cls, w, h);
  });
}

// Plain flows: one per non-empty direction class, ordered by their top.
std::vector<Flow> plain_flows(std::span<const CapturedGlyph> captured,
                              const std::vector<std::size_t> (&classes)[4], float w, float h) {
  std::vector<Flow> flows;
  for (std::uint32_t cls = 0; cls < 4; ++cls)
    if (!classes[cls].empty())
      flows.push_back(arrange_class(captured, classes[cls], cls, w, h));
  std::stable_sort(flows.begin(), flows.end(),
                   [](const Flow &a, const Flow &b) { return a.top < b.top; });
  return flows;
}

// Copies the glyphs of the captured list into the page text, each at most once. Copied, not moved:
// a move writes every moved-from glyph, and a list far larger than the cache is then written back
// to memory once more for nothing (nearly every text is held inside its string, so a copy costs
// no more than a move).
class Emitter {
public:
  explicit Emitter(std::span<const CapturedGlyph> captured)
      : captured_(captured), emitted_(captured.size(), 0), breaks_(captured.size(), 0) {
    out_.glyphs.reserve(captured.size());
    out_.lines.reserve(captured.size());
  }

  // Appends glyphs [from, to) of the flow; a plain line is one line, a special flow keeps its
  // own line numbers on top of the base.
  void emit(const Flow &f, std::size_t from, std::size_t to) {
    std::uint32_t base = 0;
    if (!out_.lines.empty()) {
      base = out_.lines.back();
      if (base != std::numeric_limits<std::uint32_t>::max())
        ++base;
    }
    const std::uint32_t first_line = f.lines[from];
    for (std::size_t k = from; k < to; ++k) {
      const std::size_t g = f.glyphs[k];
      if (emitted_[g])
        continue;
      emitted_[g] = 1;
      std::uint32_t line = base;
      if (__builtin_add_overflow(base, f.lines[k] - first_line, &line))
        line = std::numeric_limits<std::uint32_t>::max();
      breaks_[out_.glyphs.size()] = f.breaks[k];
      out_.glyphs.push_back(captured_[g].glyph);
      out_.lines.push_back(line);
    }
  }
  PageText take() {
    // Cleared whole, a word at a time, and only the breaks set: few glyphs start a word, and
    // copying every byte into its bit took a step of its own for each glyph.
    const std::size_t n = out_.glyphs.size();
    out_.breaks.assign(n, false);
    for (std::size_t k = 0; k < n; ++k)
      if (breaks_[k])
        out_.breaks[k] = true;
    return std::move(out_);
  }

private:
  std::span<const CapturedGlyph> captured_;
  std::vector<std::uint8_t> emitted_;  // bytes: tested and set once per glyph
  std::vector<std::uint8_t> breaks_;   // by output position; bytes are cheaper to set than bits
  PageText out_;
};

// The page text of plain flows alone, read one after the other, each line numbered on from the
// one before. The flows share no glyph and each line holds one, so this is what emitting them
// line by line gives; a single flow (nearly every page) lends its numbers and breaks whole.
PageText read_flows(std::span<const CapturedGlyph> captured, std::vector<Flow> &flows) {
  PageText out;
  if (flows.size() == 1) {
    out.lines = std::move(flows[0].lines);
    out.breaks = std::move(flows[0].breaks);
  } else {
    for (const Flow &f : flows) {
      std::uint32_t base = 0;
      if (!out.lines.empty()) {
        base = out.lines.back();
        if (base != std::numeric_limits<std::uint32_t>::max())
          ++base;
      }
      for (const std::uint32_t l : f.lines) {
        std::uint32_t line = base;
        if (__builtin_add_overflow(base, l, &line))
          line = std::numeric_limits<std::uint32_t>::max();
        out.lines.push_back(line);
      }
      out.breaks.insert(out.breaks.end(), f.breaks.begin(), f.breaks.end());
    }
  }
  out.glyphs.reserve(out.lines.size());
  for (const Flow &f : flows)
    for (const std::size_t g : f.glyphs)
      out.glyphs.push_back(captured[g].glyph);
  return out;
}

// The first glyph after a line ends: lines are maximal runs of one line number.
std::size_t line_end(const Flow &f, std::size_t from) {
  std::size_t to = from + 1;
  while (to < f.glyphs.size() && f.lines[to] == f.lines[from])
    ++to;
  return to;
}

// The first `listed` indices' glyphs, with their frame boxes from box_of(k, glyph).
Flow arrange_flow_with(std::span<const CapturedGlyph> captured, const auto &indices,
                       std::size_t listed, const auto &box_of) {
  Flow flow;
  flow.top = std::numeric_limits<float>::infinity();
  Scratch<std::size_t> ids;
  Scratch<Rect> frame;
  // Each glyph's character classes and reach, read here with its box: the lines' word breaks
  // need them glyph by glyph, and reading them from the captured list again then cost a cache
  // miss at nearly every glyph.
  std::vector<chars::Classes> kind_of;
  Scratch<float> reach_of;
  ids.resize(listed);
  frame.resize(listed);
  kind_of.resize(listed);
  reach_of.resize(listed);
  std::size_t taken = 0;
  // The top is kept in a register while the glyphs are read: stored into the flow at every glyph,
  // it was a chain of stores and loads as long as the page.
  float top = flow.top;
  for (std::size_t k = 0; k < listed; ++k) {
    if (indices[k] >= captured.size())
      continue;
    const CapturedGlyph &c = captured[indices[k]];
    ids[taken] = indices[k];
    kind_of[taken] = chars::classify(c.glyph.text);
    reach_of[taken] = c.reach;
    frame[taken++] = box_of(k, c);
    top = std::min(top, c.glyph.rect.y0);
  }
  flow.top = top;
  ids.resize(taken);
  frame.resize(taken);

  // Re-paintings (fill then stroke, fake bold) lie where the first painting lies. The
  // interpreter repeats a whole run of text, not glyph by glyph, so every earlier glyph is
  // looked at, through a grid of their frame corners.
  Scratch<std::uint32_t> kept;
  {
    DuplicateGrid grid(frame);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const float near = duplicate_share * std::max(height_of(frame[i]), min_height);
      const std::string &text = captured[ids[i]].glyph.text;
      // GCC's spelling: the standard attribute's place applies it to the type.
      grid.keep(i, near, [&](std::size_t j) __attribute__((always_inline)) {
        // A re-painting also lies within half the earlier glyph's width of it: the next of two
        // equal narrow letters of condensed text stands a whole width on, however close that
        // is to the height ("ll" of a recognised word, stretched to its ink).
        const float along = std::fabs(frame[j].x0 - frame[i].x0);
        return along < near && (along == 0 || along < duplicate_width * width_of(frame[j])) &&
               std::fabs(frame[j].y0 - frame[i].y0) < near && captured[ids[j]].glyph.text == text;
      });
    }
    kept = grid.take_kept();
  }

  // Pieces: glyphs painted one after the other along one baseline, each a run of the kept
  // glyphs, whose positions are copied once the run ends.
  std::vector<Seg> pieces;
  std::size_t piece_start = 0;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::size_t i = kept[k];
    const Rect &c = frame[i];
    const float hc = std::max(height_of(c), min_height);
    if (!pieces.empty()) {
      Seg &s = pieces.back();
      const Rect &p = frame[kept[k - 1]];
      const float h = std::min(std::max(height_of(p), min_height), hc);
      if (c.x0 - p.x1 < piece_gap * h &&
          std::fabs(centre_of(c) - centre_of(p)) < piece_centre * h &&
          c.x0 > p.x0 - piece_back * h) {
        s.box = unite(s.box, c);
        s.height = std::max(s.height, hc);
        continue;
      }
      s.positions.assign(kept.begin() + static_cast<std::ptrdiff_t>(piece_start),
                         kept.begin() + static_cast<std::ptrdiff_t>(k));
    }
    piece_start = k;
    pieces.push_back(Seg{{}, c, hc, {}});
  }
  if (!pieces.empty())
    pieces.back().positions.assign(kept.begin() + static_cast<std::ptrdiff_t>(piece_start),
                                   kept.end());

  for (Seg &s : pieces) {
    s.leader_start = opens_with_leader(kind_of, s.positions.begin(), s.positions.end());
    s.leader_end = opens_with_leader(kind_of, s.positions.rbegin(), s.positions.rend());
  }

  std::vector<Seg> lines = merge_pieces(std::move(pieces));
  attach_scripts(lines, frame);
  const auto by_x0 = [&](std::size_t a, std::size_t b) {
    return order_key(frame[a].x0) < order_key(frame[b].x0);
  };
  for (Seg &line : lines) {
    if (order_overprints(line, frame))
      continue;
    if (!std::is_sorted(line.positions.begin(), line.positions.end(), by_x0))
      std::stable_sort(line.positions.begin(), line.positions.end(), by_x0);
  }

  // Blocks: lines close below one another that overlap sideways and have similar heights.
  std::vector<std::size_t> by_top(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    by_top[i] = i;
  std::stable_sort(by_top.begin(), by_top.end(), [&](std::size_t a, std::size_t b) {
    return order_key(lines[a].box.y0) < order_key(lines[b].box.y0);
  });
  std::vector<Block> blocks;
  for (std::size_t si : by_top) {
    const Seg &s = lines[si];
    const float ws = s.box.x1 - s.box.x0;
    Block *home = nullptr;
    for (Block &b : blocks) {
      const Seg &last = lines[b.lines.back()];
      const float hl = last.height, hs = s.height;
      const float wb = b.box.x1 - b.box.x0;
      const float below = s.box.y0 - last.box.y1;
      if (below > -block_overlap * hl && below < block_gap * std::max(hl, hs) &&
          std::min(s.box.x1, b.box.x1) - std::max(s.box.x0, b.box.x0) >
              block_share * std::max(std::min(ws, wb), 1.0f) &&
          std::fabs(hl / hs - 1) < block_ratio) {
        home = &b;
        break;
      }
    }
    if (home) {
      home->lines.push_back(si);
      home->box = unite(home->box, s.box);
    } else {
      blocks.push_back(Block{{si}, s.box});
    }
  }

  // Columns: the topmost block, unless a block to its left runs level with it.
  std::vector<std::size_t> remaining(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i)
    remaining[i] = i;
  std::vector<std::size_t> order;
  order.reserve(blocks.size());
  while (!remaining.empty()) {
    std::size_t t = 0;
    for (std::size_t k = 1; k < remaining.size(); ++k)
      if (blocks[remaining[k]].box.y0 < blocks[remaining[t]].box.y0)
        t = k;
    const Rect &top = blocks[remaining[t]].box;
    std::size_t taken = t;
    bool found = false;
    for (std::size_t k = 0; k < remaining.size(); ++k) {
      const Rect &c = blocks[remaining[k]].box;
      if (!(c.x1 <= top.x0 + column_slack))
        continue;
      const float overlap = std::min(c.y1, top.y1) - std::max(c.y0, top.y0);
      if (!(overlap > 0.5f * std::min(height_of(c), height_of(top))))
        continue;
      if (!found || c.x0 < blocks[remaining[taken]].box.x0) {
        taken = k;
        found = true;
      }
    }
    order.push_back(remaining[taken]);
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(taken));
  }

  std::uint32_t line_number = 0;
  std::vector<chars::Classes> kinds;
  std::vector<float> gaps, sorted;
  std::vector<std::uint32_t> dot_runs; // per glyph, the dots of the run of dots it is in
  std::vector<std::uint8_t> brk; // bytes: set and swapped cheaper than bits
  std::vector<char32_t> firsts;
  flow.glyphs.reserve(kept.size());
  flow.lines.reserve(kept.size());
  flow.breaks.reserve(kept.size());
  for (std::size_t bi : order) {
    for (std::size_t li : blocks[bi].lines) {
      std::vector<std::size_t> &g = lines[li].positions; // read once, here
      const float lh = lines[li].height;
      const std::size_t n = g.size();
      kinds.clear();
      // The longest run of dots tells whether the line holds a leader, which few lines do;
      // whether it holds right-to-left text is told in the same pass.
      std::size_t dot_run = 0, longest_dot_run = 0;
      bool any_rtl = false;
      for (std::size_t pos : g) {
        kinds.push_back(kind_of[pos]);
        dot_run = kinds.back().leader_dot ? dot_run + 1 : 0;
        longest_dot_run = std::max(longest_dot_run, dot_run);
        any_rtl |= kinds.back().rtl;
      }
      const bool has_leader = longest_dot_run >= min_leader_dots;
      brk.assign(n, 0);
      if (n > 1) {
        gaps.resize(n - 1);
        std::size_t closed = 0; // gaps of no width or less: letters set edge to edge
        for (std::size_t k = 0; k + 1 < n; ++k) {
          // Measured from where the pen left the glyph, which its box may fall short of.
          const float gap = frame[g[k + 1]].x0 - frame[g[k]].x1 - reach_of[g[k]];
          gaps[k] = gap;
          closed += gap <= 0;
        }
        // The gap at the lower third of the sorted gaps; only that one place needs sorting. The
        // gaps between the dots of a leader are not letter spacing: a contents line of many
        // dots set apart would otherwise raise the typical gap above its word gaps.
        if (has_leader) {
          dot_runs.assign(n, 0);
          for (std::size_t k = 0; k < n;) {
            std::size_t end = k;
            while (end < n && kinds[end].leader_dot)
              ++end;
            for (std::size_t j = k; j < end; ++j)
              dot_runs[j] = static_cast<std::uint32_t>(end - k);
            k = end == k ? k + 1 : end;
          }
          sorted.clear();
          for (std::size_t k = 0; k + 1 < n; ++k)
            if (!(dot_runs[k] >= min_leader_dots && kinds[k + 1].leader_dot))
              sorted.push_back(gaps[k]);
        }
        float typical = 0;
        // More closed gaps than a third of them put the lower third at no width or less, which
        // counts as none: only lines set apart need their gaps sorted (the boxes are finite).
        if (has_leader || closed <= (n - 2) / 3) {
          if (!has_leader || sorted.empty())
            sorted = gaps;
          const auto third = sorted.begin() + static_cast<std::ptrdiff_t>((sorted.size() - 1) / 3);
          std::nth_element(sorted.begin(), third, sorted.end(),
                           [](float a, float b) { return order_key(a) < order_key(b); });
          typical = std::clamp(*third, 0.0f, max_letter_spacing * lh);
        }
        const float threshold = typical + break_share * lh, wide = wide_break * lh;
        // The lists' starts held apart: a byte stored may alias anything, and each store
        // otherwise made every list's start be read again.
        const float *const gap_of = gaps.data();
        const chars::Classes *const kind = kinds.data();
        const std::size_t *const pos = g.data();
        const std::uint32_t *const dots = dot_runs.data();
        std::uint8_t *const breaks_at = brk.data();
        for (std::size_t k = 0; k + 1 < n; ++k) {
          const float s = gap_of[k];
          const chars::Classes &a = kind[k], &b = kind[k + 1];
          bool is_break = s > threshold || s >= wide;
          // A gap wider than the typical one is measured against the larger of its two glyphs,
          // not the line's largest: a word set beside a larger one (a formula, a capital) keeps
          // its own word gaps. Most gaps are letters' and never get here.
          float hk = lh;
          if (s > typical && (!is_break || (a.leader_dot && b.leader_dot))) {
            hk = std::min(
                std::max({height_of(frame[pos[k]]), height_of(frame[pos[k + 1]]), min_height}),
                lh);
            is_break = s > typical + break_share * hk || s >= wide_break * hk;
          }
          // The dots of an ellipsis are set apart by a thin space, about the width of a word
          // gap's threshold: they stay one word.
          if (a.leader_dot && b.leader_dot && (!has_leader || dots[k] < min_leader_dots) &&
              s < wide_break * hk)
            is_break = false;
          if (a.cjk && b.cjk && s < cjk_break * lh)
            is_break = false;
          if ((a.complex || b.complex) && !(s >= complex_break * lh))
            is_break = false;
          if (a.whitespace_only || b.whitespace_only || b.mark_first)
            is_break = false;
          breaks_at[k + 1] = is_break;
        }
      }
      for (std::size_t at : lines[li].forced_breaks)
        if (at > 0 && at < n && !kinds[at - 1].whitespace_only && !kinds[at].whitespace_only &&
            !kinds[at].mark_first)
          brk[at] = true;
      // A line with right-to-left text is read in the order of the bidirectional algorithm;
      // should that fail, its right-to-left runs are read from their right end.
      if (any_rtl) {
        firsts.clear();
        for (std::size_t k = 0; k < n; ++k) {
          const std::string& t = captured[ids[g[k]]].glyph.text;
          firsts.push_back(kinds[k].whitespace_only ? U' ' : first_char(t));
        }
      }
      if (any_rtl && bidi::to_reading_order(g, brk, firsts)) {
        for (std::size_t k = 1; k < n; ++k)
          if (kind_of[g[k - 1]].whitespace_only || kind_of[g[k]].whitespace_only)
            brk[k] = 0;
      } else if (any_rtl) {
        for (std::size_t i = 0; i < n;) {
          if (!kinds[i].rtl) {
            ++i;
            continue;
          }
          std::size_t j = i + 1;
          while (j < n &&
                 (kinds[j].rtl || (kinds[j].whitespace_only && j + 1 < n && kinds[j + 1].rtl)))
            ++j;
          std::reverse(g.begin() + static_cast<std::ptrdiff_t>(i),
                       g.begin() + static_cast<std::ptrdiff_t>(j));
          for (std::size_t a = i + 1, b = j - 1; a < b; ++a, --b) {
            const bool t = brk[a];
            brk[a] = brk[b];
            brk[b] = t;
          }
          i = j;
        }
      }
      // The line's glyphs, its number and its breaks appended whole; no break opens it.
      const std::size_t at = flow.glyphs.size();
      flow.glyphs.resize(at + n);
      for (std::size_t k = 0; k < n; ++k)
        flow.glyphs[at + k] = ids[g[k]];
      flow.lines.insert(flow.lines.end(), n, line_number);
      if (n > 0)
        brk[0] = 0;
      // Breaks are few: the line's bits are cleared whole and only its breaks set.
      const std::size_t breaks_at = flow.breaks.size();
      flow.breaks.resize(breaks_at + n, false);
      for (std::size_t k = 1; k < n; ++k)
        if (brk[k])
          flow.breaks[breaks_at + k] = true;
      if (line_number != std::numeric_limits<std::uint32_t>::max())
        ++line_number;
    }
  }
  return flow;
}

} // namespace

Flow arrange_flow(std::span<const CapturedGlyph> captured, std::span<const std::size_t> indices,
                  std::span<const Rect> boxes) {
  return arrange_flow_with(captured, indices, std::min(indices.size(), boxes.size()),
                           [&](std::size_t k, const CapturedGlyph &) { return boxes[k]; });
}

PageText arrange(std::vector<CapturedGlyph> captured, double width, double height) {
  return arrange_in_place(captured, width, height);
}

PageText arrange_in_place(std::vector<CapturedGlyph> &captured, double width, double height,
                          bool all_rightward) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const std::size_t n = captured.size();
  const std::span<const CapturedGlyph> all(captured);

  // Glyphs by direction class, turned ones by their direction; glyphs of curved runs apart.
  std::vector<std::size_t> classes[4];
  struct Rotated {
    Dir dir;
    std::vector<std::size_t> glyphs;
  };
  std::vector<Rotated> turned;
  const auto sort_glyphs = [&](const std::vector<bool> *in_mixed) {
    for (auto &c : classes)
      c.clear();
    turned.clear();
    classes[0].reserve(n); // nearly all text of most pages reads rightwards
    for (std::size_t i = 0; i < n; ++i) {
      if (in_mixed && (*in_mixed)[i])
        continue;
      const Dir d = dir_of(captured[i]);
      if (!rotated(d)) {
        classes[captured[i].direction_class % 4].push_back(i);
        continue;
      }
      auto home = std::find_if(turned.begin(), turned.end(),
                               [&](const Rotated &r) { return agree(d, r.dir); });
      if (home == turned.end()) {
        turned.push_back(Rotated{d, {}});
        home = turned.end() - 1;
      }
      home->glyphs.push_back(i);
    }
  };
  if (all_rightward) {
    // What the sort gives such glyphs, without reading them or listing them: every glyph, in
    // order, rightward, as one flow.
    std::vector<Flow> flow;
    if (n > 0)
      flow.push_back(arrange_flow_with(all, Every{}, n, [](std::size_t, const CapturedGlyph &g) {
        return g.glyph.rect;
      }));
    return read_flows(all, flow);
  }
  sort_glyphs(nullptr);

  // Runs in painting order; a run that turns while it goes is text along a curve. Only a run
  // holding a turned glyph can be one, so on a page without any (nearly every page) the
  // glyphs stay as sorted.
  std::vector<std::vector<std::size_t>> mixed;
  if (!turned.empty()) {
    std::vector<Extent> own(n);
    for (std::size_t i = 0; i < n; ++i)
      own[i] = extent_in(captured[i].glyph, dir_of(captured[i]));
    std::vector<bool> in_mixed(n, false);
    for (std::size_t start = 0; start < n;) {
      std::size_t end = start + 1;
      while (end < n && continues(captured[end - 1], captured[end], own[end - 1], own[end]))
        ++end;
      bool any_rotated = false, any_other = false;
      const Dir first = dir_of(captured[start]);
      for (std::size_t i = start; i < end; ++i) {
        any_rotated = any_rotated || rotated(dir_of(captured[i]));
        any_other = any_other || !agree(dir_of(captured[i]), first);
      }
      if (any_rotated && any_other) {
        mixed.emplace_back();
        for (std::size_t i = start; i < end; ++i) {
          mixed.back().push_back(i);
          in_mixed[i] = true;
        }
      }
      start = end;
    }
    if (!mixed.empty())
      sort_glyphs(&in_mixed);
  }

  std::vector<Flow> plain = plain_flows(all, classes, w, h);
  std::vector<Flow> special;
  for (const auto &run : mixed) {
    std::vector<Rect> boxes;
    double m = 0, s = 0;
    for (std::size_t j = 0; j < run.size(); ++j) {
      const TextGlyph &g = captured[run[j]].glyph;
      const Extent own = extent_in(g, dir_of(captured[run[j]]));
      if (j > 0) {
        const Dir prev_dir = dir_of(captured[run[j - 1]]);
        const Extent here = extent_in(g, prev_dir);
        const Extent prev = extent_in(captured[run[j - 1]].glyph, prev_dir);
        m += here.lo - prev.lo;
        s += ((here.across_min + here.across_max) - (prev.across_min + prev.across_max)) / 2;
      }
      const double half = own.across_length() / 2;
      boxes.push_back(Rect{static_cast<float>(m), static_cast<float>(s - half),
                           static_cast<float>(m + own.hi - own.lo), static_cast<float>(s + half)});
    }
    special.push_back(arrange_flow(all, run, boxes));
  }
  for (const Rotated &r : turned) {
    std::vector<Rect> boxes;
    for (std::size_t i : r.glyphs) {
      const Extent e = extent_in(captured[i].glyph, r.dir);
      boxes.push_back(Rect{static_cast<float>(e.lo), static_cast<float>(e.across_min),
                           static_cast<float>(e.hi), static_cast<float>(e.across_max)});
    }
    special.push_back(arrange_flow(all, r.glyphs, boxes));
  }

  if (special.empty())
    return read_flows(all, plain);
  Emitter out(captured);

  // Ranks: where each glyph would be read if every glyph were ordinary text of its class.
  std::vector<std::uint64_t> rank(n, no_rank);
  {
    std::vector<std::size_t> every[4];
    for (std::size_t i = 0; i < n; ++i)
      every[captured[i].direction_class % 4].push_back(i);
    std::uint64_t next = 0;
    for (const Flow &f : plain_flows(all, every, w, h))
      for (std::size_t g : f.glyphs)
        rank[g] = next++;
  }
  auto key_of = [&](const Flow &f, std::size_t from, std::size_t to) {
    std::uint64_t key = no_rank;
    for (std::size_t k = from; k < to; ++k)
      key = std::min(key, rank[f.glyphs[k]]);
    return key;
  };
  std::vector<std::pair<std::uint64_t, const Flow *>> keyed;
  for (const Flow &f : special)
    keyed.push_back({key_of(f, 0, f.glyphs.size()), &f});
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  std::size_t next_special = 0;
  for (const Flow &f : plain) {
    for (std::size_t k = 0; k < f.glyphs.size(); k = line_end(f, k)) {
      const std::size_t to = line_end(f, k);
      const std::uint64_t key = key_of(f, k, to);
      while (next_special < keyed.size() && keyed[next_special].first < key) {
        const Flow &s = *keyed[next_special++].second;
        if (!s.glyphs.empty())
          out.emit(s, 0, s.glyphs.size());
      }
      out.emit(f, k, to);
    }
  }
  for (; next_special < keyed.size(); ++next_special) {
    const Flow &s = *keyed[next_special].second;
    if (!s.glyphs.empty())
      out.emit(s, 0, s.glyphs.size());
  }
  return out.take();
}

} // namespace folvex_render::text

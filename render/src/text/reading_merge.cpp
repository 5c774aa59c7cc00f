// Merging line pieces into lines. The pair rule is applied as if the list were scanned from the
// start after every merge, but each scan is replaced by a look-up in an index of the pieces by
// centre band and left edge, so a page of many pieces costs about n log n instead of n³.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>

#include "folvex/render/text/text.h"

namespace folvex_render::text {

namespace {

constexpr float centre_share = 0.3f; // of the smaller height: centres this close share a line
constexpr float height_ratio = 0.35f;
constexpr float gap_share = 1.2f; // of the smaller height: the widest gap bridged
// Of the smaller height: the widest gap a leader bridges to the text it leads to, a contents
// line's page number set at the right margin of a wide page.
constexpr float leader_gap_share = 50.0f;
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
// Band rows beyond this are folded together; a far-off coordinate only costs speed.
constexpr double max_row = 4503599627370496.0; // 2^52

float centre(const Seg &s) { return (s.box.y0 + s.box.y1) / 2; }

bool finite(const Seg &s) {
  return std::isfinite(s.box.x0) && std::isfinite(s.box.y0) && std::isfinite(s.box.x1) &&
         std::isfinite(s.box.y1) && std::isfinite(s.height) && s.height > 0;
}

// Whether piece b may be merged into piece a (a scanned first).
bool fits(const Seg &a, const Seg &b) {
  if (!finite(a) || !finite(b))
    return false;
  const float hmin = std::min(a.height, b.height);
  if (!(std::fabs(centre(a) - centre(b)) < centre_share * hmin))
    return false;
  if (!(std::fabs(a.height / b.height - 1) < height_ratio))
    return false;
  const float gap = std::max(b.box.x0 - a.box.x1, a.box.x0 - b.box.x1);
  if (gap < gap_share * hmin)
    return true;
  const bool a_left = a.box.x1 <= b.box.x0;
  const Seg &left = a_left ? a : b, &right = a_left ? b : a;
  return (left.leader_end || right.leader_start) && gap < leader_gap_share * hmin;
}

// How far beside a piece its partners may lie, of its height.
float reach_share(const Seg &s) {
  return s.leader_start || s.leader_end ? leader_gap_share : gap_share;
}

class PieceIndex {
public:
  PieceIndex(const std::vector<Seg> &pieces) : pieces_(pieces), keys_(pieces.size()) {
    std::vector<float> heights;
    for (const Seg &s : pieces)
      if (finite(s))
        heights.push_back(s.height);
    if (!heights.empty()) {
      std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
      band_ = static_cast<double>(heights[heights.size() / 2]) * centre_share;
    }
    if (!(band_ > 1e-6) || !std::isfinite(band_))
      band_ = 1.0;
  }

  void insert(std::size_t id) {
    const Seg &s = pieces_[id];
    if (!finite(s))
      return;
    Key &k = keys_[id];
    k = Key{true, row(centre(s)), s.box.x0, s.box.x1 - s.box.x0};
    Band &b = bands_[k.row];
    b.by_x0.insert({k.x0, id});
    b.widths.insert(k.width);
    if (s.leader_start || s.leader_end)
      b.leaders.insert(id);
  }

  void erase(std::size_t id) {
    Key &k = keys_[id];
    if (!k.present)
      return;
    auto it = bands_.find(k.row);
    it->second.by_x0.erase({k.x0, id});
    it->second.widths.erase(it->second.widths.find(k.width));
    it->second.leaders.erase(id);
    if (it->second.by_x0.empty())
      bands_.erase(it);
    k.present = false;
  }

  // Calls visit(id) for every indexed piece other than a that could fit with a either way.
  template <typename Visit> void near(std::size_t a, Visit visit) const {
    const Seg &s = pieces_[a];
    if (!finite(s))
      return;
    const double h = s.height, c = centre(s);
    const double reach = static_cast<double>(centre_share) * h * 1.001 + band_;
    auto first = bands_.lower_bound(row(c - reach));
    auto last = bands_.upper_bound(row(c + reach));
    const double gap = static_cast<double>(reach_share(s)) * h * 1.001;
    const double slack = 1e-5 * (std::fabs(s.box.x0) + std::fabs(s.box.x1) + h) + 1e-4;
    for (auto it = first; it != last; ++it) {
      const Band &band = it->second;
      double widest = 0;
      if (!band.widths.empty()) {
        auto w = band.widths.rbegin();
        const Key &own = keys_[a];
        if (own.present && own.row == it->first && *w == own.width)
          ++w;
        if (w != band.widths.rend())
          widest = *w;
      }
      const double from = s.box.x0 - gap - widest - slack * (1 + widest);
      const double to = s.box.x1 + gap + slack;
      for (auto e = band.by_x0.lower_bound({static_cast<float>(from), 0});
           e != band.by_x0.end() && e->first <= to; ++e) {
        if (e->second != a)
          visit(e->second);
      }
      // A leader's reach is wider than the range looked at: the band's leaders are visited
      // apart (some a second time, which changes nothing).
      for (std::size_t id : band.leaders)
        if (id != a)
          visit(id);
    }
  }

private:
  struct Key {
    bool present = false;
    std::int64_t row = 0;
    float x0 = 0, width = 0;
  };
  struct Band {
    std::set<std::pair<float, std::size_t>> by_x0;
    std::multiset<float> widths;
    std::set<std::size_t> leaders; // pieces starting or ending with a leader
  };

  std::int64_t row(double centre) const {
    const double r = std::floor(centre / band_);
    if (!(r > -max_row))
      return static_cast<std::int64_t>(-max_row);
    if (!(r < max_row))
      return static_cast<std::int64_t>(max_row);
    return static_cast<std::int64_t>(r);
  }

  const std::vector<Seg> &pieces_;
  std::vector<Key> keys_;
  std::map<std::int64_t, Band> bands_;
  double band_ = 1.0;
};

} // namespace

std::vector<Seg> merge_pieces(std::vector<Seg> pieces) {
  const std::size_t n = pieces.size();
  if (n < 2)
    return pieces;
  // Glyph positions are chained per piece so that a merge appends in constant time.
  std::vector<std::size_t> head(n), tail(n), next(n, none);
  for (std::size_t i = 0; i < n; ++i)
    head[i] = tail[i] = i;
  std::vector<bool> alive(n, true);
  PieceIndex index(pieces);
  for (std::size_t i = 0; i < n; ++i)
    index.insert(i);

  // Every live piece before p has no partner; p moves back only to a piece that now fits the
  // piece just grown, which is where a scan from the start would find the next pair.
  std::size_t p = 0;
  while (p < n) {
    if (!alive[p]) {
      ++p;
      continue;
    }
    std::size_t partner = none;
    index.near(p, [&](std::size_t b) {
      if (b < partner && fits(pieces[p], pieces[b]))
        partner = b;
    });
    if (partner == none) {
      ++p;
      continue;
    }
    index.erase(p);
    index.erase(partner);
    Seg &a = pieces[p];
    const Seg &b = pieces[partner];
    if (b.box.x0 < a.box.x0)
      a.leader_start = b.leader_start;
    if (b.box.x1 > a.box.x1)
      a.leader_end = b.leader_end;
    a.box = Rect{std::min(a.box.x0, b.box.x0), std::min(a.box.y0, b.box.y0),
                 std::max(a.box.x1, b.box.x1), std::max(a.box.y1, b.box.y1)};
    a.height = std::max(a.height, b.height);
    next[tail[p]] = head[partner];
    tail[p] = tail[partner];
    alive[partner] = false;
    index.insert(p);
    std::size_t earlier = none;
    index.near(p, [&](std::size_t x) {
      if (x < p && x < earlier && fits(pieces[x], pieces[p]))
        earlier = x;
    });
    if (earlier != none)
      p = earlier;
  }

  std::vector<Seg> lines;
  for (std::size_t i = 0; i < n; ++i) {
    if (!alive[i])
      continue;
    Seg line;
    line.box = pieces[i].box;
    line.height = pieces[i].height;
    for (std::size_t k = head[i]; k != none; k = next[k]) {
      const auto &from = pieces[k].positions;
      line.positions.insert(line.positions.end(), from.begin(), from.end());
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

} // namespace folvex_render::text

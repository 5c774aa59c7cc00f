#include "clear_plan.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace folvex_platform::window {

namespace {

// Spans here are in scissor pixels (bottom up); the sums are of pixels a driver would shade.
std::int64_t span_area(const ClearedSpan &s) {
  return s.width > 0 && s.height > 0 ? std::int64_t{s.width} * s.height : 0;
}

std::optional<ClearedSpan> clipped_to(const ClearedSpan &s, int width, int height) {
  const int x0 = std::max(s.x, 0), y0 = std::max(s.y, 0);
  const int x1 = std::min(s.x + s.width, width), y1 = std::min(s.y + s.height, height);
  if (x1 <= x0 || y1 <= y0)
    return std::nullopt;
  return ClearedSpan{x0, y0, x1 - x0, y1 - y0, s.colour};
}

bool share_pixels(const ClearedSpan &a, const ClearedSpan &b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool within(const ClearedSpan &a, const ClearedSpan &b) {
  return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width &&
         a.y + a.height <= b.y + b.height;
}

} // namespace

ClearPlan plan_clears(int width, int height, const std::array<float, 4> &backdrop,
                      std::span<const ClearedSpan> spans) {
  ClearPlan as_given{backdrop, {}};
  std::int64_t given_cost = 0;
  for (const ClearedSpan &s : spans) {
    if (const auto c = clipped_to(s, width, height)) {
      as_given.spans.push_back(*c);
      given_cost += span_area(*c);
    }
  }
  const std::vector<ClearedSpan> &in = as_given.spans;
  // The largest span becomes the whole clear when every span before it lies apart from it or
  // within it (then it covers that one): nothing cleared before it shows inside it.
  std::size_t best = in.size();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (best == in.size() || span_area(in[i]) > span_area(in[best]))
      best = i;
  }
  if (best == in.size())
    return as_given;
  const ClearedSpan &top = in[best];
  for (std::size_t i = 0; i < best; ++i) {
    if (share_pixels(in[i], top) && !within(in[i], top))
      return as_given;
  }
  ClearPlan plan{top.colour, {}};
  // The backdrop around it: full rows below and above, then its own rows left and right.
  const int x1 = top.x + top.width, y1 = top.y + top.height;
  const ClearedSpan around[] = {{0, 0, width, top.y, backdrop},
                                {0, y1, width, height - y1, backdrop},
                                {0, top.y, top.x, top.height, backdrop},
                                {x1, top.y, width - x1, top.height, backdrop}};
  std::int64_t cost = 0;
  for (const ClearedSpan &a : around) {
    if (span_area(a) == 0)
      continue;
    // A later span that covers it sets all its pixels whatever was there.
    if (std::ranges::any_of(in, [&](const ClearedSpan &s) { return &s != &top && within(a, s); }))
      continue;
    plan.spans.push_back(a);
    cost += span_area(a);
  }
  // Then the spans in turn, but for those within the largest, which it covers.
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (i == best || (i < best && within(in[i], top)))
      continue;
    plan.spans.push_back(in[i]);
    cost += span_area(in[i]);
  }
  return cost < given_cost ? plan : as_given;
}

} // namespace folvex_platform::window

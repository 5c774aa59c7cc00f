#pragma once
// Drop targets of a panel drag: the groups, stack entries and lone panels registered while the
// dock area draws, and the choice of target, placement and preview under the pointer.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "folvex/quarn-ui/docking/types.h"
#include "folvex/quarn-ui/layout/geometry.h"

namespace quarn_ui::docking::targets {

using layout::geometry::Rect;
using layout::geometry::Vec2;
using model::Placement;
using model::Zone;

inline constexpr std::size_t max_targets = 4096;  // more: the frame offers no target at all
inline constexpr std::size_t max_target_tabs = 4096;
// The outer fraction of a rectangle along each side that is that side's edge zone.
inline constexpr float edge_fraction = 0.25f;

template <class P>
struct DropTarget {
  std::vector<std::pair<P, Rect>> tabs;  // strip order; hidden tabs carry the empty rectangle
  Rect rect;                             // the whole group or stack entry
  std::optional<Rect> header;            // the strip; none for a panel drawn without one
  bool docked = true;                    // only docked targets offer edge zones
  bool can_host = true;                  // only hosts take a tab or a centre drop
  P panel{};                             // the anchor of the resulting move
};

// The zone of rect under the pointer: the band at the top is the centre; otherwise the nearest
// side within the outer quarter, else the centre. Ties go to left, right, top, bottom in order.
std::optional<Zone> drop_zone(Rect rect, float band, Vec2 pointer);
// The highlighted part of rect for a zone: all of it, or the half on that side.
std::optional<Rect> zone_rect(Rect rect, Zone zone);

template <class P>
struct Drop {
  P panel{};  // the target's panel
  Placement<P> placement;
  Rect highlight;
  std::optional<Rect> bar;  // the insertion bar of a tab placement
};

namespace detail {
// The insertion point among a strip's tab rectangles (as (left edge, right edge) pairs):
// the index of the first tab whose middle lies right of x, or none with the bar's x.
struct Insertion {
  std::optional<std::size_t> before;
  float x = 0;
};
Insertion insertion(std::span<const std::pair<float, float>> edges, Rect header, float x);
Rect insertion_bar(Rect header, float x);
}  // namespace detail

template <class P>
std::optional<Drop<P>> resolve_drop(std::span<const DropTarget<P>> targets, const P& dragged,
                                    Vec2 pointer) {
  using layout::geometry::contains;
  using layout::geometry::usable;
  if (targets.empty() || targets.size() > max_targets) return std::nullopt;
  const DropTarget<P>* hit = nullptr;
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    if (usable(it->rect) && contains(it->rect, pointer)) {
      hit = &*it;
      break;
    }
  }
  if (!hit || hit->tabs.size() > max_target_tabs) return std::nullopt;
  const bool only_dragged = std::ranges::all_of(
      hit->tabs, [&](const auto& t) { return t.first == dragged; });
  if (hit->panel == dragged && only_dragged) return std::nullopt;
  if (hit->header && usable(*hit->header) && contains(*hit->header, pointer)) {
    if (!hit->can_host) return std::nullopt;
    std::vector<std::pair<float, float>> edges;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < hit->tabs.size(); ++i) {
      if (!usable(hit->tabs[i].second)) continue;
      edges.emplace_back(hit->tabs[i].second.min.x, hit->tabs[i].second.max.x);
      index.push_back(i);
    }
    const auto at = detail::insertion(edges, *hit->header, pointer.x);
    std::optional<P> before;
    if (at.before) before = hit->tabs[index[*at.before]].first;
    return Drop<P>{hit->panel, Placement<P>::tab(before), hit->rect,
                   detail::insertion_bar(*hit->header, at.x)};
  }
  Zone zone = Zone::Center;
  if (hit->docked) {
    const auto z = drop_zone(hit->rect, 0, pointer);
    if (!z) return std::nullopt;
    zone = *z;
  }
  if (zone == Zone::Center) {
    const bool among = std::ranges::any_of(hit->tabs, [&](const auto& t) { return t.first == dragged; });
    if (!hit->can_host || among) return std::nullopt;
  }
  const auto highlight = zone_rect(hit->rect, zone);
  if (!highlight) return std::nullopt;
  return Drop<P>{hit->panel, Placement<P>::split(zone), *highlight, std::nullopt};
}

}  // namespace quarn_ui::docking::targets

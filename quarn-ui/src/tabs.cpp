/*
 * Works out which tabs of a strip are shown and how wide each one is. fit compares the strip's
 * width first with the sum of the natural widths, then with the sum of the floors, a floor being
 * the smaller of natural width and minimum. If even the floors are too wide, it sets room aside
 * for the overflow button, picks tabs and hides the rest. squeeze then cuts the widest picked tabs
 * down to a common cap.
 */
#include "folvex/quarn-ui/tabs.h"

#include <algorithm>
#include <cmath>

namespace quarn_ui::tabs {
namespace {

// NaN, infinite and negative widths count as 0, so the sums below stay finite.
float safe(float v) {
  if (!std::isfinite(v) || v < 0) return 0;
  return std::min(v, max_width);
}

float width_at(std::span<const float> natural, std::size_t i) {
  return i < natural.size() ? safe(natural[i]) : 0.0f;
}

}  // namespace

std::vector<std::pair<std::size_t, float>> squeeze(float available, float minimum,
                                                   std::span<const float> natural,
                                                   std::span<const std::size_t> selection) {
  std::vector<std::pair<std::size_t, float>> out;
  if (selection.empty()) return out;
  const double a = safe(available);
  const float m = safe(minimum);
  // A tab never gets more than its natural width, and a low cap cannot push it under its floor.
  auto value = [&](std::size_t i, double cap) {
    const double w = width_at(natural, i);
    return std::min(w, std::max(cap, std::min<double>(w, m)));
  };
  auto total = [&](double cap) {
    double s = 0;
    for (std::size_t i : selection) s += value(i, cap);
    return s;
  };
  double hi = m;
  for (std::size_t i : selection) hi = std::max<double>(hi, width_at(natural, i));
  double cap = hi;
  if (total(hi) > a) {
    // Bisects for the largest cap that fits: 100, 50 and 30 in 120 with a minimum of 20 end near
    // 45, 45 and 30.
    double lo = m;
    for (int step = 0; step < squeeze_steps; ++step) {
      const double mid = lo + (hi - lo) * 0.5;
      if (total(mid) > a) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    cap = lo;
  }
  // If the floors alone exceed the width, later tabs get only what is left, down to 0.
  double left = a;
  out.reserve(selection.size());
  for (std::size_t i : selection) {
    const double w = std::min(value(i, cap), left);
    left = std::max(left - w, 0.0);
    out.emplace_back(i, static_cast<float>(w));
  }
  return out;
}

TabFit fit(std::span<const float> natural, std::size_t active, float available, float minimum,
           float overflow) {
  TabFit out;
  const std::size_t n = natural.size();
  if (n == 0) return out;
  const float a = safe(available);
  const float m = safe(minimum);
  double sum = 0, floors = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += width_at(natural, i);
    floors += std::min(width_at(natural, i), m);
  }
  std::vector<std::size_t> all(n);
  for (std::size_t i = 0; i < n; ++i) all[i] = i;
  if (sum <= a) {
    for (std::size_t i = 0; i < n; ++i) out.shown.emplace_back(i, width_at(natural, i));
    return out;
  }
  if (n == 1) {
    out.shown.emplace_back(0, a);
    return out;
  }
  if (floors <= a) {
    out.shown = squeeze(a, m, natural, all);
    return out;
  }
  const float o = std::min(safe(overflow), a);
  const double budget = double{a} - o;
  const std::size_t act = std::min(active, n - 1);
  std::vector<bool> chosen(n, false);
  chosen[act] = true;
  // The active tab is taken before the others, even if its floor exceeds the budget.
  double used = std::min(width_at(natural, act), m);
  for (std::size_t i = 0; i < n; ++i) {
    if (i == act) continue;
    const double floor = std::min(width_at(natural, i), m);
    // A tab that is too wide is passed over, and a narrower one after it can still be picked.
    if (used + floor <= budget) {
      chosen[i] = true;
      used += floor;
    }
  }
  std::vector<std::size_t> picked;
  for (std::size_t i = 0; i < n; ++i) {
    if (chosen[i]) {
      picked.push_back(i);
    } else {
      out.hidden.push_back(i);
    }
  }
  out.shown = squeeze(static_cast<float>(budget), m, natural, picked);
  out.overflow_width = out.hidden.empty() ? 0.0f : o;
  return out;
}

}  // namespace quarn_ui::tabs

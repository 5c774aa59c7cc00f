// Aligning, distributing and sizing selected widgets against a reference widget.
#include "folvex/ui/prepare/arrange.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <memory>
#include <string>
#include <vector>

namespace folvex_ui::prepare {

namespace {

using Box = std::array<double, 4>; // x0, y0, x1, y1 with y upward

struct Placed {
  Target target;
  Box old_rect{};
  Box rect{};
};

// The widget rectangle of an entry: its field first in document order, the widget by index.
std::optional<Box> rect_of(std::span<const folvex_forms::Field> fields, const Target &t) {
  const auto f = std::ranges::find(fields, t.name, &folvex_forms::Field::name);
  if (f == fields.end() || t.widget >= f->widgets.size()) return std::nullopt;
  return f->widgets[t.widget].rect;
}

void place_against(Box &r, const Box &ref, Arrange op) {
  const double w = r[2] - r[0], h = r[3] - r[1];
  switch (op) {
    case Arrange::Left: r[0] = ref[0]; r[2] = ref[0] + w; break;
    case Arrange::Right: r[2] = ref[2]; r[0] = ref[2] - w; break;
    case Arrange::Top: r[3] = ref[3]; r[1] = ref[3] - h; break;
    case Arrange::Bottom: r[1] = ref[1]; r[3] = ref[1] + h; break;
    case Arrange::CenterHorizontally: {
      const double c = (ref[0] + ref[2]) / 2;
      r[0] = c - w / 2;
      r[2] = c + w / 2;
      break;
    }
    case Arrange::CenterVertically: {
      const double c = (ref[1] + ref[3]) / 2;
      r[1] = c - h / 2;
      r[3] = c + h / 2;
      break;
    }
    case Arrange::SameWidth: r[2] = r[0] + (ref[2] - ref[0]); break;
    case Arrange::SameHeight: r[1] = r[3] - (ref[3] - ref[1]); break;
    case Arrange::SameSize:
      r[2] = r[0] + (ref[2] - ref[0]);
      r[1] = r[3] - (ref[3] - ref[1]);
      break;
    case Arrange::DistributeHorizontally:
    case Arrange::DistributeVertically: break;
  }
}

// Sorted left to right (or top to bottom), the first keeps its edge, the last ends where the
// last ended, and the ones between get equal gaps.
void distribute(std::vector<Placed> &list, bool across) {
  // A total order on the floats keeps the sort well defined even for NaN rectangles.
  std::ranges::stable_sort(list, [across](const Placed &a, const Placed &b) {
    return across ? std::strong_order(a.rect[0], b.rect[0]) < 0
                  : std::strong_order(b.rect[3], a.rect[3]) < 0;
  });
  // Across: the leading edge is x0 and the trailing x1, going right; down: y1 and y0, going
  // down (page space has y upward).
  const std::size_t lead = across ? 0 : 3, trail = across ? 2 : 1;
  const double step = across ? 1.0 : -1.0;
  const auto size = [&](const Placed &p) { return step * (p.rect[trail] - p.rect[lead]); };
  double sizes = 0;
  for (const Placed &p : list) sizes += size(p);
  const double span = step * (list.back().rect[trail] - list.front().rect[lead]);
  const double gap = (span - sizes) / static_cast<double>(list.size() - 1);
  double at = list.front().rect[lead];
  for (Placed &p : list) {
    const double extent = size(p);
    p.rect[lead] = at;
    p.rect[trail] = at + step * extent;
    at = p.rect[trail] + step * gap;
  }
}

bool moved(const Placed &p) {
  constexpr double still = 0.000001;
  for (std::size_t i = 0; i < 4; ++i)
    if (!(std::abs(p.rect[i] - p.old_rect[i]) <= still)) return true;
  return false;
}

} // namespace

std::string_view arrange_label(Arrange op) {
  switch (op) {
    case Arrange::DistributeHorizontally:
    case Arrange::DistributeVertically: return "Distribute fields";
    case Arrange::SameWidth:
    case Arrange::SameHeight:
    case Arrange::SameSize: return "Match field sizes";
    case Arrange::Left:
    case Arrange::Right:
    case Arrange::Top:
    case Arrange::Bottom:
    case Arrange::CenterHorizontally:
    case Arrange::CenterVertically: break;
  }
  return "Align fields";
}

std::optional<folvex_engine::Edit> arrange(std::span<const folvex_forms::Field> fields,
                                           const Target &reference,
                                           std::span<const Target> others, Arrange op) {
  const auto ref = rect_of(fields, reference);
  if (!ref) return std::nullopt;
  std::vector<Placed> list;
  for (const Target &t : others)
    if (const auto r = rect_of(fields, t)) list.push_back({t, *r, *r});
  if (list.empty()) return std::nullopt;
  const bool spreads = op == Arrange::DistributeHorizontally || op == Arrange::DistributeVertically;
  if (spreads) {
    list.push_back({reference, *ref, *ref});
    if (list.size() < 3) return std::nullopt;
    distribute(list, op == Arrange::DistributeHorizontally);
  } else {
    for (Placed &p : list) place_against(p.rect, *ref, op);
  }
  namespace ed = folvex_engine::edits;
  ed::Batch batch{std::string(arrange_label(op)), {}};
  for (const Placed &p : list) {
    if (!moved(p)) continue;
    auto props = std::make_shared<folvex_forms::author::FieldProps>();
    props->rect = std::pair{p.target.widget, p.rect};
    batch.edits.push_back(folvex_engine::Edit{ed::ChangeFieldProperties{p.target.name, props}});
  }
  if (batch.edits.empty()) return std::nullopt;
  return folvex_engine::Edit{std::move(batch)};
}

} // namespace folvex_ui::prepare

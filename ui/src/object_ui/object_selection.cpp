// The per-view object selection: its page cache, the search for moved objects after a change,
// the modifier test and the selection's rectangle on the screen.
#include "folvex/ui/object_ui/object_selection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "folvex/engine/document.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::object_ui {

namespace {

namespace w = folvex_platform::window;

// Where an object is looked for: its kind, label and text, and the cell of its lower left
// corner on a grid as fine as the tolerance. A box within the tolerance has its corner in the
// same cell or a neighbouring one, so that finding a thousand moved objects among ten thousand
// looks at a few candidates each, not at all of them.
struct Cell {
  std::uint8_t kind;
  const std::string* label;
  const std::optional<std::string>* text;
  std::int64_t x, y;
};

std::int64_t cell_of(double v) {
  // Coordinates are bounded by the library (max_coordinate); anything else shares one cell.
  if (!std::isfinite(v) || std::abs(v) > 1e15) return 0;
  return static_cast<std::int64_t>(std::floor(v / match_tolerance));
}

struct CellHash {
  std::size_t operator()(const Cell& k) const {
    std::size_t h = std::hash<std::string>{}(*k.label) * 31 + k.kind;
    if (*k.text) h = h * 1000003 ^ std::hash<std::string>{}(**k.text);
    h = h * 1000003 ^ std::hash<std::int64_t>{}(k.x);
    return h * 1000003 ^ std::hash<std::int64_t>{}(k.y);
  }
};

struct CellEqual {
  bool operator()(const Cell& a, const Cell& b) const {
    return a.kind == b.kind && a.x == b.x && a.y == b.y && *a.label == *b.label &&
           *a.text == *b.text;
  }
};

Cell cell_key(const EditableObject& o, std::int64_t dx = 0, std::int64_t dy = 0) {
  return {static_cast<std::uint8_t>(o.target.kind), &o.kind, &o.text, cell_of(o.rect[0]) + dx,
          cell_of(o.rect[1]) + dy};
}

bool boxes_match(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  for (std::size_t i = 0; i < 4; ++i)
    if (!(std::abs(a[i] - b[i]) < match_tolerance)) return false;
  return true;
}

bool mods_held(const w::Modifiers& m) { return m.shift || m.ctrl || m.command; }

// The page's entry of the cache, read when missing; a full cache is emptied first.
const Listing& cached_listing(std::map<std::size_t, Listing>& cache, std::size_t page,
                              const PageReader& read) {
  if (const auto it = cache.find(page); it != cache.end()) return it->second;
  if (cache.size() >= cached_pages) cache.clear();
  return cache.emplace(page, read(page)).first->second;
}

}  // namespace

Listing ObjectSelection::inventory(std::size_t page, const PageReader& read) {
  return cached_listing(cache, page, read);
}

Listing ObjectSelection::inventory(const folvex_engine::Document& doc, std::size_t page) {
  return inventory(page, [&doc](std::size_t p) { return doc.editable_objects(p); });
}

void ObjectSelection::prepare(std::uint64_t changes, const PageReader& read) {
  if (revision == changes) {
    expected.reset();
    return;
  }
  revision = changes;
  cache.clear();
  gesture = Gesture::None;
  const std::optional<std::vector<EditableObject>> wanted = std::exchange(expected, std::nullopt);
  std::optional<std::vector<EditableObject>> found;
  if (page && wanted) {
    // Looked at where the cache holds it: the frame after a move has no time for a copy.
    if (const Listing& now = cached_listing(cache, *page, read)) found = find_again(*wanted, *now);
  }
  if (!found) {
    clear();
    return;
  }
  objects = std::move(*found);
  if (objects.empty()) clear();
}

void ObjectSelection::prepare(const folvex_engine::Document& doc) {
  prepare(doc.changes, [&doc](std::size_t p) { return doc.editable_objects(p); });
}

void ObjectSelection::clear() {
  objects.clear();
  page.reset();
  expected.reset();
  pressed = false;
  marquee = false;
  gesture = Gesture::None;
}

std::vector<ObjectTarget> ObjectSelection::targets() const {
  std::vector<ObjectTarget> out;
  out.reserve(objects.size());
  for (const EditableObject& o : objects) out.push_back(o.target);
  return out;
}

std::optional<std::vector<EditableObject>> find_again(std::span<const EditableObject> expected,
                                                      std::span<const EditableObject> current) {
  std::unordered_multimap<Cell, std::size_t, CellHash, CellEqual> by_cell;
  by_cell.reserve(current.size());
  for (std::size_t i = 0; i < current.size(); ++i) by_cell.emplace(cell_key(current[i]), i);
  std::vector<bool> taken(current.size(), false);
  std::vector<EditableObject> out;
  out.reserve(expected.size());
  for (const EditableObject& want : expected) {
    std::optional<std::size_t> match;
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const auto [first, last] = by_cell.equal_range(cell_key(want, dx, dy));
        for (auto it = first; it != last; ++it) {
          if (!boxes_match(current[it->second].rect, want.rect)) continue;
          if (match) return std::nullopt;  // two candidates: ambiguous
          match = it->second;
        }
      }
    }
    if (!match || taken[*match]) return std::nullopt;
    taken[*match] = true;
    out.push_back(current[*match]);
  }
  return out;
}

bool modified(std::span<const w::InputEvent> events, const w::Modifiers& now) {
  for (const w::InputEvent& e : events) {
    if (e.kind == w::InputEvent::Kind::PointerButton && e.pressed &&
        e.button == w::PointerButton::Primary)
      return mods_held(e.modifiers);
  }
  return mods_held(now);
}

canvas::Rect screen_box(const EditableObject& object, const canvas::PageXform& xf,
                        const folvex_render::inspect::DocInfo& summary, std::size_t page) {
  if (page >= summary.pages.size()) return bounding_rect({}, xf, summary, page);
  const auto& r = object.rect;
  return xf.user_rect(summary, page,
                      {static_cast<float>(r[0]), static_cast<float>(r[1]),
                       static_cast<float>(r[2]), static_cast<float>(r[3])});
}

canvas::Rect bounding_rect(std::span<const EditableObject> objects, const canvas::PageXform& xf,
                           const folvex_render::inspect::DocInfo& summary, std::size_t page) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  canvas::Rect out{inf, inf, -inf, -inf};
  for (const EditableObject& o : objects) {
    const canvas::Rect r = screen_box(o, xf, summary, page);
    out = {std::min(out.x0, r.x0), std::min(out.y0, r.y0), std::max(out.x1, r.x1),
           std::max(out.y1, r.y1)};
  }
  return out;
}

std::string count_text(std::size_t n) {
  return i18n::trn(i18n::CURRENT, n, "{n} object selected", "{n} objects selected");
}

}  // namespace folvex_ui::object_ui

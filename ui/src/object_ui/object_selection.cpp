// The per-view object selection: its page cache, the search for moved objects after a change,
// the modifier test and the selection's rectangle on the screen.
#include "folvex/ui/object_ui/object_selection.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The object's kind, label and text hashed, once per object.
std::size_t what_hash(const EditableObject& o) {
  std::size_t h = std::hash<std::string>{}(o.kind) * 31 + static_cast<std::uint8_t>(o.target.kind);
  if (o.text) h = h * 1000003 ^ std::hash<std::string>{}(*o.text);
  return h;
}

// A cell's hash from its object's: mixed to the low bits, which pick the table slot.
std::size_t cell_hash(std::size_t what, std::int64_t x, std::int64_t y) {
  std::uint64_t h = what;
  for (const std::int64_t v : {x, y}) {
    h = (h ^ static_cast<std::uint64_t>(v)) * 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 31;
  }
  return static_cast<std::size_t>(h);
}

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

// The current objects by the hash of their cell, in one flat table probed in turn: building a
// node per object took longer than all the lookups of a thousand moved objects.
class CellTable {
 public:
  explicit CellTable(std::span<const EditableObject> current) {
    std::size_t size = 16;
    while (size < 2 * current.size()) size *= 2;
    mask_ = size - 1;
    slots_.assign(size, Slot{});
    for (std::size_t i = 0; i < current.size(); ++i) {
      const Cell key = cell_key(current[i]);
      const std::size_t h = cell_hash(what_hash(current[i]), key.x, key.y);
      std::size_t at = h & mask_;
      while (slots_[at].index != 0) at = (at + 1) & mask_;
      slots_[at] = {h, i + 1};
    }
  }
  // Calls f with the index of every object whose cell has the hash.
  template <class F>
  void each(std::size_t h, F f) const {
    for (std::size_t at = h & mask_; slots_[at].index != 0; at = (at + 1) & mask_)
      if (slots_[at].hash == h) f(slots_[at].index - 1);
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    std::size_t index = 0;  // the object's position + 1; 0 for an empty slot
  };
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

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
  const CellTable by_cell(current);
  std::vector<bool> taken(current.size(), false);
  std::vector<EditableObject> out;
  out.reserve(expected.size());
  for (const EditableObject& want : expected) {
    const std::size_t what = what_hash(want);
    std::optional<std::size_t> match;
    bool ambiguous = false;
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        const Cell key = cell_key(want, dx, dy);
        by_cell.each(cell_hash(what, key.x, key.y), [&](std::size_t i) {
          if (!CellEqual{}(cell_key(current[i]), key) || !boxes_match(current[i].rect, want.rect))
            return;
          if (match) ambiguous = true;  // two candidates
          match = i;
        });
        if (ambiguous) return std::nullopt;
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

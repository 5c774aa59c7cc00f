// LazyStructure: the object layer's document seen through the structure interface, each object
// converted at its first lookup and kept.
#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "folvex/render/inspect/structure.h"
#include "inspect/summary_threads.h"

namespace folvex_render::structure {

// Small, since a large file has hundreds of thousands of cells and few of them are ever filled.
struct LazyStructure::ObjectCell {
  enum State : std::uint8_t { empty, filling, filled };
  std::atomic<std::uint8_t> state{empty};
  std::shared_ptr<const Object> object;  // null when filled but unreadable
  // What it was converted from, while conversions are handed on.
  folvex_cos::document::SharedObject source;
};

struct LazyStructure::Loading {
  // Each thread loads through a reader of its own: a reader's private caches are then allocated
  // and freed by one thread, which keeps the threads off each other's allocator locks.
  std::uint64_t serial = next_serial.fetch_add(1) + 1;
  std::mutex lock;
  std::vector<std::pair<std::thread::id, std::unique_ptr<folvex_cos::document::ObjectReader>>>
      readers;
  std::atomic<bool> failed{false};

  static inline std::atomic<std::uint64_t> next_serial{0};
};

namespace {

// The calling thread's reader of the structure it used last, by that structure's serial number
// (never reused, unlike addresses).
struct LastReader {
  std::uint64_t serial = 0;
  folvex_cos::document::ObjectReader* reader = nullptr;
};
thread_local LastReader last_reader;

}  // namespace

LazyStructure::LazyStructure(folvex_cos::document::Document doc, Dictionary trailer)
    : document_(std::move(doc)), trailer_(std::move(trailer)), loading_(std::make_unique<Loading>()) {}

LazyStructure::LazyStructure(LazyStructure&&) noexcept = default;
LazyStructure& LazyStructure::operator=(LazyStructure&&) noexcept = default;
LazyStructure::~LazyStructure() = default;

std::expected<LazyStructure, StructureError> LazyStructure::build(
    folvex_cos::document::Document doc, bool shared_cache,
    std::shared_ptr<const ConvertedObjects> earlier) {
  auto trailer = convert_dict(doc.trailer, 0);
  if (!trailer) return std::unexpected(trailer.error());
  std::vector<std::uint32_t> numbers = doc.object_numbers();  // ascending
  LazyStructure out(std::move(doc), std::move(*trailer));
  out.cells_ = std::make_unique<ObjectCell[]>(numbers.size());
  out.numbers_ = std::move(numbers);
  out.shared_cache_ = shared_cache;
  out.earlier_ = std::move(earlier);
  return out;
}

bool LazyStructure::conversion_failed() const { return loading_->failed.load(); }

std::shared_ptr<const ConvertedObjects> LazyStructure::converted() const {
  auto out = std::make_shared<ConvertedObjects>();
  if (!earlier_) return out;
  out->by_number.reserve(numbers_.size());
  for (std::size_t i = 0; i < numbers_.size(); ++i) {
    const ObjectCell& cell = cells_[i];
    if (cell.state.load(std::memory_order_acquire) != ObjectCell::filled || !cell.object ||
        !cell.source || cell.object->as_stream())
      continue;
    out->by_number.emplace(numbers_[i], ConvertedObjects::Entry{cell.source, cell.object});
  }
  return out;
}

LazyStructure::ObjectCell* LazyStructure::cell_of(std::uint32_t number) const {
  // Numbered from 0 without gaps, as most files are: the cell stands at its number.
  if (number < numbers_.size() && numbers_[number] == number) return &cells_[number];
  auto it = std::lower_bound(numbers_.begin(), numbers_.end(), number);
  if (it == numbers_.end() || *it != number) return nullptr;
  return &cells_[static_cast<std::size_t>(it - numbers_.begin())];
}

folvex_cos::document::ObjectReader& LazyStructure::reader() const {
  if (last_reader.serial == loading_->serial) return *last_reader.reader;
  const std::thread::id me = std::this_thread::get_id();
  std::lock_guard guard(loading_->lock);
  auto it = std::find_if(loading_->readers.begin(), loading_->readers.end(),
                         [&](const auto& entry) { return entry.first == me; });
  if (it == loading_->readers.end()) {
    loading_->readers.emplace_back(
        me, std::make_unique<folvex_cos::document::ObjectReader>(document_.object_reader()));
    it = std::prev(loading_->readers.end());
  }
  last_reader = {loading_->serial, it->second.get()};
  return *it->second;
}

LazyStructure::Loaded LazyStructure::load(std::uint32_t number) const {
  Loaded out;
  auto loaded = shared_cache_ ? document_.try_get(number) : reader().try_get(number);
  if (loaded && *loaded) {
    if (earlier_) {
      const auto it = earlier_->by_number.find(number);
      if (it != earlier_->by_number.end() && it->second.source == *loaded)
        return {*loaded, it->second.object};
    }
    auto converted = convert(**loaded, 0);
    if (converted) {
      out.object = std::make_shared<const Object>(std::move(*converted));
      if (earlier_) out.source = *loaded;
    }
  }
  if (!out.object) loading_->failed.store(true);
  return out;
}

void LazyStructure::fill(ObjectCell& cell, std::uint32_t number) const {
  // Whoever moves the cell out of empty fills it; the others wait for it. Filling looks up no
  // other cell, so a waiter never waits on itself.
  std::uint8_t seen = cell.state.load(std::memory_order_acquire);
  if (seen == ObjectCell::filled) return;
  std::uint8_t expected = ObjectCell::empty;
  if (!cell.state.compare_exchange_strong(expected, ObjectCell::filling,
                                          std::memory_order_acq_rel)) {
    while ((seen = cell.state.load(std::memory_order_acquire)) != ObjectCell::filled) {
      cell.state.wait(seen, std::memory_order_acquire);
    }
    return;
  }
  auto finish = [&] {
    cell.state.store(ObjectCell::filled, std::memory_order_release);
    cell.state.notify_all();
  };
  try {
    Loaded loaded = load(number);
    cell.object = std::move(loaded.object);
    cell.source = std::move(loaded.source);
  } catch (...) {
    loading_->failed.store(true);
    finish();
    throw;
  }
  finish();
}

bool LazyStructure::generation_matches(ObjectId id) const {
  // The generation the id must carry: a local edit's, else the cross-reference entry's (0 for an
  // object inside an object stream), else 0.
  std::uint16_t wanted = 0;
  if (auto edit = document_.edits.find(id.number); edit != document_.edits.end()) {
    wanted = edit->second.gen;
  } else if (const auto* entry = document_.xref->find(id.number)) {
    wanted = entry->kind == folvex_cos::document::XrefEntry::Kind::Compressed ? 0 : entry->gen;
  }
  return wanted == id.generation;
}

std::expected<const Object*, StructureError> LazyStructure::lookup(ObjectId id) const {
  ObjectCell* cell = cell_of(id.number);
  if (!cell || !generation_matches(id)) return std::unexpected(StructureError::not_found(id));
  fill(*cell, id.number);
  if (!cell->object) return std::unexpected(StructureError::not_found(id));
  return cell->object.get();
}

std::expected<Structure::Once, StructureError> LazyStructure::read_once(ObjectId id) const {
  ObjectCell* cell = cell_of(id.number);
  if (!cell || !generation_matches(id)) return std::unexpected(StructureError::not_found(id));
  // Handing conversions on keeps every object read: a later summary reads them again.
  if (earlier_ || cell->state.load(std::memory_order_acquire) != ObjectCell::empty) {
    fill(*cell, id.number);  // kept already, or being kept by another thread
    if (!cell->object) return std::unexpected(StructureError::not_found(id));
    return Once{cell->object.get(), nullptr};
  }
  Loaded loaded;
  try {
    loaded = load(id.number);
  } catch (...) {
    loading_->failed.store(true);
    throw;
  }
  if (!loaded.object) return std::unexpected(StructureError::not_found(id));
  const Object* object = loaded.object.get();
  return Once{object, std::move(loaded.object)};
}

void LazyStructure::prefetch(std::span<const ObjectId> ids, unsigned threads) const {
  // Chunks of consecutive ids: neighbours in a list usually sit close together in the file.
  constexpr std::size_t per_chunk = 256;
  if (ids.size() < 2 * per_chunk || threads < 2) return;  // not worth a thread
  detail::for_chunks(ids.size(), (ids.size() + per_chunk - 1) / per_chunk, threads,
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                       for (std::size_t i = begin; i < end; ++i) {
                         ObjectCell* cell = cell_of(ids[i].number);
                         if (cell && generation_matches(ids[i])) fill(*cell, ids[i].number);
                       }
                     });
}

std::expected<const Object*, StructureError> LazyStructure::get_object(ObjectId id) const {
  return lookup(id);
}

bool LazyStructure::encrypted() const {
  return document_.security != nullptr || trailer_.contains("Encrypt");
}

std::expected<Dereferenced, StructureError> LazyStructure::dereference(const Object& object) const {
  auto ref = object.as_reference();
  if (!ref) return Dereferenced{std::nullopt, &object};
  ObjectId id = *ref;
  for (std::uint32_t hops = 1;; ++hops) {
    auto target = lookup(id);
    if (!target) return std::unexpected(target.error());
    if (hops >= max_reference_hops) return std::unexpected(StructureError::reference_limit());
    auto next = (*target)->as_reference();
    if (!next) return Dereferenced{id, *target};
    id = *next;
  }
}

std::expected<const Dictionary*, StructureError> LazyStructure::get_dictionary(ObjectId id) const {
  auto stored = lookup(id);
  if (!stored) return std::unexpected(stored.error());
  auto final = dereference(**stored);
  if (!final) return std::unexpected(final.error());
  if (const Dictionary* d = final->object->as_dictionary()) return d;
  return std::unexpected(StructureError::wrong_type(ObjectKind::Dictionary, final->object->kind()));
}

namespace {

// The catalog through any structure: "Root" must be a Reference to a dictionary.
std::expected<const Dictionary*, StructureError> catalog_of(const Structure& s) {
  auto root = s.trailer().get("Root");
  if (!root) return std::unexpected(root.error());
  auto ref = (*root)->as_reference();
  if (!ref)
    return std::unexpected(StructureError::wrong_type(ObjectKind::Reference, (*root)->kind()));
  return s.get_dictionary(*ref);
}

}  // namespace

std::expected<const Dictionary*, StructureError> LazyStructure::catalog() const {
  return catalog_of(*this);
}

PageMap LazyStructure::get_pages() const {
  PageMap pages;
  auto cat = catalog();
  if (!cat) return pages;
  const Object* root = (*cat)->find("Pages");
  if (!root || !root->as_reference()) return pages;

  struct Pending {
    ObjectId id;
    std::uint32_t depth;
  };
  std::vector<Pending> stack{{*root->as_reference(), 0}};
  std::set<ObjectId> visited;
  std::uint64_t count = 0;
  while (!stack.empty()) {
    Pending node = stack.back();
    stack.pop_back();
    if (node.depth > max_page_tree_depth || !visited.insert(node.id).second) continue;
    auto dict = get_dictionary(node.id);
    if (!dict) continue;
    auto type = (*dict)->type_name();
    if (!type) continue;
    if (*type == "Pages") {
      const Object* kids = (*dict)->find("Kids");
      if (!kids) continue;
      auto followed = dereference(*kids);
      if (!followed) continue;
      const Array* array = followed->object->as_array();
      if (!array) continue;
      std::vector<ObjectId> kids_read;
      for (const Object& item : *array) {
        if (auto kid = item.as_reference()) kids_read.push_back(*kid);
      }
      prefetch(kids_read, detail::summary_threads());
      for (auto it = kids_read.rbegin(); it != kids_read.rend(); ++it) {
        stack.push_back({*it, node.depth + 1});
      }
    } else if (*type == "Page") {
      if (count > max_page_count) return pages;
      ++count;
      pages.emplace(static_cast<std::uint32_t>(count), node.id);
    }
  }
  return pages;
}

std::expected<FontMap, StructureError> LazyStructure::get_page_fonts(ObjectId page) const {
  // Resource dictionaries from the page up its "Parent" chain; a direct dictionary counts only
  // on the page itself.
  std::vector<const Dictionary*> resources;
  std::set<ObjectId> visited;
  ObjectId node = page;
  for (bool first = true;; first = false) {
    if (!visited.insert(node).second) return std::unexpected(StructureError::reference_cycle(node));
    if (visited.size() > max_parent_chain) return std::unexpected(StructureError::nesting_limit());
    auto dict = get_dictionary(node);
    if (!dict) return std::unexpected(dict.error());
    if (const Object* res = (*dict)->find("Resources")) {
      if (auto ref = res->as_reference()) {
        if (auto rd = get_dictionary(*ref)) resources.push_back(*rd);
      } else if (first && res->as_dictionary()) {
        resources.push_back(res->as_dictionary());
      }
    }
    const Object* parent = (*dict)->find("Parent");
    if (!parent || !parent->as_reference()) break;
    node = *parent->as_reference();
  }

  FontMap fonts;
  for (const Dictionary* res : resources) {
    const Object* font = res->find("Font");
    if (!font) continue;
    auto followed = dereference(*font);
    if (!followed) continue;
    const Dictionary* table = followed->object->as_dictionary();
    if (!table) continue;
    for (const DictionaryEntry& e : table->entries()) {
      auto target = dereference(e.value);
      if (!target) continue;
      const Dictionary* d = target->object->as_dictionary();
      if (!d) continue;
      fonts.emplace(e.key, d);  // a name met earlier (nearer the page) wins
    }
  }
  return fonts;
}

}  // namespace folvex_render::structure

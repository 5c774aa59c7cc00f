#pragma once
// The document family's shared state: the two locked caches, the index of object headers, and
// the per-thread loading list. Private to the document code.
#include <atomic>
#include <map>
#include <string>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"

namespace folvex_cos::document {

// A value behind a lock that is poisoned when an operation fails abnormally while holding it.
template <class T>
class Guarded {
 public:
  // Runs fn on the value under the lock; answers false without running it when poisoned. An
  // exception leaving fn poisons the lock and goes on to the crash guard.
  template <class F>
  bool with(F&& fn) {
    std::lock_guard lock(mutex_);
    if (poisoned_) return false;
    try {
      fn(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
    return true;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_;
};

struct CachedObject {
  SharedObject object;
  std::uint32_t parses = 0;  // inserts for this number since it was last cleared
  std::uint64_t owned = 0;   // owned_bytes of the object, when the cache keeps that count
};

struct ObjectTable {
  std::unordered_map<std::uint32_t, CachedObject> map;
  std::uint64_t owned_total = 0;  // sum of the entries' owned bytes (object readers only)
};

struct ObjectCache {
  explicit ObjectCache(bool counts_owned) : track_owned(counts_owned) {}
  Guarded<ObjectTable> objects;
  const bool track_owned;  // an object reader's cache keeps the owned-bytes sum up to date
  std::atomic<std::uint64_t> parses{0};
};

// A private cache for an object reader.
std::shared_ptr<ObjectCache> new_reader_object_cache();

struct ObjStmCache {
  Guarded<std::unordered_map<std::uint32_t, std::shared_ptr<const ObjStm>>> streams;
  std::atomic<std::uint64_t> decodes{0};
};

// Every position where an object header could start, by number: built by one scan of the file,
// on first need, and shared by a document, its clones and its readers.
struct HeaderIndex {
  std::once_flag built;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> headers;  // sorted by number, then position
  std::atomic<std::uint64_t> scans{0};

  // The positions of num's candidate headers, in file order.
  std::span<const std::pair<std::uint32_t, std::uint64_t>> candidates(std::uint32_t num) const;
};

// The repairs reading single objects made, by object number (each noted once).
struct ObjectNotes {
  Guarded<std::map<std::uint32_t, std::string>> by_number;
};

// Builds the header index of file once (later calls wait for or reuse the first).
void build_header_index(HeaderIndex& index, std::span<const std::uint8_t> file);

// Pushes a number on this thread's loading list for the length of a load; popping the last one
// also forgets the /Length values found meanwhile.
class LoadGuard {
 public:
  explicit LoadGuard(std::uint32_t num);
  ~LoadGuard();
  LoadGuard(const LoadGuard&) = delete;
  LoadGuard& operator=(const LoadGuard&) = delete;

  // Whether loading num now would be a cycle (or nested too deep).
  static bool refused(std::uint32_t num);
};

// The values found for indirect /Length references during this thread's outermost load.
extern thread_local std::unordered_map<std::uint32_t, std::optional<std::int64_t>> LENGTHS;

// A shared Null for answers that need no allocation.
SharedObject shared_null();

// Empties a cache; false when its lock is poisoned.
bool clear_objects(ObjectCache& cache);
bool clear_streams(ObjStmCache& cache);

// Whether a number is taken: 0, any local edit, or an index entry that is not free.
bool number_in_use(const Document& doc, std::uint32_t num);
// The first number after num that nothing uses, past the last number wrapping round to 1; num
// itself when every number is taken (which no file that fits in memory reaches).
std::uint32_t unused_number_after(const Document& doc, std::uint32_t num);

// Rebuilds the index from the object headers found by scanning the file, then the object
// streams' contents and the trailer; adds its notes. Authenticating the new trailer is left to
// the caller.
std::expected<void, CosError> rebuild_from_headers(Document& doc);
// Adds to the index an entry for every number it lacks that an object header of the file (or
// an object stream among them) holds; the entries present stay. The count added.
std::expected<std::size_t, CosError> fill_from_headers(Document& doc);
// What the catalog's /Pages is: a tree that leads to pages (a dictionary that is a page, or an
// inner node with at least one kid that is a dictionary), a node with an empty /Kids, or nothing
// that leads to a page.
enum class PageTreeState { LeadsToPages, Empty, Unusable };
PageTreeState page_tree_state(const Document& doc, const object::Dict& catalog);
// Makes the objects of type /Page that the index holds, in the order they stand in the file, the
// kids of a new page tree that the catalog names (each page keeps what its old parents gave it).
// The number of pages taken; 0, and nothing changed, when there are none.
std::size_t take_pages_from_headers(Document& doc);

}  // namespace folvex_cos::document

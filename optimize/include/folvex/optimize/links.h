#pragma once
// Dead links and destinations: link annotations and bookmark targets that lead nowhere, and
// named destinations that nothing refers to.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/error.h"

namespace folvex_optimize::links {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr std::size_t max_tree_depth = 64;         // name-tree levels read (0 … 64)
constexpr std::size_t max_outline_items = 100'000; // outline items walked

struct RemovedLinks {
  std::size_t links = 0;     // link annotations removed from the pages
  std::size_t bookmarks = 0; // outline items whose destination was removed
};

// What a name-tree walk found; cut_short when a node lay deeper than max_tree_depth.
struct TreeEntries {
  std::vector<std::pair<std::string, Object>> entries;
  bool cut_short = false;
};

std::expected<RemovedLinks, folvex_cos::CosError>
remove_invalid(folvex_cos::document::Document &document, std::span<const ObjRef> pages);

// The number of named destinations removed.
std::expected<std::size_t, folvex_cos::CosError>
remove_unreferenced_dests(folvex_cos::document::Document &document);

// The destination of a link annotation or outline item, one reference followed.
std::optional<Object> destination(const folvex_cos::document::Document &document,
                                  const Dict &dictionary);

// Whether a destination leads somewhere. With names_unknown (the name tree could not be read
// whole) every name and string counts as leading somewhere.
bool valid(const Object &destination, const std::unordered_set<ObjRef> &pages,
           std::size_t page_count, const std::unordered_set<std::string> &names,
           bool names_unknown = false);

// The root of the /Dests name tree of the catalog, unresolved.
std::optional<Object> names_tree(const folvex_cos::document::Document &document,
                                 const Dict &catalog);

// The (name, value) pairs of a name tree, breadth first.
TreeEntries tree_entries(const folvex_cos::document::Document &document, const Object &root);

// Adds the destination names used inside one object (not following references).
void referenced_names(const Object &object, std::unordered_set<std::string> &referenced);

} // namespace folvex_optimize::links

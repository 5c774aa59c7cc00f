#pragma once
// The document outline (bookmarks): listing it in reading order with target pages, and adding,
// moving, deleting, renaming and re-targeting bookmarks. A bookmark is addressed by its index
// path, the zero-based position among its siblings at each level from the top down.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"
#include "folvex/organize/error.h"

namespace folvex_organize::outline {

using IndexPath = std::vector<std::size_t>;
using Visited = std::unordered_set<folvex_cos::object::ObjRef>;

constexpr std::size_t max_dest_nesting = 9;   // names and "D" steps before a destination is lost
constexpr std::size_t max_name_tree_depth = 32; // deeper name-tree nodes are hostile

// One bookmark of a listing.
struct Bookmark {
  IndexPath path;
  std::string title;
  std::optional<std::size_t> page;
  bool open = false;
  folvex_cos::object::ObjRef item;
  friend bool operator==(const Bookmark &, const Bookmark &) = default;
};

// One tagged heading from which a bookmark is made.
struct OutlineEntry {
  std::string title;
  std::size_t page = 0;
  std::optional<folvex_cos::object::ObjRef> element;
  std::uint8_t level = 0;
};

struct OutlineError {
  enum class Kind { NoBookmark, MoveIntoItself, EmptyTitle, NoHeadings, Organize, Cos };
  Kind kind = Kind::NoBookmark;
  IndexPath path;           // NoBookmark
  OrganizeError organize;   // Organize
  folvex_cos::CosError cos; // Cos

  static OutlineError no_bookmark(IndexPath path) { return {Kind::NoBookmark, std::move(path), {}, {}}; }
  static OutlineError of(Kind kind) { return {kind, {}, {}, {}}; }
  static OutlineError from_organize(OrganizeError e) { return {Kind::Organize, {}, std::move(e), {}}; }
  static OutlineError from_cos(folvex_cos::CosError e) { return {Kind::Cos, {}, {}, std::move(e)}; }

  std::string message() const;
  bool operator==(const OutlineError &) const = default;
};

template <class T> using Result = std::expected<T, OutlineError>;

// The lookup state of one listing: page references to indices, and the named destinations of
// the "Dests" name tree, read on first use.
class Targets {
public:
  explicit Targets(const folvex_cos::document::Document &document);
  std::optional<folvex_cos::object::Object> named(const folvex_cos::document::Document &document,
                                                  std::string_view name);
  const std::map<folvex_cos::object::ObjRef, std::size_t> &pages() const { return pages_; }
  std::size_t page_count() const { return count_; }

private:
  std::map<folvex_cos::object::ObjRef, std::size_t> pages_;
  std::size_t count_ = 0;
  std::optional<std::map<std::string, folvex_cos::object::Object>> names_;
};

// The catalog's "Outlines" when it is a reference.
std::optional<folvex_cos::object::ObjRef>
outline_root(const folvex_cos::document::Document &document);
// The node's items along "First" and "Next"; an item already in visited ends the chain.
std::vector<folvex_cos::object::ObjRef> children_of(const folvex_cos::document::Document &document,
                                                    folvex_cos::object::ObjRef node,
                                                    Visited &visited);
// The item at the path and its parent.
Result<std::pair<folvex_cos::object::ObjRef, folvex_cos::object::ObjRef>>
resolve_path(const folvex_cos::document::Document &document, std::span<const std::size_t> path);
// The item at the path; for the empty path the outline root, made when missing.
Result<folvex_cos::object::ObjRef> container(folvex_cos::document::Document &document,
                                             std::span<const std::size_t> path);

struct Listing {
  std::vector<Bookmark> bookmarks;
  std::optional<std::size_t> next_offset; // where to continue; none when the walk ended
};
// Up to limit bookmarks in reading order after skipping offset; depth 0 is the top level only.
Listing list(const folvex_cos::document::Document &document, std::size_t max_depth,
             std::size_t offset, std::size_t limit);

// [page /XYZ null null null] for a page of the document.
Result<folvex_cos::object::Array> destination(const folvex_cos::document::Document &document,
                                              std::size_t page);
folvex_cos::object::Array go_to(folvex_cos::object::ObjRef page);
std::optional<std::size_t> page_of_dest(const folvex_cos::document::Document &document,
                                        Targets &targets, const folvex_cos::object::Object &value,
                                        std::size_t nesting);

Result<IndexPath> add_bookmark(folvex_cos::document::Document &document,
                               std::span<const std::size_t> parent, std::size_t position,
                               std::string_view title, std::size_t page);
Result<IndexPath> move_bookmark(folvex_cos::document::Document &document,
                                std::span<const std::size_t> path,
                                std::span<const std::size_t> new_parent, std::size_t position);
Result<void> delete_bookmark(folvex_cos::document::Document &document,
                             std::span<const std::size_t> path);
Result<void> rename_bookmark(folvex_cos::document::Document &document,
                             std::span<const std::size_t> path, std::string_view title);
Result<void> set_bookmark_page(folvex_cos::document::Document &document,
                               std::span<const std::size_t> path, std::size_t page);
// A new top bookmark, placed first, with the headings nested beneath it by level; gives [0].
Result<IndexPath> add_bookmark_tree(folvex_cos::document::Document &document,
                                    std::string_view top_title,
                                    std::span<const OutlineEntry> entries);

// Sets (or with none removes) one key of an item, writing only when the value changes.
Result<void> put(folvex_cos::document::Document &document, folvex_cos::object::ObjRef item,
                 std::string_view key, std::optional<folvex_cos::object::Object> value);
// Chains the children under the parent through "Parent", "Prev", "Next", "First" and "Last".
Result<void> relink(folvex_cos::document::Document &document, folvex_cos::object::ObjRef parent,
                    std::span<const folvex_cos::object::ObjRef> children);
// Recomputes every "Count" from the items' open state.
Result<void> recount(folvex_cos::document::Document &document);

} // namespace folvex_organize::outline

template <>
struct fmt::formatter<folvex_organize::outline::OutlineError> : fmt::formatter<std::string> {
  // Defined beside the type, so that this header needs only fmt's core.
  fmt::format_context::iterator format(const folvex_organize::outline::OutlineError &e,
                                       fmt::format_context &ctx) const;
};

#pragma once
// Copying objects of one document into another under new numbers, each source object once, and
// moving destinations onto copied pages.
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_organize::import {

constexpr std::size_t max_dest_depth = 4;       // resolution steps of a destination
constexpr std::size_t max_name_tree_depth = 32; // name-tree levels below the root

using RefMap = std::unordered_map<folvex_cos::object::ObjRef, folvex_cos::object::ObjRef>;

// What an annotation copied with deferred links held in "A" and "Dest", as the source wrote it;
// the copy holds a null in their place until the importer maps them.
struct LinkValues {
  std::optional<folvex_cos::object::Object> action;
  std::optional<folvex_cos::object::Object> destination;
};

class Copier {
public:
  explicit Copier(const folvex_cos::document::Document &source) : source(&source) {}

  // The copy of a source object; nothing for a page or page-tree node that is not in page_map
  // (a reference to it is copied as null), so that no value drags the source's pages along.
  // Whatever the reference reaches is copied before this returns.
  std::optional<folvex_cos::object::ObjRef> copy_ref(folvex_cos::document::Document &target,
                                                     folvex_cos::object::ObjRef reference);
  folvex_cos::object::Object copy_value(folvex_cos::document::Document &target,
                                        const folvex_cos::object::Object &value,
                                        std::optional<folvex_cos::object::ObjRef> own);
  folvex_cos::object::Dict copy_dict(folvex_cos::document::Document &target,
                                     const folvex_cos::object::Dict &dict,
                                     std::optional<folvex_cos::object::ObjRef> own);
  // An explicit destination array on a copied page, or nothing; the destination as the source
  // writes it (a name, a reference, a dictionary with "D", an array).
  std::optional<folvex_cos::object::Array>
  map_dest_depth(const folvex_cos::object::Object &destination, std::size_t depth) const;

  std::vector<folvex_cos::object::ObjRef> annotations;
  std::vector<folvex_cos::object::ObjRef> fields;
  std::vector<std::pair<folvex_cos::object::ObjRef, folvex_cos::object::ObjRef>> layers;
  const folvex_cos::document::Document *source;
  RefMap object_map;
  RefMap page_map;
  // Set by an importer that maps link values itself: an annotation copied as an indirect object
  // keeps its source "A" and "Dest" in link_values (its copy holds null there). Otherwise they
  // are copied like any other value, so that no source number survives into the target.
  bool defer_links = false;
  std::unordered_map<folvex_cos::object::ObjRef, LinkValues> link_values;

private:
  // Copies the objects reserved but not yet copied; the outermost call drains them, so that a
  // long chain of references takes no stack.
  void drain(folvex_cos::document::Document &target);
  std::optional<folvex_cos::object::ObjRef> reserve(folvex_cos::document::Document &target,
                                                    folvex_cos::object::ObjRef reference);
  // The copy of a value; nothing when it is to be left out (a page that was not imported, a
  // go-to action whose target was not imported).
  std::optional<folvex_cos::object::Object> copy_inner(folvex_cos::document::Document &target,
                                                       const folvex_cos::object::Object &value,
                                                       std::optional<folvex_cos::object::ObjRef> own);
  // Whether a kid of a form field stays in the copy: a widget only when a copied page lists it,
  // a field node only when one of its kids stays (pages are being copied).
  bool kid_kept(const folvex_cos::object::Object &kid, std::size_t depth);
  std::vector<std::pair<folvex_cos::object::ObjRef, folvex_cos::object::ObjRef>> pending_;
  std::unordered_set<folvex_cos::object::ObjRef> blocked_;
  // The annotations the copied source pages list, gathered when first asked for.
  std::optional<std::unordered_set<folvex_cos::object::ObjRef>> on_copied_pages_;
  std::size_t active_ = 0;
};

// The destination stored under the name in the catalog's "Dests" or its "Dests" name tree.
std::optional<folvex_cos::object::Object> named_dest(const folvex_cos::document::Document &document,
                                                     std::string_view name);
// The value under the key in the name tree at the node; each node is searched once.
std::optional<folvex_cos::object::Object>
name_tree_lookup(const folvex_cos::document::Document &document,
                 const folvex_cos::object::Object &node, std::string_view key, std::size_t depth);

} // namespace folvex_organize::import

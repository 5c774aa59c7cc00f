#pragma once
// Flattening in a tagged document: the drawing of an annotation that a structure element named
// becomes that element's marked content, so that what the field or comment showed stays tagged
// where it was; any other drawing is marked as an artifact. Untagged drawings would be page
// content that belongs to nothing.
#include <expected>
#include <map>
#include <optional>
#include <string>

#include "folvex/cos/document.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"

namespace folvex_edit::flatten_tags {

class PageTags {
public:
  // None when the document has no structure tree: drawings stay as they are.
  static std::optional<PageTags> of(const folvex_cos::document::Document &document,
                                    folvex_cos::object::ObjRef page,
                                    const folvex_cos::object::Dict &page_dict);

  // The drawing of one annotation (none: written in place in /Annots), wrapped.
  std::string wrap(const folvex_cos::document::Document &document,
                   const folvex_cos::object::Dict &annotation,
                   std::optional<folvex_cos::object::ObjRef> annotation_ref,
                   const std::string &drawing);

  // Stores the elements that took drawings and the page's marked-content parents.
  std::expected<void, folvex_cos::CosError> store(folvex_cos::document::Document &document) const;

private:
  folvex_cos::object::ObjRef page_{};
  folvex_cos::object::Dict parent_tree_; // the tree's root node, for looking keys up
  // The page's array of marked-content parents and where it is stored: its own object, or the
  // pair `pair_index` of the number-tree node object `node`.
  std::optional<folvex_cos::object::Array> parents_;
  std::optional<folvex_cos::object::ObjRef> parents_object_;
  std::optional<folvex_cos::object::ObjRef> node_;
  std::size_t pair_index_ = 0;
  std::map<folvex_cos::object::ObjRef, folvex_cos::object::Dict> elements_; // changed ones
};

} // namespace folvex_edit::flatten_tags

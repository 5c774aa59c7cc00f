// Tagging flattened drawings: the parent tree tells which element named an annotation (by its
// /StructParent) and which elements own the page's marked content (by the page's
// /StructParents); the drawing takes the next marked-content identifier of the page.
#include "flatten_tags.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "folvex/model/struct_tree.h"

namespace folvex_edit::flatten_tags {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr std::size_t max_number_tree_depth = 32; // deeper parent trees are hostile
constexpr std::size_t max_new_mcid = 1000000;     // a larger page array is hostile or broken

// One pair of a number tree: its value, and the object that holds the pair (none: a node
// written in place).
struct NumberPair {
  Object value;
  std::optional<ObjRef> holder;
  std::size_t index = 0; // of the key within the holder's /Nums
};

std::optional<NumberPair> number_pair(const Document &document, const Dict &node,
                                      std::optional<ObjRef> holder, std::int64_t key,
                                      std::size_t depth, std::unordered_set<ObjRef> &visited) {
  if (depth > max_number_tree_depth)
    return std::nullopt;
  if (const Object *nums = node.get("Nums")) {
    const bool direct = nums->as_array() != nullptr;
    const auto followed = document.resolve(*nums);
    if (const Array *pairs = followed->as_array()) {
      for (std::size_t i = 0; i + 1 < pairs->size(); i += 2)
        if ((*pairs)[i].as_int() == key)
          return NumberPair{(*pairs)[i + 1], direct ? holder : std::nullopt, i};
    }
  }
  const Object *kids = node.get("Kids");
  if (kids == nullptr)
    return std::nullopt;
  const auto followed = document.resolve(*kids);
  const Array *array = followed->as_array();
  if (array == nullptr)
    return std::nullopt;
  for (const Object &kid : *array) {
    const auto ref = kid.as_ref();
    if (ref && !visited.insert(*ref).second)
      continue;
    const auto object = document.resolve(kid);
    const Dict *child = object->dict_or_stream_dict();
    if (child == nullptr)
      continue;
    if (auto found = number_pair(document, *child, ref, key, depth + 1, visited))
      return found;
  }
  return std::nullopt;
}

std::optional<NumberPair> look_up(const Document &document, const Dict &tree,
                                  std::optional<ObjRef> holder, std::int64_t key) {
  std::unordered_set<ObjRef> visited;
  return number_pair(document, tree, holder, key, 0, visited);
}

// Whether a kid is an object reference (in place or its own object) to the annotation.
bool names_annotation(const Document &document, const Object &kid, ObjRef annotation) {
  const Dict *dict = kid.as_dict();
  folvex_cos::document::SharedObject loaded;
  if (dict == nullptr && kid.as_ref()) {
    loaded = document.get(kid.as_ref()->num);
    dict = loaded->dict_or_stream_dict();
  }
  return dict != nullptr && dict->name("Type") == "OBJR" && dict->reference("Obj") == annotation;
}

// The element's role as a marked-content tag, when it is a plain word; else "Span".
std::string tag_of(const Dict &element) {
  const auto s = element.name("S");
  if (!s || s->empty() ||
      !std::all_of(s->begin(), s->end(), [](unsigned char c) { return std::isalnum(c) != 0; }))
    return "Span";
  return std::string(*s);
}

} // namespace

std::optional<PageTags> PageTags::of(const Document &document, ObjRef page, const Dict &page_dict) {
  const auto root = folvex_model::struct_tree::root(document);
  if (!root)
    return std::nullopt;
  const Dict *tree_dict = &root->dict;
  PageTags tags;
  tags.page_ = page;
  const Object *parent_tree = tree_dict->get("ParentTree");
  const auto followed = parent_tree ? document.resolve(*parent_tree) : nullptr;
  const Dict *parent_dict = followed ? followed->dict_or_stream_dict() : nullptr;
  const auto key = page_dict.int_value("StructParents");
  if (parent_dict == nullptr || !key)
    return tags; // nothing to attach to: every drawing becomes an artifact
  tags.parent_tree_ = *parent_dict;
  const auto pair = look_up(document, *parent_dict, parent_tree->as_ref(), *key);
  if (!pair)
    return tags;
  const auto array_object = document.resolve(pair->value);
  const Array *array = array_object->as_array();
  if (array == nullptr)
    return tags;
  if (const auto ref = pair->value.as_ref()) {
    tags.parents_object_ = ref;
  } else if (pair->holder) {
    tags.node_ = pair->holder;
    tags.pair_index_ = pair->index;
  } else {
    return tags; // written inside a node written in place: left alone
  }
  tags.parents_ = *array;
  return tags;
}

std::string PageTags::wrap(const Document &document, const Dict &annotation,
                           std::optional<ObjRef> annotation_ref, const std::string &drawing) {
  const std::string artifact = fmt::format("/Artifact BMC\n{}EMC\n", drawing);
  const auto key = annotation.int_value("StructParent");
  if (!annotation_ref || !key || !parents_ || parents_->size() >= max_new_mcid)
    return artifact;
  const auto pair = look_up(document, parent_tree_, std::nullopt, *key);
  const auto element_ref = pair ? pair->value.as_ref() : std::nullopt;
  if (!element_ref)
    return artifact;
  auto known = elements_.find(*element_ref);
  if (known == elements_.end()) {
    const auto object = document.get(element_ref->num);
    const Dict *dict = object->dict_or_stream_dict();
    if (dict == nullptr || !dict->contains("S"))
      return artifact;
    known = elements_.emplace(*element_ref, *dict).first;
  }
  Dict &element = known->second;
  const std::int64_t mcid = static_cast<std::int64_t>(parents_->size());
  parents_->push_back(Object(*element_ref));
  // The element's kid becomes the drawing's marked content, in the reference's place.
  Object kid(mcid);
  if (element.reference("Pg") != page_) {
    Dict reference;
    reference.set("Type", Object::name("MCR"));
    reference.set("Pg", Object(page_));
    reference.set("MCID", Object(mcid));
    kid = Object(std::move(reference));
  }
  Array kids;
  if (const Object *k = element.get("K"))
    kids = k->as_array() ? *k->as_array() : Array{*k};
  bool replaced = false;
  for (Object &existing : kids) {
    if (!replaced && names_annotation(document, existing, *annotation_ref)) {
      existing = kid;
      replaced = true;
    }
  }
  if (!replaced)
    kids.push_back(kid);
  element.set("K", Object(std::move(kids)));
  return fmt::format("/{} <</MCID {}>> BDC\n{}EMC\n", tag_of(element), mcid, drawing);
}

std::expected<void, folvex_cos::CosError> PageTags::store(Document &document) const {
  for (const auto &[ref, dict] : elements_)
    if (auto stored = document.update_dict(ref, [&](Dict &d) { d = dict; }); !stored)
      return stored;
  if (elements_.empty() || !parents_)
    return {};
  if (parents_object_) {
    document.set(parents_object_->num, parents_object_->gen, Object(*parents_));
    return {};
  }
  return document.update_dict(*node_, [&](Dict &node) {
    if (Object *nums = node.get_mut("Nums"))
      if (Array *pairs = nums->as_array_mut(); pairs && pair_index_ + 1 < pairs->size())
        (*pairs)[pair_index_ + 1] = Object(*parents_);
  });
}

} // namespace folvex_edit::flatten_tags

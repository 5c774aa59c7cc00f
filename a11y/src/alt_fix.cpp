// The two figure fixes: alternate text, and marking a figure decorative. Only the content
// streams that hold one of the figure's sequences are rewritten, each in its place.
#include <algorithm>
#include <functional>
#include <set>

#include "folvex/a11y/alt.h"
#include "folvex/a11y/content.h"
#include "folvex/content/content_stream.h"
#include "folvex/cos/utf8.h"
#include "folvex/model/pages.h"

namespace folvex_a11y::alt {

namespace {

using folvex_cos::CosError;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;

// Changes a figure in place: set_alt() edits only its Alt entry, while mark_decorative() works
// through page content, parent tree and structure tree in that order. Both start with
// check_figure(), so nothing is touched unless the object is a figure of a tagged document.
// Dictionary changes go through store_dict(), which turns an object-layer error into an AltError.
// Objects read from the document are copied before they are altered, and the copy is stored back.
// There is no rollback: a step that fails leaves the earlier ones done.
bool refers_to(const Object &object, ObjRef target) { return object.as_ref() == target; }

// Stores a changed copy of the dictionary (or stream dictionary) of `ref`.
std::expected<void, AltError> store_dict(folvex_cos::document::Document &document, ObjRef ref,
                                         const std::function<void(Dict &)> &change) {
  if (auto done = document.update_dict(ref, change); !done)
    return std::unexpected(AltError::from_cos(done.error()));
  return {};
}

// The content with every BDC of the figure's MCIDs turned into "/Artifact BMC"; none when no
// operator changed.
std::optional<folvex_cos::bytes::Buffer> as_artifacts(std::span<const std::uint8_t> bytes,
                                                      const std::set<std::int64_t> &ids) {
  auto parsed = folvex_content::parse(bytes);
  bool changed = false;
  for (auto &op : parsed.ops) {
    if (op.operator_ != "BDC" || op.operands.size() < 2)
      continue;
    const Dict *props = op.operands[1].as_dict();
    const Object *mcid = props ? props->get("MCID") : nullptr;
    const auto id = mcid ? mcid->as_int() : std::nullopt;
    if (!id || !ids.contains(*id))
      continue;
    op = folvex_content::Op::make("BMC", {Object::name("Artifact")});
    changed = true;
  }
  // Answering none lets the caller keep the original stream instead of storing an equal copy.
  if (!changed)
    return std::nullopt;
  return folvex_content::serialize_ops(parsed.ops);
}

// A new stream holding the rewritten content of `stream`, when it holds any of the sequences;
// a stream that does not decode is left as it is.
std::optional<ObjRef> rewritten(folvex_cos::document::Document &document, const Stream &stream,
                                const std::set<std::int64_t> &ids) {
  auto data = stream.decoded_strict();
  if (!data)
    return std::nullopt;
  auto bytes = as_artifacts(*data, ids);
  if (!bytes)
    return std::nullopt;
  // The result gets a new object number and the old stream is not altered, so another page that
  // shares it keeps its tags.
  return document.add(Object(Stream::flate({}, *bytes)));
}

// Rewrites the page's streams; answers whether any changed.
std::expected<bool, AltError> mark_page(folvex_cos::document::Document &document, ObjRef page_ref,
                                        const std::set<std::int64_t> &ids) {
  const auto page_object = document.get(page_ref.num);
  const Dict *page = page_object->dict_or_stream_dict();
  const Object *contents = page ? page->get("Contents") : nullptr;
  if (!contents)
    return false;
  const auto resolved = document.resolve(*contents);
  std::optional<Object> replacement;
  if (const auto *stream = resolved->as_stream()) {
    if (const auto ref = rewritten(document, *stream, ids))
      replacement = Object(*ref);
  } else if (const auto *array = resolved->as_array()) {
    // Works on a copy of the array in which only the changed streams are exchanged: [7 0 R 8 0 R]
    // with a match in stream 8 alone becomes, say, [7 0 R 30 0 R]. The order must hold, as the
    // streams are read as one content.
    Array items = *array;
    bool changed = false;
    for (Object &item : items) {
      const auto element = document.resolve(item);
      const auto *stream = element->as_stream();
      if (!stream)
        continue;
      if (const auto ref = rewritten(document, *stream, ids)) {
        item = Object(*ref);
        changed = true;
      }
    }
    if (changed)
      replacement = Object(std::move(items));
  }
  if (!replacement)
    return false;
  // Contents is set on the page itself, even where it was a reference to an array, so that array
  // object stays as it was for other users.
  if (auto stored =
          store_dict(document, page_ref, [&](Dict &d) { d.set("Contents", *replacement); });
      !stored)
    return std::unexpected(stored.error());
  return true;
}

// The figure taken out of its parent's K.
std::expected<void, AltError> detach(folvex_cos::document::Document &document, const Dict &figure,
                                     ObjRef figure_ref) {
  // Without a parent, or when the parent has no K, there is nothing to detach from, and that
  // counts as success.
  const auto parent_ref = figure.reference("P");
  if (!parent_ref)
    return {};
  const auto parent = document.get(parent_ref->num);
  const Dict *parent_dict = parent->dict_or_stream_dict();
  const Object *k = parent_dict ? parent_dict->get("K") : nullptr;
  if (!k)
    return {};
  Object kids;
  // K may be a single kid instead of an array; removing that one leaves an empty array.
  if (refers_to(*k, figure_ref)) {
    kids = Object(Array{});
  } else if (const auto *array = k->as_array()) {
    Array kept;
    // Every reference to the figure is dropped, not just the first, and the other kids keep their
    // order, which is the reading order.
    for (const Object &item : *array)
      if (!refers_to(item, figure_ref))
        kept.push_back(item);
    kids = Object(std::move(kept));
  } else {
    return {};
  }
  return store_dict(document, *parent_ref, [&](Dict &d) { d.set("K", kids); });
}

} // namespace

// The type is compared after role mapping, so an element of type Image passes when the role map
// sends Image to Figure. An object that is not a dictionary, or has no S, gives NotFigure. The
// dictionary is returned as a copy, so callers can go on using it while they change the document.
std::expected<Dict, AltError> check_figure(const folvex_cos::document::Document &document,
                                           std::uint32_t object, std::uint16_t) {
  const auto root = tree_root(document);
  if (!root)
    return std::unexpected(AltError::no_tags());
  const auto found = document.get(object);
  const Dict *dict = found->dict_or_stream_dict();
  const auto s = dict ? dict->name("S") : std::nullopt;
  if (!s || standard(document, content::Walk::sub(document, *root, "RoleMap"), *s) != "Figure")
    return std::unexpected(AltError::not_figure(object));
  return *dict;
}

std::expected<void, AltError> set_alt(folvex_cos::document::Document &document,
                                      std::uint32_t object, std::uint16_t generation,
                                      std::optional<std::string_view> text) {
  if (auto figure = check_figure(document, object, generation); !figure)
    return std::unexpected(figure.error());
  // No text and blank text both end up as an empty view, which removes Alt below: "  Sales chart "
  // is stored as "Sales chart", and "   " deletes the entry.
  const std::string_view value =
      text ? folvex_cos::utf8::trim_white_space(*text) : std::string_view();
  return store_dict(document, {object, generation}, [&](Dict &d) {
    if (value.empty())
      d.remove("Alt");
    else
      d.set("Alt", Object(folvex_cos::object::PdfString::text(value)));
  });
}

std::expected<void, AltError> clear_parent_tree(folvex_cos::document::Document &document,
                                                std::int64_t key, std::uint32_t object,
                                                std::uint16_t generation) {
  const auto root = tree_root(document);
  const auto tree_ref = root ? root->reference("ParentTree") : std::nullopt;
  if (!tree_ref)
    return {};
  const auto tree = document.get(tree_ref->num);
  const Dict *tree_dict = tree->dict_or_stream_dict();
  const Object *nums_entry = tree_dict ? tree_dict->get("Nums") : nullptr;
  const auto *nums = nums_entry ? nums_entry->as_array() : nullptr;
  if (!nums)
    return {};
  const ObjRef figure{object, generation};
  // Entries are set to null, not erased, because the MCID is the index into this array. Clearing
  // 21 0 R in [20 0 R 21 0 R 22 0 R] leaves 22 0 R at index 2, where MCID 2 looks for it.
  auto cleared = [&](Array &items) {
    for (Object &item : items)
      if (refers_to(item, figure))
        item = Object();
  };
  Array walked = *nums;
  // Nums is a flat list of key and value pairs, hence the step of two; the bound skips a last key
  // without a value. In [0 12 0 R 1 13 0 R], key 1 is found at i = 2 and its value at 3.
  for (std::size_t i = 0; i + 1 < walked.size(); i += 2) {
    const auto pair_key = walked[i].as_int();
    if (!pair_key || *pair_key != key)
      continue;
    Object &value = walked[i + 1];
    // A direct array is edited inside `walked` and reaches the document with the final store.
    if (auto *array = value.as_array_mut()) {
      cleared(*array);
    } else if (const auto ref = value.as_ref()) {
      // An array behind a reference is stored back under its own number, so the reference in Nums
      // stays valid.
      const auto target = document.get(ref->num);
      if (const auto *array = target->as_array()) {
        Array copy = *array;
        cleared(copy);
        document.set(ref->num, ref->gen, Object(std::move(copy)));
      }
    }
  }
  return store_dict(document, *tree_ref, [&](Dict &d) { d.set("Nums", Object(walked)); });
}

std::expected<void, AltError> mark_decorative(folvex_cos::document::Document &document,
                                              std::uint32_t object, std::uint16_t generation) {
  auto figure = check_figure(document, object, generation);
  if (!figure)
    return std::unexpected(figure.error());
  const ObjRef figure_ref{object, generation};
  const auto ids_list = mcids(*figure);
  // A set, since an MCID may be repeated in K and each BDC is looked up in it.
  const std::set<std::int64_t> ids(ids_list.begin(), ids_list.end());
  std::optional<ObjRef> page = figure->reference("Pg");
  // Pg may be given on an ancestor only; elements() passes it down. The search starts at the tree
  // root, so it has to run while the figure is still attached.
  if (!page)
    for (const Element &element : elements(document))
      if (element.ref.num == object) {
        page = element.page;
        break;
      }
  // A figure without MCIDs of its own or without a page has no content to rewrite and is only
  // detached.
  if (page && !ids.empty()) {
    const auto pages = folvex_model::pages::pages(document);
    // Pg must name a page of the page tree; otherwise its object is left alone.
    const bool known =
        std::any_of(pages.begin(), pages.end(), [&](const auto &p) { return p.id == *page; });
    if (known) {
      auto changed = mark_page(document, *page, ids);
      if (!changed)
        return std::unexpected(changed.error());
      // The parent tree is cleared only once a sequence has really become an artifact.
      // StructParents is the page's key into that tree; a page without an integer there has no
      // entry to clear.
      if (*changed) {
        const auto page_object = document.get(page->num);
        const Dict *page_dict = page_object->dict_or_stream_dict();
        const Object *key = page_dict ? page_dict->get("StructParents") : nullptr;
        if (const auto k = key ? key->as_int() : std::nullopt)
          if (auto done = clear_parent_tree(document, *k, object, generation); !done)
            return done;
      }
    }
  }
  // Comes last, so an error in the steps above leaves the figure in the structure tree.
  return detach(document, *figure, figure_ref);
}

} // namespace folvex_a11y::alt

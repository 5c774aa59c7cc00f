// Counting the hidden information of a document: the catalog and its sub-dictionaries, name
// trees, outlines, and the nine counts of the scan.
#include <algorithm>

#include "folvex/forms/read.h"
#include "folvex/model/pages.h"
#include "folvex/redact/marks.h"
#include "folvex/redact/sanitize.h"
#include "sanitize_parts.h"

namespace folvex_redact::sanitize {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The switch has no default, so a value outside the enumeration falls through to the empty text at
// the end.
std::string_view label(Hidden kind) {
  switch (kind) {
  case Hidden::Metadata:
    return "Metadata";
  case Hidden::FileAttachments:
    return "File attachments";
  case Hidden::Comments:
    return "Comments and markups";
  case Hidden::FormFields:
    return "Form fields";
  case Hidden::HiddenText:
    return "Hidden text";
  case Hidden::HiddenLayers:
    return "Hidden layers";
  case Hidden::Bookmarks:
    return "Bookmarks";
  case Hidden::LinksAndScripts:
    return "Links, actions and JavaScripts";
  case Hidden::PrivateData:
    return "Private data of other applications";
  }
  return {};
}

// Needs /Root to be a reference, because the removal stores the changed catalog back under it. The
// dictionary is a copy; editing it does not touch the document.
std::optional<std::pair<ObjRef, Dict>> catalog(const Document &document) {
  const Object *root = document.trailer.get("Root");
  const auto ref = root != nullptr ? root->as_ref() : std::nullopt;
  if (!ref)
    return std::nullopt;
  const auto object = document.get(ref->num);
  const Dict *dict = object->dict_or_stream_dict();
  if (dict == nullptr)
    return std::nullopt;
  return std::pair{*ref, *dict};
}

// Follows the entry if it is a reference and returns a copy, so a caller that edits the result
// must set it back. A missing entry and one that is no dictionary both give nothing.
std::optional<Dict> sub(const Document &document, const Dict &dict, std::string_view key) {
  const Object *value = dict.get(key);
  if (value == nullptr)
    return std::nullopt;
  const auto followed = document.resolve(*value);
  if (const Dict *d = followed->dict_or_stream_dict())
    return *d;
  return std::nullopt;
}

// Starts with an empty visited set, so the node passed in is not itself guarded against a kid
// leading back to it; tree_count seeds the set for that.
std::size_t name_tree_len(const Document &document, const Dict &node, std::size_t depth) {
  Visited visited;
  return name_tree_len(document, node, depth, visited);
}

std::size_t name_tree_len(const Document &document, const Dict &node, std::size_t depth,
                          Visited &visited) {
  // Nodes below the limit add nothing, which also ends nesting through direct kids that have no
  // object number to remember.
  if (depth > max_name_tree_depth)
    return 0;
  std::size_t count = 0;
  if (const Object *names = node.get("Names")) {
    const auto followed = document.resolve(*names);
    // The array alternates names and values, so six elements are three entries; an unpaired
    // seventh is ignored by the integer division.
    if (const Array *array = followed->as_array())
      count += array->size() / 2;
  }
  const Object *kids = node.get("Kids");
  if (kids == nullptr)
    return count;
  const auto followed = document.resolve(*kids);
  const Array *array = followed->as_array();
  if (array == nullptr)
    return count;
  for (const Object &kid : *array) {
    // A node listed twice (or looped back to) would be walked once per path to it.
    if (const auto r = kid.as_ref(); r && !visited.insert(r->num).second)
      continue;
    const auto object = document.resolve(kid);
    if (const Dict *child = object->dict_or_stream_dict())
      count += name_tree_len(document, *child, depth + 1, visited);
  }
  return count;
}

// Counts with a visited set of its own, for callers that have none to share.
std::size_t outline_len(const Document &document, const Object *first, std::size_t depth) {
  Visited visited;
  return outline_len(document, first, depth, visited);
}

// Siblings are walked in a loop and children by recursion, so a long flat list does not deepen the
// stack. A missing /First arrives as null and counts zero, which ends the recursion at the leaves.
std::size_t outline_len(const Document &document, const Object *first, std::size_t depth,
                        Visited &visited) {
  if (first == nullptr || depth > max_outline_depth)
    return 0;
  std::size_t count = 0;
  Object item = *first;
  // Bounds the chain as well, since direct items carry no number for the visited set.
  for (std::size_t n = 0; n < max_outline_siblings; ++n) {
    // An item met again (its own "First", a "Next" looping back) ends the chain.
    if (const auto r = item.as_ref(); r && !visited.insert(r->num).second)
      break;
    const auto object = document.resolve(item);
    const Dict *dict = object->dict_or_stream_dict();
    if (dict == nullptr)
      break;
    // One for the item plus all that lies below it. Two top items, the first with three children,
    // give (1 + 3) + (1 + 0) = 5.
    count += 1 + outline_len(document, dict->get("First"), depth + 1, visited);
    const Object *next = dict->get("Next");
    if (next == nullptr)
      break;
    item = *next;
  }
  return count;
}

namespace parts {

std::string_view subtype(const Dict &annotation) {
  const Object *value = annotation.get("Subtype");
  if (value == nullptr)
    return {};
  return value->as_name().value_or(std::string_view{});
}

// The scan and the removal both decide by this list what a comment is. A subtype added here needs
// its own branch in removed_kind, or it is neither counted as a comment nor removed.
bool excluded(std::string_view subtype) {
  return subtype == "Link" || subtype == "Popup" || subtype == "Redact" || subtype == "Widget" ||
         subtype == "FileAttachment";
}

std::size_t tree_count(const Document &document, const std::optional<Dict> &names,
                       std::string_view key) {
  if (!names)
    return 0;
  const auto tree = sub(document, *names, key);
  if (!tree)
    return 0;
  // The root's own number goes in first, so a kid pointing back at it is skipped. A root 12 0 R
  // with four entries that lists 12 0 R among its kids counts 4, not 8.
  Visited visited;
  if (const Object *value = names->get(key); value != nullptr && value->as_ref())
    visited.insert(value->as_ref()->num);
  return name_tree_len(document, *tree, 0, visited);
}

std::vector<ObjRef> scripted_fields(const Document &document) {
  std::vector<ObjRef> out;
  for (const auto &field : folvex_forms::fields_with_adopted(document).fields) {
    // When a widget has the field's own id, the two are one object, and listing it here would
    // count its /AA twice.
    if (std::any_of(field.widgets.begin(), field.widgets.end(),
                    [&](const auto &w) { return w.id == field.id; }))
      continue; // its scripts are counted with the page's annotations
    const auto object = document.get(field.id.num);
    if (const Dict *d = object->dict_or_stream_dict(); d != nullptr && d->contains("AA"))
      out.push_back(field.id);
  }
  return out;
}

} // namespace parts

Report scan(const Document &document) {
  const auto cat = catalog(document);
  // Without a catalog an empty dictionary stands in, so the counts taken from the root come out as
  // zero and need no special case.
  const Dict root = cat ? cat->second : Dict{};
  const auto pages = folvex_model::pages::pages(document);
  // Direct and referenced annotations are gathered alike, once, and the tests below run over these
  // copies.
  std::vector<Dict> annotations;
  for (const auto &page : pages) {
    for (const Object &entry : annots_of(document, page.dict)) {
      const auto object = document.resolve(entry);
      if (const Dict *d = object->dict_or_stream_dict())
        annotations.push_back(*d);
    }
  }
  const auto names = sub(document, root, "Names");
  // Counts pages that have the key, not what is stored under it.
  const auto pages_with = [&](std::string_view key) {
    return static_cast<std::size_t>(std::count_if(
        pages.begin(), pages.end(), [&](const auto &p) { return p.dict.contains(key); }));
  };
  const auto annotations_where = [&](auto test) {
    return static_cast<std::size_t>(std::count_if(annotations.begin(), annotations.end(), test));
  };

  std::size_t metadata = 0;
  if (const Object *info = document.trailer.get("Info")) {
    const auto followed = document.resolve(*info);
    // Each key of the information dictionary counts as one. Five keys, a catalog /Metadata and two
    // pages with their own make 8.
    if (const Dict *d = followed->dict_or_stream_dict())
      metadata += d->size();
  }
  metadata += (root.contains("Metadata") ? 1 : 0) + pages_with("Metadata");

  const std::size_t attachments =
      parts::tree_count(document, names, "EmbeddedFiles") +
      annotations_where([](const Dict &a) { return parts::subtype(a) == "FileAttachment"; });
  // Whatever is not excluded is a comment, including annotations of unknown subtype or none.
  const std::size_t comments =
      annotations_where([](const Dict &a) { return !parts::excluded(parts::subtype(a)); });
  const std::size_t fields = folvex_forms::fields_with_adopted(document).fields.size();

  // The pass runs on a throwaway copy: nothing it does reaches the document.
  Document copy = document.clone();
  // A pass that fails counts as zero, so the scan itself still returns a report.
  const std::size_t hidden_text = content_pass(copy, true, false, false).value_or(0);
  std::size_t hidden_groups = hidden_layers(document).size();
  // The second copy is made only if there are hidden groups. It is a fresh one, so the text pass
  // above does not influence this count, which is the groups plus what the pass finds.
  if (hidden_groups != 0) {
    Document other = document.clone();
    hidden_groups += content_pass(other, false, true, false).value_or(0);
  }

  std::size_t bookmarks = 0;
  if (const auto outlines = sub(document, root, "Outlines")) {
    Visited visited;
    bookmarks = outline_len(document, outlines->get("First"), 0, visited);
  }

  // A sum of separate findings, not of distinct objects: a link that also has /AA adds one here
  // and one more in the actions test below.
  std::size_t links = annotations_where([](const Dict &a) { return parts::subtype(a) == "Link"; });
  if (const Object *open = root.get("OpenAction");
      open != nullptr && document.resolve(*open)->dict_or_stream_dict() != nullptr)
    ++links;
  links += (root.contains("AA") ? 1 : 0) + pages_with("AA");
  // Must match has_actions in the removal, which strips what is counted here.
  links += annotations_where([](const Dict &a) {
    return a.contains("AA") || (parts::subtype(a) == "Widget" && a.contains("A"));
  });
  links += parts::tree_count(document, names, "JavaScript");
  links += parts::scripted_fields(document).size();

  const std::size_t private_data = (root.contains("PieceInfo") ? 1 : 0) + pages_with("PieceInfo");

  // All nine kinds are listed, zeros included; the removal looks them up by kind, so their order
  // does not matter to it.
  return {{Hidden::Metadata, metadata},       {Hidden::FileAttachments, attachments},
          {Hidden::Comments, comments},       {Hidden::FormFields, fields},
          {Hidden::HiddenText, hidden_text},  {Hidden::HiddenLayers, hidden_groups},
          {Hidden::Bookmarks, bookmarks},     {Hidden::LinksAndScripts, links},
          {Hidden::PrivateData, private_data}};
}

} // namespace folvex_redact::sanitize

// Duplicating and replacing pages through the importer.
#include "folvex/organize/page_duplicate.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "folvex/organize/delete.h"
#include "folvex/organize/import.h"
#include "folvex/organize/page_tree.h"

namespace folvex_organize {
namespace {

using folvex_cos::CosError;
using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The entries a replaced page takes over from its copy. Other entries of the target's dictionary,
// such as its annotations, are left as they are.
constexpr std::array<std::string_view, 8> replaced_keys = {
    "Contents", "Resources", "MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox", "Rotate"};

// Fails on the first index at or past the count; an empty list passes.
std::expected<void, OrganizeError> check_duplicate_indices(std::span<const std::size_t> indices,
                                                 std::size_t count) {
  for (const std::size_t index : indices) {
    if (index >= count)
      return std::unexpected(OrganizeError::no_such_page(index));
  }
  return {};
}

// Gives the dictionary to edit, either the object itself or the one a stream carries, and null for
// other kinds of object. The pointer is valid only as long as the given object lives.
Dict *mutable_dict_of(Object &object) {
  if (Dict *dict = object.as_dict_mut())
    return dict;
  return object.as_stream_mut() ? &object.as_stream_mut()->dict : nullptr;
}

} // namespace

// Puts the copies together behind the last chosen page, in document order and one per page.
// Indices 4, 1, 4 become 1, 4, and the copies go in at position 5.
std::expected<void, OrganizeError> duplicate_pages(Document &document,
                                                   std::span<const std::size_t> indices) {
  const auto count = page_count(document);
  if (!count)
    return std::unexpected(count.error());
  // An empty list changes nothing, and it has to leave here because chosen.back() below needs at
  // least one element.
  if (indices.empty())
    return {};
  if (auto checked = check_duplicate_indices(indices, *count); !checked)
    return checked;
  std::vector<std::size_t> chosen(indices.begin(), indices.end());
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  // The importer reads from one document while it writes to the other, so the pages come from a
  // snapshot that the insertion doesn't alter.
  const Document source = document.clone();
  auto imported = import::import_pages(document, source, chosen, chosen.back() + 1);
  if (!imported)
    return std::unexpected(imported.error());
  return {};
}

// Keeps each target page's own object and overwrites its content entries, so references to the
// target page still lead to it. The source pages are imported as temporary pages at the end, their
// entries are carried over, and the temporary pages are deleted.
std::expected<void, OrganizeError> replace_pages(Document &document,
                                                 std::span<const std::size_t> targets,
                                                 const Document &source,
                                                 std::span<const std::size_t> source_pages) {
  const auto count = page_count(document);
  if (!count)
    return std::unexpected(count.error());
  if (auto checked = check_duplicate_indices(targets, *count); !checked)
    return checked;
  // Targets and source pages are paired by position, so the lists must be equally long. Unlike in
  // duplicate_pages, an empty request is an error.
  if (targets.size() != source_pages.size() || targets.empty())
    return std::unexpected(OrganizeError::message_text(
        fmt::format("{} pages can't replace {}", source_pages.size(), targets.size())));
  // Appending behind the last page leaves the target indices, checked against the old count,
  // pointing at the same pages.
  const auto copies = import::import_pages(document, source, source_pages, *count);
  if (!copies)
    return std::unexpected(copies.error());
  // Walked again after the import, so that the list also holds the copies and what they inherit
  // from their new parents.
  const auto pages = walk(document);
  if (!pages)
    return std::unexpected(pages.error());

  for (std::size_t n = 0; n < targets.size(); ++n) {
    const ObjRef copy = (*copies)[n];
    const SharedObject copy_object = document.get(copy.num);
    const Dict *copy_own = copy_object ? copy_object->dict_or_stream_dict() : nullptr;
    const auto listed = std::find_if(pages->begin(), pages->end(),
                                     [&](const PageEntry &page) { return page.reference == copy; });
    const Dict *inherited = listed != pages->end() ? &listed->inherited : nullptr;

    const ObjRef target = (*pages)[targets[n]].reference;
    const SharedObject stored = document.get(target.num);
    Object changed = stored ? *stored : Object();
    Dict *dict = mutable_dict_of(changed);
    if (!dict)
      return std::unexpected(OrganizeError::from_cos(CosError::not_dictionary(target.num, target.gen)));
    // The copy's own value wins over an inherited one. A key found in neither is removed, so that,
    // say, the target's old CropBox doesn't stay on the new content.
    for (const std::string_view key : replaced_keys) {
      const Object *value = copy_own ? copy_own->get(key) : nullptr;
      if (!value && inherited)
        value = inherited->get(key);
      if (value)
        dict->set(key, *value);
      else
        dict->remove(key);
    }
    document.set(target.num, target.gen, std::move(changed));
  }
  // The copies were added for this edit only: nothing else points at them yet.
  std::vector<std::size_t> added(pages->size() - *count);
  // With 10 pages before the import and 2 copies, this lists 10 and 11.
  std::iota(added.begin(), added.end(), *count);
  return delete_pages(document, added);
}

} // namespace folvex_organize

// Removing redaction marks, with their pop-up notes, without applying them.
#include <algorithm>

#include "folvex/model/pages.h"
#include "folvex/redact/marks.h"
#include "page_annots.h"

namespace folvex_redact {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

bool listed(const std::vector<ObjRef> &refs, ObjRef ref) {
  return std::find(refs.begin(), refs.end(), ref) != refs.end();
}

} // namespace

// An element goes when its own reference is in the list, or when its Parent is, which is how a
// pop-up names the annotation it belongs to. With mark 12 removed, both 12 and a pop-up whose
// Parent is 12 match. An element written directly into the array has no reference and stays.
bool goes_with(const Document &document, const Object &element,
               const std::vector<ObjRef> &removed) {
  const auto ref = element.as_ref();
  if (!ref)
    return false;
  if (listed(removed, *ref))
    return true;
  const auto loaded = document.get(ref->num);
  const auto *dict = loaded->dict_or_stream_dict();
  if (dict == nullptr)
    return false;
  const auto parent = dict->reference("Parent");
  return parent && listed(removed, *parent);
}

std::expected<void, RedactError> store_annots(Document &document, ObjRef page, Array kept,
                                              bool drop_when_empty) {
  // Works on a copy of the page object; the document changes at `set`, after the dictionary check
  // has passed.
  Object object = *document.get(page.num);
  folvex_cos::object::Dict *dict = object.as_dict_mut();
  if (dict == nullptr) {
    if (auto *stream = object.as_stream_mut())
      dict = &stream->dict;
  }
  if (dict == nullptr) {
    return std::unexpected(
        RedactError::cos(folvex_cos::CosError::not_dictionary(page.num, page.gen)));
  }
  if (kept.empty() && drop_when_empty) {
    dict->remove("Annots");
  } else {
    dict->set("Annots", Object(std::move(kept)));
  }
  document.set(page.num, page.gen, std::move(object));
  return {};
}

std::expected<std::uint64_t, RedactError>
clear_marks(Document &document, std::optional<std::span<const std::uint64_t>> pages) {
  std::vector<ObjRef> removed;
  for (const Mark &mark : marks(document)) {
    // No page list means every page, while an empty list matches no mark and so ends in the
    // no-marks error below.
    if (pages && std::find(pages->begin(), pages->end(), mark.page) == pages->end())
      continue;
    removed.push_back(mark.annotation);
  }
  if (removed.empty())
    return std::unexpected(RedactError::no_marks());

  // Goes through all pages, not just the chosen ones, so an element tied to a removed mark is
  // found wherever it is listed.
  for (const auto &page : folvex_model::pages::pages(document)) {
    Array kept;
    bool dropped = false;
    for (Object &element : annots_of(document, page.dict)) {
      if (goes_with(document, element, removed)) {
        dropped = true;
      } else {
        kept.push_back(std::move(element));
      }
    }
    // A page that lost nothing is not written back.
    if (!dropped)
      continue;
    // With `false`, an array that becomes empty is stored as an empty Annots.
    if (auto stored = store_annots(document, page.id, std::move(kept), false); !stored) {
      return std::unexpected(stored.error());
    }
  }
  // Counts the marks and not their pop-ups; it is at least 1 here.
  return removed.size();
}

} // namespace folvex_redact

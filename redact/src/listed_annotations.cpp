// The annotations every page lists by reference, for telling which ones an edit took off.
#include "folvex/model/pages.h"
#include "folvex/redact/marks.h"
#include "page_annots.h"

namespace folvex_redact {

std::set<folvex_cos::object::ObjRef>
listed_annotations(const folvex_cos::document::Document &document) {
  std::set<folvex_cos::object::ObjRef> out;
  for (const auto &page : folvex_model::pages::pages(document)) {
    const auto object = document.get(page.id.num);
    const auto *page_dict = object->dict_or_stream_dict();
    if (page_dict == nullptr)
      continue;
    for (const auto &entry : annots_of(document, *page_dict))
      if (const auto r = entry.as_ref())
        out.insert(*r);
  }
  return out;
}

} // namespace folvex_redact

// Applying redaction to one page's annotations: its marks go, and so does every annotation
// that overlaps a marked area, with the pop-up notes of both; overlapping widgets name the
// fields to delete.
#include <algorithm>

#include "apply_steps.h"
#include "folvex/redact/marks.h"
#include "page_annots.h"
#include "walk.h"

namespace folvex_redact::apply_steps {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

bool is_mark_of(const PageRun &run, ObjRef ref) {
  return std::any_of(run.marks.begin(), run.marks.end(),
                     [&](const Mark *m) { return m->annotation == ref; });
}

// Whether an annotation's rectangle shares an area with one of the page's marks: with the mark's
// rectangle, and for a mark on a turned line with its own turned area too.
bool overlaps_marks(const PageRun &run, const Rect &box) {
  const bool cornered = run.quads.size() == run.rects.size();
  for (std::size_t i = 0; i < run.rects.size(); ++i) {
    if (!interp::detail::overlaps(run.rects[i], box))
      continue;
    if (!cornered || interp::detail::upright(run.quads[i], run.rects[i]) ||
        interp::detail::meets(run.quads[i], box))
      return true;
  }
  return false;
}

} // namespace

std::expected<void, RedactError> remove_annotations(Document &document, const PageRun &run,
                                                    std::span<const Widget> widgets,
                                                    std::vector<std::string> &fields,
                                                    RedactStats &stats) {
  const auto page = document.get(run.id.num);
  const auto *page_dict = page->dict_or_stream_dict();
  const std::vector<Object> annots =
      page_dict != nullptr ? annots_of(document, *page_dict) : std::vector<Object>{};

  std::vector<ObjRef> removed;
  for (const Object &element : annots) {
    const auto ref = element.as_ref();
    if (!ref)
      continue;
    const auto object = document.get(ref->num);
    const auto *annot = object->dict_or_stream_dict();
    if (annot == nullptr)
      continue;
    const Object *subtype = annot->get("Subtype");
    const auto name = subtype != nullptr ? subtype->as_name() : std::nullopt;
    if (name == "Popup")
      continue; // goes with its parent, if that goes
    if (name == "Redact") {
      if (is_mark_of(run, *ref))
        removed.push_back(*ref);
      continue;
    }
    const auto r = rect_of(document, annot->get("Rect"));
    if (!r || !overlaps_marks(run, *r))
      continue;
    removed.push_back(*ref);
    if (name == "Widget") {
      const auto w = std::find_if(widgets.begin(), widgets.end(),
                                  [&](const Widget &x) { return x.id == *ref; });
      if (w != widgets.end() && std::find(fields.begin(), fields.end(), w->field) == fields.end()) {
        fields.push_back(w->field);
      }
    } else {
      ++stats.annotations_removed;
    }
  }

  Array kept;
  for (const Object &element : annots) {
    if (!goes_with(document, element, removed))
      kept.push_back(element);
  }
  return store_annots(document, run.id, std::move(kept), true);
}

} // namespace folvex_redact::apply_steps

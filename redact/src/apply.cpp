// Applying redaction marks: the driver that runs the steps over the chosen pages in order.
#include "folvex/redact/apply.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>

#include "apply_steps.h"
#include "folvex/edit/marks.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"
#include "folvex/redact/marks.h"
#include "folvex/redact/overlay.h"
#include "folvex/redact/tags.h"
#include "page_annots.h"

namespace folvex_redact {

namespace {

using apply_steps::PageRun;
using apply_steps::Widget;
using folvex_cos::document::Document;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// apply copies this into a local once, so that one run uses the same value for every page even if
// the flag changes meanwhile.
std::atomic<bool> skip_rewrite{false};

// Used both to stamp the overlay and to recognise the stamped stream by its /QvMark name, so the
// two uses must stay the same.
constexpr std::string_view overlay_kind = "Redaction";

// A field with several widgets gives one entry per widget, each with the field's name, so that a
// widget's id leads back to the field to delete.
std::vector<Widget> widget_list(const Document &document) {
  std::vector<Widget> out;
  for (const auto &field : folvex_forms::fields_with_adopted(document).fields) {
    for (const auto &widget : field.widgets)
      out.push_back({widget.id, field.name});
  }
  return out;
}

std::expected<void, RedactError>
delete_fields(Document &document, const std::vector<std::string> &names, RedactStats &stats) {
  for (const std::string &name : names) {
    // Listed again for each name, because the deletion before it may have changed the form.
    const auto listing = folvex_forms::fields_with_adopted(document);
    const auto found = std::find_if(listing.fields.begin(), listing.fields.end(),
                                    [&](const auto &f) { return f.name == name; });
    if (found == listing.fields.end())
      continue; // went with an earlier field
    if (auto deleted = folvex_forms::author::delete_field(document, name); !deleted) {
      return std::unexpected(RedactError::form(deleted.error()));
    }
    ++stats.fields_removed;
  }
  return {};
}

// The references among the page's content entries, read from the page object itself (content
// is never inherited), so that no page-tree walk is needed.
std::vector<ObjRef> content_refs(const Document &document, ObjRef page) {
  std::vector<ObjRef> out;
  const auto object = document.get(page.num);
  const auto *dict = object->dict_or_stream_dict();
  const Object *contents = dict != nullptr ? dict->get("Contents") : nullptr;
  if (contents == nullptr)
    return out;
  // /Contents may be a stream reference, an array or a reference to an array. The array test needs
  // the followed value, while a lone stream's reference exists only in the unfollowed one.
  const auto followed = document.resolve(*contents);
  if (const auto *array = followed->as_array()) {
    for (const Object &e : *array) {
      if (const auto r = e.as_ref())
        out.push_back(*r);
    }
  } else if (const auto r = contents->as_ref()) {
    out.push_back(*r);
  }
  return out;
}

// Stamps the page's overlay and notes the stream it added, so that the verification leaves
// out exactly that stream and nothing a file tagged itself.
std::expected<void, RedactError> stamp_overlay(Document &document, const PageRun &run,
                                               std::vector<ObjRef> &stamped) {
  std::vector<Mark> marks;
  for (const Mark *m : run.marks)
    marks.push_back(*m);
  std::string content = overlay_content(marks);
  if (content.empty())
    return {};
  // Must be read before the stamp, since a new entry is recognised only by its absence from this
  // list.
  const auto before = content_refs(document, run.id);
  if (auto done = folvex_edit::stamp(document, run.index, overlay_kind, std::move(content));
      !done) {
    return std::unexpected(RedactError::edit(done.error()));
  }
  for (const ObjRef ref : content_refs(document, run.id)) {
    if (std::find(before.begin(), before.end(), ref) != before.end())
      continue;
    const auto object = document.get(ref.num);
    const auto *dict = object->dict_or_stream_dict();
    // Being new is not enough: an entry without the overlay's name stays out of the list and so
    // remains subject to verification.
    if (dict != nullptr && dict->name("QvMark") == overlay_kind)
      stamped.push_back(ref);
  }
  return {};
}

} // namespace

void skip_rewrite_for_testing(bool skip) { skip_rewrite = skip; }

// Works in place and undoes nothing on an error, so after a failure past the selection of marks
// the document may be partly changed. Content and annotations go page by page, then come fields,
// structure tree, overlays and verification over the whole document.
std::expected<RedactStats, RedactError> apply(Document &document,
                                              std::optional<std::span<const std::uint64_t>> pages) {
  std::vector<Mark> selected;
  for (Mark &mark : marks(document)) {
    if (pages && std::find(pages->begin(), pages->end(), mark.page) == pages->end())
      continue;
    selected.push_back(std::move(mark));
  }
  // Also reached when marks exist but none lies on a chosen page; nothing has been changed yet.
  if (selected.empty())
    return std::unexpected(RedactError::no_marks());

  std::vector<PageRun> runs;
  // Each run keeps pointers into the selected marks, so that vector must not grow or be moved from
  // here on.
  for (const Mark &mark : selected) {
    auto run =
        std::find_if(runs.begin(), runs.end(), [&](const auto &r) { return r.index == mark.page; });
    if (run == runs.end()) {
      runs.push_back({mark.page, {}, {}, {}});
      // push_back may have moved the storage, so the iterator is taken afresh.
      run = runs.end() - 1;
    }
    run->marks.push_back(&mark);
    run->rects.insert(run->rects.end(), mark.rects.begin(), mark.rects.end());
    for (std::size_t i = 0; i < mark.rects.size(); ++i) {
      const Rect &r = mark.rects[i];
      // Keeps one quad per rectangle at the same index. A mark without matching quads gets its
      // rectangle's corners, top edge first: (10, 20, 110, 40) gives 10 40, 110 40, 10 20, 110 20.
      run->quads.push_back(mark.quads.size() == mark.rects.size()
                               ? mark.quads[i]
                               : Quad{r.x0, r.y1, r.x1, r.y1, r.x0, r.y0, r.x1, r.y0});
    }
  }
  std::sort(runs.begin(), runs.end(),
            [](const auto &a, const auto &b) { return a.index < b.index; });

  RedactStats stats;
  stats.marks = selected.size();
  stats.pages = runs.size();
  // This list and the annotation listing below must be taken before the page loop, which removes
  // the very entries they have to remember.
  const std::vector<Widget> widgets = widget_list(document);
  std::vector<std::string> fields;
  const std::set<ObjRef> listed_before = listed_annotations(document);
  const bool skip = skip_rewrite;

  // One walk of the page tree serves every page: a page's step changes only that page's
  // object, so the listing stays true for the pages after it unless two entries of the tree name
  // the same object, and such a page is read afresh.
  const auto listed = folvex_model::pages::pages(document);
  std::vector<ObjRef> done_pages;
  for (PageRun &run : runs) {
    // The index is zero-based and the error one-based: index 4 is reported as page 5.
    if (run.index >= listed.size())
      return std::unexpected(RedactError::unreadable(run.index + 1));
    std::optional<folvex_model::pages::Page> fresh;
    if (std::find(done_pages.begin(), done_pages.end(), listed[run.index].id) != done_pages.end()) {
      fresh = folvex_model::pages::page_at(document, run.index);
      if (!fresh)
        return std::unexpected(RedactError::unreadable(run.index + 1));
    }
    const auto &page = fresh ? *fresh : listed[run.index];
    // The annotation and overlay steps find the page object through this id, so it is set before
    // they run.
    run.id = page.id;
    done_pages.push_back(page.id);
    if (auto done = apply_steps::redact_content(document, page, run, stats, skip); !done) {
      return std::unexpected(done.error());
    }
    if (auto done = apply_steps::remove_annotations(document, run, widgets, fields, stats); !done) {
      return std::unexpected(done.error());
    }
  }
  // Runs after the loop because names are gathered across pages without repeats: a field with
  // overlapping widgets on two pages is deleted once.
  if (auto done = delete_fields(document, fields, stats); !done)
    return std::unexpected(done.error());
  // A removed annotation stays in the saved file while a structure element still names it.
  std::set<ObjRef> removed;
  // Read after the field deletion, so that annotations it took off the pages count too. With 5, 7
  // and 9 listed before and only 7 now, 5 and 9 are removed.
  const std::set<ObjRef> listed_after = listed_annotations(document);
  std::set_difference(listed_before.begin(), listed_before.end(), listed_after.begin(),
                      listed_after.end(), std::inserter(removed, removed.end()));
  const auto dropped = tags::drop_objects(document, removed);
  if (!dropped)
    return std::unexpected(RedactError::cos(dropped.error()));
  stats.elements_changed += *dropped;

  // Overlays wait until every page's content is redacted; painted earlier, they would lie in the
  // marked areas when a page object named twice in the tree is processed again.
  std::vector<ObjRef> stamped;
  for (const PageRun &run : runs) {
    if (auto done = stamp_overlay(document, run, stamped); !done)
      return std::unexpected(done.error());
  }

  std::uint64_t left = 0;
  const auto verified = folvex_model::pages::pages(document);
  for (const PageRun &run : runs) {
    if (run.index >= verified.size())
      return std::unexpected(RedactError::unreadable(run.index + 1));
    // The stamped streams are passed along because overlay text lies inside the marked areas and
    // would otherwise count as content left behind.
    const auto found =
        apply_steps::count_left(document, verified[run.index], run.index, run.rects, run.quads, stamped);
    if (!found)
      return std::unexpected(found.error());
    // Summed over all pages before failing, so the error gives the total: 2 items on one page and
    // 3 on another report 5.
    left += *found;
  }
  if (left != 0)
    return std::unexpected(RedactError::unverified(left));

  // Reached only once verification finds nothing left. An incremental save would keep the earlier
  // bytes, removed content included, in the file.
  document.full_rewrite = true;
  return stats;
}

} // namespace folvex_redact

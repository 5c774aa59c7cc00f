// The optimiser's fixed order of steps over one document copy.
#include <array>
#include <string_view>

#include "folvex/annot/lists.h"
#include "folvex/optimize/images.h"
#include "folvex/optimize/links.h"
#include "folvex/optimize/optimize.h"
#include "folvex/optimize/unused.h"

namespace folvex_optimize {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;

// Viewer preference keys that concern printing. Entries under other keys stay, so a dictionary
// with Duplex, NumCopies and HideToolbar loses two and keeps HideToolbar.
constexpr std::array<std::string_view, 7> print_keys = {
    "PrintScaling", "Duplex",    "PickTrayByPDFSize", "PrintPageRange",
    "NumCopies",    "PrintArea", "PrintClip"};

// An empty callback counts as consent; otherwise false from the callback means stop, which the
// caller turns into a cancelled error.
bool pipeline_ask(const Progress &progress, const Stage &stage) {
  return !progress || progress(stage);
}

// Takes the Thumb entry off each page dictionary and returns how many pages changed. Only the
// entry goes; an object it refers to is not touched here. A page listed twice counts once, because
// the second look no longer finds the key.
std::size_t drop_thumbnails(Document &document, const std::vector<ObjRef> &pages) {
  std::size_t removed = 0;
  for (const ObjRef page : pages) {
    // Edits a copy and stores it under the same number and generation, so existing references to
    // the page keep working.
    Object copy = *document.get(page.num);
    Dict *dict = copy.as_dict_mut();
    if (!dict)
      if (Stream *stream = copy.as_stream_mut())
        dict = &stream->dict;
    if (!dict || !dict->contains("Thumb"))
      continue;
    dict->remove("Thumb");
    document.set(page.num, page.gen, std::move(copy));
    ++removed;
  }
  return removed;
}

// Covers all numbered objects, not only images the pages reach, and removes just the Alternates
// key; the alternate images themselves stay as objects.
std::size_t drop_alternates(Document &document) {
  std::size_t removed = 0;
  for (const std::uint32_t num : document.object_numbers()) {
    const auto object = document.get(num);
    const Stream *stream = object->as_stream();
    if (!stream || stream->dict.name("Subtype") != "Image" || !stream->dict.contains("Alternates"))
      continue;
    Stream copy = *stream;
    copy.dict.remove("Alternates");
    document.set(num, document.generation(num), Object(std::move(copy)));
    ++removed;
  }
  return removed;
}

// Returns false, and leaves MarkInfo and the pages' StructParents as they are, when the catalog
// has no StructTreeRoot. Otherwise the root link and MarkInfo go first and then each page's
// StructParents, whose numbers are keys into the parent tree that hung from the removed root.
std::expected<bool, OptimizeError> drop_tags(Document &document, ObjRef catalog,
                                             const std::vector<ObjRef> &pages) {
  const auto dict_held = document.get(catalog.num);
  const Dict *dict = dict_held->dict_or_stream_dict();
  if (!dict || !dict->contains("StructTreeRoot"))
    return false;
  if (auto ok = document.update_dict(catalog,
                                     [](Dict &d) {
                                       d.remove("StructTreeRoot");
                                       d.remove("MarkInfo");
                                     });
      !ok)
    return std::unexpected(OptimizeError::from_cos(ok.error()));
  for (const ObjRef page : pages) {
    const auto page_dict_held = document.get(page.num);
    const Dict *page_dict = page_dict_held->dict_or_stream_dict();
    if (!page_dict || !page_dict->contains("StructParents"))
      continue;
    if (auto ok = document.update_dict(page, [](Dict &d) { d.remove("StructParents"); }); !ok)
      return std::unexpected(OptimizeError::from_cos(ok.error()));
  }
  return true;
}

std::size_t remove_print_keys(Dict &preferences) {
  std::size_t removed = 0;
  for (const std::string_view key : print_keys)
    if (preferences.remove(key))
      ++removed;
  return removed;
}

// Viewer preferences may sit inside the catalog or in an object of their own, and the update has
// to go to whichever object holds them. Returns the number of keys removed, 0 when there are no
// preferences.
std::expected<std::size_t, OptimizeError> drop_print_settings(Document &document, ObjRef catalog) {
  const auto dict_held = document.get(catalog.num);
  const Dict *dict = dict_held->dict_or_stream_dict();
  const Object *value = dict ? dict->get("ViewerPreferences") : nullptr;
  if (!value)
    return 0;
  std::size_t removed = 0;
  // Starts out as success, so a value that is neither a dictionary nor a reference passes both
  // branches and returns 0.
  std::expected<void, folvex_cos::CosError> ok;
  if (value->as_dict()) {
    ok = document.update_dict(catalog, [&](Dict &d) {
      if (Object *inner = d.get_mut("ViewerPreferences"))
        if (Dict *preferences = inner->as_dict_mut())
          removed = remove_print_keys(*preferences);
    });
  } else if (const auto ref = value->as_ref()) {
    ok = document.update_dict(*ref, [&](Dict &d) { removed = remove_print_keys(d); });
  }
  if (!ok)
    return std::unexpected(OptimizeError::from_cos(ok.error()));
  return removed;
}

// Compresses streams without a filter, and for filtered ones only tries to take off an ASCII
// wrapper. A stream is replaced only when the result is smaller, and the return value counts the
// replacements.
std::size_t flate_pass(Document &document) {
  std::size_t encoded = 0;
  for (const std::uint32_t num : document.object_numbers()) {
    const auto object = document.get(num);
    const Stream *stream = object->as_stream();
    if (!stream)
      continue;
    const auto type = stream->dict.name("Type");
    if (type == "Metadata" || type == "XRef" || stream->data.size() < min_flate_stream)
      continue;
    if (stream->dict.contains("Filter")) {
      if (auto stripped = strip_ascii_wrapper(*stream)) {
        document.set(num, document.generation(num), Object(std::move(*stripped)));
        ++encoded;
      }
      continue;
    }
    Dict dict = stream->dict;
    // Length described the raw bytes and would no longer match the packed ones.
    dict.remove("Length");
    Stream packed = Stream::flate(std::move(dict), stream->data.view());
    if (packed.data.size() >= stream->data.size())
      continue;
    document.set(num, document.generation(num), Object(std::move(packed)));
    ++encoded;
  }
  return encoded;
}

} // namespace

// Runs the steps in sequence on the document it is given and returns at the first error, so a
// failed or cancelled run can leave earlier changes in place. The caller gets either a report or
// an error, not both.
std::expected<OptimizeReport, OptimizeError> optimize_with_progress(Document &document,
                                                                    const OptimizeOptions &options,
                                                                    const Progress &progress) {
  auto listed = folvex_annot::page_refs(document);
  if (!listed)
    return std::unexpected(OptimizeError::no_page_tree());
  const std::vector<ObjRef> pages = std::move(*listed);
  OptimizeReport report;

  const auto listed_images = images::run(document, pages, options, progress, report);
  if (!listed_images)
    return std::unexpected(listed_images.error());
  const std::size_t total = *listed_images;
  if (!pipeline_ask(progress, Stage{Stage::Images{total, total}}) ||
      !pipeline_ask(progress, Stage{Stage::Cleanup{}}))
    return std::unexpected(OptimizeError::cancelled());

  auto unused = unused::remove_unused(document, pages, progress);
  if (!unused)
    return std::unexpected(unused.error());
  report.unused_removed = *unused;

  if (options.discard_thumbnails)
    report.thumbnails_removed = drop_thumbnails(document, pages);
  if (options.discard_alternates)
    report.alternates_removed = drop_alternates(document);

  // Without a Root reference in the trailer the tag and print steps are skipped, and their report
  // fields keep their initial values.
  const auto catalog = document.trailer.reference("Root");
  if (catalog && options.discard_tags) {
    auto removed = drop_tags(document, *catalog, pages);
    if (!removed)
      return std::unexpected(removed.error());
    report.tags_removed = *removed;
  }
  if (catalog && options.discard_print_settings) {
    auto removed = drop_print_settings(document, *catalog);
    if (!removed)
      return std::unexpected(removed.error());
    report.print_settings_removed = *removed;
  }

  // Link removal runs before the destination step, which therefore sees the document without the
  // links just removed.
  if (options.remove_invalid_links) {
    auto removed = links::remove_invalid(document, pages);
    if (!removed)
      return std::unexpected(OptimizeError::from_cos(removed.error()));
    report.links_removed = removed->links;
    report.bookmarks_fixed = removed->bookmarks;
  }
  if (options.remove_unreferenced_dests) {
    auto removed = links::remove_unreferenced_dests(document);
    if (!removed)
      return std::unexpected(OptimizeError::from_cos(removed.error()));
    report.dests_removed = *removed;
  }

  // Comes last, so that streams stored by the earlier steps are considered too.
  if (options.flate_streams)
    report.streams_encoded = flate_pass(document);
  return report;
}

} // namespace folvex_optimize

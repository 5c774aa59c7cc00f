// The conversion's steps in order: encryption, the catalog's actions, JavaScript and form flag,
// the output intent, a fresh XMP packet, pages with the annotations written inside them, a pass
// over every object, the embedded files' association (PDF/A-3b), a pass over actions, the
// counts, and a new check that decides whether the packet identifies the file.
#include "folvex/preflight/convert.h"

#include <fmt/format.h>

#include "folvex/model/pages.h"
#include "folvex/preflight/icc.h"
#include "folvex/preflight/xmp.h"
#include "preflight_internal.h"

namespace folvex_preflight {

namespace {

using namespace detail;
using folvex_cos::CosError;
using folvex_cos::object::Array;
using folvex_cos::object::PdfString;
using folvex_cos::object::Stream;

constexpr std::string_view srgb_identifier = "sRGB IEC61966-2.1";

struct Counts {
  std::size_t actions = 0;
  std::size_t annotation_flags = 0;
  std::size_t images = 0;
  std::size_t multimedia = 0;
  std::size_t embedded_files = 0;
  std::size_t associated_files = 0;
};

// The object under ref fetched and copied; a dictionary or a stream, else "not a dictionary".
std::expected<Object, CosError> dictionary_object(const Document &document, const ObjRef &ref) {
  Object object = *document.get(ref.num);
  if (!object.dict_or_stream_dict())
    return std::unexpected(CosError::not_dictionary(ref.num, ref.gen));
  return object;
}

Dict *dict_of(Object &object) {
  if (auto *dict = object.as_dict_mut())
    return dict;
  if (auto *stream = object.as_stream_mut())
    return &stream->dict;
  return nullptr;
}

std::expected<bool, CosError> clear_need_appearances(Document &document, Dict &cat) {
  const Object *form = cat.get("AcroForm");
  if (!form)
    return false;
  if (const auto ref = form->as_ref()) {
    auto object = dictionary_object(document, *ref);
    if (!object)
      return std::unexpected(object.error());
    const bool removed = dict_of(*object)->remove("NeedAppearances").has_value();
    document.set(ref->num, ref->gen, std::move(*object));
    return removed;
  }
  if (const Dict *direct = form->as_dict(); direct && direct->contains("NeedAppearances")) {
    Dict copy = *direct;
    copy.remove("NeedAppearances");
    cat.set("AcroForm", Object(std::move(copy)));
    return true;
  }
  return false;
}

void add_output_intent(Document &document, Dict &cat) {
  const icc::Bytes profile = icc::srgb();
  Dict profile_dict;
  profile_dict.set("N", Object(3));
  const ObjRef profile_ref = document.add(Object(Stream::flate(std::move(profile_dict), profile)));
  Dict intent;
  intent.set("Type", Object::name("OutputIntent"));
  intent.set("S", Object::name("GTS_PDFA1"));
  intent.set("OutputConditionIdentifier", Object(PdfString::text(srgb_identifier)));
  intent.set("Info", Object(PdfString::text(srgb_identifier)));
  intent.set("DestOutputProfile", Object(ObjRef{profile_ref.num, 0}));
  Array intents;
  if (const Object *existing = cat.get("OutputIntents")) {
    const auto resolved = document.resolve(*existing);
    if (const auto *items = resolved->as_array())
      intents = *items;
  }
  intents.emplace_back(std::move(intent));
  cat.set("OutputIntents", Object(std::move(intents)));
}

// The metadata stream of a packet, stored without a filter.
Object metadata_stream(const std::string &packet) {
  Dict dict;
  dict.set("Type", Object::name("Metadata"));
  dict.set("Subtype", Object::name("XML"));
  const auto *data = reinterpret_cast<const std::uint8_t *>(packet.data());
  return Object(
      Stream::from_raw(std::move(dict), std::span<const std::uint8_t>(data, packet.size())));
}

ObjRef add_metadata(Document &document, Dict &cat, bool pdfa3) {
  const ObjRef ref = document.add(metadata_stream(xmp::packet(document, pdfa3 ? 3 : 2)));
  cat.set("Metadata", Object(ObjRef{ref.num, 0}));
  return ObjRef{ref.num, 0};
}

// Takes every reference to `annotation` out of the Annots of the pages that list it.
std::expected<void, CosError>
unlink_from_pages(Document &document, const ObjRef &annotation,
                  const std::vector<folvex_model::pages::Page> &pages,
                  std::unordered_map<ObjRef, std::vector<std::size_t>> &holders) {
  const auto held = holders.find(annotation);
  if (held == holders.end())
    return {};
  for (const std::size_t index : held->second) {
    const ObjRef page_ref = pages[index].id;
    auto page = dictionary_object(document, page_ref);
    if (!page)
      return std::unexpected(page.error());
    Dict *dict = dict_of(*page);
    const Object *annots = dict->get("Annots");
    if (!annots)
      continue;
    const auto resolved = document.resolve(*annots);
    const auto *items = resolved->as_array();
    if (!items)
      continue;
    Array kept;
    for (const Object &item : *items)
      if (item.as_ref() != annotation)
        kept.push_back(item);
    dict->set("Annots", Object(std::move(kept)));
    document.set(page_ref.num, page_ref.gen, std::move(*page));
  }
  return {};
}

// For each annotation reference, every page (in page order, once each) whose Annots lists it.
std::unordered_map<ObjRef, std::vector<std::size_t>>
pages_listing(const Document &document, const std::vector<folvex_model::pages::Page> &pages) {
  std::unordered_map<ObjRef, std::vector<std::size_t>> holders;
  each_listed_annotation(document, pages, [&](const ObjRef &ref, std::size_t page) {
    auto &list = holders[ref];
    if (list.empty() || list.back() != page)
      list.push_back(page);
  });
  return holders;
}

// AA, and A when forbidden, out of an annotation's or field's dictionary.
bool remove_actions(const Document &document, Dict &dict) {
  bool removed = dict.remove("AA").has_value();
  if (const Object *action = dict.get("A"); action && forbidden(document, *action)) {
    dict.remove("A");
    removed = true;
  }
  return removed;
}

// An annotation's actions and flags, on a copy of its dictionary; answers whether it changed.
bool fix_annotation(const Document &document, Dict &annot, Counts &counts) {
  bool changed = false;
  if (remove_actions(document, annot)) {
    ++counts.actions;
    changed = true;
  }
  if (name_at(annot, "Subtype") != "Popup") {
    const Object *flags = annot.get("F");
    const std::int64_t f = flags ? flags->as_int().value_or(0) : 0;
    const std::int64_t wanted = (f & ~annotation_flags_checked) | print_flag;
    if (wanted != f) {
      annot.set("F", Object(wanted));
      ++counts.annotation_flags;
      changed = true;
    }
  }
  return changed;
}

// The annotations written inside an Annots array, fixed as the object pass fixes annotation
// objects: a multimedia one is left out, the others get their actions and flags mended.
bool fix_inline_annotations(const Document &document, Array &annots, Counts &counts) {
  bool changed = false;
  Array kept;
  kept.reserve(annots.size());
  for (Object &item : annots) {
    if (Dict *annot = item.as_dict_mut()) {
      if (const auto subtype = name_at(*annot, "Subtype");
          subtype && is_multimedia_subtype(*subtype)) {
        ++counts.multimedia;
        changed = true;
        continue;
      }
      changed = fix_annotation(document, *annot, counts) || changed;
    }
    kept.push_back(std::move(item));
  }
  annots = std::move(kept);
  return changed;
}

// A page's inline annotations, in its own Annots array or in the array object it names.
void fix_page_annotations(Document &document, Dict &page, Counts &counts) {
  Object *entry = page.get_mut("Annots");
  if (!entry)
    return;
  if (Array *direct = entry->as_array_mut()) {
    fix_inline_annotations(document, *direct, counts);
    return;
  }
  const auto ref = entry->as_ref();
  if (!ref)
    return;
  Object held = *document.get(ref->num);
  if (Array *items = held.as_array_mut(); items && fix_inline_annotations(document, *items, counts))
    document.set(ref->num, ref->gen, std::move(held));
}

std::expected<void, CosError> object_pass(Document &document, bool pdfa3, Counts &counts,
                                          std::vector<ObjRef> &embedded_files) {
  const ObjectList list = objects(document);
  std::vector<folvex_model::pages::Page> pages;
  std::optional<std::unordered_map<ObjRef, std::vector<std::size_t>>> holders;
  for (const auto &[ref, object] : list) {
    const Dict *dict = object->dict_or_stream_dict();
    if (!dict)
      continue;
    const auto type = name_at(*dict, "Type");
    const auto subtype = name_at(*dict, "Subtype");
    const bool is_stream = object->as_stream() != nullptr;
    if (type == "Annot" && subtype && is_multimedia_subtype(*subtype)) {
      // The pages are indexed once, at the first multimedia annotation.
      if (!holders) {
        pages = folvex_model::pages::pages(document);
        holders = pages_listing(document, pages);
      }
      if (auto done = unlink_from_pages(document, ref, pages, *holders); !done)
        return std::unexpected(done.error());
      // Gone from the document too, so that the check of the result does not find it again.
      document.set(ref.num, ref.gen, Object());
      ++counts.multimedia;
      continue;
    }
    if (!is_stream && (type == "Annot" || dict->contains("FT"))) {
      Dict copy = *dict;
      bool changed = false;
      if (type == "Annot") {
        changed = fix_annotation(document, copy, counts);
      } else if (remove_actions(document, copy)) {
        ++counts.actions;
        changed = true;
      }
      if (changed)
        document.set(ref.num, ref.gen, Object(std::move(copy)));
      continue;
    }
    if (is_stream && subtype == "Image") {
      Stream stream = *object->as_stream();
      bool changed = false;
      if (const Object *interpolate = stream.dict.get("Interpolate");
          interpolate && interpolate->as_bool() == true) {
        stream.dict.set("Interpolate", Object(false));
        changed = true;
      }
      changed = stream.dict.remove("Alternates").has_value() || changed;
      changed = stream.dict.remove("OPI").has_value() || changed;
      if (changed) {
        document.set(ref.num, ref.gen, Object(std::move(stream)));
        ++counts.images;
      }
      continue;
    }
    if (pdfa3 && type == "Filespec" && dict->contains("EF")) {
      if (!dict->contains("AFRelationship")) {
        Dict copy = *dict;
        copy.set("AFRelationship", Object::name("Unspecified"));
        document.set(ref.num, ref.gen, Object(std::move(copy)));
        ++counts.embedded_files;
      }
      embedded_files.push_back(ref); // associated afterwards unless an AF names it
    }
  }
  return {};
}

// PDF/A-3 asks every embedded file to be associated with the document or a part of it: the
// specifications a save keeps that no AF array names yet join the catalog's AF, after the ones
// there. One that nothing reaches any more stays out, so that a removed attachment isn't
// brought back.
std::expected<void, CosError> associate_files(Document &document, const ObjRef &root,
                                              const std::vector<ObjRef> &files, Counts &counts) {
  if (files.empty())
    return {};
  const auto kept = reachable_from_catalog(document);
  const auto named =
      associated_files(document, objects(document), folvex_model::pages::pages(document));
  Array added;
  for (const ObjRef &file : files)
    if (kept.contains(file.num) && !named.contains(file))
      added.emplace_back(file);
  if (added.empty())
    return {};
  auto catalog_object = dictionary_object(document, root);
  if (!catalog_object)
    return std::unexpected(catalog_object.error());
  Dict *cat = dict_of(*catalog_object);
  Array af;
  if (const Object *existing = cat->get("AF")) {
    const auto resolved = document.resolve(*existing);
    if (const auto *items = resolved->as_array())
      af = *items;
  }
  counts.associated_files += added.size();
  af.insert(af.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  cat->set("AF", Object(std::move(af)));
  document.set(root.num, root.gen, std::move(*catalog_object));
  return {};
}

void action_pass(Document &document, Counts &counts) {
  for (const auto &[ref, object] : objects(document)) {
    const Dict *dict = object->as_dict();
    if (dict && is_forbidden_action_object(*dict)) {
      document.set(ref.num, ref.gen, Object());
      ++counts.actions;
    }
  }
}

} // namespace

std::expected<ConversionResult, CosError> convert(Document &document, bool pdfa3) {
  ConversionResult result;
  auto &log = result.changes;
  if (document.trailer.contains("Encrypt")) {
    document.remove_encryption();
    log.emplace_back("Removed encryption");
  }
  const auto root = document.trailer.get("Root") ? document.trailer.get("Root")->as_ref()
                                                 : std::nullopt;
  if (!root)
    return std::unexpected(CosError::syntax("no catalog", 0));
  Dict cat = catalog(document);

  if (cat.remove("AA"))
    log.emplace_back("Removed the document's additional actions");
  if (const Object *open = cat.get("OpenAction")) {
    const auto resolved = document.resolve(*open);
    if (resolved->as_dict() && forbidden(document, *open)) {
      cat.remove("OpenAction");
      log.emplace_back("Removed the open action");
    }
  }
  if (const Resolved names = dict_under(document, cat, "Names");
      names.dict && names.dict->contains("JavaScript")) {
    Dict copy = *names.dict;
    copy.remove("JavaScript");
    cat.set("Names", Object(std::move(copy)));
    log.emplace_back("Removed document-level JavaScript");
  }
  auto cleared = clear_need_appearances(document, cat);
  if (!cleared)
    return std::unexpected(cleared.error());
  if (*cleared)
    log.emplace_back("Cleared NeedAppearances");

  if (!pdfa_intent_profile(document).present && !uses_device_colour(document).cmyk) {
    add_output_intent(document, cat);
    log.emplace_back("Added an sRGB output intent");
  }
  // Written with the identification so that the final check can read it; withdrawn below when
  // that check finds anything.
  const ObjRef metadata_ref = add_metadata(document, cat, pdfa3);
  const std::size_t metadata_line = log.size();

  auto catalog_object = dictionary_object(document, *root);
  if (!catalog_object)
    return std::unexpected(catalog_object.error());
  *dict_of(*catalog_object) = std::move(cat);
  document.set(root->num, root->gen, std::move(*catalog_object));

  Counts counts;
  for (const auto &page : folvex_model::pages::pages(document)) {
    auto object = dictionary_object(document, page.id);
    if (!object)
      return std::unexpected(object.error());
    Dict *dict = dict_of(*object);
    if (dict->remove("AA"))
      ++counts.actions;
    fix_page_annotations(document, *dict, counts);
    document.set(page.id.num, page.id.gen, std::move(*object));
  }
  std::vector<ObjRef> embedded_files;
  if (auto done = object_pass(document, pdfa3, counts, embedded_files); !done)
    return std::unexpected(done.error());
  if (auto done = associate_files(document, *root, embedded_files, counts); !done)
    return std::unexpected(done.error());
  action_pass(document, counts);

  const std::pair<std::size_t, const char *> lines[] = {
      {counts.actions, "removed forbidden or additional actions"},
      {counts.annotation_flags, "set annotations to print and show"},
      {counts.images, "cleared image interpolation and alternates"},
      {counts.multimedia, "removed multimedia annotations"},
      {counts.embedded_files, "marked embedded files' relationship"},
      {counts.associated_files, "associated embedded files with the document"},
  };
  for (const auto &[count, label] : lines)
    if (count != 0)
      log.push_back(fmt::format("{}: {}", count, label));
  // The file claims the level only when its own check of the claim finds nothing; otherwise the
  // same packet without the identification, and the check of the document as it now is.
  result.report = verify(document, pdfa3);
  std::string metadata_change =
      fmt::format("Identified the file as {} in its XMP metadata", level_label(pdfa3));
  if (!result.report.issues.empty()) {
    document.set(metadata_ref.num, metadata_ref.gen,
                 metadata_stream(xmp::packet(document, std::nullopt)));
    result.report = verify(document, pdfa3);
    metadata_change = fmt::format(
        "Wrote XMP metadata that doesn't identify the file as {}, as problems remain",
        level_label(pdfa3));
  }
  log.insert(log.begin() + static_cast<std::ptrdiff_t>(metadata_line), std::move(metadata_change));
  // A converted file is saved whole: nothing of a damaged original's header or cross-reference
  // sections stays in it.
  document.full_rewrite = true;
  return result;
}

} // namespace folvex_preflight

// The space audit: claims in a fixed order, then the written size of every claimed object.
#include <array>
#include <unordered_set>

#include "folvex/cos/serialize.h"
#include "folvex/model/pages.h"
#include "folvex/optimize/audit.h"

namespace folvex_optimize::audit {
namespace {

using folvex_cos::document::SharedObject;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// Divides a document's bytes among space categories. audit_space walks the catalog and the pages
// in a fixed order and files the indirect objects it reaches under a category; Audit holds the map
// from object number to category, and the first claim on a number stands. The order of the calls
// is therefore part of the result: an object shared by two owners counts for the one visited
// first. Afterwards the claimed objects are serialized to learn their sizes, and whatever the file
// holds beyond their sum becomes the last category.
constexpr std::array<std::string_view, category_count> labels = {"Images",
                                                                 "Content Streams",
                                                                 "Fonts",
                                                                 "X Object Forms",
                                                                 "Structure Info",
                                                                 "Bookmarks",
                                                                 "Thumbnails",
                                                                 "Comments",
                                                                 "Forms",
                                                                 "Named Destinations",
                                                                 "Color Spaces",
                                                                 "Shadings",
                                                                 "Patterns (graphics objects)",
                                                                 "Extended Graphics States",
                                                                 "Embedded Files",
                                                                 "Document Overhead"};

// The resource categories claimed after a dictionary's XObjects, in this order.
constexpr std::array<std::pair<std::string_view, SpaceCategory>, 5> resource_kinds = {{
    {"Font", SpaceCategory::Fonts},
    {"ColorSpace", SpaceCategory::ColorSpaces},
    {"Shading", SpaceCategory::Shadings},
    {"Pattern", SpaceCategory::Patterns},
    {"ExtGState", SpaceCategory::GraphicsStates},
}};

// What an annotation refers to goes with it: the fonts and forms of its appearance count under the
// annotation's category if nothing claimed them earlier. An /Annots array that is an object of its
// own is only read through here, not claimed.
void claim_annotations(Audit &audit, const folvex_cos::document::Document &document,
                       const Dict &page) {
  const Object *annots = page.get("Annots");
  if (!annots)
    return;
  const auto resolved = document.resolve(*annots);
  const Array *array = resolved->as_array();
  if (!array)
    return;
  for (const Object &element : *array) {
    SpaceCategory category = SpaceCategory::Comments;
    if (element.as_ref()) {
      const auto dict_held = document.resolve(element);
      const Dict *dict = dict_held->dict_or_stream_dict();
      if (dict && dict->name("Subtype") == "Widget")
        category = SpaceCategory::FormFields;
    }
    audit.claim(element, category);
  }
}

} // namespace

// The category's value is the index, so the table must keep the order of SpaceCategory. A table
// with too few labels would still compile and answer an empty one.
std::string_view label(SpaceCategory category) {
  return labels[static_cast<std::size_t>(category)];
}

// Uses an explicit stack, so deep nesting costs heap rather than call stack. Direct values have no
// number to claim; their bytes are counted with the object that holds them.
void Audit::claim(const Object &start, SpaceCategory category) {
  std::vector<SharedObject> held; // keeps fetched objects alive while the stack points in
  std::vector<const Object *> stack = {&start};
  std::unordered_set<std::uint32_t> met;
  while (!stack.empty()) {
    const Object *value = stack.back();
    stack.pop_back();
    if (const Array *array = value->as_array()) {
      for (const Object &element : *array)
        stack.push_back(&element);
    } else if (const Dict *dict = value->as_dict()) {
      // These two keys lead back up. Followed, they could let one annotation or structure element
      // pull in its owner and, through it, its siblings.
      for (const auto &entry : dict->iter())
        if (entry.key != "Parent" && entry.key != "P")
          stack.push_back(&entry.value);
    } else if (const auto *stream = value->as_stream()) {
      for (const auto &entry : stream->dict.iter())
        if (entry.key != "Parent")
          stack.push_back(&entry.value);
    } else if (const auto ref = value->as_ref()) {
      // claims_ keeps what earlier calls decided and stops the descent at their objects. met
      // covers numbers that stay unclaimed, so a page named by a hundred destinations is fetched
      // once per call.
      if (met.contains(ref->num) || claims_.contains(ref->num))
        continue;
      // Noted before the contents are searched, so a cycle in which 5 refers to 7 and 7 back to 5
      // ends at the second 5.
      met.insert(ref->num);
      held.push_back(document_.get(ref->num));
      const Object *target = held.back().get();
      if (const Dict *dict = target->dict_or_stream_dict()) {
        const auto type = dict->name("Type");
        if (type == "Page" || type == "Pages")
          continue; // pages and page-tree nodes are never claimed
      }
      claims_.emplace(ref->num, category);
      stack.push_back(target);
    }
  }
}

// Answers a copy, and an empty dictionary for null or for anything without one, so callers can
// chain lookups (/Resources, then /XObject) without testing each step.
Dict Audit::resolve_dict(const Object *object) const {
  if (!object)
    return {};
  const auto resolved = document_.resolve(*object);
  const Dict *dict = resolved->dict_or_stream_dict();
  return dict ? *dict : Dict{};
}

// Forms' resources are audited from a work list rather than by recursion, so that a long chain
// of nested forms cannot exhaust the stack; the claims come in the order recursion would make.
void Audit::resources(const Dict &resources) {
  // next is the XObject entry to look at when control returns to this frame; resources is kept for
  // the other kinds, which are claimed once the XObjects are through.
  struct Frame {
    Dict resources;
    Dict xobjects;
    std::size_t next = 0;
  };
  std::vector<Frame> frames;
  frames.push_back({resources, resolve_dict(resources.get("XObject")), 0});
  while (!frames.empty()) {
    const std::size_t top = frames.size() - 1;
    if (frames[top].next < frames[top].xobjects.size()) {
      // Copied out, so that it does not point into frames when the push_back below reallocates
      // them.
      const Object value = frames[top].xobjects.iter()[frames[top].next++].value;
      const auto ref = value.as_ref();
      if (!ref)
        continue;
      const auto object = document_.get(ref->num);
      const auto *stream = object->as_stream();
      if (stream && stream->dict.name("Subtype") == "Image") {
        // The claim follows the image's references, so its soft mask, or a colour space held as
        // its own object, counts as image space unless claimed before.
        claim(value, SpaceCategory::Images);
      } else if (stream) {
        // A form is entered once, which also ends forms that draw themselves. Only the form object
        // is claimed here; its resources wait in the new frame, which is finished before this one
        // goes on.
        if (!claims_.contains(ref->num)) {
          claims_.emplace(ref->num, SpaceCategory::XObjectForms);
          Dict own = resolve_dict(stream->dict.get("Resources"));
          Dict xobjects = resolve_dict(own.get("XObject"));
          frames.push_back({std::move(own), std::move(xobjects), 0});
        }
        // Claiming the form's own reference afterwards finds it claimed: nothing more to do.
      } else {
        claim(value, SpaceCategory::XObjectForms);
      }
      continue;
    }
    const Frame done = std::move(frames[top]);
    frames.pop_back();
    for (const auto &[key, category] : resource_kinds)
      if (const Object *value = done.resources.get(key))
        claim(*value, category);
  }
}

std::vector<SpaceEntry> audit_space(const folvex_cos::document::Document &document,
                                    std::uint64_t file_size) {
  Audit audit(document);
  Dict catalog;
  if (const auto root = document.trailer.reference("Root"))
    if (const auto dict_held = document.get(root->num);
        const Dict *dict = dict_held->dict_or_stream_dict())
      catalog = *dict;
  const auto pages = folvex_model::pages::pages(document);

  if (const Object *tree = catalog.get("StructTreeRoot")) {
    // Annotations first, so that the structure tree's references never claim one.
    for (const auto &page : pages)
      claim_annotations(audit, document, page.dict);
    audit.claim(*tree, SpaceCategory::StructureInfo);
  }
  // Ahead of the page resources, so a font listed both in the form's /DR and on a page does not
  // count under Fonts.
  if (const Object *form = catalog.get("AcroForm"))
    audit.claim(*form, SpaceCategory::FormFields);
  for (const auto &page : pages) {
    // With a structure tree this finds the annotations already claimed and changes nothing.
    claim_annotations(audit, document, page.dict);
    audit.resources(audit.resolve_dict(page.dict.get("Resources")));
    if (const Object *contents = page.dict.get("Contents"))
      audit.claim(*contents, SpaceCategory::ContentStreams);
    if (const Object *thumb = page.dict.get("Thumb"))
      audit.claim(*thumb, SpaceCategory::Thumbnails);
  }
  if (const Object *outlines = catalog.get("Outlines"))
    audit.claim(*outlines, SpaceCategory::Bookmarks);
  const Dict names = audit.resolve_dict(catalog.get("Names"));
  if (const Object *dests = names.get("Dests"))
    audit.claim(*dests, SpaceCategory::NamedDestinations);
  else if (const Object *old = catalog.get("Dests"))
    audit.claim(*old, SpaceCategory::NamedDestinations);
  if (const Object *files = names.get("EmbeddedFiles"))
    audit.claim(*files, SpaceCategory::EmbeddedFiles);

  std::array<std::uint64_t, category_count> bytes{};
  folvex_cos::bytes::Buffer scratch;
  // Sizes come from writing each object as it is in memory, so they can differ from what the file
  // stores, for example for objects packed in object streams. Unclaimed objects are skipped and so
  // fall to the overhead.
  for (const std::uint32_t num : document.object_numbers()) {
    const auto it = audit.claims().find(num);
    if (it == audit.claims().end())
      continue;
    scratch.clear();
    folvex_cos::writer::serialize(*document.get(num), scratch);
    bytes[static_cast<std::size_t>(it->second)] += scratch.size() + per_object_overhead;
  }
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i + 1 < category_count; ++i)
    sum += bytes[i];
  // With a file of 1000 bytes and a sum of 700, overhead is 300, or 30 percent. With a sum of 1200
  // the total becomes 1200 and overhead 0, so the subtraction cannot wrap. The 1 keeps the
  // division below from dividing by zero.
  const std::uint64_t total = std::max({file_size, sum, std::uint64_t{1}});
  bytes[category_count - 1] = total - sum;

  std::vector<SpaceEntry> result;
  result.reserve(category_count);
  for (std::size_t i = 0; i < category_count; ++i)
    result.push_back({bytes[i], static_cast<double>(bytes[i]) * 100.0 / static_cast<double>(total),
                      static_cast<SpaceCategory>(i)});
  return result;
}

} // namespace folvex_optimize::audit

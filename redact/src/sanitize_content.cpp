// The hidden page content pass: which optional-content groups are hidden by default, and the
// interpreter run over every page to count or remove invisible text, text outside the crop box
// and the content of hidden groups.
#include <algorithm>

#include "apply_steps.h"
#include "folvex/model/pages.h"
#include "folvex/redact/interp.h"
#include "folvex/redact/page_streams.h"
#include "folvex/redact/sanitize.h"

namespace folvex_redact::sanitize {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;

// The references among the elements of the array under the key (followed once).
std::vector<ObjRef> refs_under(const Document &document, const Dict &dict, std::string_view key) {
  // Elements written directly in the array are skipped, and a missing key or a value that is no
  // array gives an empty list.
  std::vector<ObjRef> out;
  const Object *value = dict.get(key);
  if (value == nullptr)
    return out;
  const auto followed = document.resolve(*value);
  if (const Array *array = followed->as_array()) {
    for (const Object &element : *array) {
      if (const auto r = element.as_ref())
        out.push_back(*r);
    }
  }
  return out;
}

bool listed(const std::vector<ObjRef> &list, ObjRef r) {
  return std::find(list.begin(), list.end(), r) != list.end();
}

// A box may name any two opposite corners: 612 792 0 0 becomes 0 0 612 792.
Rect ordered(const folvex_model::pages::Rect &r) {
  return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

// Stores what the interpreter changed on the page: new content streams in place of the changed
// ones, the new forms in the XObject resources.
std::expected<void, RedactError> store_page(Document &document,
                                            const folvex_model::pages::Page &page,
                                            const PageContent &content, Dict resources,
                                            const interp::Rewrite &rewrite) {
  Array entries(content.entries.begin(), content.entries.end());
  bool changed = !rewrite.new_xobjects.empty();
  for (std::size_t i = 0; i < entries.size() && i < rewrite.streams.size(); ++i) {
    // An empty slot means the interpreter left that stream alone, so its entry stays as it was.
    // Slots and entries share their index.
    if (!rewrite.streams[i])
      continue;
    const auto old = document.resolve(entries[i]);
    Dict dict;
    if (const Stream *s = old->as_stream())
      dict = s->dict;
    // The old length describes the old bytes; the other keys are carried over to the new stream.
    dict.remove("Length");
    // Added as a new object instead of overwriting the old one, so another page that names the
    // same stream keeps its content.
    entries[i] = Object(document.add(Object(Stream::flate(std::move(dict), *rewrite.streams[i]))));
    changed = true;
  }
  if (!changed)
    return {};
  if (!rewrite.new_xobjects.empty()) {
    // Starts from the page's present XObjects, so names the interpreter didn't add still resolve.
    Dict xobjects = interp::res_dict(document, resources, "XObject");
    for (const auto &[name, ref] : rewrite.new_xobjects)
      xobjects.set(name, Object(ref));
    resources.set("XObject", Object(std::move(xobjects)));
  }
  // Works on a copy of the page object, which replaces the stored one only once both keys are set.
  Object stored = *document.get(page.id.num);
  Dict *dict = stored.as_dict_mut();
  if (dict == nullptr) {
    if (Stream *s = stored.as_stream_mut())
      dict = &s->dict;
  }
  if (dict == nullptr)
    return std::unexpected(
        RedactError::cos(folvex_cos::CosError::not_dictionary(page.id.num, page.id.gen)));
  dict->set("Contents", Object(std::move(entries)));
  // Written into the page itself, so a resource dictionary shared with other pages is not altered.
  dict->set("Resources", Object(std::move(resources)));
  // Keeping the number and generation leaves references to the page valid.
  document.set(page.id.num, page.id.gen, std::move(stored));
  return {};
}

} // namespace

// With a base state of OFF, every group is hidden unless listed under ON: groups 5, 6, 7 with 6 on
// give 5 and 7. Otherwise only the groups under OFF are hidden, and just those that /OCGs lists
// too: OFF 6, 9 gives 6. A missing dictionary on the way means nothing is hidden.
std::vector<ObjRef> hidden_layers(const Document &document) {
  const auto cat = catalog(document);
  if (!cat)
    return {};
  const auto properties = sub(document, cat->second, "OCProperties");
  if (!properties)
    return {};
  const auto config = sub(document, *properties, "D");
  if (!config)
    return {};
  const std::vector<ObjRef> groups = refs_under(document, *properties, "OCGs");
  const std::vector<ObjRef> on = refs_under(document, *config, "ON");
  std::vector<ObjRef> hidden;
  if (config->name("BaseState") == "OFF") {
    for (const ObjRef g : groups) {
      if (!listed(on, g))
        hidden.push_back(g);
    }
    return hidden;
  }
  for (const ObjRef g : refs_under(document, *config, "OFF")) {
    if (listed(groups, g))
      hidden.push_back(g);
  }
  return hidden;
}

// Returns how many items were found, or removed when apply is set. Counting passes over a page
// that can't be read or walked, while applying stops with its error; pages handled before that one
// have already been stored in the document.
std::expected<std::uint64_t, RedactError> content_pass(Document &document, bool hidden_text,
                                                       bool hidden_groups, bool apply) {
  const std::vector<ObjRef> hidden =
      hidden_groups ? hidden_layers(document) : std::vector<ObjRef>{};
  // With no text to look for and no hidden group, no page can yield anything, so none is decoded.
  if (!hidden_text && hidden.empty())
    return 0;
  std::uint64_t total = 0;
  const auto listed_pages = folvex_model::pages::pages(document);
  for (std::size_t index = 0; index < listed_pages.size(); ++index) {
    const auto &page = listed_pages[index];
    auto content = page_streams(document, page.dict, index);
    if (!content) {
      if (apply)
        return std::unexpected(content.error());
      continue;
    }
    const Dict resources = apply_steps::page_resources(document, page.dict);
    // Fresh for each page, because the total adds it after every walk: with shared stats, pages of
    // 3 and 2 glyphs would add 3 and then 5.
    RedactStats stats;
    // Without hidden_text no crop box is passed to the interpreter, while the hidden groups are
    // passed either way.
    interp::Scope scope{.crop = hidden_text ? std::optional(ordered(page.crop(document)))
                                            : std::nullopt,
                        .hidden = hidden,
                        .stats = stats,
                        .count_only = !apply};
    auto rewrite = apply_steps::walk(document, scope, content->decoded, resources, index);
    if (!rewrite) {
      if (apply)
        return std::unexpected(rewrite.error());
      continue;
    }
    total += stats.glyphs_removed + scope.hidden_removed + rewrite->found;
    // A counting run ends here for the page, before anything is written to the document.
    if (!apply)
      continue;
    if (auto stored = store_page(document, page, *content, resources, *rewrite); !stored)
      return std::unexpected(stored.error());
  }
  return total;
}

} // namespace folvex_redact::sanitize

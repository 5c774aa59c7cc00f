// Removing hidden information: page content, form fields, annotations and page entries, then
// the catalog's entries, kind by kind in the caller's order.
#include <algorithm>
#include <iterator>
#include <numeric>
#include <set>

#include "folvex/annot/lists.h"
#include "folvex/edit/flatten.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"
#include "folvex/model/pages.h"
#include "folvex/redact/marks.h"
#include "folvex/redact/sanitize.h"
#include "folvex/redact/tags.h"
#include "page_annots.h"
#include "sanitize_parts.h"

namespace folvex_redact::sanitize {

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The request as the removal steps see it: the kinds the caller asked for beside the counts of a
// scan made before anything changed. The content pass and the flattening run on present(), so a
// kind that was asked for but counted zero does not start them; the page and catalog steps run on
// has(). It holds a span and a reference, so the caller's list and the report must outlive it.
struct Chosen {
  std::span<const Hidden> kinds;
  const Report &counts;
  Leave leave;

  bool has(Hidden kind) const { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); }
  // A kind that is missing from the report counts as zero, the same as one listed with zero.
  std::size_t count(Hidden kind) const {
    const auto found = std::find_if(counts.begin(), counts.end(),
                                    [&](const auto &pair) { return pair.first == kind; });
    return found != counts.end() ? found->second : 0;
  }
  bool present(Hidden kind) const { return has(kind) && count(kind) != 0; }
};

// The reference lets the setter below assign to the one shared function, and lets the removal test
// whether it is empty before calling it.
std::function<void(Document &)> &page_step_hook() {
  static std::function<void(Document &)> hook;
  return hook;
}

RedactError cos_error(folvex_cos::CosError error) { return RedactError::cos(std::move(error)); }

// Fields whose widgets lack appearances get them first, so that flattening draws every field.
std::expected<void, RedactError> flatten_fields(Document &document, ObjRef catalog_ref) {
  for (const auto &field : folvex_forms::fields_with_adopted(document).fields) {
    // One widget without an appearance is enough: a field with three widgets, two of them drawn,
    // is still redrawn as a whole by its name. A widget whose object is no dictionary counts as
    // lacking one too.
    const bool needs_drawing =
        std::any_of(field.widgets.begin(), field.widgets.end(), [&](const auto &w) {
          const auto object = document.get(w.id.num);
          const Dict *dict = object->dict_or_stream_dict();
          return dict == nullptr || !dict->contains("AP");
        });
    if (!needs_drawing)
      continue;
    if (auto drawn = folvex_forms::author::redraw_field(document, field.name); !drawn)
      return std::unexpected(RedactError::form(drawn.error()));
  }
  // Flattening takes page indices, so a document of three pages gets 0, 1, 2: every page is
  // covered.
  std::vector<std::uint64_t> every(folvex_model::pages::pages(document).size());
  std::iota(every.begin(), every.end(), std::uint64_t{0});
  // Comments stay out of this flattening; whether they go or stay is settled page by page in
  // clean_page.
  const folvex_edit::flatten::FlattenChoice widgets{
      folvex_edit::flatten::FlattenChoice::Kinds{.comments = false, .fields = true}};
  if (auto flat = folvex_edit::flatten::flatten_which(document, every, widgets); !flat)
    return std::unexpected(RedactError::edit(flat.error()));
  // The form entry goes after the drawing and the flattening have succeeded, so an error in either
  // returns with the entry still in the catalog.
  if (auto stored = document.update_dict(catalog_ref, [](Dict &d) { d.remove("AcroForm"); });
      !stored)
    return std::unexpected(cos_error(stored.error()));
  return {};
}

// Whether flattening comments draws the annotation into its page: a comment (multimedia is not
// one) that is not hidden.
bool drawn_by_flattening(const Document &document, const Dict &annotation) {
  if (!folvex_annot::is_comment_subtype(parts::subtype(annotation)))
    return false;
  const Object *flags = annotation.get("F");
  // Without /F no flag is set, so the comment counts as drawn. A value that is not an integer is
  // treated the same way below; otherwise a single bit shared with the hidden mask makes it
  // undrawn.
  if (flags == nullptr)
    return true;
  const auto value = document.resolve(*flags)->as_int();
  return !value || (static_cast<std::uint64_t>(*value) & folvex_edit::flatten::hidden_flags) == 0;
}

// Whether the annotation goes with the chosen kinds. Widgets still on a page after flattening
// are hidden, have no appearance, or are not drawn: their values would stay behind.
bool removed_kind(const Document &document, const Chosen &chosen, const Dict &annotation) {
  const std::string_view subtype = parts::subtype(annotation);
  // An annotation without a /Subtype name has an empty subtype, which is not excluded, so it is
  // handled as a comment, just as the scan counts it. With drawn_comments left, those that
  // flattening would draw stay and the others go.
  if (!parts::excluded(subtype))
    return chosen.has(Hidden::Comments) &&
           !(chosen.leave.drawn_comments && drawn_by_flattening(document, annotation));
  if (subtype == "FileAttachment")
    return chosen.has(Hidden::FileAttachments);
  if (subtype == "Link")
    return chosen.has(Hidden::LinksAndScripts);
  if (subtype == "Widget")
    return chosen.has(Hidden::FormFields);
  // Pop-ups and redaction marks end here. No kind claims them by subtype; a pop-up goes in
  // clean_page together with the annotation it belongs to.
  return false;
}

// The same test as in the scan, and the two must stay in step, or the report counts actions that
// are not stripped. /A by itself matters on widgets alone; on a link it is covered by removing the
// whole link.
bool has_actions(const Dict &annotation) {
  return annotation.contains("AA") ||
         (parts::subtype(annotation) == "Widget" && annotation.contains("A"));
}

// Both keys go whichever one matched, so an annotation found through its /AA loses its /A as well.
void strip_actions(Dict &annotation) {
  annotation.remove("AA");
  annotation.remove("A");
}

// One page's annotations and entries.
std::expected<void, RedactError> clean_page(Document &document, ObjRef page, const Chosen &chosen) {
  // Works in two passes over the same entries: the first decides what goes, the second builds the
  // list that stays. One pass would not do, because a pop-up may stand in the array before the
  // annotation it belongs to.
  const auto object = document.get(page.num);
  const Dict *page_dict = object->dict_or_stream_dict();
  const std::vector<Object> entries =
      page_dict != nullptr ? annots_of(document, *page_dict) : std::vector<Object>{};

  // Direct annotations are judged like referenced ones: what the report counts must go.
  std::vector<ObjRef> removed;
  // Marked by position, since a direct annotation has no reference by which the second pass could
  // recognise it.
  std::vector<bool> drop(entries.size(), false);
  std::vector<ObjRef> popups; // named by the /Popup of a removed annotation
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto resolved = document.resolve(entries[i]);
    const Dict *annotation = resolved->dict_or_stream_dict();
    if (annotation == nullptr || !removed_kind(document, chosen, *annotation))
      continue;
    drop[i] = true;
    if (const auto r = entries[i].as_ref())
      removed.push_back(*r);
    if (const Object *popup = annotation->get("Popup"); popup != nullptr && popup->as_ref())
      popups.push_back(*popup->as_ref());
  }
  const auto in = [](const std::vector<ObjRef> &list, ObjRef r) {
    return std::find(list.begin(), list.end(), r) != list.end();
  };

  const bool links = chosen.has(Hidden::LinksAndScripts);
  Array kept;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (drop[i])
      continue;
    const Object &entry = entries[i];
    const auto resolved = document.resolve(entry);
    const Dict *annotation = resolved->dict_or_stream_dict();
    const auto ref = entry.as_ref();
    // Either link is enough to take the pop-up along: its own /Parent, or the /Popup of the
    // removed annotation. With 6 0 R removed, pop-up 5 0 R goes if its /Parent is 6 0 R, and also
    // if it has no /Parent but 6 0 R named it.
    if (ref && annotation != nullptr && parts::subtype(*annotation) == "Popup") {
      const Object *parent = annotation->get("Parent");
      const auto parent_ref = parent != nullptr ? parent->as_ref() : std::nullopt;
      if ((parent_ref && in(removed, *parent_ref)) || in(popups, *ref))
        continue;
    }
    // A direct annotation lives inside the array itself, so the stripped copy has to go into the
    // new list. A referenced one is changed in its own object below, and its reference is kept as
    // it was.
    if (!ref) {
      Object copy = entry;
      if (links) {
        if (Dict *d = copy.as_dict_mut(); d != nullptr && has_actions(*d))
          strip_actions(*d);
      }
      kept.push_back(std::move(copy));
      continue;
    }
    if (links && annotation != nullptr && has_actions(*annotation)) {
      if (auto stored = document.update_dict(*ref, strip_actions); !stored)
        return std::unexpected(cos_error(stored.error()));
    }
    kept.push_back(entry);
  }

  // Everything on the page dictionary changes in one update. The new list is stored as a direct
  // array even if /Annots was a reference, and a page with nothing left loses the entry. The list
  // is moved from, so the callback can do its work once.
  auto stored = document.update_dict(page, [&](Dict &d) {
    if (kept.empty())
      d.remove("Annots");
    else
      d.set("Annots", Object(std::move(kept)));
    if (chosen.has(Hidden::PrivateData))
      d.remove("PieceInfo");
    if (chosen.has(Hidden::Metadata))
      d.remove("Metadata");
    if (links)
      d.remove("AA");
  });
  if (!stored)
    return std::unexpected(cos_error(stored.error()));
  return {};
}

// The array under the key, followed once, without references to the hidden groups; stored back
// as a direct array.
void filter_groups(const Document &document, Dict &dict, std::string_view key,
                   const std::vector<ObjRef> &hidden) {
  const Object *value = dict.get(key);
  if (value == nullptr)
    return;
  // The array may be held by reference, so it is followed before filtering. With group 7 hidden,
  // [4 0 R 7 0 R 9 0 R] becomes [4 0 R 9 0 R]; a missing entry or one that is no array is left
  // alone.
  const auto followed = document.resolve(*value);
  const Array *array = followed->as_array();
  if (array == nullptr)
    return;
  Array out;
  for (const Object &element : *array) {
    const auto r = element.as_ref();
    if (r && std::find(hidden.begin(), hidden.end(), *r) != hidden.end())
      continue;
    out.push_back(element);
  }
  dict.set(key, Object(std::move(out)));
}

// Works on copies: sub() returns the dictionaries by value, so nothing reaches the root until the
// set calls at the end. With no hidden groups the entry is left exactly as it was.
void drop_hidden_groups(const Document &document, Dict &root, const std::vector<ObjRef> &hidden) {
  auto properties = sub(document, root, "OCProperties");
  if (hidden.empty() || !properties)
    return;
  filter_groups(document, *properties, "OCGs", hidden);
  // With no group left the whole entry goes, rather than an empty one naming nothing.
  if (const Object *groups = properties->get("OCGs"); groups && groups->as_array() &&
                                                      groups->as_array()->empty()) {
    root.remove("OCProperties");
    return;
  }
  // The default configuration names groups in lists of its own, which would otherwise still point
  // at groups no longer in /OCGs.
  if (auto config = sub(document, *properties, "D")) {
    for (const std::string_view key : {"ON", "OFF", "Order", "Locked"})
      filter_groups(document, *config, key, hidden);
    properties->set("D", Object(std::move(*config)));
  }
  root.set("OCProperties", Object(std::move(*properties)));
}

// Edits the caller's copies of the root and the names dictionary, which the caller stores back
// after the last kind; the trailer is changed directly.
void remove_from_catalog(const Document &document, Hidden kind, Dict &root, Dict &trailer,
                         std::optional<Dict> &names, const std::vector<ObjRef> &hidden) {
  switch (kind) {
  case Hidden::Metadata:
    root.remove("Metadata");
    trailer.remove("Info");
    break;
  case Hidden::FileAttachments:
    if (names)
      names->remove("EmbeddedFiles");
    root.remove("AF");
    break;
  // Nothing in the catalog is left to do for these: the page step removes comments, flattening
  // drops /AcroForm, and the content pass handles hidden text.
  case Hidden::Comments:
  case Hidden::FormFields:
  case Hidden::HiddenText:
    break;
  case Hidden::HiddenLayers:
    drop_hidden_groups(document, root, hidden);
    break;
  case Hidden::Bookmarks:
    root.remove("Outlines");
    // This mode asks a viewer to open the bookmarks panel, which would have nothing to show.
    if (root.name("PageMode") == "UseOutlines")
      root.remove("PageMode");
    break;
  case Hidden::LinksAndScripts:
    // /OpenAction may also be an array, which is a plain destination and not an action; that form
    // stays, and the scan does not count it either.
    if (const Object *open = root.get("OpenAction");
        open != nullptr && document.resolve(*open)->dict_or_stream_dict() != nullptr)
      root.remove("OpenAction");
    root.remove("AA");
    if (names)
      names->remove("JavaScript");
    break;
  case Hidden::PrivateData:
    root.remove("PieceInfo");
    break;
  }
}

} // namespace

// An empty function switches the hook off again. It runs after the pages are listed and before the
// first one is cleaned.
void before_page_step_for_testing(std::function<void(Document &)> hook) {
  page_step_hook() = std::move(hook);
}

std::expected<Report, RedactError> remove_hidden(Document &document,
                                                 std::span<const Hidden> kinds, Leave leave) {
  // Counted before any change, because these numbers both gate the steps below and become the
  // returned report.
  const Report counts = scan(document);
  const Chosen chosen{kinds, counts, leave};
  const auto cat = catalog(document);
  // A document without a usable catalog gets the same answer as one where all requested kinds
  // count zero. Nothing has been changed at this point.
  if (!cat ||
      std::none_of(kinds.begin(), kinds.end(), [&](Hidden k) { return chosen.count(k) != 0; }))
    return std::unexpected(RedactError::nothing_hidden());
  const ObjRef catalog_ref = cat->first;
  // What the structure tree may point at: the pages' annotations and, when the form goes, its
  // fields and widgets (flattening takes the widgets off, the form's entry takes the fields).
  std::set<ObjRef> before = listed_annotations(document);
  if (chosen.present(Hidden::FormFields)) {
    for (const auto &field : folvex_forms::fields_with_adopted(document).fields) {
      before.insert(field.id);
      for (const auto &widget : field.widgets)
        before.insert(widget.id);
    }
  }

  // One pass serves both kinds, and it runs before flattening adds the fields' drawings to the
  // page content.
  if (chosen.present(Hidden::HiddenText) || chosen.present(Hidden::HiddenLayers)) {
    auto pass = content_pass(document, chosen.has(Hidden::HiddenText),
                             chosen.has(Hidden::HiddenLayers), true);
    if (!pass)
      return std::unexpected(pass.error());
  }
  if (chosen.present(Hidden::FormFields)) {
    if (auto flat = flatten_fields(document, catalog_ref); !flat)
      return std::unexpected(flat.error());
  }
  // Fields separate from their widgets are not in any page's annotations, so clean_page would miss
  // their scripts. When the form was flattened, its catalog entry is already gone and this is not
  // needed.
  if (chosen.has(Hidden::LinksAndScripts) && !chosen.present(Hidden::FormFields)) {
    for (const ObjRef field : parts::scripted_fields(document)) {
      if (auto stored = document.update_dict(field, [](Dict &d) { d.remove("AA"); }); !stored)
        return std::unexpected(cos_error(stored.error()));
    }
  }
  const auto listed = folvex_model::pages::pages(document);
  if (page_step_hook())
    page_step_hook()(document);
  for (const auto &page : listed) {
    if (auto cleaned = clean_page(document, page.id, chosen); !cleaned)
      return std::unexpected(cleaned.error());
  }
  // A removed annotation stays in the saved file while a structure element still names it.
  std::set<ObjRef> removed;
  // What was listed before and no longer is: {5, 6, 9} before and {6} after gives {5, 9}. The
  // algorithm needs sorted input, which std::set provides.
  const std::set<ObjRef> after = listed_annotations(document);
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                      std::inserter(removed, removed.end()));
  if (auto dropped = tags::drop_objects(document, removed); !dropped)
    return std::unexpected(cos_error(dropped.error()));

  // Read while the catalog still has its /OCProperties, then used both here and in the catalog
  // step.
  const std::vector<ObjRef> hidden = hidden_layers(document);
  if (chosen.has(Hidden::HiddenLayers))
    parts::drop_group_references(document, hidden);
  // The catalog is read again because earlier steps have changed it; storing from the copy taken
  // at the start would bring back the /AcroForm that flattening removed.
  Object stored = *document.get(catalog_ref.num);
  Dict root;
  if (const Dict *d = stored.dict_or_stream_dict())
    root = *d;
  std::optional<Dict> names = sub(document, root, "Names");
  Report report;
  for (const Hidden kind : kinds) {
    // Runs for each requested kind, even one that counted zero, while the report lists those with
    // a nonzero count.
    remove_from_catalog(document, kind, root, document.trailer, names, hidden);
    if (const std::size_t n = chosen.count(kind); n != 0)
      report.emplace_back(kind, n);
  }
  if (names)
    root.set("Names", Object(std::move(*names)));
  // If the catalog object is a stream, its dictionary is replaced and the object stays a stream.
  if (auto *stream = stored.as_stream_mut())
    stream->dict = std::move(root);
  else
    stored = Object(std::move(root));
  document.set(catalog_ref.num, catalog_ref.gen, std::move(stored));
  // Nothing removed may survive in an earlier revision of the file.
  document.full_rewrite = true;
  return report;
}

std::expected<Report, RedactError> sanitize(Document &document) {
  auto removed = remove_hidden(document, all_kinds);
  // Finding nothing is a success here, with an empty report. The full rewrite is still requested,
  // since earlier revisions in the file may hold what the current one no longer shows. Other
  // errors go to the caller.
  if (!removed && std::holds_alternative<RedactError::NothingHidden>(removed.error().value)) {
    document.full_rewrite = true;
    return Report{};
  }
  return removed;
}

} // namespace folvex_redact::sanitize

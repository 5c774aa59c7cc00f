// Flattening: each chosen, visible annotation's normal appearance is drawn into its page as a
// form "QvFl{}", the annotation leaves the page with its pop-up and replies, and removed widgets
// leave the form-field tree. A widget whose appearance cannot be drawn stays with its field:
// removing it would lose the value it shows.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "folvex/annot/pictures.h"
#include "folvex/annot/lists.h"
#include "folvex/edit/flatten.h"
#include "folvex/edit/page_content.h"
#include "folvex/edit/placement.h"
#include "flatten_tags.h"

namespace folvex_edit::flatten {

namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

std::string_view flatten_subtype(const Dict& dict) {
  return dict.name("Subtype").value_or("");
}

// Links and pop-ups are refused whatever the choice. With Kinds, widgets follow its fields flag
// and the rest its comments flag; with the other choice widgets are refused and is_fill_sign
// decides.
bool flatten_selected(const folvex_cos::document::Document& document, const Dict& annotation,
                      const FlattenChoice& which) {
  const std::string_view subtype = flatten_subtype(annotation);
  if (subtype == "Link" || subtype == "Popup") return false;
  if (const auto* kinds = std::get_if<FlattenChoice::Kinds>(&which.value))
    return subtype == "Widget" ? kinds->fields : kinds->comments;
  return subtype != "Widget" && folvex_annot::is_fill_sign(document, annotation);
}

bool flatten_visible(const folvex_cos::document::Document& document, const Dict& annotation) {
  const Object* flags = annotation.get("F");
  if (flags == nullptr) return true;
  const auto value = document.resolve(*flags)->as_int();
  // A missing F or one that is not an integer counts as visible; otherwise one bit shared with
  // hidden_flags is enough to hide the annotation.
  return !value || (static_cast<std::uint64_t>(*value) & hidden_flags) == 0;
}

// Every key of the page's XObject resources.
std::set<std::string> flatten_existing_names(const folvex_cos::document::Document& document,
                                             const Dict& page) {
  // Each early return gives an empty or partial answer rather than an error: a page without usable
  // XObject resources has no names to avoid.
  std::set<std::string> out;
  const Object* resources = page.get("Resources");
  if (resources == nullptr) return out;
  const auto res = document.resolve(*resources);
  const Dict* res_dict = res->dict_or_stream_dict();
  if (res_dict == nullptr) return out;
  const Object* xobjects = res_dict->get("XObject");
  if (xobjects == nullptr) return out;
  const auto x = document.resolve(*xobjects);
  if (const Dict* x_dict = x->dict_or_stream_dict())
    for (const auto& entry : x_dict->iter()) out.insert(entry.key);
  return out;
}

// What is gathered for one page before anything of it is written. flatten_which makes a new one
// for each page, so numbering starts again at 0. Annotations that are objects are removed by
// reference, those written in place in the array by their index, since they have no reference.
struct FlattenPage {
  std::string drawing;
  std::vector<std::pair<std::string, ObjRef>> names;  // in the order they were formed
  std::set<std::string> taken;
  std::uint32_t counter = 0;
  std::set<ObjRef> removed;
  std::set<std::size_t> removed_positions;
  std::optional<flatten_tags::PageTags> tags;  // in a tagged document
};

// Returns a name free both in the page's resources and among those given out here: with QvFl0
// already on the page, the first call skips it and returns QvFl1. The caller has to enter the name
// in taken.
std::string flatten_next_name(FlattenPage& state, const std::set<std::string>& existing) {
  for (;;) {
    // Stops before the increment could wrap the counter to 0 and send the loop through the same
    // names again.
    if (state.counter == std::numeric_limits<std::uint32_t>::max())
      return fmt::format("QvFl{}", existing.size() + state.names.size());
    std::string name = fmt::format("QvFl{}", state.counter++);
    if (!existing.contains(name) && !state.taken.contains(name)) return name;
  }
}

// Draws the annotation when its Rect and appearance allow; whether it was drawn.
bool flatten_draw(const folvex_cos::document::Document& document, const Dict& annotation,
                  std::optional<ObjRef> annotation_ref, FlattenPage& state,
                  const std::set<std::string>& existing) {
  const auto rect = nums(document, annotation.get("Rect"));
  if (!rect || rect->size() != 4) return false;
  // The corners of a Rect may come in either order: [200 50 100 80] gives left 100, right 200,
  // bottom 50 and top 80, so the scales below are not negative.
  const double left = std::min((*rect)[0], (*rect)[2]);
  const double right = std::max((*rect)[0], (*rect)[2]);
  const double bottom = std::min((*rect)[1], (*rect)[3]);
  const double top = std::max((*rect)[1], (*rect)[3]);
  const auto stream_ref = appearance(document, annotation);
  if (!stream_ref) return false;
  const auto stream = document.get(stream_ref->num);
  const Dict empty;
  const Dict* dict = stream->dict_or_stream_dict();
  if (dict == nullptr) dict = &empty;
  const auto bbox = nums(document, dict->get("BBox"));
  if (!bbox || bbox->size() != 4) return false;
  folvex_content::Matrix m;
  if (const auto six = nums(document, dict->get("Matrix")); six && six->size() == 6)
    m = {(*six)[0], (*six)[1], (*six)[2], (*six)[3], (*six)[4], (*six)[5]};
  const auto& b = *bbox;
  // All four corners of BBox go through the form's Matrix, because under a rotation or skew the
  // extremes need not come from the two corners that BBox names. The infinities give way to the
  // first finite corner.
  double minx = INFINITY, maxx = -INFINITY, miny = INFINITY, maxy = -INFINITY;
  for (const auto& [x, y] : {std::pair{b[0], b[1]}, std::pair{b[2], b[1]}, std::pair{b[0], b[3]},
                             std::pair{b[2], b[3]}}) {
    const double px = m.a * x + m.c * y + m.e;
    const double py = m.b * x + m.d * y + m.f;
    minx = std::min(minx, px);
    maxx = std::max(maxx, px);
    miny = std::min(miny, py);
    maxy = std::max(maxy, py);
  }
  const double width = maxx - minx;
  const double height = maxy - miny;
  // The negated comparison also turns away a NaN side, which a plain "less than" would let through
  // to the divisions below.
  if (!(width >= min_appearance_side) || !(height >= min_appearance_side)) return false;
  // Maps the transformed box onto Rect. A box from (10, 0) to (60, 20) in Rect [100 200 200 240]
  // gives sx = 100 / 50 = 2 and sy = 40 / 20 = 2, then tx = 100 - 10 * 2 = 80 and ty = 200; the
  // box corner (60, 20) lands on (200, 240).
  const double sx = (right - left) / width;
  const double sy = (top - bottom) / height;
  const double tx = left - minx * sx;
  const double ty = bottom - miny * sy;
  // A name is taken only after the last check has passed, so names stays empty exactly as long as
  // nothing was drawn; flatten_which relies on that.
  const std::string name = flatten_next_name(state, existing);
  state.taken.insert(name);
  state.names.emplace_back(name, *stream_ref);
  // The form's Matrix is absent from cm because Do applies it itself; only the fit to Rect is
  // written. The q and Q keep one drawing's cm from moving the next.
  const std::string drawing =
      fmt::format("q {} 0 0 {} {} {} cm /{} Do Q\n", n(sx), n(sy), n(tx), n(ty), name);
  // In a tagged document wrap also records the drawing under the next identifier, so it may be
  // called only for a drawing that really goes into the page.
  state.drawing += state.tags ? state.tags->wrap(document, annotation, annotation_ref, drawing)
                              : drawing;
  return true;
}

std::expected<void, EditError> flatten_store_page(folvex_cos::document::Document& document,
                                                  ObjRef page,
                                                  const std::function<void(Dict&)>& change) {
  auto updated = document.update_dict(page, change);
  if (!updated) return std::unexpected(EditError::cos(updated.error()));
  return {};
}

// The page's resources with the new names in its XObject dictionary, written directly.
std::expected<void, EditError> flatten_resources(folvex_cos::document::Document& document,
                                                 const folvex_model::pages::Page& page,
                                                 const FlattenPage& state) {
  // Both dictionaries are changed as copies and set on this page alone, so a Resources or XObject
  // object that other pages share does not gain the new names.
  Dict resources;
  if (const Object* value = page.dict.get("Resources")) {
    const auto res = document.resolve(*value);
    if (const Dict* dict = res->dict_or_stream_dict()) resources = *dict;
  }
  Dict xobjects;
  if (const Object* value = resources.get("XObject")) {
    const auto x = document.resolve(*value);
    if (const Dict* dict = x->dict_or_stream_dict()) xobjects = *dict;
  }
  // These names were checked against the existing keys, so set adds entries and replaces none of
  // the page's own.
  for (const auto& [name, ref] : state.names) xobjects.set(name, Object(ref));
  resources.set("XObject", Object(std::move(xobjects)));
  return flatten_store_page(document, page.id,
                            [&](Dict& dict) { dict.set("Resources", Object(resources)); });
}

std::expected<void, EditError> flatten_write_annots(folvex_cos::document::Document& document,
                                                    ObjRef page, Array annots) {
  // An array that is an object of its own is rewritten under its number, even when empty, so the
  // page's reference to it stays valid. Otherwise the list goes into the page dictionary, where an
  // empty one removes the key.
  const auto object = document.get(page.num);
  const Dict* dict = object->dict_or_stream_dict();
  if (dict != nullptr)
    if (const auto ref = dict->reference("Annots"))
      if (document.get(ref->num)->as_array() != nullptr) {
        document.set(ref->num, ref->gen, Object(std::move(annots)));
        return {};
      }
  return flatten_store_page(document, page, [&](Dict& d) {
    if (annots.empty()) d.remove("Annots");
    else d.set("Annots", Object(std::move(annots)));
  });
}

// Removes the annotations that depend on removed ones: pop-ups and replies.
void flatten_dependants(const folvex_cos::document::Document& document, const Array& annots,
                        FlattenPage& state) {
  // One pass in list order. A reference added here counts for the entries after it, so a reply to
  // a reply goes too when it is listed later. Annotations written in place are passed over.
  for (const Object& element : annots) {
    const auto ref = element.as_ref();
    if (!ref || state.removed.contains(*ref)) continue;
    const auto object = document.get(ref->num);
    const Dict* dict = object->as_dict();
    if (dict == nullptr) continue;
    const auto parent = dict->reference("Parent");
    // The subtype test matters because a widget also has a Parent, its field. Without it, a widget
    // would go merely because the object above it in the field tree was removed.
    if (parent && state.removed.contains(*parent) && flatten_subtype(*dict) == "Popup") {
      state.removed.insert(*ref);
      continue;
    }
    const auto reply_to = dict->reference("IRT");
    if (reply_to && state.removed.contains(*reply_to)) state.removed.insert(*ref);
  }
}

// Drops removed widgets from Fields; a fields flatten also takes XFA, which would bring the
// fields back over the flattened page.
std::expected<void, EditError> flatten_prune(folvex_cos::document::Document& document,
                                             const std::set<ObjRef>& widgets) {
  const auto root = document.trailer.reference("Root");
  if (!root) return {};
  const auto catalog = document.get(root->num);
  const Dict* catalog_dict = catalog->as_dict();
  if (catalog_dict == nullptr) return {};
  const Object* acroform_entry = catalog_dict->get("AcroForm");
  if (acroform_entry == nullptr) return {};
  // Remembered to decide at the end where the changed copy is written: to the form's own object,
  // or into the catalog when it was written there in place.
  const std::optional<ObjRef> acroform_ref = acroform_entry->as_ref();
  Dict acroform;
  const auto acroform_object = document.resolve(*acroform_entry);
  if (const Dict* found = acroform_object->as_dict()) acroform = *found;
  Array fields;
  if (const Object* value = acroform.get("Fields")) {
    const auto fields_object = document.resolve(*value);
    if (const auto* array = fields_object->as_array()) fields = *array;
  }
  Array kept;
  prune_fields::Answers answers;
  for (const Object& field : fields) {
    const auto ref = field.as_ref();
    // An entry without a reference cannot be looked up among the removed widgets and is kept.
    if (!ref || prune_fields::keep(document, *ref, widgets, 0, answers)) kept.push_back(field);
  }
  acroform.set("Fields", Object(std::move(kept)));
  // The calculation order names fields too: a flattened field it kept would stay in the file,
  // with its calculation script.
  if (const Object* order_entry = acroform.get("CO")) {
    const auto order_object = document.resolve(*order_entry);
    if (const auto* order = order_object->as_array()) {
      Array kept_order;
      for (const Object& field : *order) {
        const auto ref = field.as_ref();
        if (!ref || prune_fields::keep(document, *ref, widgets, 0, answers))
          kept_order.push_back(field);
      }
      // An emptied calculation order is dropped as a key, whereas Fields is written even as an
      // empty array.
      if (kept_order.empty()) acroform.remove("CO");
      else acroform.set("CO", Object(std::move(kept_order)));
    }
  }
  acroform.remove("XFA");
  if (acroform_ref) {
    document.set(acroform_ref->num, acroform_ref->gen, Object(std::move(acroform)));
    return {};
  }
  return flatten_store_page(document, *root,
                            [&](Dict& d) { d.set("AcroForm", Object(std::move(acroform))); });
}

}  // namespace

std::expected<std::uint64_t, EditError> flatten_which(folvex_cos::document::Document& document,
                                                      const std::vector<std::uint64_t>& pages,
                                                      const FlattenChoice& which) {
  const auto listed = folvex_model::pages::pages(document);
  // All page numbers are checked before the first change, so a wrong one returns an error with the
  // document untouched.
  for (const std::uint64_t page : pages)
    if (page >= listed.size()) return std::unexpected(EditError::no_page(page));
  // Collected over all pages, since the widgets of one field may lie on several; the field tree is
  // then pruned once, after the last page.
  std::set<ObjRef> removed_widgets;
  std::uint64_t drawn = 0;
  for (const std::uint64_t index : pages) {
    const auto& page = listed[index];
    const Object* annots_entry = page.dict.get("Annots");
    if (annots_entry == nullptr) continue;
    const auto annots_object = document.resolve(*annots_entry);
    if (annots_object->as_array() == nullptr) continue;
    // A copy, because the document is changed while the list is in use. Its indexes must stay the
    // same from the drawing loop to the building of remaining, as removed_positions refers to
    // them.
    const Array annots = *annots_object->as_array();
    const auto existing = flatten_existing_names(document, page.dict);

    // Comments without an appearance get one built first; widgets wait for the form engine.
    for (const Object& element : annots) {
      const auto ref = element.as_ref();
      if (!ref) continue;
      const auto object = document.get(ref->num);
      const Dict empty;
      const Dict* dict = object->as_dict() ? object->as_dict() : &empty;
      if (flatten_subtype(*dict) == "Widget") continue;
      if (flatten_selected(document, *dict, which) && flatten_visible(document, *dict) &&
          !appearance(document, *dict))
        (void)folvex_annot::set_appearance(document, *ref);
    }

    FlattenPage state;
    state.tags = flatten_tags::PageTags::of(document, page.id, page.dict);
    std::set<ObjRef> page_widgets;
    for (std::size_t i = 0; i < annots.size(); ++i) {
      // Resolved again rather than kept from the loop above, so that an appearance built there is
      // seen here.
      const auto resolved = document.resolve(annots[i]);
      const Dict* dict = resolved->as_dict();
      if (dict == nullptr) continue;
      if (!flatten_selected(document, *dict, which) || !flatten_visible(document, *dict))
        continue;
      const bool widget = flatten_subtype(*dict) == "Widget";
      const bool was_drawn = flatten_draw(document, *dict, annots[i].as_ref(), state, existing);
      if (was_drawn) ++drawn;
      // Only a widget stays when it was not drawn. A comment without a usable appearance goes on
      // to be removed, but does not add to the returned count.
      if (widget && !was_drawn) continue;
      if (const auto ref = annots[i].as_ref()) {
        state.removed.insert(*ref);
        if (widget) page_widgets.insert(*ref);
      } else {
        state.removed_positions.insert(i);
      }
    }
    if (state.removed.empty() && state.removed_positions.empty()) continue;
    removed_widgets.insert(page_widgets.begin(), page_widgets.end());
    // Has to run before remaining is built, which leaves out whatever state.removed holds by then.
    flatten_dependants(document, annots, state);
    Array remaining;
    for (std::size_t i = 0; i < annots.size(); ++i) {
      if (state.removed_positions.contains(i)) continue;
      if (const auto ref = annots[i].as_ref(); ref && state.removed.contains(*ref)) continue;
      remaining.push_back(annots[i]);
    }
    // Skipped when only undrawn comments are removed: the content and resources need no change
    // then, just the annotation list. Otherwise the resources are written first, so the names
    // exist before the content that uses them.
    if (!state.names.empty()) {
      if (auto done = flatten_resources(document, page, state); !done)
        return std::unexpected(done.error());
      if (state.tags)
        if (auto stored = state.tags->store(document); !stored)
          return std::unexpected(EditError::cos(stored.error()));
      if (auto done = place_tagged(document, page.id, "Flattened", std::move(state.drawing),
                                   /*prepend=*/false);
          !done)
        return std::unexpected(done.error());
    }
    if (auto done = flatten_write_annots(document, page.id, std::move(remaining)); !done)
      return std::unexpected(done.error());
  }
  if (!removed_widgets.empty())
    if (auto done = flatten_prune(document, removed_widgets); !done)
      return std::unexpected(done.error());
  return drawn;
}

}  // namespace folvex_edit::flatten

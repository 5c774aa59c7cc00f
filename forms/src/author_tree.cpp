// Changing the field tree: deleting a field (its widgets unlinked from their pages, the field from
// its parent or /Fields), duplicating a field onto further pages, appending to a page's /Annots
// and to /Fields, and the first free generated name.
#include <algorithm>
#include <fmt/format.h>
#include <set>
#include <string>

#include "author_support.h"
#include "folvex/forms/author.h"
#include "folvex/forms/read.h"

namespace folvex_forms::author {

namespace {

namespace tree_detail {

using support::Array;
using support::Dict;
using support::Document;
using support::Object;
using support::ObjRef;

// The keys a merged field hands to its split-off widget, in this order.
constexpr std::array<std::string_view, 12> widget_keys = {
    "Type", "Subtype", "Rect", "P", "AP", "AS", "MK", "F", "BS", "Border", "H", "StructParent"};

// An annotation stored directly in the array has no reference and never matches, so unlink_widgets
// keeps it.
bool is_one_of(const Object &o, const std::set<ObjRef> &refs) {
  const auto r = o.as_ref();
  return r && refs.contains(*r);
}

// Drops the target from the array under the key of the holder, which is always written back.
std::expected<void, FormError> remove_from_holder(Document &doc, ObjRef holder,
                                                  std::string_view key, ObjRef target) {
  Dict d = support::dict_at(doc, holder);
  // Every entry that refers to the target goes, duplicates included; a missing or non-array entry
  // counts as empty.
  Array items = support::resolved_array(doc, d.get(key));
  std::erase_if(items, [&](const Object &o) { return support::refers_to(o, target); });
  // The shortened array is stored directly in the holder even if the key held a reference before;
  // the array object once referred to is not changed.
  d.set(key, Object(std::move(items)));
  doc.set(holder.num, holder.gen, Object(std::move(d)));
  return {};
}

// Unlinks the widgets from every page that lists them.
std::expected<void, FormError> unlink_widgets(Document &doc, const std::set<ObjRef> &widgets) {
  // All pages are searched instead of relying on the page noted in each widget, so a widget listed
  // on several pages leaves each of them.
  for (const ObjRef page : page_refs(doc)) {
    const auto object = doc.get(page.num);
    const Dict *pd = object->dict_or_stream_dict();
    if (!pd || !pd->get("Annots"))
      continue;
    // Copied because store_annots gets a pointer to this entry while it may be changing the page
    // dictionary the entry came from.
    const Object stored = *pd->get("Annots");
    const auto resolved = doc.resolve(stored);
    const Array *items = resolved->as_array();
    if (!items)
      continue;
    Array kept;
    for (const auto &o : *items)
      if (!is_one_of(o, widgets))
        kept.push_back(o);
    // Equal sizes mean nothing was dropped, so pages without these widgets are not rewritten.
    if (kept.size() == items->size())
      continue;
    const Object *indirect = stored.as_ref() ? &stored : nullptr;
    if (auto done = support::store_annots(doc, page, indirect, std::move(kept)); !done)
      return done;
  }
  return {};
}

// Drops a top-level field from the form's /Fields, wherever the form dictionary is stored.
std::expected<void, FormError> unlink_top_level(Document &doc, ObjRef field) {
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return std::unexpected(FormError::no_fields());
  const Dict catalog = support::dict_at(doc, *root);
  if (!doc.get(root->num)->dict_or_stream_dict())
    return {};
  const Object *form = catalog.get("AcroForm");
  if (!form)
    return {};
  // A form dictionary stored inside the catalog has no object number of its own, so the changed
  // copy has to be written back through the catalog.
  if (const Dict *direct = form->dict_or_stream_dict()) {
    Dict changed = *direct;
    Array items = support::resolved_array(doc, changed.get("Fields"));
    std::erase_if(items, [&](const Object &o) { return support::refers_to(o, field); });
    changed.set("Fields", Object(std::move(items)));
    return support::rewrite(doc, *root, [&](Dict &d) { d.set("AcroForm", Object(changed)); });
  }
  // A form that is an object of its own can be changed there, and the catalog keeps its reference.
  if (const auto r = form->as_ref())
    return remove_from_holder(doc, *r, "Fields", field);
  return {};
}

// Puts the new reference where the old one stood in the page's /Annots.
std::expected<void, FormError> replace_in_annots(Document &doc, ObjRef page, ObjRef old_ref,
                                                 ObjRef new_ref) {
  const Dict pd = support::dict_at(doc, page);
  const Object *stored = pd.get("Annots");
  if (!stored)
    return {};
  // Replaces in place, so the new widget keeps the old one's position among the page's
  // annotations. Taking the array by value lets one branch below move its copy in and the other
  // leave the page's array alone.
  const auto swap = [&](Array items) {
    for (auto &o : items)
      if (support::refers_to(o, old_ref))
        o = Object(new_ref);
    return items;
  };
  if (const auto r = stored->as_ref()) {
    Array items = support::resolved_array(doc, stored);
    doc.set(r->num, r->gen, Object(swap(std::move(items))));
    return {};
  }
  if (const Array *items = stored->as_array())
    return support::rewrite(doc, page, [&](Dict &d) { d.set("Annots", Object(swap(*items))); });
  return {};
}

// Moves the widget keys of a merged field into a widget of its own; the new widget's reference.
std::expected<ObjRef, FormError> split_merged(Document &doc, const Field &field) {
  // The values are taken from this copy before the keys are removed from the stored field below.
  const Dict fd = support::dict_at(doc, field.id);
  Dict widget;
  for (std::string_view key : widget_keys)
    if (const Object *v = fd.get(key))
      widget.set(key, *v);
  widget.set("Parent", Object(field.id));
  // The widget has to be added before the field is rewritten, as the field's /Kids needs its
  // reference.
  const ObjRef split = doc.add(Object(std::move(widget)));
  if (auto done = support::rewrite(doc, field.id,
                                   [&](Dict &d) {
                                     // With these keys gone the object is a field only. What is
                                     // not in the list, such as /T, /FT and /V, stays with it, and
                                     // its reference is unchanged, so the entry in its parent or
                                     // in /Fields still holds.
                                     for (std::string_view key : widget_keys)
                                       d.remove(key);
                                     d.set("Kids", Object(Array{Object(split)}));
                                   });
      !done)
    return std::unexpected(done.error());
  // The page still lists the field's reference, which no longer has a /Rect, so the entry must be
  // switched to the new widget. A widget with no known page, or with an index past the page list,
  // skips this step.
  if (const auto page = field.widgets.front().page) {
    const auto pages = page_refs(doc);
    if (*page < pages.size())
      if (auto done = replace_in_annots(doc, pages[*page], field.id, split); !done)
        return std::unexpected(done.error());
  }
  return split;
}

// Appends a copy's reference to the page's /Annots; an indirect entry keeps its reference, even
// to an object that was no array.
std::expected<void, FormError> append_copy(Document &doc, ObjRef page, ObjRef copy) {
  const auto object = doc.get(page.num);
  const Dict *pd = object->dict_or_stream_dict();
  if (!pd)
    return support::not_a_dictionary(page);
  const Object *stored = pd->get("Annots");
  if (stored && stored->as_ref()) {
    // An array behind a reference is extended in its own object; a direct or missing /Annots is
    // left to add_to_page.
    Array items = support::resolved_array(doc, stored);
    items.emplace_back(copy);
    doc.set(stored->as_ref()->num, stored->as_ref()->gen, Object(std::move(items)));
    return {};
  }
  return add_to_page(doc, page, copy);
}

} // namespace tree_detail

} // namespace

std::expected<void, FormError> add_to_page(folvex_cos::document::Document &doc,
                                           folvex_cos::object::ObjRef page,
                                           folvex_cos::object::ObjRef annotation) {
  const tree_detail::Dict pd = support::dict_at(doc, page);
  const tree_detail::Object *stored = pd.get("Annots");
  // An indirect array is extended where it is stored. If the reference leads to something else,
  // control falls through, and the page gets a direct array holding just the new annotation.
  if (stored && stored->as_ref()) {
    const auto r = *stored->as_ref();
    const auto target = doc.get(r.num);
    if (const auto *items = target->as_array()) {
      tree_detail::Array longer = *items;
      longer.emplace_back(annotation);
      doc.set(r.num, r.gen, tree_detail::Object(std::move(longer)));
      return {};
    }
  }
  tree_detail::Array items;
  // A direct array is copied and extended; with no /Annots at all the list starts empty.
  if (stored)
    if (const auto *direct = stored->as_array())
      items = *direct;
  items.emplace_back(annotation);
  return support::rewrite(doc, page, [&](tree_detail::Dict &d) {
    d.set("Annots", tree_detail::Object(std::move(items)));
  });
}

// The form must be an object of its own, since it is stored back under its number and generation.
// The extended list ends up directly in the form dictionary, and a field already listed is added a
// second time.
void add_to_fields(folvex_cos::document::Document &doc, folvex_cos::object::ObjRef form,
                   folvex_cos::object::ObjRef field) {
  tree_detail::Dict d = support::dict_at(doc, form);
  tree_detail::Array items = support::resolved_array(doc, d.get("Fields"));
  items.emplace_back(field);
  d.set("Fields", tree_detail::Object(std::move(items)));
  doc.set(form.num, form.gen, tree_detail::Object(std::move(d)));
}

std::string free_name(std::string_view base, const std::vector<Field> &fields) {
  // Only a name, or a parent prefix of one, that is the base followed by a number written without
  // leading zeros takes a candidate. Each takes at most one, so the first free number is at most
  // one past their count: numbers beyond it need not be told apart.
  constexpr std::size_t max_digits = 19; // fits 64 bits; longer numbers are past any answer
  std::vector<std::uint64_t> numbers;
  const auto note = [&](std::string_view prefix) {
    if (!prefix.starts_with(base))
      return;
    const std::string_view digits = prefix.substr(base.size());
    // With base Text, the name Text3 gives 3, while Text, Text0, Text02 and Text3a give nothing.
    if (digits.empty() || digits.size() > max_digits || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return;
    std::uint64_t n = 0;
    for (const char c : digits)
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    numbers.push_back(n);
  };
  for (const Field &f : fields) {
    const std::string_view name = f.name;
    note(name);
    // Parent names have no list entry of their own here, so they are taken from the dots: a.b.c
    // notes a.b.c, then a, then a.b. A field Text3.city thus blocks Text3.
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos;
         dot = name.find('.', dot + 1))
      note(name.substr(0, dot));
  }
  // Index 0 stands for no candidate, and the k numbers found can fill at most 1 to k, so index k +
  // 1 is always free and the search below ends inside the vector. Numbers 1 and 3 give four slots,
  // and the answer is 2.
  std::vector<bool> taken(numbers.size() + 2, false);
  for (const std::uint64_t n : numbers)
    if (n < taken.size())
      taken[n] = true;
  std::uint64_t free = 1;
  while (taken[free])
    ++free;
  return fmt::format("{}{}", base, free);
}

std::expected<void, FormError> delete_field(folvex_cos::document::Document &doc,
                                            std::string_view name) {
  const auto field = support::find_field(fields_with_adopted(doc), name);
  if (!field)
    return std::unexpected(FormError::no_field(std::string(name)));
  // In a field merged with its only widget, this reference is the field's own, so the same steps
  // serve both shapes.
  std::set<tree_detail::ObjRef> widgets;
  for (const Widget &w : field->widgets)
    widgets.insert(w.id);
  // Pages come first, then the tree. Both steps only remove references; the field and widget
  // objects themselves are not deleted here.
  if (auto done = tree_detail::unlink_widgets(doc, widgets); !done)
    return done;
  const auto own = doc.get(field->id.num);
  // A field with a parent is listed in that parent's /Kids, and any other in the form's /Fields,
  // so just one of the two lists has to change.
  if (const tree_detail::Dict *fd = own->dict_or_stream_dict())
    if (const auto *parent = fd->get("Parent"); parent && parent->as_ref())
      return tree_detail::remove_from_holder(doc, *parent->as_ref(), "Kids", field->id);
  return tree_detail::unlink_top_level(doc, field->id);
}

std::expected<std::size_t, FormError> duplicate_field(folvex_cos::document::Document &doc,
                                                      std::string_view name,
                                                      const std::vector<std::uint64_t> &pages) {
  const auto found = support::find_field(fields_with_adopted(doc), name);
  if (!found)
    return std::unexpected(FormError::no_field(std::string(name)));
  const Field &field = *found;
  if (field.widgets.empty())
    return invalid(fmt::format("{} has no widget", name));
  const auto refs = page_refs(doc);
  // All page numbers are checked before the first write, so one bad number does not leave copies
  // on the pages before it. Numbers count from 0, while the message counts from 1: with three
  // pages, 3 is refused as page 4.
  for (const std::uint64_t p : pages)
    if (p >= refs.size())
      return invalid(fmt::format("page {} does not exist", p + 1));
  // Pages that already show the field are left out of the targets. If none remain, the result is 0
  // and the field is not split.
  std::set<std::size_t> shown;
  for (const Widget &w : field.widgets)
    if (w.page)
      shown.insert(*w.page);
  std::vector<std::size_t> targets;
  for (const std::uint64_t p : pages)
    if (!shown.contains(static_cast<std::size_t>(p)))
      targets.push_back(static_cast<std::size_t>(p));
  if (targets.empty())
    return 0;
  tree_detail::ObjRef source = field.widgets.front().id;
  // Equal references mean field and widget share one dictionary. It has to be split first, or each
  // copy would carry the field's own keys, such as its name and value, and the field could not
  // list its widgets as kids.
  if (source == field.id) {
    auto split = tree_detail::split_merged(doc, field);
    if (!split)
      return std::unexpected(split.error());
    source = *split;
  }
  // Read after the split, so the copies start from the widget's entries alone.
  const tree_detail::Dict entries = support::dict_at(doc, source);
  std::vector<tree_detail::ObjRef> added;
  for (const std::size_t p : targets) {
    tree_detail::Dict copy = entries;
    copy.set("P", tree_detail::Object(refs[p]));
    copy.set("Parent", tree_detail::Object(field.id));
    // The number ties one annotation to its place in the structure tree, so a copy must not carry
    // the source's.
    copy.remove("StructParent");
    const auto ref = doc.add(tree_detail::Object(std::move(copy)));
    if (auto done = tree_detail::append_copy(doc, refs[p], ref); !done)
      return std::unexpected(done.error());
    added.push_back(ref);
  }
  // Read again here because split_merged may have just given the field its /Kids; an earlier copy
  // would lack the split-off widget, and writing it back would lose it.
  const tree_detail::Dict fd = support::dict_at(doc, field.id);
  const tree_detail::Object *kids = fd.get("Kids");
  // An indirect /Kids array is extended in its own object and the field keeps the reference.
  // Otherwise the list, direct or new, is written into the field dictionary.
  if (kids && kids->as_ref() && doc.get(kids->as_ref()->num)->as_array()) {
    tree_detail::Array items = *doc.get(kids->as_ref()->num)->as_array();
    for (const auto r : added)
      items.emplace_back(r);
    doc.set(kids->as_ref()->num, kids->as_ref()->gen, tree_detail::Object(std::move(items)));
  } else {
    tree_detail::Array items;
    if (kids)
      if (const auto *direct = kids->as_array())
        items = *direct;
    for (const auto r : added)
      items.emplace_back(r);
    if (auto done = support::rewrite(
            doc, field.id,
            [&](tree_detail::Dict &d) { d.set("Kids", tree_detail::Object(std::move(items))); });
        !done)
      return std::unexpected(done.error());
  }
  if (!doc.get(field.id.num)->dict_or_stream_dict())
    return support::not_a_dictionary(field.id);
  // The copies took over the source's /AP entry as it stood. The field is looked up again by name
  // after /Kids is written, so the redraw reaches the new widgets and gives them appearances of
  // their own.
  if (auto done = redraw_field(doc, name); !done)
    return std::unexpected(done.error());
  return added.size();
}

} // namespace folvex_forms::author

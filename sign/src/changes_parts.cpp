// The small readers the judgement of changes after signing is made of: the security-store walk,
// references of arrays, the form dictionary, added annotations and whether an object only grew.
#include <algorithm>
#include <set>

#include "changes_equal.h"
#include "changes_internal.h"
#include "folvex/sign/pdf.h"

namespace folvex_sign::pdf {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// The object itself may be a reference to the array. Items keep their order and duplicates, direct
// items are skipped, and anything but an array gives an empty list.
std::vector<ObjRef> refs(const Document &doc, const Object *object) {
  std::vector<ObjRef> out;
  if (!object)
    return out;
  const auto resolved = doc.resolve(*object);
  if (const auto *array = resolved->as_array())
    for (const Object &item : *array)
      if (const auto r = item.as_ref())
        out.push_back(*r);
  return out;
}

// Returns a copy, since the resolved form is held only inside this function. A form written
// directly in the catalog and one in its own object read alike.
std::optional<Dict> acroform(const Document &doc) {
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return std::nullopt;
  const auto catalog = doc.get(root->num);
  const Dict *cat = catalog->dict_or_stream_dict();
  if (!cat || !cat->get("AcroForm"))
    return std::nullopt;
  const auto form = doc.resolve(*cat->get("AcroForm"));
  if (const Dict *d = form->as_dict())
    return *d;
  return std::nullopt;
}

// Walks depth first with a stack instead of recursion. Each step moves to a later role (Dss, Vri,
// VriEntry, List, Item) and Item queues nothing, so references that form a loop can't keep it
// running. An object reached twice is listed twice, and max_dss_items cuts off the rest.
std::vector<std::pair<ObjRef, DssRole>> dss_walk(const Document &doc) {
  std::vector<std::pair<ObjRef, DssRole>> out;
  const auto root = doc.trailer.reference("Root");
  if (!root)
    return out;
  const auto catalog = doc.get(root->num);
  const Dict *cat = catalog->dict_or_stream_dict();
  const Object *dss = cat ? cat->get("DSS") : nullptr;
  if (!dss)
    return out;
  std::vector<std::pair<Object, DssRole>> work = {{*dss, DssRole::Dss}};
  std::size_t taken = 0;
  while (!work.empty() && taken < max_dss_items) {
    // Taken out by value before the pop, because the pushes below may reallocate work.
    auto [item, role] = std::move(work.back());
    work.pop_back();
    ++taken;
    // Direct values are walked too but not listed, having no object number of their own.
    if (const auto r = item.as_ref())
      out.emplace_back(*r, role);
    const auto resolved = doc.resolve(item);
    const Dict *d = resolved->dict_or_stream_dict();
    const auto queue = [&](std::string_view key, DssRole as) {
      if (d)
        if (const Object *v = d->get(key))
          work.emplace_back(*v, as);
    };
    switch (role) {
    case DssRole::Dss:
      queue("VRI", DssRole::Vri);
      for (const char *key : {"Certs", "OCSPs", "CRLs"})
        queue(key, DssRole::List);
      break;
    case DssRole::List:
      if (const auto *array = resolved->as_array())
        for (const Object &o : *array)
          work.emplace_back(o, DssRole::Item);
      break;
    case DssRole::Item:
      break;
    case DssRole::Vri:
      if (d)
        for (const auto &e : d->iter())
          work.emplace_back(e.value, DssRole::VriEntry);
      break;
    // The keys are singular here, unlike the store's own /Certs, /OCSPs and /CRLs, and /TS is
    // queued as an Item because it is one value, not a list.
    case DssRole::VriEntry:
      for (const char *key : {"Cert", "OCSP", "CRL"})
        queue(key, DssRole::List);
      queue("TS", DssRole::Item);
      break;
    }
  }
  return out;
}

// The least specific annotation decides: two signature widgets give "signature", one of them
// beside a text field's widget gives "form fill", and a highlight among them gives "comments".
std::string added_annots(const Document &doc, const std::vector<ObjRef> &references) {
  if (references.empty())
    return "comments";
  bool all_signatures = true, all_widgets = true;
  for (const ObjRef r : references) {
    const auto object = doc.get(r.num);
    const Dict *d = object->dict_or_stream_dict();
    const bool widget = d && d->name("Subtype") == std::optional<std::string_view>("Widget");
    const bool signature = widget && d->name("FT") == std::optional<std::string_view>("Sig");
    all_widgets = all_widgets && widget;
    all_signatures = all_signatures && signature;
  }
  if (all_signatures)
    return "signature";
  return all_widgets ? "form fill" : "comments";
}

// The old object comes first here, while changes_equal::same takes the new one first. Growing
// means that everything old is still there, in any order, with additions allowed at each level.
bool only_grew(const Document &current, const Document &signed_revision, const Object &old_object,
               const Object &new_object, int depth) {
  const auto *old_array = old_object.as_array();
  const auto *new_array = new_object.as_array();
  if (old_array && new_array) {
    if (new_array->size() < old_array->size())
      return false;
    const auto all_refs = [](const folvex_cos::object::Array &a) {
      return std::all_of(a.begin(), a.end(), [](const Object &o) { return o.as_ref(); });
    };
    // Arrays of references only are matched by reference, without reading the objects: [5 0 R 6 0
    // R] grew into [6 0 R 9 0 R 5 0 R]. The set keeps this cheap, so the item limit below isn't
    // needed for them.
    if (all_refs(*old_array) && all_refs(*new_array)) {
      std::set<ObjRef> have;
      for (const Object &o : *new_array)
        have.insert(*o.as_ref());
      return std::all_of(old_array->begin(), old_array->end(),
                         [&](const Object &o) { return have.contains(*o.as_ref()); });
    }
    // The search below tries each old item against the new ones, so its cost is the product of
    // both sizes. Longer arrays count as not grown.
    if (old_array->size() > max_grown_items || new_array->size() > max_grown_items)
      return false;
    return std::all_of(old_array->begin(), old_array->end(), [&](const Object &o) {
      return std::any_of(new_array->begin(), new_array->end(), [&](const Object &n) {
        return changes_equal::same(current, signed_revision, n, o);
      });
    });
  }
  const Dict *old_dict = old_object.as_dict();
  const Dict *new_dict = new_object.as_dict();
  if (old_dict && new_dict) {
    // Each old key must remain with a value that is the same or has itself grown. Keys found only
    // in the new dictionary are accepted unseen.
    for (const auto &e : old_dict->iter()) {
      const Object *now = new_dict->get(e.key);
      if (!now)
        return false;
      if (changes_equal::same(current, signed_revision, *now, e.value))
        continue;
      // Callers start at depth 0, so differing values are entered at depths 0 to 3; one found at
      // depth 4 counts as a change.
      if (depth > 3)
        return false;
      // Each side is resolved in its own document, so a direct dictionary that became an object of
      // its own, which same tells apart by kind, is still compared by content.
      const auto old_value = signed_revision.resolve(e.value);
      const auto new_value = current.resolve(*now);
      if (!only_grew(current, signed_revision, *old_value, *new_value, depth + 1))
        return false;
    }
    return true;
  }
  // Whatever is neither two arrays nor two dictionaries can't grow and has to be the same.
  return changes_equal::same(current, signed_revision, new_object, old_object);
}

// Without signed_form the signed revision's form is read, and a missing one counts as empty. A new
// form with just /Fields and /SigFlags is then judged by its fields, while one that also brings
// /DA is "form fill".
std::string acroform_kind(const Document &current, const Document &signed_revision,
                          const Dict &current_form, const std::optional<Dict> &signed_form,
                          bool certified) {
  const Dict b = signed_form ? *signed_form : acroform(signed_revision).value_or(Dict{});
  // Signing itself may touch these two keys, so they don't decide here; /Fields is judged below by
  // the references added to it.
  if (!changes_equal::same_without(current, signed_revision, current_form, b,
                                   {"Fields", "SigFlags"}))
    return "form fill";
  const auto before = refs(signed_revision, b.get("Fields"));
  std::vector<ObjRef> added;
  for (const ObjRef r : refs(current, current_form.get("Fields")))
    if (std::find(before.begin(), before.end(), r) == before.end())
      added.push_back(r);
  return changes_detail::added_fields_kind(current, added, certified);
}

std::string changes_detail::added_fields_kind(const Document &current,
                                              const std::vector<ObjRef> &added, bool certified) {
  // Reached from acroform_kind when no field was added, for instance when only /SigFlags differs.
  if (added.empty())
    return "signature";
  // Adding a field is not filling one: after a certification only signature fields (document
  // time-stamps among them) may be added.
  const bool all_signatures = std::all_of(added.begin(), added.end(), [&](ObjRef r) {
    const auto object = current.get(r.num);
    const Dict *d = object->dict_or_stream_dict();
    return d && d->name("FT") == std::optional<std::string_view>("Sig");
  });
  // One field of another type is enough to fail this: a signature field added with a text field
  // gives "form fill", or "other changes" once certified.
  if (all_signatures)
    return "signature";
  return certified ? "other changes" : "form fill";
}

} // namespace folvex_sign::pdf

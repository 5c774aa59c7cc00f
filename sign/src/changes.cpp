// Judging what changed after a signature: every object that differs from the signed revision
// gets one category, and each category is allowed or refused by the certification level.
#include <algorithm>
#include <map>
#include <set>

#include "changes_reach.h"
#include "folvex/annot/lists.h"
#include "folvex/sign/pdf.h"
#include "folvex/sign/validate.h"

namespace folvex_sign::pdf {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::document::XrefEntry;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr std::string_view not_counted;

struct SignedFacts {
  std::set<ObjRef> page_content;
  std::optional<ObjRef> metadata;
  std::set<std::uint32_t> dss_numbers;
  std::optional<ObjRef> catalog;
  std::optional<ObjRef> extensions; // the catalog's /Extensions, when an object of its own
};

SignedFacts changes_facts(const Document &signed_doc) {
  SignedFacts f;
  if (auto pages = folvex_annot::page_refs(signed_doc)) {
    for (const ObjRef page : *pages) {
      const auto object = signed_doc.get(page.num);
      const Dict *d = object->dict_or_stream_dict();
      const Object *contents = d ? d->get("Contents") : nullptr;
      if (!contents)
        continue;
      if (const auto *array = contents->as_array()) {
        for (const Object &o : *array)
          if (const auto r = o.as_ref())
            f.page_content.insert(*r);
      } else if (const auto r = contents->as_ref()) {
        f.page_content.insert(*r);
        for (const ObjRef item : refs(signed_doc, contents))
          f.page_content.insert(item);
      }
    }
  }
  f.catalog = signed_doc.trailer.reference("Root");
  if (f.catalog) {
    const auto catalog = signed_doc.get(f.catalog->num);
    if (const Dict *d = catalog->dict_or_stream_dict()) {
      f.metadata = d->reference("Metadata");
      f.extensions = d->reference("Extensions");
    }
  }
  for (const auto &[r, role] : dss_walk(signed_doc))
    f.dss_numbers.insert(r.num);
  return f;
}

bool changes_keys_within(const Dict &d, std::initializer_list<std::string_view> keys) {
  return std::all_of(d.iter().begin(), d.iter().end(), [&](const auto &e) {
    return std::find(keys.begin(), keys.end(), e.key) != keys.end();
  });
}

bool changes_shape_fits(const Document &doc, const Object &object, DssRole role) {
  const Dict *d = object.as_dict();
  switch (role) {
  case DssRole::Dss:
    return d && changes_keys_within(*d, {"VRI", "Certs", "OCSPs", "CRLs", "Type"});
  case DssRole::List: {
    const auto *array = object.as_array();
    return array && std::all_of(array->begin(), array->end(), [&](const Object &o) {
             return o.as_ref() && doc.get(o.as_ref()->num)->as_stream();
           });
  }
  case DssRole::Item:
    return false;
  case DssRole::Vri:
    return d && std::all_of(d->iter().begin(), d->iter().end(), [&](const auto &e) {
             return doc.resolve(e.value)->as_dict() != nullptr;
           });
  case DssRole::VriEntry:
    return d && changes_keys_within(*d, {"TS", "TU", "CRL", "Cert", "OCSP", "Type"});
  }
  return false;
}

// An object read from a revision, or none when it is missing, unreadable or null there.
SharedObject changes_read(const Document &doc, std::uint32_t num) {
  auto object = doc.try_get(num);
  if (!object || !*object || (*object)->is_null())
    return nullptr;
  return *object;
}

std::vector<std::pair<std::string, Object>>
changes_sorted(const Dict &d, std::initializer_list<std::string_view> leave_out) {
  std::vector<std::pair<std::string, Object>> out;
  for (const auto &e : d.iter())
    if (std::find(leave_out.begin(), leave_out.end(), e.key) == leave_out.end())
      out.emplace_back(e.key, e.value);
  std::stable_sort(out.begin(), out.end(),
                   [](const auto &x, const auto &y) { return x.first < y.first; });
  return out;
}

bool changes_same_entry(const Dict &a, const Dict &b, std::string_view key) {
  const Object *x = a.get(key);
  const Object *y = b.get(key);
  return (!x && !y) || (x && y && *x == *y);
}

bool changes_is_sig(const Dict &d) {
  return d.name("FT") == std::optional<std::string_view>("Sig");
}

// The catalog's extensions dictionary, changed in the catalog itself: declaring more extensions
// is what signing and long-term-validation tools do; taking any back changes the document.
std::optional<bool> changes_extensions_grew(const Document &current, const Document &signed_doc,
                                            const Dict &now, const Dict &old) {
  if (changes_same_entry(now, old, "Extensions"))
    return std::nullopt;
  const Object *before = old.get("Extensions");
  const Object *after = now.get("Extensions");
  if (!before)
    return true;
  if (!after)
    return false;
  return only_grew(current, signed_doc, *signed_doc.resolve(*before), *current.resolve(*after), 0);
}

std::string changes_of_catalog(const Document &current, const Document &signed_doc, const Dict &d,
                               const Dict *old, bool certified) {
  if (!old)
    return "form fill";
  const std::initializer_list<std::string_view> leave_out = {
      "AcroForm", "DSS", "Perms", "Metadata", "NeedsRendering", "Extensions"};
  if (changes_sorted(d, leave_out) != changes_sorted(*old, leave_out))
    return "document structure";
  const auto grew = changes_extensions_grew(current, signed_doc, d, *old);
  if (grew == std::optional<bool>(false))
    return "document structure";
  if (changes_same_entry(d, *old, "AcroForm"))
    return changes_same_entry(d, *old, "Perms") && !grew.has_value() ? "metadata" : "signature";
  const Object *form = d.get("AcroForm");
  const auto resolved = form ? current.resolve(*form) : nullptr;
  const Dict now = resolved && resolved->as_dict() ? *resolved->as_dict() : Dict{};
  return acroform_kind(current, signed_doc, now, std::nullopt, certified);
}

std::string changes_of_dict(const Document &current, const Document &signed_doc, const Dict &d,
                            const Object *old_object, bool certified) {
  const Dict *old = old_object ? old_object->as_dict() : nullptr;
  // A field or widget that was not there: after a certification only a signature may be added.
  const bool added_field =
      certified && !old && !changes_is_sig(d) &&
      (d.contains("FT") || d.name("Subtype") == std::optional<std::string_view>("Widget"));
  if (is_doc_timestamp(d))
    return "signature";
  if (const auto type = d.name("Type")) {
    if (*type == "Sig" || *type == "SigRef" || *type == "DocTimeStamp" ||
        *type == "TransformParams")
      return "signature";
    if (*type == "Page") {
      if (!old)
        return "comments";
      if (changes_sorted(d, {"Annots"}) != changes_sorted(*old, {"Annots"}))
        return "page content";
      const auto before = refs(signed_doc, old->get("Annots"));
      std::vector<ObjRef> added;
      for (const ObjRef r : refs(current, d.get("Annots")))
        if (std::find(before.begin(), before.end(), r) == before.end())
          added.push_back(r);
      return added_annots(current, added);
    }
    if (*type == "Pages")
      return old ? "pages added or removed" : "document structure";
    if (*type == "Catalog")
      return changes_of_catalog(current, signed_doc, d, old, certified);
  }
  if (added_field)
    return "other changes";
  if (const auto subtype = d.name("Subtype")) {
    if (*subtype == "Link")
      return "links";
    if (*subtype == "Widget")
      return changes_is_sig(d) ? "signature" : "form fill";
    if (d.name("Type") == std::optional<std::string_view>("Annot") || d.contains("Rect"))
      return "comments";
  }
  if (changes_is_sig(d))
    return "signature";
  if (d.contains("Fields"))
    return acroform_kind(current, signed_doc, d,
                         old ? std::optional<Dict>(*old) : acroform(signed_doc), certified);
  if (d.contains("FT") || (d.contains("T") && d.contains("Kids")) || d.contains("DA"))
    return "form fill";
  if (d.contains("Producer") || d.contains("ModDate") || d.contains("CreationDate"))
    return "metadata";
  return old ? "other changes" : "form fill";
}

bool changes_permitted(std::string_view category, bool certified, std::int64_t level) {
  if (category == "signature" || category == "metadata" || category == "document security store")
    return true;
  if (category == "form fill")
    return !certified || level == 2 || level == 3;
  if (category == "comments")
    return !certified || level == 3;
  return false;
}

// Whether the object is stored where it was and nothing edited it.
bool changes_untouched(const Document &current, const Document &signed_doc, std::uint32_t num) {
  if (current.edits.contains(num))
    return false;
  const XrefEntry *now = current.xref->find(num);
  const XrefEntry *then = signed_doc.xref->find(num);
  if (!now || !then || !(*now == *then))
    return false;
  if (now->kind == XrefEntry::Kind::InFile)
    return true;
  if (now->kind != XrefEntry::Kind::Compressed)
    return false;
  const XrefEntry *stream_now = current.xref->find(now->stream);
  const XrefEntry *stream_then = signed_doc.xref->find(now->stream);
  return !current.edits.contains(now->stream) && stream_now && stream_then &&
         *stream_now == *stream_then;
}

// One changed object's category; overwritten marks an object of the signed revision that was
// replaced by another dictionary or stream.
struct Found {
  std::uint32_t num;
  std::string category;
  bool overwritten = false;
};

// Who may overwrite an object: the widget whose appearance it is (its change's category), or the
// catalog whose extensions dictionary it is ("signature", and only by adding to it).
struct Owner {
  std::uint32_t owner;
  std::string category;
  bool grow_only = false;
};

// Overwritten objects that would be "other changes" become their owner's change when the owner
// changed in the same update and nothing else in the signed revision reaches them.
void changes_settle_owned(const Document &current, const Document &signed_doc,
                          const SignedFacts &facts, std::vector<Found> &found) {
  const bool any = std::any_of(found.begin(), found.end(), [](const Found &f) {
    return f.overwritten && f.category == "other changes";
  });
  if (!any)
    return;
  std::map<std::uint32_t, Owner> owned;
  std::map<std::uint32_t, std::set<std::uint32_t>> may_hold; // per owner
  const auto own = [&](std::uint32_t owner, const std::vector<ObjRef> &parts, Owner how) {
    auto &holders = may_hold[owner];
    holders.insert(owner);
    for (const ObjRef p : parts) {
      holders.insert(p.num);
      owned.try_emplace(p.num, how);
    }
  };
  for (const Found &f : found) {
    if (f.category != "form fill" && f.category != "signature")
      continue;
    const SharedObject then = changes_read(signed_doc, f.num);
    const Dict *field = then ? then->as_dict() : nullptr;
    if (!field)
      continue;
    // The field's own widget, or its kids when the widgets are separate.
    std::vector<ObjRef> widgets = {ObjRef{f.num, signed_doc.generation(f.num)}};
    for (const ObjRef kid : refs(signed_doc, field->get("Kids")))
      widgets.push_back(kid);
    for (const ObjRef w : widgets) {
      const SharedObject widget = changes_read(signed_doc, w.num);
      const Dict *wd = widget ? widget->as_dict() : nullptr;
      if (wd)
        own(w.num, changes_reach::appearance_parts(signed_doc, *wd), {w.num, f.category});
    }
  }
  if (facts.extensions && facts.catalog) {
    std::vector<ObjRef> parts = {*facts.extensions};
    const SharedObject extensions = changes_read(signed_doc, facts.extensions->num);
    if (const Dict *d = extensions ? extensions->as_dict() : nullptr)
      for (const auto &e : d->iter())
        if (const auto r = e.value.as_ref())
          parts.push_back(*r);
    own(facts.catalog->num, parts, {facts.catalog->num, "signature", true});
  }

  std::set<std::uint32_t> wanted;
  for (const Found &f : found)
    if (f.overwritten && f.category == "other changes" && owned.contains(f.num))
      wanted.insert(f.num);
  const auto holders = changes_reach::holders_of(signed_doc, wanted);
  for (Found &f : found) {
    if (!wanted.contains(f.num))
      continue;
    const Owner &how = owned.at(f.num);
    const auto it = holders.find(f.num);
    if (it == holders.end())
      continue;
    const auto &allowed = may_hold.at(how.owner);
    const bool only_owner = std::all_of(it->second.begin(), it->second.end(),
                                        [&](std::uint32_t h) { return allowed.contains(h); });
    if (!only_owner)
      continue;
    if (how.grow_only) {
      const SharedObject then = changes_read(signed_doc, f.num);
      const SharedObject now = changes_read(current, f.num);
      if (!then || !now || !then->as_dict() || !now->as_dict() ||
          !only_grew(current, signed_doc, *then, *now, 0))
        continue;
    }
    f.category = how.category;
  }
}

} // namespace

Modification classify_changes(const Document &current, std::optional<Document> signed_revision,
                              bool certified, std::int64_t level) {
  if (!signed_revision)
    return {Modification::Kind::NotPermitted, {"the signed version could not be read"}};
  const Document &signed_doc = *signed_revision;
  const SignedFacts facts = changes_facts(signed_doc);

  std::set<std::uint32_t> permitted_store;
  for (const auto &[r, role] : dss_walk(current)) {
    const auto now = current.get(r.num);
    if (!changes_shape_fits(current, *now, role))
      continue;
    const auto then = changes_read(signed_doc, r.num);
    if (!then ||
        (facts.dss_numbers.contains(r.num) && only_grew(current, signed_doc, *then, *now, 0)))
      permitted_store.insert(r.num);
  }

  // Both revisions' numbers: an object freed by the update is listed only by the signed one.
  std::vector<std::uint32_t> numbers = current.object_numbers();
  const std::vector<std::uint32_t> signed_numbers = signed_doc.object_numbers();
  numbers.insert(numbers.end(), signed_numbers.begin(), signed_numbers.end());
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

  std::vector<Found> found;
  const auto note = [&](std::uint32_t num, std::string_view category, bool overwritten = false) {
    if (!category.empty())
      found.push_back({num, std::string(category), overwritten});
  };
  for (const std::uint32_t num : numbers) {
    if (changes_untouched(current, signed_doc, num))
      continue;
    const SharedObject then = changes_read(signed_doc, num);
    const SharedObject now = changes_read(current, num);
    if (!now) {
      // Gone or null now: a change to null.
      if (then)
        note(num, facts.page_content.contains(ObjRef{num, signed_doc.generation(num)})
                      ? "page content"
                      : "other changes");
      continue;
    }
    if (then && *then == *now)
      continue;
    if (permitted_store.contains(num)) {
      note(num, "document security store");
    } else if (const Dict *d = now->as_dict()) {
      note(num, changes_of_dict(current, signed_doc, *d, then.get(), certified), then != nullptr);
    } else if (const auto *stream = now->as_stream()) {
      const auto type = stream->dict.name("Type");
      if (facts.page_content.contains(ObjRef{num, current.generation(num)}))
        note(num, "page content");
      else if (type == std::optional<std::string_view>("XRef") ||
               type == std::optional<std::string_view>("ObjStm") || !then)
        note(num, not_counted);
      else if (type == std::optional<std::string_view>("Metadata") &&
               facts.metadata == ObjRef{num, current.generation(num)})
        note(num, "metadata");
      else
        note(num, "other changes", true);
    } else if (then) {
      note(num, "other changes");
    }
  }
  changes_settle_owned(current, signed_doc, facts, found);

  std::vector<std::string> allowed, refused;
  for (const Found &f : found) {
    auto &list = changes_permitted(f.category, certified, level) ? allowed : refused;
    if (std::find(list.begin(), list.end(), f.category) == list.end())
      list.push_back(f.category);
  }
  if (!refused.empty())
    return {Modification::Kind::NotPermitted, std::move(refused)};
  return {Modification::Kind::Permitted, std::move(allowed)};
}

} // namespace folvex_sign::pdf

// Judging what changed after a signature: every object that differs from the signed revision
// gets one category, and each category is allowed or refused by the certification level.
#include <algorithm>
#include <set>

#include "folvex/annot/lists.h"
#include "folvex/sign/pdf.h"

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
    if (const Dict *d = catalog->dict_or_stream_dict())
      f.metadata = d->reference("Metadata");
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

std::string changes_of_dict(const Document &current, const Document &signed_doc, const Dict &d,
                            const Object *old_object) {
  const Dict *old = old_object ? old_object->as_dict() : nullptr;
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
    if (*type == "Catalog") {
      if (!old)
        return "form fill";
      const std::initializer_list<std::string_view> leave_out = {"AcroForm", "DSS", "Perms",
                                                                 "Metadata", "NeedsRendering"};
      if (changes_sorted(d, leave_out) != changes_sorted(*old, leave_out))
        return "document structure";
      if (changes_same_entry(d, *old, "AcroForm"))
        return changes_same_entry(d, *old, "Perms") ? "metadata" : "signature";
      const Object *form = d.get("AcroForm");
      const auto resolved = form ? current.resolve(*form) : nullptr;
      const Dict now = resolved && resolved->as_dict() ? *resolved->as_dict() : Dict{};
      return acroform_kind(current, signed_doc, now, std::nullopt);
    }
  }
  if (const auto subtype = d.name("Subtype")) {
    if (*subtype == "Link")
      return "links";
    if (*subtype == "Widget")
      return d.name("FT") == std::optional<std::string_view>("Sig") ? "signature" : "form fill";
    if (d.name("Type") == std::optional<std::string_view>("Annot") || d.contains("Rect"))
      return "comments";
  }
  if (d.name("FT") == std::optional<std::string_view>("Sig"))
    return "signature";
  if (d.contains("Fields"))
    return acroform_kind(current, signed_doc, d,
                         old ? std::optional<Dict>(*old) : acroform(signed_doc));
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

  std::vector<std::string> allowed, refused;
  const auto note = [&](std::string_view category) {
    if (category.empty())
      return;
    auto &list = changes_permitted(category, certified, level) ? allowed : refused;
    if (std::find(list.begin(), list.end(), category) == list.end())
      list.emplace_back(category);
  };
  for (const std::uint32_t num : numbers) {
    if (changes_untouched(current, signed_doc, num))
      continue;
    const SharedObject then = changes_read(signed_doc, num);
    const SharedObject now = changes_read(current, num);
    if (!now) {
      // Gone or null now: a change to null.
      if (then)
        note(facts.page_content.contains(ObjRef{num, signed_doc.generation(num)})
                 ? "page content"
                 : "other changes");
      continue;
    }
    if (then && *then == *now)
      continue;
    if (permitted_store.contains(num)) {
      note("document security store");
    } else if (const Dict *d = now->as_dict()) {
      note(changes_of_dict(current, signed_doc, *d, then.get()));
    } else if (const auto *stream = now->as_stream()) {
      const auto type = stream->dict.name("Type");
      if (facts.page_content.contains(ObjRef{num, current.generation(num)}))
        note("page content");
      else if (type == std::optional<std::string_view>("XRef") ||
               type == std::optional<std::string_view>("ObjStm") || !then)
        note(not_counted);
      else if (type == std::optional<std::string_view>("Metadata") &&
               facts.metadata == ObjRef{num, current.generation(num)})
        note("metadata");
      else
        note("other changes");
    } else if (then) {
      note("other changes");
    }
  }
  if (!refused.empty())
    return {Modification::Kind::NotPermitted, std::move(refused)};
  return {Modification::Kind::Permitted, std::move(allowed)};
}

} // namespace folvex_sign::pdf

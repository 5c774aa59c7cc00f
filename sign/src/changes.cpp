// Judging what changed after a signature: every object that differs from the signed revision
// gets one category, and each category is allowed or refused by the certification level.
#include <algorithm>
#include <map>
#include <set>

#include "changes_equal.h"
#include "changes_internal.h"
#include "folvex/sign/pdf.h"
#include "folvex/sign/validate.h"

namespace folvex_sign::pdf {
namespace {

using changes_detail::Found;
using changes_detail::SignedFacts;
using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::document::XrefEntry;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

constexpr std::string_view not_counted;

bool changes_keys_within(const Dict &d, std::initializer_list<std::string_view> keys) {
  return std::all_of(d.iter().begin(), d.iter().end(), [&](const auto &e) {
    return std::find(keys.begin(), keys.end(), e.key) != keys.end();
  });
}

} // namespace

bool changes_detail::dss_shape_fits(const Document &doc, const Object &object, DssRole role) {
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

namespace {

// An object read from a revision, or none when it is missing, unreadable or null there.
SharedObject changes_read(const Document &doc, std::uint32_t num) {
  auto object = doc.try_get(num);
  if (!object || !*object || (*object)->is_null())
    return nullptr;
  return *object;
}

bool changes_is_sig(const Dict &d) {
  return d.name("FT") == std::optional<std::string_view>("Sig");
}

std::string changes_of_dict(const Document &current, const Document &signed_doc, const Dict &d,
                            const Object *old_object, bool certified,
                            std::set<std::uint32_t> &moved) {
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
      if (!changes_equal::same_without(current, signed_doc, d, *old, {"Annots"}, &moved))
        return "page content";
      const auto before = refs(signed_doc, old->get("Annots"));
      std::vector<ObjRef> added;
      for (const ObjRef r : refs(current, d.get("Annots")))
        if (std::find(before.begin(), before.end(), r) == before.end())
          added.push_back(r);
      return added_annots(current, added);
    }
    if (*type == "Pages") {
      if (!old)
        return "document structure";
      // A producer's version stamp on the page tree.
      return changes_equal::same_without(current, signed_doc, d, *old, {"ITXT"}, &moved)
                 ? "metadata"
                 : "pages added or removed";
    }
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

// What the update adds in the way of signature values: a document time-stamp alone is the one
// signing that a certification allowing no changes still admits, as long-term validation needs
// it beside the security store.
struct SignedAgain {
  bool stamp = false;
  bool signature = false;
};

void note_signature_value(const Dict &d, SignedAgain &seen) {
  if (is_doc_timestamp(d))
    seen.stamp = true;
  else if (d.name("Type") == std::optional<std::string_view>("Sig") || d.contains("ByteRange"))
    seen.signature = true;
}

// A certification that allows no changes refuses every change but the two that long-term
// validation adds: a security store and a document time-stamp.
bool changes_permitted(std::string_view category, bool certified, std::int64_t level,
                       const SignedAgain &seen) {
  if (category == "signature")
    return !certified || level != 1 || (seen.stamp && !seen.signature);
  if (category == "document security store")
    return true;
  if (category == "metadata")
    return !certified || level != 1;
  if (category == "form fill")
    return !certified || level == 2 || level == 3;
  if (category == "comments")
    return !certified || level == 3;
  return false;
}

// Whether the information dictionary differs from the signed one only in what a writing tool
// stamps on every update it writes: the modification date and the producer.
bool changes_info_stamped(const Document &current, const Document &signed_doc, const Dict &now,
                          const Dict *old) {
  return old ? changes_equal::same_without(current, signed_doc, now, *old, {"ModDate", "Producer"})
             : changes_keys_within(now, {"ModDate", "Producer"});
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
  const SignedFacts facts = changes_detail::signed_facts(signed_doc);

  std::set<std::uint32_t> permitted_store;
  for (const auto &[r, role] : dss_walk(current)) {
    const auto now = current.get(r.num);
    if (!changes_detail::dss_shape_fits(current, *now, role))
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
  std::set<std::uint32_t> moved; // new objects that are old ones moved under a new number
  SignedAgain signed_again;
  // The information dictionary when only its dates and producer changed (see below).
  std::optional<std::uint32_t> info_stamped;
  const Object *info_entry = current.trailer.get("Info");
  const auto info = info_entry ? info_entry->as_ref() : std::nullopt;
  const auto note = [&](std::uint32_t num, std::string_view category, bool overwritten = false) {
    if (!category.empty())
      found.push_back({num, std::string(category), overwritten, {}});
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
    if (then && changes_equal::same(current, signed_doc, *now, *then, &moved))
      continue;
    if (permitted_store.contains(num)) {
      note(num, "document security store");
    } else if (const Dict *d = now->as_dict()) {
      note_signature_value(*d, signed_again);
      const Dict *old = then ? then->as_dict() : nullptr;
      if (d->name("Type") == std::optional<std::string_view>("Catalog"))
        for (const std::string &c :
             changes_detail::catalog_changes(current, signed_doc, *d, old, certified, &moved))
          note(num, c, then != nullptr);
      else
        note(num, changes_of_dict(current, signed_doc, *d, then.get(), certified, moved),
             then != nullptr);
      if (info && info->num == num && changes_info_stamped(current, signed_doc, *d, old))
        info_stamped = num;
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
      note(num, "other changes", true);
    }
  }
  // A new object that an unchanged or permitted object now names in place of an equal old one.
  std::erase_if(found, [&](const Found &f) {
    return moved.contains(f.num) && !f.overwritten && !changes_read(signed_doc, f.num);
  });
  changes_detail::settle_owned(current, signed_doc, facts, certified, found);

  // Tools that add a security store or a document time-stamp also stamp the information
  // dictionary's /ModDate (and /Producer) in that update, as any writer of an update does; a
  // certification that allows no changes admits that stamp beside them, and only beside them:
  // a new title or any other entry, a changed metadata stream, or the stamp alone is a change.
  const bool long_term =
      signed_again.stamp || std::any_of(found.begin(), found.end(), [](const Found &f) {
        return f.category == "document security store";
      });

  // Each category once; the first note met for it is shown with it.
  std::vector<std::string> allowed, refused;
  std::vector<std::string> allowed_keys, refused_keys;
  for (const Found &f : found) {
    const bool ok = changes_permitted(f.category, certified, level, signed_again) ||
                    (long_term && info_stamped == f.num && f.category == "metadata");
    auto &list = ok ? allowed : refused;
    auto &keys = ok ? allowed_keys : refused_keys;
    const std::string text = f.note.empty() ? f.category : f.category + ": " + f.note;
    const auto at = std::find(keys.begin(), keys.end(), f.category);
    if (at == keys.end()) {
      keys.push_back(f.category);
      list.push_back(text);
    } else if (!f.note.empty() && list[at - keys.begin()] == f.category) {
      list[at - keys.begin()] = text;
    }
  }
  if (!refused.empty())
    return {Modification::Kind::NotPermitted, std::move(refused)};
  return {Modification::Kind::Permitted, std::move(allowed)};
}

} // namespace folvex_sign::pdf

// What the change judgement reads of the signed revision before it compares anything: the pages'
// content streams, the metadata stream, the security store, and the objects that belong to one
// entry of the catalog, the form or a page.
#include "changes_internal.h"
#include "folvex/annot/lists.h"
#include "folvex/sign/pdf.h"

namespace folvex_sign::pdf::changes_detail {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

// An entry whose value is an object of its own, and the references that object's own entries
// hold (a resource dictionary's /Font, an extension's dictionary): the owner's parts.
void own_entry(const Document &doc, std::vector<Owner> &owners, Role role, std::uint32_t holder,
               const std::string &path, const Object *value, bool with_entries) {
  const auto r = value ? value->as_ref() : std::nullopt;
  if (!r)
    return;
  Owner o{role, holder, path, {*r}, {}};
  if (with_entries)
    if (const Dict *d = doc.get(r->num)->as_dict())
      for (const auto &e : d->iter())
        if (const auto part = e.value.as_ref())
          o.parts.push_back(*part);
  owners.push_back(std::move(o));
}

// The form's resources, fields, and the named appearances, wherever they are objects of their
// own.
void catalog_owners(const Document &doc, std::uint32_t catalog, const Dict &cat,
                    std::vector<Owner> &owners) {
  own_entry(doc, owners, Role::Extensions, catalog, "/Extensions", cat.get("Extensions"), true);
  if (const Object *names = cat.get("Names")) {
    if (names->as_ref()) {
      own_entry(doc, owners, Role::Names, catalog, "/Names", names, false);
      if (const Dict *d = doc.resolve(*names)->as_dict())
        if (const Object *ap = d->get("AP"); ap && ap->as_ref())
          owners.back().parts.push_back(*ap->as_ref());
    } else if (const Dict *d = names->as_dict()) {
      own_entry(doc, owners, Role::Names, catalog, "/Names /AP", d->get("AP"), false);
    }
  }
  const Object *form = cat.get("AcroForm");
  if (!form)
    return;
  const auto form_ref = form->as_ref();
  const std::uint32_t holder = form_ref ? form_ref->num : catalog;
  const std::string prefix = form_ref ? "" : "/AcroForm ";
  const auto resolved = doc.resolve(*form);
  const Dict *d = resolved->as_dict();
  if (!d)
    return;
  own_entry(doc, owners, Role::Fields, holder, prefix + "/Fields", d->get("Fields"), false);
  if (const Object *dr = d->get("DR")) {
    if (dr->as_ref()) {
      own_entry(doc, owners, Role::Resources, holder, prefix + "/DR", dr, true);
    } else if (const Dict *resources = dr->as_dict()) {
      for (const auto &e : resources->iter())
        own_entry(doc, owners, Role::Resources, holder, prefix + "/DR /" + e.key, &e.value, false);
    }
  }
}

} // namespace

SignedFacts signed_facts(const Document &signed_doc) {
  SignedFacts f;
  if (auto pages = folvex_annot::page_refs(signed_doc)) {
    for (const ObjRef page : *pages) {
      const auto object = signed_doc.get(page.num);
      const Dict *d = object->dict_or_stream_dict();
      if (!d)
        continue;
      own_entry(signed_doc, f.owners, Role::Annots, page.num, "/Annots", d->get("Annots"), false);
      const Object *contents = d->get("Contents");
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
      catalog_owners(signed_doc, f.catalog->num, *d, f.owners);
    }
  }
  for (const auto &[r, role] : dss_walk(signed_doc))
    f.dss_numbers.insert(r.num);
  return f;
}

} // namespace folvex_sign::pdf::changes_detail

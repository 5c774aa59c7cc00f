// Objects written anew that belong to one entry of another object: a filled or signed field's
// appearance, the catalog's extensions and named appearances, the form's resources and fields
// and a page's annotations, each an object of its own. Such an object is its owner's change only
// when the update did what the owner may do with it and every path to it in the signed revision
// passes through the owner's entry; one walk of the signed revision finds the paths.
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "changes_internal.h"
#include "changes_reach.h"
#include "folvex/sign/pdf.h"

namespace folvex_sign::pdf::changes_detail {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

SharedObject owned_read(const Document &doc, std::uint32_t num) {
  auto object = doc.try_get(num);
  if (!object || !*object || (*object)->is_null())
    return nullptr;
  return *object;
}

std::vector<ObjRef> owned_added(const Document &current, const Document &signed_doc,
                                const Object &now, const Object &then) {
  const auto before = refs(signed_doc, &then);
  std::vector<ObjRef> added;
  for (const ObjRef r : refs(current, &now))
    if (std::find(before.begin(), before.end(), r) == before.end())
      added.push_back(r);
  return added;
}

// The category the owner gives the changed part, or none when the change is not the owner's
// to make.
std::optional<std::string> owned_change(const Document &current, const Document &signed_doc,
                                        const Owner &owner, std::uint32_t num, bool certified) {
  if (owner.role == Role::Appearance)
    return owner.category;
  const SharedObject then = owned_read(signed_doc, num);
  const SharedObject now = owned_read(current, num);
  if (!then || !now)
    return std::nullopt;
  if (owner.role == Role::Names && num == owner.parts.front().num && owner.path == "/Names") {
    const Dict *a = now->as_dict();
    const Dict *b = then->as_dict();
    if (a && b && names_grew_appearances(current, signed_doc, *a, *b))
      return "comments";
    return "document structure";
  }
  if (!only_grew(current, signed_doc, *then, *now, 0))
    return owner.role == Role::Names ? std::optional<std::string>("document structure")
                                     : std::nullopt;
  switch (owner.role) {
  case Role::Extensions:
    return "signature";
  case Role::Names:
    return "comments";
  case Role::Resources:
    return "form fill";
  case Role::Fields:
    return added_fields_kind(current, owned_added(current, signed_doc, *now, *then), certified);
  case Role::Annots:
    return added_annots(current, owned_added(current, signed_doc, *now, *then));
  case Role::Appearance:
    break;
  }
  return std::nullopt;
}

// Appearance owners: the widgets of the fields the update filled or signed.
void appearance_owners(const Document &signed_doc, const std::vector<Found> &found,
                       std::vector<Owner> &owners) {
  for (const Found &f : found) {
    if (f.category != "form fill" && f.category != "signature")
      continue;
    const SharedObject then = owned_read(signed_doc, f.num);
    const Dict *field = then ? then->as_dict() : nullptr;
    if (!field)
      continue;
    // The field's own widget, or its kids when the widgets are separate.
    std::vector<ObjRef> widgets = {ObjRef{f.num, signed_doc.generation(f.num)}};
    for (const ObjRef kid : refs(signed_doc, field->get("Kids")))
      widgets.push_back(kid);
    for (const ObjRef w : widgets) {
      const SharedObject widget = owned_read(signed_doc, w.num);
      const Dict *wd = widget ? widget->as_dict() : nullptr;
      if (!wd || !wd->get("AP"))
        continue;
      owners.push_back({Role::Appearance, w.num, "/AP",
                        changes_reach::appearance_parts(signed_doc, *wd), f.category});
    }
  }
}

} // namespace

void settle_owned(const Document &current, const Document &signed_doc, const SignedFacts &facts,
                  bool certified, std::vector<Found> &found) {
  const auto candidate = [](const Found &f) {
    return f.overwritten && f.category == "other changes";
  };
  if (std::none_of(found.begin(), found.end(), candidate))
    return;
  std::vector<Owner> owners = facts.owners;
  appearance_owners(signed_doc, found, owners);
  std::map<std::uint32_t, std::size_t> part_of; // the first owner that names the object
  for (std::size_t i = 0; i < owners.size(); ++i)
    for (const ObjRef p : owners[i].parts)
      part_of.try_emplace(p.num, i);
  if (std::none_of(found.begin(), found.end(),
                   [&](const Found &f) { return candidate(f) && part_of.contains(f.num); }))
    return;

  std::vector<changes_reach::Edge> edges;
  for (std::size_t i = 0; i < owners.size(); ++i)
    edges.push_back({owners[i].holder, owners[i].path, i});
  const changes_reach::Reach reach(signed_doc, edges);
  for (Found &f : found) {
    if (!candidate(f))
      continue;
    const auto part = part_of.find(f.num);
    if (part == part_of.end())
      continue;
    if (reach.owner_of(f.num) == std::optional<std::size_t>(part->second)) {
      if (auto category = owned_change(current, signed_doc, owners[part->second], f.num, certified))
        f.category = std::move(*category);
      continue;
    }
    if (const std::string path = reach.elsewhere(f.num); !path.empty())
      f.note = fmt::format("object {} is also reached from {}", f.num, path);
  }
}

} // namespace folvex_sign::pdf::changes_detail

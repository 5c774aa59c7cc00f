#pragma once
// What the sources of the change judgement share: the facts read once from the signed
// revision, one changed object's finding, and the judgements of the catalog and of objects that
// belong to another object's entry.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/sign/pdf.h"

namespace folvex_sign::pdf::changes_detail {

// What an owned object belongs to, which decides how its change is judged.
enum class Role { Appearance, Extensions, Names, Resources, Fields, Annots };

// Objects of the signed revision reached through one entry of one object: the holder's value
// under the path of keys leads to the parts.
struct Owner {
  Role role;
  std::uint32_t holder;
  std::string path;
  std::vector<folvex_cos::object::ObjRef> parts;
  std::string category; // an appearance's: its field's change
};

struct SignedFacts {
  std::set<folvex_cos::object::ObjRef> page_content;
  std::optional<folvex_cos::object::ObjRef> metadata;
  std::set<std::uint32_t> dss_numbers;
  std::optional<folvex_cos::object::ObjRef> catalog;
  std::vector<Owner> owners; // by position: extensions, names, the form's entries, annotations
};

SignedFacts signed_facts(const folvex_cos::document::Document &signed_doc);

// One changed object's category; overwritten marks an object of the signed revision that is
// still there, written anew. The note says why, when the category alone does not.
struct Found {
  std::uint32_t num;
  std::string category;
  bool overwritten = false;
  std::string note;
};

// Whether an object of the security store (its role given) has the shape long-term validation
// gives it: only the store's own entries, lists of streams, dictionaries of per-signature data.
bool dss_shape_fits(const folvex_cos::document::Document &doc,
                    const folvex_cos::object::Object &object, DssRole role);

// The categories of a changed (or new, old null) catalog.
std::vector<std::string> catalog_changes(const folvex_cos::document::Document &current,
                                         const folvex_cos::document::Document &signed_doc,
                                         const folvex_cos::object::Dict &now,
                                         const folvex_cos::object::Dict *old, bool certified,
                                         std::set<std::uint32_t> *moved);

// Whether a name dictionary differs from the signed one only by a new or grown /AP tree.
bool names_grew_appearances(const folvex_cos::document::Document &current,
                            const folvex_cos::document::Document &signed_doc,
                            const folvex_cos::object::Dict &now,
                            const folvex_cos::object::Dict &old);

// "signature" when every added field is a signature field, else "form fill", or "other changes"
// after a certification.
std::string added_fields_kind(const folvex_cos::document::Document &current,
                              const std::vector<folvex_cos::object::ObjRef> &added, bool certified);

// Overwritten objects found as "other changes" that an owner owns become the owner's change
// when the update kept to what the owner may do and every path to them passes through the
// owner's entry; those reached some other way say where.
void settle_owned(const folvex_cos::document::Document &current,
                  const folvex_cos::document::Document &signed_doc, const SignedFacts &facts,
                  bool certified, std::vector<Found> &found);

} // namespace folvex_sign::pdf::changes_detail

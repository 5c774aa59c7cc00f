#pragma once
// The state of one listing of the field tree, shared by the walk, adoption and tab ranking.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folvex/model/field_tree.h"
#include "reading.h"

namespace folvex_forms::detail {

// Everything a listing holds but the document it reads, so that it may be kept past that
// document and resumed on an equal one.
struct ListingData {
  folvex_model::field_tree::Walked walked; // the shared walk's state, with its budget
  std::vector<ObjRef> pages;
  std::unordered_map<ObjRef, std::size_t> page_of;     // widget to its first page
  std::unordered_map<ObjRef, std::size_t> position_of; // widget to its place in that /Annots
  // A widget that more pages list too: those pages, in page order.
  std::unordered_map<ObjRef, std::vector<std::size_t>> later_pages;
  std::vector<Field> fields;
  std::size_t listed = 0; // fields reached from /Fields; the adopted ones follow them
  // What the form dictionary hands down to every field: its /DA text and /Q.
  std::optional<std::string> form_da;
  std::optional<std::int64_t> form_quadding;
};

struct Listing : ListingData {
  const Document &doc;
};

// Numbers every widget of the listing's fields in the pages' tab order.
void rank_tabs(Listing &listing);

// The whole listing with the state it was read with, so that a change may extend it; without
// `ranked` the widgets' tab numbers are left to whoever extends it.
Listing list_fields(const Document &doc, bool ranked = true);
// Extends a listing of `listing.doc` to the listing it would give once `field`, a new merged
// field appended to /Fields with its widget appended to a page's /Annots, was added, at the cost
// of that field and the tab order; false, leaving the listing unusable, when another change may
// alter what a fresh listing reads.
bool add_listed(Listing &listing, ObjRef field);
// The listing as the form library gives it.
Fields fields_of(Listing &&listing);

} // namespace folvex_forms::detail

#pragma once
// The state of one listing of the field tree, shared by the walk, adoption and tab ranking.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "reading.h"

namespace folvex_forms::detail {

// Everything a listing holds but the document it reads, so that it may be kept past that
// document and resumed on an equal one.
struct ListingData {
  Budget budget;
  std::vector<ObjRef> pages;
  std::unordered_map<ObjRef, std::size_t> page_of;     // widget to its first page
  std::unordered_map<ObjRef, std::size_t> position_of; // widget to its place in that /Annots
  std::unordered_set<ObjRef> seen;                     // every field node entered
  std::vector<Field> fields;
  // Which entries of an indirect /Kids array name a field node (have /T), by the array's
  // object number: nodes that share one array look its entries up once per listing.
  std::unordered_map<std::uint32_t, std::shared_ptr<const std::vector<bool>>> named_kids;
  // Numbers of /Kids entries and widgets the listing looked up and found no dictionary under:
  // should a change put one there, a fresh listing reads a field where this one read none.
  std::unordered_set<std::uint32_t> missing;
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

#pragma once
// The state of one listing of the field tree, shared by the walk, adoption and tab ranking.
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "reading.h"

namespace folvex_forms::detail {

struct Listing {
  const Document &doc;
  Budget budget;
  std::vector<ObjRef> pages;
  std::unordered_map<ObjRef, std::size_t> page_of;     // widget to its first page
  std::unordered_map<ObjRef, std::size_t> position_of; // widget to its place in that /Annots
  std::unordered_set<ObjRef> seen;                     // every field node entered
  std::vector<Field> fields;
  // Which entries of an indirect /Kids array name a field node (have /T), by the array's
  // object number: nodes that share one array look its entries up once per listing.
  std::unordered_map<std::uint32_t, std::shared_ptr<const std::vector<bool>>> named_kids;
};

// Numbers every widget of the listing's fields in the pages' tab order.
void rank_tabs(Listing &listing);

} // namespace folvex_forms::detail

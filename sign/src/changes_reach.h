#pragma once
// Who holds an object in the signed revision: an overwritten appearance or extensions dictionary
// is its owner's change only when nothing else the signed document shows reaches it.
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "folvex/cos/document.h"

namespace folvex_sign::pdf::changes_reach {

// Stands for the trailer among the holders.
constexpr std::uint32_t trailer_holder = std::numeric_limits<std::uint32_t>::max();

// For each wanted object number, the objects (or the trailer) of the signed revision that refer to
// it, found by one walk from the trailer (the catalog, its pages and fields, the information
// dictionary) that reads every reachable object once; a stream's dictionary is read, its data
// never is.
std::map<std::uint32_t, std::set<std::uint32_t>>
holders_of(const folvex_cos::document::Document &signed_doc, const std::set<std::uint32_t> &wanted);

// The objects an annotation's appearance is made of: its /AP dictionary when that is an object
// of its own, the streams of /N, /D and /R, and their state dictionaries when those are objects.
std::vector<folvex_cos::object::ObjRef>
appearance_parts(const folvex_cos::document::Document &doc,
                 const folvex_cos::object::Dict &annotation);

} // namespace folvex_sign::pdf::changes_reach

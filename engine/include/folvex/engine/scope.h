#pragma once
// What a refresh after a change rebuilds.
#include <cstdint>
#include <span>

#include "folvex/engine/edit_error.h"

namespace folvex_engine {

// The part of the summary that a change can have altered.
enum class Scope : std::uint8_t {
  All = 0,       // everything: a full refresh
  Info = 1,      // the document information texts
  Comments = 2,  // the comment list
  Fields = 3,    // the form field values
  Pages = 4,     // page rotations and order: the records of the pages concerned
  FieldTree = 5, // fields added, changed, duplicated or deleted: all but the pages' geometry
};

// The scope of a batch of changes: the first one's when all share it; All when they differ or
// when there are none.
Scope common_scope(std::span<const Scope> scopes);

} // namespace folvex_engine

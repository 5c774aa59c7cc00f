#pragma once
// What detecting fields in a flat form proposes: a text field or check box on a page.
#include <cstddef>

#include "folvex/forms/detect.h"

namespace folvex_engine {

struct FieldProposal {
  std::size_t page = 0; // zero-based
  folvex_forms::detect::Candidate candidate;
  bool operator==(const FieldProposal &) const = default;
};

} // namespace folvex_engine

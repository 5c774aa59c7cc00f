#pragma once
// One row of the Remove hidden information dialog: what the last scan found of one kind.
#include <cstddef>

#include "folvex/redact/sanitize.h"

namespace folvex_ui::redact_ui {

struct HiddenItem {
  std::size_t count = 0; // how many the scan found
  folvex_redact::sanitize::Hidden kind = folvex_redact::sanitize::Hidden::Metadata;
  bool chosen = false; // ticked for removal
  bool operator==(const HiddenItem &) const = default;
};

} // namespace folvex_ui::redact_ui

#pragma once
// Applying redaction marks: whatever lies under a mark leaves the page content, pictures,
// annotations, form fields and structure tree; the marked areas are painted over, a count-only
// pass verifies that nothing is left under them, and the next save writes the whole file.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "folvex/cos/document.h"
#include "folvex/redact/records.h"

namespace folvex_redact {

// Applies the marks of the given zero-based pages (none: every mark) to the document in place.
// On failure the document may be partly changed: the caller drops it (the engine edits a copy).
std::expected<RedactStats, RedactError> apply(folvex_cos::document::Document &document,
                                              std::optional<std::span<const std::uint64_t>> pages);

// Test seam: when set, apply leaves the page content as it is, so that the verification finds
// what lies under the marks.
void skip_rewrite_for_testing(bool skip);

} // namespace folvex_redact

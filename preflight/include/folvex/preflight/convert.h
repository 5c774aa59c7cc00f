#pragma once
// Making a document conform to PDF/A-2b or PDF/A-3b as far as that goes without rendering or
// re-encoding content. Changes the document it is given step by step (hand it a copy for
// all-or-nothing) and answers what it changed and a fresh check of the result.
#include <expected>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/error.h"
#include "folvex/preflight/verify.h"

namespace folvex_preflight {

struct ConversionResult {
  std::vector<std::string> changes; // one line per change, in the order they were made
  Report report;                    // verify of the converted document at the same level
};

// Fails with "syntax error at byte 0: no catalog" when the trailer's Root is not a reference,
// and with "object … is not a dictionary" for a catalog, page or form dictionary that is neither
// a dictionary nor a stream; what was changed before stays changed.
std::expected<ConversionResult, folvex_cos::CosError>
convert(folvex_cos::document::Document &document, bool pdfa3);

} // namespace folvex_preflight

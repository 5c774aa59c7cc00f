#pragma once
// Reading one page's content streams for redaction: every entry strictly decoded, so that damage
// is an error rather than a silently shortened stream.
#include <cstdint>
#include <expected>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/redact/records.h"

namespace folvex_redact {

// The decoded bytes of one page's content taken together may not pass this: a page that names
// one compressed bomb many times would otherwise hold many times the cap.
constexpr std::uint64_t max_page_decoded = 1073741824; // 1 GiB

struct PageContent {
  std::vector<folvex_cos::object::Object> entries; // as /Contents holds them (usually references)
  std::vector<folvex_cos::bytes::Buffer> decoded;  // one per entry, in the same order
};

// The page's content entries and their decoded data, or Unreadable (page_index + 1) when an
// entry is neither a stream nor null, or does not decode cleanly within the page's budget.
std::expected<PageContent, RedactError> page_streams(const folvex_cos::document::Document &document,
                                                     const folvex_cos::object::Dict &page,
                                                     std::uint64_t page_index);

} // namespace folvex_redact

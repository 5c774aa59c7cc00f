// Reading one page's content streams, strictly decoded within one budget for the page.
#include "folvex/redact/page_streams.h"

#include <map>

namespace folvex_redact {

using folvex_cos::object::Object;

std::expected<PageContent, RedactError> page_streams(const folvex_cos::document::Document &document,
                                                     const folvex_cos::object::Dict &page,
                                                     std::uint64_t page_index) {
  PageContent out;
  const Object *contents = page.get("Contents");
  if (contents == nullptr)
    return out;
  const auto followed = document.resolve(*contents);
  if (const auto *array = followed->as_array()) {
    out.entries = *array;
  } else {
    out.entries.push_back(*contents);
  }
  const auto unreadable = std::unexpected(RedactError::unreadable(page_index + 1));
  // A stream named again is decoded once, but counts against the budget each time, since every
  // naming adds its bytes to the page's content.
  std::map<std::uint32_t, std::size_t> seen;
  std::uint64_t left = max_page_decoded;
  for (const Object &entry : out.entries) {
    const auto ref = entry.as_ref();
    if (ref) {
      if (const auto at = seen.find(ref->num); at != seen.end()) {
        const auto &earlier = out.decoded[at->second];
        if (earlier.size() > left)
          return unreadable;
        left -= earlier.size();
        out.decoded.push_back(earlier);
        continue;
      }
    }
    const auto object = document.resolve(entry);
    if (object->is_null()) {
      out.decoded.emplace_back();
    } else if (const auto *stream = object->as_stream()) {
      auto data = stream->decoded_strict_within(left);
      if (!data)
        return unreadable;
      left -= data->size();
      out.decoded.push_back(std::move(*data));
    } else {
      return unreadable;
    }
    if (ref)
      seen.emplace(ref->num, out.decoded.size() - 1);
  }
  return out;
}

} // namespace folvex_redact

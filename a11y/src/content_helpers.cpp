// Reading pieces of a document the rules share: texts, page content, a page's annotations.
#include "folvex/a11y/content.h"
#include "folvex/cos/utf8.h"

namespace folvex_a11y::content {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

} // namespace

// Missing entries, values that aren't strings and strings of nothing but white space all give
// nullopt, so callers can treat a title of two spaces as no title. Other text comes back trimmed.
std::optional<std::string> text_of(const folvex_cos::document::Document &document,
                                   const Dict &dictionary, std::string_view key) {
  const Object *entry = dictionary.get(key);
  if (!entry)
    return std::nullopt;
  const auto resolved = document.resolve(*entry);
  const auto *string = resolved->as_string();
  if (!string)
    return std::nullopt;
  const std::string text = string->to_text();
  const std::string_view trimmed = folvex_cos::utf8::trim_white_space(text);
  if (trimmed.empty())
    return std::nullopt;
  return std::string(trimmed);
}

std::vector<Finding> doc_finding(std::string message) {
  return {Finding{std::nullopt, std::move(message)}};
}

// Collects the annotations of a page together with their references. Entries written directly in
// the array have no reference to report and are skipped, as are Popup annotations.
std::vector<PageAnnot> page_rule(const folvex_cos::document::Document &document, const Dict &page) {
  std::vector<PageAnnot> annots;
  const Object *entry = page.get("Annots");
  if (!entry)
    return annots;
  const auto resolved = document.resolve(*entry);
  const auto *array = resolved->as_array();
  if (!array)
    return annots;
  for (const Object &item : *array) {
    const auto ref = item.as_ref();
    if (!ref)
      continue;
    const auto object = document.get(ref->num);
    const Dict *dict = object->dict_or_stream_dict();
    if (!dict || dict->name("Subtype") == "Popup")
      continue;
    annots.push_back({*ref, *dict});
  }
  return annots;
}

folvex_cos::bytes::Buffer page_bytes(const folvex_cos::document::Document &document,
                                     const Dict &page, std::uint64_t total) {
  folvex_cos::bytes::Buffer bytes;
  const Object *contents = page.get("Contents");
  if (!contents)
    return bytes;
  const auto resolved = document.resolve(*contents);
  if (const auto *stream = resolved->as_stream()) {
    // A stream that can't be decoded within the limit leaves the buffer empty, so the page reads
    // as having no content. The total isn't applied to a single stream.
    if (auto data = stream->decoded_within(folvex_cos::document::max_stream_limit))
      bytes = std::move(*data);
    return bytes;
  }
  const auto *array = resolved->as_array();
  if (!array)
    return bytes;
  for (const Object &item : *array) {
    // The size is tested before a stream is added, so the last one may pass the total. With a
    // total of 100, streams of 90 and 50 bytes give 142 with their newlines, and a third isn't
    // read.
    if (bytes.size() >= total)
      break;
    const auto element = document.resolve(item);
    const auto *stream = element->as_stream();
    if (!stream)
      continue;
    if (auto data = stream->decoded_within(folvex_cos::document::max_stream_limit))
      bytes.insert(bytes.end(), data->begin(), data->end());
    // The newline keeps the last token of one stream from joining the first of the next: "q" and
    // "BT" would otherwise read as "qBT".
    bytes.push_back('\n');
  }
  return bytes;
}

std::string utf8_of(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto decoded = folvex_cos::utf8::decode_at(bytes, i);
    folvex_cos::utf8::append(text, decoded.c);
    // The step is the number of bytes read from the input, which need not equal the number
    // appended. It must be above zero for the loop to end.
    i += decoded.length;
  }
  return text;
}

} // namespace folvex_a11y::content

#pragma once
// Keeping a document's own XMP packet in step with its document information: a changed title,
// author, subject or keywords is written into the packet where the packet holds it, and the
// save's date into the packet's modify and metadata dates. Only the changed values' bytes move;
// everything else of the packet (other properties, layout, padding) stays as it was.
#include <optional>
#include <string>
#include <string_view>

#include "folvex/cos/document.h"

namespace folvex_preflight::xmp {

constexpr std::size_t max_packet_nodes = 200000;   // a larger packet is not metadata but a payload
constexpr std::size_t max_packet_bytes = 16777216; // likewise: such a packet is left as it is

// The packet with the property that mirrors the information entry `key` (Title, Author, Subject
// or Keywords) set to `value`, or taken out when `value` is empty, and the modify and metadata
// dates set to `now` (an XMP date); none when the key has no mirror or the packet cannot be read
// as XMP.
std::optional<std::string> with_info(std::string_view packet, std::string_view key,
                                     std::string_view value, std::string_view now);

// The packet with xmp:ModifyDate and xmp:MetadataDate set to `date` where the packet holds them;
// none when it holds neither or cannot be read.
std::optional<std::string> with_dates(std::string_view packet, std::string_view date);

// Writes the information entry `key`, as the document information now holds it, into the
// catalog's metadata stream; a document without one, or whose packet cannot be read, is left
// as it is. `now` is the XMP date of the change.
void mirror_info(folvex_cos::document::Document &document, std::string_view key,
                 std::string_view now);

// Sets the modify and metadata dates of a packet changed since the file was read to the PDF date
// `pdf_date`, the one the save writes as the information's ModDate.
void stamp_dates(folvex_cos::document::Document &document, std::string_view pdf_date);

} // namespace folvex_preflight::xmp

#pragma once
// The XMP packet of PDF/A files: reading one property out of a packet by text search (there is no
// XML parser), and the fresh packet that conversion writes from the document information.
#include <optional>
#include <string>
#include <string_view>

#include "folvex/cos/document.h"

namespace folvex_preflight::xmp {

// The text of the document information entry `key` (a string, decoded as PDF text); none when
// there is no information dictionary, the entry is not a string, or the text is empty.
std::optional<std::string> info(const folvex_cos::document::Document &document,
                                std::string_view key);

// XML escaping for element content: & < > and the double quote (the apostrophe stays).
std::string esc(std::string_view text);
// The five predefined entities back to their characters, "&amp;" last; numeric references stay.
std::string unescape(std::string_view text);

// A PDF date ("D:20240131123000+05'30'") as an XMP date ("2024-01-31T12:30:00+05:30"); none
// when it does not start with at least four digits.
std::optional<std::string> iso_date(std::string_view pdf_date);

// One property of a packet: the first of name="…", name='…' or <name>…</name> found (an element
// holding an rdf:li list gives its first item); none when the form found is malformed.
std::optional<std::string> value(std::string_view packet, std::string_view name);

// The packet identifying the file as PDF/A part `part` (2 or 3), conformance B, with the
// properties filled from the document information; without a part, the same packet with no
// identification (no pdfaid entries).
std::string packet(const folvex_cos::document::Document &document, std::optional<int> part);

} // namespace folvex_preflight::xmp

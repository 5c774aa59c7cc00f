#pragma once
// Reading the redaction marks of a document from its Redact annotations, and removing marks
// without applying them.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/redact/records.h"

namespace folvex_redact {

// Every mark of the document, in page order and, within a page, in /Annots order. Never fails:
// what is not a usable mark is passed over.
std::vector<Mark> marks(const folvex_cos::document::Document &document);

// The elements of the page's /Annots array as they stand (references not followed); empty when
// the page has no such array.
std::vector<folvex_cos::object::Object> annots_of(const folvex_cos::document::Document &document,
                                                  const folvex_cos::object::Dict &page);

// The rectangle of an annotation's /Rect value: exactly four finite numbers, normalised.
std::optional<Rect> rect_of(const folvex_cos::document::Document &document,
                            const folvex_cos::object::Object *value);

// Removes the marks of the given zero-based pages (none: every page) with their pop-up notes,
// without applying them; the number of marks removed.
std::expected<std::uint64_t, RedactError>
clear_marks(folvex_cos::document::Document &document,
            std::optional<std::span<const std::uint64_t>> pages);

} // namespace folvex_redact

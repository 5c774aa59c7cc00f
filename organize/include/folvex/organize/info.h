#pragma once
// Single entries of the document information dictionary (the trailer's "Info").
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/organize/error.h"

namespace folvex_organize {

// The entry's text when its value (followed one reference) is a string.
std::optional<std::string> info(const folvex_cos::document::Document &document,
                                std::string_view key);
// Stores the value trimmed of white space as a text string; an empty result removes the entry.
std::expected<void, OrganizeError> set_info(folvex_cos::document::Document &document,
                                            std::string_view key, std::string_view value);
// Sets the entry to the object, or removes it when there is none. A document without an
// information dictionary, or with one written directly in the trailer, gets an indirect one.
std::expected<void, OrganizeError> set_info_entry(folvex_cos::document::Document &document,
                                                  std::string_view key,
                                                  std::optional<folvex_cos::object::Object> value);

} // namespace folvex_organize

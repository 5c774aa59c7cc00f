/*
 * Reads and changes single entries of the information dictionary that the trailer's Info entry
 * holds or refers to. Reading follows references for both the dictionary and the value. Writing
 * goes from set_info, which prepares the text, to set_info_entry, which updates a referenced
 * dictionary in place or stores a new object and points the trailer at it.
 */
#include "folvex/organize/info.h"

#include <cstdint>
#include <utility>

#include "folvex/cos/utf8.h"

namespace folvex_organize {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::SharedObject;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::PdfString;

} // namespace

std::optional<std::string> info(const Document &document, std::string_view key) {
  const Object *entry = document.trailer.get("Info");
  if (!entry)
    return std::nullopt;
  const SharedObject resolved = document.resolve(*entry);
  const Dict *dict = resolved ? resolved->dict_or_stream_dict() : nullptr;
  const Object *value = dict ? dict->get(key) : nullptr;
  if (!value)
    return std::nullopt;
  // A value that is not a string gives the same empty result as a missing entry.
  const SharedObject text = document.resolve(*value);
  const PdfString *string = text ? text->as_string() : nullptr;
  if (!string)
    return std::nullopt;
  return string->to_text();
}

std::expected<void, OrganizeError> set_info(Document &document, std::string_view key,
                                            std::string_view value) {
  const std::string_view trimmed = folvex_cos::utf8::trim_white_space(value);
  // Text of nothing but white space removes the entry, so no blank value is stored.
  if (trimmed.empty())
    return set_info_entry(document, key, std::nullopt);
  return set_info_entry(document, key, Object(PdfString::text(trimmed)));
}

std::expected<void, OrganizeError> set_info_entry(Document &document, std::string_view key,
                                                  std::optional<Object> value) {
  const Object *entry = document.trailer.get("Info");
  if (const auto reference = entry ? entry->as_ref() : std::nullopt) {
    const SharedObject stored = document.get(reference->num);
    // A reference that leads to no dictionary falls through to the code below: setting a value
    // then replaces it with a new dictionary, and removing changes nothing.
    if (stored && stored->dict_or_stream_dict()) {
      auto changed = document.update_dict(*reference, [&](Dict &dict) {
        if (value)
          dict.set(key, std::move(*value));
        else
          dict.remove(key);
      });
      if (!changed)
        return std::unexpected(OrganizeError::from_cos(changed.error()));
      return {};
    }
  }

  const Dict *direct = entry ? entry->as_dict() : nullptr;
  if (!value) {
    // Removing from a dictionary written in the trailer makes it indirect, as setting does; an
    // entry that is not there leaves everything as it was.
    if (!direct || !direct->contains(key))
      return {};
  }
  // Starting from a copy keeps the other entries of a direct dictionary.
  Dict fresh = direct ? *direct : Dict{};
  if (value)
    fresh.set(key, std::move(*value));
  else
    fresh.remove(key);
  const auto reference = document.add(Object(std::move(fresh)));
  document.trailer.set("Info", Object(reference));
  return {};
}

} // namespace folvex_organize

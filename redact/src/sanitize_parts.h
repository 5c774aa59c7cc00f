#pragma once
// What the scan and the removal of hidden information both read of annotations and name trees.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_redact::sanitize::parts {

// The annotation's /Subtype name; empty when it is not a name.
std::string_view subtype(const folvex_cos::object::Dict &annotation);
// Subtypes that are not comments: links, pop-ups, redaction marks, widgets and attachments.
bool excluded(std::string_view subtype);
// The name-tree count of the tree under the key of the names dictionary (0 without either).
std::size_t tree_count(const folvex_cos::document::Document &document,
                       const std::optional<folvex_cos::object::Dict> &names, std::string_view key);
// The fields that are objects of their own (not merged with a widget) and carry scripts (/AA):
// the page annotations do not show them, yet their scripts go with links and scripts.
std::vector<folvex_cos::object::ObjRef>
scripted_fields(const folvex_cos::document::Document &document);
// Removes every resource /Properties entry that names one of the hidden groups.
void drop_group_references(folvex_cos::document::Document &document,
                           const std::vector<folvex_cos::object::ObjRef> &hidden);

} // namespace folvex_redact::sanitize::parts

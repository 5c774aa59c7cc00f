#pragma once
// How a document asks to be shown when opened: the page and magnification of its open action,
// the navigation panel, the page layout, the language and the viewer preferences.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/organize/error.h"
#include "folvex/organize/view_types.h"

namespace folvex_organize::view {

// The variant's name, for messages and logs.
const char *navigation_name(Navigation navigation);

// The catalog's reference and a copy of its dictionary.
std::expected<std::pair<folvex_cos::object::ObjRef, folvex_cos::object::Dict>, OrganizeError>
catalog(const folvex_cos::document::Document &document);
// Never fails: an unreadable catalog gives the default.
InitialView initial_view(const folvex_cos::document::Document &document);
std::expected<void, OrganizeError> set_initial_view(folvex_cos::document::Document &document,
                                                    const InitialView &view);
// Whether the viewer preferences ask to show the document title.
bool displays_doc_title(const folvex_cos::document::Document &document);

} // namespace folvex_organize::view

#pragma once
// Removing the named destinations that lead to deleted pages: the catalog's "Dests" dictionary
// and the "Dests" name tree.
#include <expected>
#include <span>
#include <string>
#include <unordered_set>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/organize/error.h"

namespace folvex_organize {

using RemovedNames = std::unordered_set<std::string>;

// Prunes both; the names removed are added to removed.
std::expected<void, OrganizeError>
drop_named_destinations(folvex_cos::document::Document &document,
                        std::span<const folvex_cos::object::ObjRef> deleted,
                        RemovedNames &removed);

} // namespace folvex_organize

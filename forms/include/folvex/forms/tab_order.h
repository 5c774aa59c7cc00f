#pragma once
// Changing the order in which Tab visits a page's fields: the page's ordering rule (/Tabs), or
// one field moved a place earlier or later in the page's annotation order.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/forms/error.h"

namespace folvex_forms {

// The rule a page's /Tabs names: rows (/R), columns (/C) or the structure order (/S).
enum class TabOrder : std::uint8_t { Rows, Columns, Structure };

// Writes /Tabs on each page (zero-based indices, in the given order); no order removes it.
// Pages before a failing index keep their change: the caller works on a copy.
std::expected<void, FormError> set_tab_order(folvex_cos::document::Document &doc,
                                             std::span<const std::uint64_t> pages,
                                             std::optional<TabOrder> order);
// Moves the field one place earlier (or later) among the fields of its first page by refilling
// the page's widget slots of /Annots, and drops the page's /Tabs so annotation order rules.
std::expected<void, FormError> move_in_tab_order(folvex_cos::document::Document &doc,
                                                 std::string_view name, bool earlier);

} // namespace folvex_forms

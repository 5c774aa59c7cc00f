#pragma once
// The rules a page draws for the office export: its horizontal and vertical lines, stroked or
// filled as hairline rectangles, which tell a ruled table's cells apart.
#include <cstddef>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/export/model.h"

namespace folvex_engine::export_rules {

constexpr std::size_t max_rules = 20000; // a page drawing more is a drawing, not a table

// The page's own content only: a table drawn inside a form XObject keeps its text-only reading.
// An unreadable page, or one past the limits, gives no rules.
std::vector<folvex_export::Rule> page_rules(const folvex_cos::document::Document &document,
                                            std::size_t page);

} // namespace folvex_engine::export_rules

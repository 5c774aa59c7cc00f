#pragma once
// What the toast says after a page command changed pages: the pages by their one-based numbers,
// so that a change to a page out of sight does not pass unnoticed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace folvex_ui {

enum class PageChange : std::uint8_t { Rotated, Deleted, Duplicated };

// One-based numbers in ascending order, repeats dropped; a run of three or more pages is written
// first–last with an en dash: {0, 1, 2, 4} gives "1–3, 5", {0, 1} gives "1, 2".
std::string page_numbers_text(std::span<const std::size_t> pages);

// The translated toast: "Rotated page 2", "Deleted pages 1–3, 5".
std::string page_change_text(PageChange change, std::span<const std::size_t> pages);

}  // namespace folvex_ui

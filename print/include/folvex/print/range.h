#pragma once
// Page ranges: what a user typed ("1-3, 6", "5-3", "iv-2") or picked, as the ordered list of
// zero-based page indices that is printed or combined. Pure functions; nothing is sorted or
// de-duplicated.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/print/error.h"

namespace folvex_print {

namespace range {

// Which entries of a selection are kept: every one, the 1st, 3rd, … or the 2nd, 4th, ….
enum class PageSubset : std::uint8_t { All = 0, Odd = 1, Even = 2 };

// The pages a range text takes in a document of `count` pages whose page i is labelled
// labels[i] (the list may be shorter or empty). Items are separated by commas or semicolons;
// each is a label, a 1-based number or two such ends joined by a hyphen (open ends are the
// first and last page; runs may go backwards). No text or a blank one takes every page.
std::expected<std::vector<std::uint64_t>, PrintError> select_pages(
    std::uint64_t count, std::optional<std::string_view> text, std::span<const std::string> labels,
    PageSubset subset, bool reverse);
// Listed zero-based indices, each checked against the count.
std::expected<std::vector<std::uint64_t>, PrintError> select_listed(
    std::uint64_t count, std::span<const std::uint64_t> indices, PageSubset subset, bool reverse);
// The subset, then the reversal; an empty result is NoPages.
std::expected<std::vector<std::uint64_t>, PrintError> narrow(std::vector<std::uint64_t> pages,
                                                             PageSubset subset, bool reverse);
// One page reference: a label (labels win over numbers) or a 1-based number.
std::expected<std::uint64_t, PrintError> page_of(std::string_view text, std::uint64_t count,
                                                 std::span<const std::string> labels);

}  // namespace range
}  // namespace folvex_print

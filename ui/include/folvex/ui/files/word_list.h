#pragma once
// The find-and-redact word list from a text file: decoding its bytes and making its entries.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/redact/patterns.h"

namespace folvex_ui::files {

// A word-list file larger than this is refused: the search runs every entry over every page.
constexpr std::uint64_t max_word_list_bytes = 1048576;
// Entries kept from one word list.
constexpr std::size_t max_word_list_entries = folvex_redact::patterns::max_word_list_entries;

// Text from file bytes: a UTF-8 or UTF-16 (either order) byte-order mark chooses that encoding
// and is skipped; otherwise UTF-8, or Windows-1252 when the bytes are not valid UTF-8.
std::string decode_text(std::span<const std::uint8_t> bytes);
// Each line trimmed of white space and cut to 256 characters, empty lines and repeats dropped,
// the first 1,000 kept.
std::vector<std::string> word_list(std::string_view text);

}  // namespace folvex_ui::files

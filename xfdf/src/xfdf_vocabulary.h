#pragma once
// The XFDF comment vocabulary both directions share: text attributes and flag words.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace folvex_xfdf::detail {

// Attributes that carry a text entry, in the order the reader sets them.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> text_attributes{{
    {"name", "NM"},
    {"title", "T"},
    {"subject", "Subj"},
    {"date", "M"},
    {"creationdate", "CreationDate"},
    {"state", "State"},
    {"statemodel", "StateModel"},
}};

// The annotation flags by word, bits 1 to 9.
inline constexpr std::array<std::pair<std::string_view, std::int64_t>, 9> flag_words{{
    {"invisible", 1},
    {"hidden", 2},
    {"print", 4},
    {"nozoom", 8},
    {"norotate", 16},
    {"noview", 32},
    {"readonly", 64},
    {"locked", 128},
    {"togglenoview", 256},
}};

} // namespace folvex_xfdf::detail

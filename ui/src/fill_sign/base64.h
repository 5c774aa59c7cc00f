#pragma once
// Standard base64 (RFC 4648 alphabet, padded) for the stored signature picture.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_ui::fill_sign::b64 {

std::string encode(std::span<const std::uint8_t> bytes);
// None for a length that is not a multiple of four, a character outside the alphabet, or
// padding anywhere but at the end.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace folvex_ui::fill_sign::b64

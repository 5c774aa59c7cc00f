#pragma once
// Base64 with the standard alphabet and "=" padding (RFC 4648): pictures in settings and in
// form templates. Reading is strict: only the one text the writer gives for some bytes reads
// back.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvex_cos::base64 {

std::string encode(std::span<const std::uint8_t> bytes);
// The six bits a character of the alphabet stands for; -1 for any other character ("=" too).
int value_of(char c);
// None for a length that is not a multiple of four, a character outside the alphabet, padding
// anywhere but at the end (at most two), or padding after bits the last character sets.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

} // namespace folvex_cos::base64

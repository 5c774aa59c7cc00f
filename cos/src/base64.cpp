// Base64 both ways; the reader refuses every text the writer would not have written.
#include "folvex/cos/base64.h"

namespace folvex_cos::base64 {

namespace {

constexpr std::string_view base64_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

// Inverse of base64_alphabet: 'a' gives 26, '0' gives 52, '/' gives 63. Any other character gives
// -1, and that includes '=', so decode has to handle padding before it calls this.
int value_of(char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    // The 24 bits leave as four 6-bit indexes, highest first: "Man" is 0x4D616E, which gives 19,
    // 22, 5, 46 and so "TWFu".
    for (int shift = 18; shift >= 0; shift -= 6)
      out.push_back(base64_alphabet[(v >> shift) & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Bytes that are not there count as zero bits, so the single byte 'M' gives indexes 19 and 16,
    // "TQ==".
    std::uint32_t v = bytes[i] << 16;
    if (rest == 2)
      v |= bytes[i + 1] << 8;
    out.push_back(base64_alphabet[(v >> 18) & 63]);
    out.push_back(base64_alphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? base64_alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
  // Empty text passes this test and decodes to an empty vector, not to nullopt.
  if (text.size() % 4 != 0)
    return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only in the last two places of the final group. Anywhere else '=' falls
      // through to value_of, which refuses it.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0)
        return std::nullopt; // data after padding
      v[k] = value_of(c);
      if (v[k] < 0)
        return std::nullopt;
    }
    // The bits below the last byte are zero in the one text the writer gives.
    if ((pad == 1 && (v[2] & 3) != 0) || (pad == 2 && (v[1] & 15) != 0))
      return std::nullopt;
    // "TQ==" gets here because 16 & 15 is 0; "TR==" does not, because 17 & 15 is 1. Padded places
    // add zero bits.
    const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2)
      out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1)
      out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

} // namespace folvex_cos::base64

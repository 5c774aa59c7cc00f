/*
 * Decodes Base64 strictly for PKCS #12 input, ignoring white space only. The alphabet, the length
 * and the place of the padding are checked in that order before decoding, so the decoding loop can
 * take whole groups of four without testing them again. Errors give offsets in the original text,
 * white space included.
 */
#include <fmt/format.h>

#include "folvex/cos/base64.h"
#include "folvex/sign/pkcs12.h"
#include "pkcs12_fault.h"

namespace folvex_sign::pkcs12 {
namespace {

SignError b64_fault(std::string why) {
  return SignError::malformed(fmt::format("PKCS #12: base64: {}", why));
}

} // namespace

std::expected<Bytes, SignError> decode_base64(ByteView text) {
  // The offsets in text of the characters that are not white space.
  std::vector<std::size_t> at;
  at.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!pkcs12_white_space(text[i]))
      at.push_back(i);
  }
  const std::size_t n = at.size();
  for (const std::size_t i : at) {
    if (text[i] != '=' && folvex_cos::base64::value_of(static_cast<char>(text[i])) < 0)
      return std::unexpected(
          b64_fault(fmt::format("invalid character {:#04x} at offset {}", text[i], i)));
  }
  if (n % 4 != 0)
    return std::unexpected(
        b64_fault(fmt::format("missing padding: {} characters are not a multiple of four", n)));
  // "=" only as the last one or two characters.
  for (std::size_t k = 0; k < n; ++k) {
    // With n = 8, an "=" may stand at index 7, or at 6 if 7 is one too.
    if (text[at[k]] == '=' && (k + 2 < n || (k + 2 == n && text[at[n - 1]] != '=')))
      return std::unexpected(b64_fault(fmt::format("'=' at offset {} before the end", at[k])));
  }
  Bytes out;
  out.reserve(n / 4 * 3);
  for (std::size_t g = 0; g < n; g += 4) {
    std::uint32_t bits = 0;
    int pad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint8_t c = text[at[g + k]];
      bits <<= 6;
      if (c == '=')
        ++pad;
      else
        bits |= static_cast<std::uint32_t>(folvex_cos::base64::value_of(static_cast<char>(c)));
    }
    // Padding leaves low bits that encode nothing and must be zero, so that each byte string has
    // one spelling: "TQ==" gives 0x4D0000 and decodes to 0x4D, while "TR==" gives 0x4D1000 and is
    // refused.
    const std::uint32_t unused = pad == 2 ? 0xFFFF : pad == 1 ? 0xFF : 0;
    if ((bits & unused) != 0)
      return std::unexpected(
          b64_fault(fmt::format("unused bits set in the character at offset {}", at[g + 3 - pad])));
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (pad < 2)
      out.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (pad < 1)
      out.push_back(static_cast<std::uint8_t>(bits));
  }
  return out;
}

} // namespace folvex_sign::pkcs12

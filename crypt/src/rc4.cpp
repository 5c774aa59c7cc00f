/*
 * Applies the RC4 stream cipher to a copy of the data: the key shuffles a 256-byte table, which
 * then yields one byte to XOR with each data byte. Calling it again with the same key restores the
 * input.
 */
#include <array>
#include <utility>

#include "folvex/crypt/ciphers.h"

namespace folvex_crypt::rc4 {

Bytes rc4(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Bytes out(data.begin(), data.end());
  // An empty key returns the data unchanged; the key schedule below would otherwise take a
  // remainder by zero.
  if (key.empty())
    return out;
  std::array<std::uint8_t, 256> s;
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    j = static_cast<std::uint8_t>(j + s[i] + key[i % key.size()]);
    std::swap(s[i], s[j]);
  }
  // Both indexes are meant to wrap from 255 to 0, which keeps them inside the table.
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  for (std::uint8_t &byte : out) {
    a = static_cast<std::uint8_t>(a + 1);
    b = static_cast<std::uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    byte ^= s[static_cast<std::uint8_t>(s[a] + s[b])];
  }
  return out;
}

} // namespace folvex_crypt::rc4

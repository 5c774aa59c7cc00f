#pragma once
// What the digital-ID sources share: their structural fault and the white space they skip.
#include <cstdint>
#include <string>
#include <string_view>

#include "folvex/sign/error.h"

namespace folvex_sign::pkcs12 {

// A missing or broken structure of a digital-ID file, named by its label.
inline SignError pkcs12_fault(std::string_view label) {
  return SignError::malformed("PKCS #12: " + std::string(label));
}

// Tab, line feed, form feed, carriage return and space (not the vertical tab).
inline bool pkcs12_white_space(std::uint8_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

} // namespace folvex_sign::pkcs12

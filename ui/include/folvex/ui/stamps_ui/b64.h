#pragma once
// Base64 of stamp and signature pictures in the settings: the object layer's codec (standard
// alphabet, "=" padding, strict reading) under the names the settings code uses.
#include "folvex/cos/base64.h"

namespace folvex_ui::stamps_ui::b64 {

inline std::string serialize(std::span<const std::uint8_t> bytes) {
  return folvex_cos::base64::encode(bytes);
}
inline std::optional<std::vector<std::uint8_t>> deserialize(std::string_view text) {
  return folvex_cos::base64::decode(text);
}

} // namespace folvex_ui::stamps_ui::b64

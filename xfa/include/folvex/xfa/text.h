#pragma once
// What the XFA engine knows of fonts: the three standard families its text is drawn in.
#include <cstdint>
#include <string_view>

namespace folvex_xfa::text {

struct Family {
  enum Value : std::uint8_t { Sans = 0, Mono = 1, Serif = 2 }; // Helvetica, Courier, Times
  Value value = Sans;
  // The family a typeface name stands closest to.
  static Family of(std::string_view typeface);
  friend bool operator==(const Family &, const Family &) = default;
};

} // namespace folvex_xfa::text

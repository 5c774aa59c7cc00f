#pragma once
// Decimal writing of doubles shared by the scale ratio, the readings and the CSV export.
#include <cstdint>
#include <string>

namespace folvex_measure::detail {

// The fewest digits that read back to the same double, in plain notation (never an exponent):
// 1/72 gives 0.013888888888888888, 1e-12 gives 0.000000000001.
std::string plain_decimal(double value);
// Fixed notation with exactly `places` digits after the point (none and no point for 0), rounded
// from the exact value of the double with ties to even.
std::string fixed_decimal(double value, std::uint8_t places);

} // namespace folvex_measure::detail

#pragma once
// The sRGB display profile (ICC version 2.1, 2,520 bytes) of the output intent that conversion
// adds, computed in code rather than carried as a file. Every call builds the same bytes.
#include <cstdint>
#include <vector>

namespace folvex_preflight::icc {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t srgb_size = 2520;
constexpr std::size_t curve_entries = 1024;

// The whole profile: header, nine tags, their data.
Bytes srgb();

// The tag bodies: the description "sRGB (Folvex)", the rights notice, an XYZ triple (values
// given as numbers, stored as s15Fixed16) and the sRGB tone curve of 1,024 entries.
Bytes desc();
Bytes text();
Bytes xyz(double x, double y, double z);
Bytes curve();

} // namespace folvex_preflight::icc

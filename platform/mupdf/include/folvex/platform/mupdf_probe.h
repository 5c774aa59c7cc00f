#pragma once
// Opening a file with the page interpreter only to learn whether it opens with a password, its
// version and every page's geometry; the parse is released before the answer returns.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/platform/mupdf.h"

namespace folvex_platform::mupdf {

struct ProbeResult {
  int major = 1, minor = 7;        // from the file header, as the interpreter reads it
  std::vector<PageGeometry> pages; // in page order; user unit within 1..75000
};

enum class ProbeFailure : std::uint8_t {
  Invalid,           // no usable cross-reference data or page tree, even after rebuilding
  PasswordProtected, // encrypted, and the password does not open it
};

// The probe's reading of a page's /Rotate (its integer value) and /UserUnit (its number, none
// when it is not one), for callers that follow a change of those entries without probing again.
int probe_rotation(long long rotate);
float probe_user_unit(std::optional<float> unit);

// The password is tried when the file asks for one (the empty text for none).
std::expected<ProbeResult, ProbeFailure> probe(std::span<const std::uint8_t> bytes,
                                               const std::string &password);

} // namespace folvex_platform::mupdf

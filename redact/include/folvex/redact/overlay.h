#pragma once
// The content that paints redacted areas over: each mark's fill and its overlay text.
#include <span>
#include <string>

#include "folvex/redact/records.h"

namespace folvex_redact {

// Overlay numbers: three decimals, trailing zeros and point removed ("12.5", "3", "-0").
std::string overlay_number(double value);

// The overlay content of one page's marks, in mark order; empty when no mark has a fill.
std::string overlay_content(std::span<const Mark> marks);

} // namespace folvex_redact

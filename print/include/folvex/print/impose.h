#pragma once
// The print document: one PDF page per sheet side of the layout, each source page drawn from a
// form made once, with the annotations that are meant to print. A new, unencrypted file written
// whole; the document given is not changed.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/print/error.h"
#include "folvex/print/settings.h"

namespace folvex_print {

constexpr std::uint64_t max_stream_decode = 1073741824;  // 1 GiB: per content stream decoded

// The complete print file for the settings, or the layout's refusal or the writer's error.
std::expected<std::vector<std::uint8_t>, PrintError> impose(
    const folvex_cos::document::Document& document, const Settings& settings);

// A number as the print document writes it: four decimals, trailing zeros and a trailing point
// removed, minus zero written 0.
std::string n(double value);

}  // namespace folvex_print

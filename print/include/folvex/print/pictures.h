#pragma once
// The print document as pictures, for a document whose permissions allow printing at low
// resolution only: every page of a print file drawn at no more than a given resolution and
// written as one image filling its page, with no text or drawing of its own left.
#include <cstdint>
#include <expected>
#include <vector>

#include "folvex/print/error.h"

namespace folvex_print {

constexpr double low_resolution_dpi = 150;  // what "low resolution" printing allows
constexpr std::uint32_t max_picture_side = 4096;  // pixels; larger sheets are drawn coarser

// A file of the same pages, each one image (DeviceGray when the page has no colour, DeviceRGB
// otherwise) of at most `dpi` pixels per inch across its whole page. The print file given must be unencrypted (as the imposition writes it).
std::expected<std::vector<std::uint8_t>, PrintError> as_pictures(std::vector<std::uint8_t> pdf,
                                                                 double dpi);

}  // namespace folvex_print

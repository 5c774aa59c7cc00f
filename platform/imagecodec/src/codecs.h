#pragma once
// The codecs behind imagecodec.h, one file each.
#include <fmt/format.h>

#include "folvex/platform/imagecodec.h"

namespace folvex_platform::imagecodec {

// Refuses sizes beyond the limits before any pixel memory is taken.
std::expected<void, std::string> check_limits(std::uint32_t width, std::uint32_t height,
                                              const Limits &limits);

std::expected<Size, std::string> png_probe(std::span<const std::uint8_t> file,
                                           const Limits &limits);
std::expected<Picture, std::string> png_decode(std::span<const std::uint8_t> file,
                                               const Limits &limits);
std::expected<Size, std::string> jpeg_probe(std::span<const std::uint8_t> file,
                                            const Limits &limits);
// Stored orientation; orient applies the EXIF one.
std::expected<Picture, std::string> jpeg_decode(std::span<const std::uint8_t> file,
                                                const Limits &limits);
// Turns and mirrors decoded pixels by an EXIF orientation (1 … 8; others leave them).
Picture orient(Picture picture, std::uint16_t orientation);

} // namespace folvex_platform::imagecodec

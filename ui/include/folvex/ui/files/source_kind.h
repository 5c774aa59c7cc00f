#pragma once
// What kind of data a file holds, for the opener: PDF, an image, text, or nothing known.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace folvex_create {

enum class SourceKind : std::uint8_t { Pdf, Image, Text };

// PDF when "%PDF-" occurs within the first 1,024 bytes; an image by its JPEG, PNG, TIFF, GIF,
// JPEG 2000 or BMP signature; otherwise by the name's extension; none when nothing fits.
std::optional<SourceKind> source_kind(std::string_view name, std::span<const std::uint8_t> bytes);

}  // namespace folvex_create

#pragma once
// Region sizes and symbol counts a JBIG2 stream declares, checked before the decoder sees it: the
// decoder allocates and walks every pixel of a page or region, and a slot for every symbol, its
// segment headers name, cannot be interrupted, and a few bytes may name billions of either.
#include <cstddef>
#include <cstdint>

namespace folvex_platform::mupdf::detail {

// Largest bitmap a decoder that cannot be interrupted may be asked to build (a JBIG2 page, region
// or pattern collection, a JPEG 2000 image): four whole-page rasters' worth of pixels; a 1200 dpi
// scan of an A4 sheet is about half of it.
constexpr std::uint64_t image_pixel_budget = 256'000'000;

// Most new symbols one symbol dictionary may declare: far more than the shared dictionary of a
// scanned book holds; the decoder spends about a second per ten million.
constexpr std::uint64_t jbig2_symbol_budget = 1'000'000;

// How far a segment's region may reach past the image it fills, per edge (a factor of the image's
// declared edge): a producer whose JBIG2 page is a little larger than /Width × /Height still
// draws, a region far larger than anything the image can show is refused.
constexpr std::uint64_t jbig2_edge_slack = 2;

// Whether the embedded-format segments in `data` name a page, region or pattern collection larger
// than the pixel budget, a symbol dictionary with more new symbols than the symbol budget, or (when
// `width` and `height` are not zero) a page or region reaching past `jbig2_edge_slack`
// times the image's declared size. The scan stops at the first segment whose header is cut off or
// whose length is unknown; what it did not see is left to the decoder's own checks.
bool jbig2_oversized(const unsigned char* data, std::size_t size, std::uint64_t width,
                     std::uint64_t height);

}  // namespace folvex_platform::mupdf::detail

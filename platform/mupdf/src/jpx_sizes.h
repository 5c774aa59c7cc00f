#pragma once
// The image size a JPEG 2000 stream declares, checked before the decoder sees it: the decoder
// sets up its work for the whole declared image before it reads any coded data, cannot be
// interrupted, and a few bytes may declare an image of billions of pixels.
#include <cstddef>

namespace folvex_platform::mupdf::detail {

// Whether the stream's image and tile size marker (in a bare codestream, or in the contiguous
// codestream box of the file format) declares more pixels than `image_pixel_budget`. A
// stream where no such marker is found is left to the decoder's own checks.
bool jpx_oversized(const unsigned char* data, std::size_t size);

}  // namespace folvex_platform::mupdf::detail

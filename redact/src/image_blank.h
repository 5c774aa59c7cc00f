#pragma once
// The samples of a blank pixel: what a cleared pixel of a picture holds so that the paper shows
// there, as it does where text was removed.
#include <cstdint>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_redact::image::detail {

// One blank pixel, `bits` bits long, most significant bit first.
struct Blank {
  std::vector<bool> bits;
  // The same bits as whole bytes when their number is a multiple of 8.
  std::vector<std::uint8_t> bytes;

  // A pixel of `count` bits that are all ones or all zeros.
  static Blank uniform(std::uint64_t count, bool ones);
  // A pixel made of these component samples, each `bpc` bits.
  static Blank of_samples(const std::vector<std::uint32_t> &samples, std::uint64_t bpc);
};

// The component samples of a paper-white pixel of a colour picture with `components` components of
// `bpc` bits: white in gray, RGB and ICC spaces of one or three components, no ink in CMYK,
// Separation and four-component ICC spaces, L* 100 in Lab, the lightest palette entry of an
// Indexed space; each through the picture's /Decode. Unknown spaces get zeros.
std::vector<std::uint32_t> paper_samples(const folvex_cos::document::Document &doc,
                                         const folvex_cos::object::Dict &dict,
                                         std::uint64_t components, std::uint64_t bpc);

// Sets the pixel at `first_bit` of the data to the blank.
void put_blank(folvex_cos::bytes::Buffer &data, std::uint64_t first_bit, const Blank &blank);

} // namespace folvex_redact::image::detail

#pragma once
// Clearing the pixels of a picture that lie under redaction marks: a private copy of an image
// XObject in which every pixel whose centre lies under a mark is blank, its soft mask and stencil
// mask cleared with it so that the shape of what was covered does not survive either.
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "folvex/content/matrix.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/redact/records.h"

namespace folvex_redact::image {

// Larger pictures are removed whole rather than walked pixel by pixel.
constexpr std::uint64_t max_pixels = std::uint64_t{1} << 26;

// What became of one picture partly under the marks.
struct ClearOutcome {
  // At least one pixel was cleared: the new image stream, not yet in the document.
  struct Replaced {
    folvex_cos::object::Stream stream;
    bool operator==(const Replaced &) const = default;
  };
  // No pixel centre lies under a mark: keep the picture as it is.
  struct Untouched {
    bool operator==(const Untouched &) const = default;
  };
  // The pixels cannot be reached safely: the caller removes the picture whole.
  struct Drop {
    bool operator==(const Drop &) const = default;
  };
  std::variant<Replaced, Untouched, Drop> value;

  bool replaced() const { return std::holds_alternative<Replaced>(value); }
  bool untouched() const { return std::holds_alternative<Untouched>(value); }
  bool dropped() const { return std::holds_alternative<Drop>(value); }
  bool operator==(const ClearOutcome &) const = default;
};

// Whether a filter's data can be decoded and written back here: Flate, LZW, ASCII85, ASCIIHex
// and RunLength, by full name or abbreviation. Picture codecs (DCT, JPX, JBIG2, CCITT) cannot.
bool clearable_filter(std::string_view name);

// The picture `image` painted under `ctm` (its unit square mapped to page space) with the page's
// mark rectangles. Never fails: every obstacle gives Drop. The document is read for colour
// spaces and masks; when the picture has a soft mask or a stencil /Mask whose pixels were
// cleared too, their private copies are added to it and the new stream refers to them (only
// for a Replaced outcome; otherwise nothing is added).
// `quads` holds the corners of each rectangle's area (one per rectangle, or none): a pixel under
// a turned area is cleared only when its centre lies inside the area itself.
ClearOutcome clear(folvex_cos::document::Document &doc, const folvex_cos::object::Stream &image,
                   const folvex_content::Matrix &ctm, std::span<const Rect> rects,
                   std::span<const Quad> quads = {});

} // namespace folvex_redact::image

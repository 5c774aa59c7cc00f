// The form XObject wrapper every appearance ends in, and the standard-font dictionaries.
#include <span>

#include "folvex/annot/appearance.h"

namespace folvex_annot::appearance {

using folvex_cos::object::Array;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

// Wraps drawing operators into a compressed form XObject, and builds the font dictionaries such
// content can name in its resources. The content is viewed as bytes, not copied, on its way to the
// compressor.
Stream form(const Box &bbox, std::string_view content, Dict resources) {
  Dict dict;
  dict.set("Type", Object::name("XObject"));
  dict.set("Subtype", Object::name("Form"));
  dict.set("FormType", Object(1));
  dict.set("BBox", Object(Array{Object(bbox[0]), Object(bbox[1]), Object(bbox[2]), Object(bbox[3])}));
  dict.set("Resources", Object(std::move(resources)));
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(content.data()),
                                            content.size());
  return Stream::flate(std::move(dict), bytes);
}

// Carries no widths or descriptor, so base_font has to be one of the standard PDF fonts. Text
// shown with it must be encoded as WinAnsi.
Object stamp_font(std::string_view base_font) {
  Dict font;
  font.set("Type", Object::name("Font"));
  font.set("Subtype", Object::name("Type1"));
  font.set("BaseFont", Object::name(base_font));
  font.set("Encoding", Object::name("WinAnsiEncoding"));
  return Object(std::move(font));
}

} // namespace folvex_annot::appearance

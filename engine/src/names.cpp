#include "folvex/engine/names.h"

#include <array>
#include <utility>

namespace folvex_engine {

std::string plural(std::string_view noun, std::uint64_t count) {
  std::string out(noun);
  if (count != 1)
    out += 's';
  return out;
}

namespace {

// Pick the name at index, or fallback when the byte is past the list.
template <std::size_t N>
std::string pick(const std::array<const char *, N> &names, std::uint8_t index,
                 const char *fallback) {
  return index < N ? names[index] : fallback;
}

} // namespace

std::string annotation_noun(const folvex_annot::NewAnnotation &request) {
  using folvex_annot::LineEnding;
  using folvex_annot::ShapeKind;
  // A shape or kind byte this version does not know is still a comment; say so plainly.
  constexpr const char *unknown = "comment";
  switch (static_cast<ShapeKind>(request.shape)) {
  case ShapeKind::Note:
    return "sticky note";
  case ShapeKind::TextMarkup:
    return pick(std::array{"highlight", "underline", "strikethrough", "squiggly underline"},
                request.option1, unknown);
  case ShapeKind::Square:
    return "rectangle";
  case ShapeKind::Circle:
    return "oval";
  case ShapeKind::Line:
    return request.option1 == std::to_underlying(LineEnding::None) &&
                   request.option2 == std::to_underlying(LineEnding::OpenArrow)
               ? "arrow"
               : "line";
  case ShapeKind::Ink:
    return "drawing";
  case ShapeKind::FreeText:
    return "text box";
  case ShapeKind::TypedText:
    return "text";
  case ShapeKind::FormMark:
    return pick(std::array{"checkmark", "cross", "dot", "line"}, request.option1, unknown);
  case ShapeKind::Signature:
  case ShapeKind::ImageSignature:
    return "signature";
  case ShapeKind::Stamp:
  case ShapeKind::ImageStamp:
    return "stamp";
  case ShapeKind::Redaction:
    return "redaction mark";
  case ShapeKind::Polygon:
    return request.option1 != 0 ? "cloud" : "polygon";
  case ShapeKind::PolyLine:
    return "connected lines";
  case ShapeKind::Callout:
    return "callout";
  case ShapeKind::Caret:
    return "inserted text";
  case ShapeKind::FileAttachment:
    return "file attachment";
  }
  return unknown;
}

std::string comment_type_name(std::string_view subtype) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> names{{
      {"Text", "Sticky Note"},
      {"FreeText", "Text Box"},
      {"Highlight", "Highlight"},
      {"Underline", "Underline"},
      {"Squiggly", "Squiggly"},
      {"StrikeOut", "Strikethrough"},
      {"Line", "Line"},
      {"Square", "Rectangle"},
      {"Circle", "Oval"},
      {"Polygon", "Polygon"},
      {"PolyLine", "Polygonal Line"},
      {"Ink", "Pencil"},
      {"Stamp", "Stamp"},
      {"Sound", "Sound"},
      {"Redact", "Redaction"},
      {"FileAttachment", "File Attachment"},
      {"Caret", "Inserted Text"},
  }};
  for (const auto &[key, name] : names)
    if (key == subtype)
      return std::string(name);
  return std::string(subtype);
}

std::string comment_kind(const folvex_render::inspect::Annotation &annotation) {
  if (annotation.intent) {
    const std::string_view intent = *annotation.intent;
    if (intent == "FreeTextCallout")
      return "Callout";
    if (intent == "FreeTextTypeWriter")
      return "Typewriter";
    if (intent == "PolygonCloud")
      return "Cloud";
  }
  return comment_type_name(annotation.subtype);
}

} // namespace folvex_engine

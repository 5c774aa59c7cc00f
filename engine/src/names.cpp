/*
 * Chooses the English words by which annotations are called. Annotations about to be made are
 * named from their shape in lower case, for use inside a sentence; existing ones are named from
 * their intent or PDF subtype, capitalised like a label. Values the tables don't know still get a
 * name, so callers needn't handle a failure.
 */
#include "folvex/engine/names.h"

#include <array>
#include <utility>

namespace folvex_engine {

// Zero takes the plural too: only a count of exactly 1 leaves the noun as it is.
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
  // The kind is a plain byte that may exceed the list, so the bound is tested before the array is
  // read. With four names, 3 gives the last one and 4 the fallback.
  return index < N ? names[index] : fallback;
}

} // namespace

std::string annotation_noun(const folvex_annot::NewAnnotation &request) {
  using folvex_annot::LineEnding;
  using folvex_annot::ShapeKind;
  namespace s = folvex_annot::shapes;
  const auto &shape = request.shape.value;
  // A kind byte this version does not know is still a comment; say so plainly.
  constexpr const char *unknown = "comment";
  // Each std::get below relies on kind_of naming the alternative the variant really holds; a
  // mismatch would throw.
  switch (folvex_annot::kind_of(request.shape)) {
  case ShapeKind::Note:
    return "sticky note";
  case ShapeKind::Markup:
    return pick(std::array{"highlight", "underline", "strikethrough", "squiggly underline"},
                std::get<s::Markup>(shape).kind, unknown);
  case ShapeKind::Rectangle:
    return "rectangle";
  case ShapeKind::Oval:
    return "oval";
  case ShapeKind::Line: {
    const auto &line = std::get<s::Line>(shape);
    // Only a plain start with an open arrow at the end makes an arrow. Arrowheads at both ends, or
    // at the start alone, still give "line".
    return line.start == LineEnding::None && line.end == LineEnding::OpenArrow ? "arrow" : "line";
  }
  case ShapeKind::Drawing:
    return "drawing";
  case ShapeKind::TextBox:
    return "text box";
  case ShapeKind::Typewriter:
    return "text";
  case ShapeKind::FillSignMark:
    return pick(std::array{"checkmark", "cross", "dot", "line"},
                std::get<s::FillSignMark>(shape).kind, unknown);
  case ShapeKind::SignatureDrawing:
  case ShapeKind::TypedSignature:
    return "signature";
  case ShapeKind::Stamp:
  case ShapeKind::Picture:
    return "stamp";
  case ShapeKind::Redaction:
    return "redaction mark";
  case ShapeKind::Polygon:
    return std::get<s::Polygon>(shape).cloud ? "cloud" : "polygon";
  case ShapeKind::Polyline:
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

// A subtype missing from the table is returned as it is, so the comment keeps a readable type. The
// comparison is exact, including case.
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
  // The intent is asked first because it is finer than the subtype: a callout is a FreeText
  // annotation, which the table alone would call Text Box. An intent not listed here falls through
  // to the subtype.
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

#pragma once
// A request to create one annotation: its page, style, text and shape. Plain values; copying a
// request shares the bytes of an attached file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "folvex/annot/types.h"
#include "folvex/cos/bytes.h"
#include "folvex/cos/object.h"

namespace folvex_annot {

namespace shapes {

using Xy = std::array<double, 2>;     // a point x, y
using Corners = std::array<double, 4>; // x1 y1 x2 y2, corners in any order
using Quad = std::array<double, 8>;    // four points in text-selection order
using Stroke = std::vector<Xy>;

struct Note {
  Xy at{}; // top-left corner of the 20 × 20 icon
  NoteIcon icon = NoteIcon::Note;
  bool operator==(const Note &) const = default;
};
struct Markup {
  std::uint8_t kind = 0; // 0 highlight, 1 underline, 2 strike-out, 3 squiggly
  std::vector<Quad> quads;
  bool operator==(const Markup &) const = default;
};
struct Rectangle {
  Corners rect{};
  bool operator==(const Rectangle &) const = default;
};
struct Oval {
  Corners rect{};
  bool operator==(const Oval &) const = default;
};
struct Line {
  Xy from{};
  Xy to{};
  LineEnding start = LineEnding::None;
  LineEnding end = LineEnding::None;
  bool operator==(const Line &) const = default;
};
struct Drawing {
  std::vector<Stroke> strokes;
  bool operator==(const Drawing &) const = default;
};
struct TextBox {
  double font_size = 12;
  Corners rect{};
  bool operator==(const TextBox &) const = default;
};
struct Typewriter {
  double font_size = 12;
  Corners rect{};
  bool operator==(const Typewriter &) const = default;
};
struct FillSignMark {
  std::uint8_t kind = 0; // 0 check, 1 cross, 2 dot, 3 line
  Corners rect{};
  bool operator==(const FillSignMark &) const = default;
};
struct SignatureDrawing {
  std::vector<Stroke> strokes;
  bool operator==(const SignatureDrawing &) const = default;
};
struct Stamp {
  StampKind kind = StampKind::Approved;
  Corners rect{};
  std::optional<std::string> by_line;
  bool operator==(const Stamp &) const = default;
};
// The glyph outlines of a typed name, in unit coordinates of the rectangle (0 … 1, y up).
struct TypedSignature {
  Corners rect{};
  std::vector<Stroke> outline;
  bool operator==(const TypedSignature &) const = default;
};
struct Picture {
  bool image = true; // a raster image, else a form holding a page
  Corners rect{};
  folvex_cos::object::ObjRef image_ref; // already in the document
  Xy size{};                            // natural width and height a form is scaled by
  std::string name;
  bool operator==(const Picture &) const = default;
};
struct Redaction {
  std::vector<Quad> quads;
  std::string overlay;
  double font_size = 0;
  std::array<double, 3> text_color{};
  std::uint8_t align = 0; // 0 left, 1 centre, 2 right
  std::uint8_t font = 0;  // 0 Helv, 1 TiRo, 2 Cour
  bool repeat = false;
  bool operator==(const Redaction &) const = default;
};
struct Polygon {
  bool cloud = false;
  std::vector<Xy> vertices;
  bool operator==(const Polygon &) const = default;
};
struct Polyline {
  LineEnding start = LineEnding::None;
  LineEnding end = LineEnding::None;
  std::vector<Xy> vertices;
  bool operator==(const Polyline &) const = default;
};
struct Callout {
  LineEnding start = LineEnding::None; // at the tip
  Corners rect{};                      // the text box
  Xy knee{};
  Xy tip{};
  double font_size = 12;
  bool operator==(const Callout &) const = default;
};
struct Caret {
  Corners rect{};
  bool operator==(const Caret &) const = default;
};
struct FileAttachment {
  std::uint8_t icon = 0; // 0 PushPin, 1 Paperclip, 2 Graph, 3 Tag
  Xy at{};
  std::string file_name;
  folvex_cos::bytes::SharedBuffer data; // null: no bytes
  bool operator==(const FileAttachment &) const = default;
};

} // namespace shapes

// The kind and geometry of a new annotation; the case number is the variant's index.
struct Shape {
  std::variant<shapes::Note, shapes::Markup, shapes::Rectangle, shapes::Oval, shapes::Line,
               shapes::Drawing, shapes::TextBox, shapes::Typewriter, shapes::FillSignMark,
               shapes::SignatureDrawing, shapes::Stamp, shapes::TypedSignature, shapes::Picture,
               shapes::Redaction, shapes::Polygon, shapes::Polyline, shapes::Callout,
               shapes::Caret, shapes::FileAttachment>
      value;
  bool operator==(const Shape &) const = default;
};

// Case numbers of Shape.
enum class ShapeKind : std::uint8_t {
  Note = 0,
  Markup,
  Rectangle,
  Oval,
  Line,
  Drawing,
  TextBox,
  Typewriter,
  FillSignMark,
  SignatureDrawing,
  Stamp,
  TypedSignature,
  Picture,
  Redaction,
  Polygon,
  Polyline,
  Callout,
  Caret,
  FileAttachment,
};
inline ShapeKind kind_of(const Shape &shape) { return static_cast<ShapeKind>(shape.value.index()); }

struct NewAnnotation {
  std::uint64_t page = 0;
  Shape shape;
  std::array<double, 3> color{0, 0, 0}; // stroke colour; the text colour of text boxes
  std::optional<std::array<double, 3>> fill;
  double opacity = 1;
  double width = 1;
  std::string contents;
  std::string author; // empty: none
  NewAnnotation clone() const { return *this; }
  bool operator==(const NewAnnotation &) const = default;
};

// The look of one mark of a text replacement (the strike-out or the caret).
struct MarkStyle {
  std::array<double, 3> color{0, 0, 0};
  double opacity = 1;
  double width = 1;
  bool operator==(const MarkStyle &) const = default;
};

} // namespace folvex_annot

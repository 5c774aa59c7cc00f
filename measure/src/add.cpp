// Creating a measurement annotation: the shape through the annotation library, then the measure
// dictionary, the reading and room for its caption.
#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "folvex/measure/measurement.h"

namespace folvex_measure {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::PdfString;

namespace {

// Validation and the reading come first, so a refused request leaves the document untouched. After
// that, add_annotation creates the plain shape, annot fetches its dictionary as a copy, and the
// measurement's own keys are set on that copy and stored. The reading's text serves as Contents,
// as QvMeasureValue and, through its byte count, as the caption width that Rect must hold. The
// appearance is drawn last, once the stored dictionary is complete.
constexpr double caption_char_width = 6; // points per byte of the reading's text
constexpr double min_caption_width = 40;
constexpr double caption_height = 16;

// Needs at least one point, because the line takes front() and back(); validate_geometry has
// already made sure that a distance has exactly two. Distance leaves the switch by break, so the
// line is also the result for a kind outside the enumeration.
folvex_annot::Shape shape_of(MeasureKind kind, const std::vector<Point> &points) {
  namespace shapes = folvex_annot::shapes;
  std::vector<shapes::Xy> vertices;
  vertices.reserve(points.size());
  for (const Point &p : points)
    vertices.push_back({p.x, p.y});
  switch (kind) {
  case MeasureKind::Perimeter:
    return {shapes::Polyline{folvex_annot::LineEnding::None, folvex_annot::LineEnding::None,
                             std::move(vertices)}};
  case MeasureKind::Area:
    return {shapes::Polygon{false, std::move(vertices)}};
  case MeasureKind::Distance:
    break;
  }
  return {shapes::Line{vertices.front(), vertices.back(), folvex_annot::LineEnding::None,
                       folvex_annot::LineEnding::OpenArrow}};
}

// Widens Rect so that the caption above the line fits.
void make_caption_room(Dict &dict, std::size_t text_bytes) {
  // A Rect that is absent, does not have four entries or holds anything but direct numbers is left
  // as it is; the measurement is still stored, just without extra room.
  const Object *rect = dict.get("Rect");
  const auto *items = rect ? rect->as_array() : nullptr;
  if (!items || items->size() != 4)
    return;
  std::array<double, 4> r{};
  for (std::size_t i = 0; i < 4; ++i) {
    const Object &v = (*items)[i];
    if (v.kind() != Object::Kind::Integer && v.kind() != Object::Kind::Real)
      return;
    r[i] = *v.as_f64();
  }
  // A reading of 8 bytes such as "12.50 in" asks for 48 points, while one of 5 bytes would ask for
  // 30 and gets the minimum of 40.
  const double w = std::max(caption_char_width * static_cast<double>(text_bytes), min_caption_width);
  const double cx = (r[0] + r[2]) / 2;
  // The room is centred on the old box and only ever adds to it: with 48 points, sides at 100 and
  // 120 become 86 and 134, while a box already wider keeps its sides. The upper edge rises by the
  // caption height in either case.
  dict.set("Rect", Object(Array{Object(std::min(r[0], cx - w / 2)), Object(r[1]),
                                Object(std::max(r[2], cx + w / 2)), Object(r[3] + caption_height)}));
}

} // namespace

std::expected<std::size_t, MeasureError> add(folvex_cos::document::Document &doc,
                                             const NewMeasurement &request,
                                             const folvex_annot::Meta &meta) {
  if (auto checked = validate_geometry(request.kind, request.points); !checked)
    return std::unexpected(checked.error());
  const auto read = reading(request.kind, request.points, request.scale);
  if (!read)
    return std::unexpected(read.error());
  // validate_geometry lets three points on one line through, since a triangle has no edge pairs to
  // cross; their area of zero is caught here.
  if (!(read->value > 0))
    return std::unexpected(invalid("measurement must have a positive length or area"));
  // The limit counts bytes of the strings, so text outside ASCII reaches it with fewer characters.
  if (request.label.size() > max_text_bytes || request.author.size() > max_text_bytes)
    return std::unexpected(invalid("measurement label and author must be at most 512 bytes"));
  folvex_annot::NewAnnotation annotation;
  annotation.page = request.page;
  annotation.shape = shape_of(request.kind, request.points);
  annotation.color = request.color;
  annotation.fill = request.fill;
  annotation.opacity = request.opacity;
  annotation.width = request.width;
  annotation.contents = read->text;
  annotation.author = request.author;
  const auto index = folvex_annot::add_annotation(doc, annotation, meta);
  if (!index)
    return std::unexpected(MeasureError::from_annot(index.error()));
  auto found = annot(doc, request.page, *index);
  if (!found)
    return std::unexpected(found.error());
  auto &[ref, dict] = *found;
  auto measure = request.scale.dictionary();
  if (!measure)
    return std::unexpected(measure.error());
  // list recognises measurements by this name alone, through the same kind_intent, so writer and
  // reader stay in step.
  dict.set("IT", Object::name(kind_intent(request.kind)));
  dict.set("Measure", Object(std::move(*measure)));
  dict.set("Subj", Object(PdfString::text(kind_word(request.kind))));
  dict.set("QvMeasureLabel", Object(PdfString::text(request.label)));
  dict.set("QvMeasureValue", Object(PdfString::text(read->text)));
  if (request.kind == MeasureKind::Distance) {
    // Replaces the endings from shape_of, which gave an arrow to the second end only.
    dict.set("LE", Object(Array{Object::name("OpenArrow"), Object::name("OpenArrow")}));
    dict.set("Cap", Object(true));
    dict.set("CP", Object::name("Top"));
  }
  make_caption_room(dict, read->text.size());
  // Stores the edited copy as a whole; until this call none of the keys set above are in the
  // document.
  if (auto stored = doc.update_dict(ref, [&](Dict &d) { d = dict; }); !stored)
    return std::unexpected(invalid(stored.error().message()));
  if (auto drawn = folvex_annot::set_appearance(doc, ref); !drawn)
    return std::unexpected(MeasureError::from_annot(drawn.error()));
  return *index;
}

} // namespace folvex_measure

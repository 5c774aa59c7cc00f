// Reading measurement annotations back, and the comma-separated export.
#include <fmt/format.h>

#include "decimal.h"
#include "folvex/cos/utf8.h"
#include "folvex/measure/measurement.h"
#include "folvex/platform/icu.h"

namespace folvex_measure {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

namespace {

// Finds measurements by the IT name of each annotation and rebuilds them from their dictionaries.
// list walks the Annots arrays, and read_measurement turns a matching entry into a Measurement or
// into an error that list files under unsupported before going on. Values are computed anew from
// the vertices and the scale, so a stored QvMeasureValue plays no part. csv writes the results
// out, and annot fetches a single annotation for editing.
std::optional<MeasureKind> kind_of_intent(std::string_view intent) {
  for (MeasureKind kind : {MeasureKind::Distance, MeasureKind::Perimeter, MeasureKind::Area})
    if (kind_intent(kind) == intent)
      return kind;
  return std::nullopt;
}

// A CSV cell: quoted, inner quotes doubled, and an apostrophe in front of text a spreadsheet
// would otherwise run as a formula.
std::string quoted(std::string_view text) {
  // A leading tab or carriage return is guarded whatever follows it. Otherwise the first character
  // that is not white space decides, so " =1+1" gets the apostrophe and "a=1" does not.
  bool guard = !text.empty() && (text.front() == '\t' || text.front() == '\r');
  for (std::size_t pos = 0; !guard && pos < text.size();) {
    const auto d = folvex_cos::utf8::decode_at(text, pos);
    if (!folvex_platform::icu::is_white_space(d.c)) {
      guard = d.c == '=' || d.c == '+' || d.c == '-' || d.c == '@';
      break;
    }
    // Steps by the decoded length, so white space of several bytes is passed as one character.
    pos += d.length;
  }
  std::string out = "\"";
  if (guard)
    out.push_back('\'');
  for (char c : text) {
    // Working byte by byte is enough here, because in UTF-8 the quote's byte value never occurs
    // inside a longer character.
    if (c == '"')
      out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

} // namespace

// The index counts all entries of the Annots array, not just measurements, and matches
// Measurement::index. The dictionary is returned as a copy, so a caller has to store its changes
// under the returned reference.
std::expected<std::pair<ObjRef, Dict>, MeasureError> annot(const Document &doc, std::size_t page_index,
                                                           std::size_t index) {
  const auto record = page(doc, page_index);
  if (!record)
    return std::unexpected(record.error());
  const Object *entry = record->dict.get("Annots");
  if (!entry)
    return std::unexpected(invalid("page has no annotations"));
  const auto value = doc.resolve(*entry);
  const Array *items = value->as_array();
  if (!items || items->size() <= index)
    return std::unexpected(invalid("measurement annotation does not exist"));
  // Storing a change needs an object number, which a dictionary written directly into the array
  // does not have.
  const auto ref = (*items)[index].as_ref();
  if (!ref)
    return std::unexpected(invalid("inline measurement annotations cannot be edited yet"));
  const auto object = doc.get(ref->num);
  const Dict *dict = object->dict_or_stream_dict();
  if (!dict)
    return std::unexpected(invalid("invalid annotation dictionary"));
  return std::pair{*ref, *dict};
}

std::expected<Measurement, MeasureError> read_measurement(const Document &doc, const Dict &dict,
                                                          MeasureKind kind, std::size_t page,
                                                          std::size_t index) {
  const Object *measure = dict.get("Measure");
  if (!measure)
    return std::unexpected(invalid("measurement has no scale"));
  auto scale = Scale::read(doc, *measure);
  if (!scale)
    return std::unexpected(scale.error());
  // A line keeps its two ends in L, the other two kinds keep their points in Vertices; both are
  // flat lists x0 y0 x1 y1 and so on.
  const Object *vertices = dict.get(kind == MeasureKind::Distance ? "L" : "Vertices");
  if (!vertices)
    return std::unexpected(invalid("measurement has no vertices"));
  const auto value = doc.resolve(*vertices);
  const Array *items = value->as_array();
  if (!items)
    return std::unexpected(invalid("invalid measurement vertices"));
  // The even count is what allows the loop to read items[i + 1], and the upper limit keeps the
  // reservation below bounded.
  if (items->size() % 2 != 0 || items->size() > max_vertex_numbers)
    return std::unexpected(invalid("invalid measurement vertex count"));
  std::vector<Point> points;
  points.reserve(items->size() / 2);
  for (std::size_t i = 0; i < items->size(); i += 2) {
    const auto x = doc.resolve((*items)[i]);
    const auto y = doc.resolve((*items)[i + 1]);
    const auto xv = x->kind() == Object::Kind::Real || x->kind() == Object::Kind::Integer
                        ? x->as_f64()
                        : std::nullopt;
    const auto yv = y->kind() == Object::Kind::Real || y->kind() == Object::Kind::Integer
                        ? y->as_f64()
                        : std::nullopt;
    if (!xv || !yv)
      return std::unexpected(invalid("invalid vertex"));
    points.push_back({*xv, *yv});
  }
  // Files can hold any shape, so they pass the same rules as a new measurement; reading does not
  // check the shape itself.
  if (auto checked = validate_geometry(kind, points); !checked)
    return std::unexpected(checked.error());
  auto read = reading(kind, points, *scale);
  if (!read)
    return std::unexpected(read.error());
  Measurement out;
  out.name = text(dict, "NM");
  out.author = text(dict, "T");
  out.label = text(dict, "QvMeasureLabel");
  out.points = std::move(points);
  // Moved only now, because reading still needed the scale above.
  out.scale = std::move(*scale);
  out.reading = std::move(*read);
  out.page = page;
  out.index = index;
  return out;
}

Listing list(const Document &doc) {
  Listing out;
  std::size_t seen = 0;
  const auto pages = folvex_model::pages::pages(doc);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    const Object *entry = pages[page].dict.get("Annots");
    if (!entry)
      continue;
    const auto value = doc.resolve(*entry);
    const Array *items = value->as_array();
    if (!items)
      continue;
    for (std::size_t index = 0; index < items->size(); ++index) {
      // Counts every annotation of any type across all pages, so the limit bounds the whole walk
      // and not just the number of measurements found. The flag is set only when an entry beyond
      // the limit really exists.
      if (++seen > max_listed_annotations) {
        out.truncated = true;
        return out;
      }
      const auto element = doc.resolve((*items)[index]);
      const Dict *dict = element->dict_or_stream_dict();
      const Object *it = dict ? dict->get("IT") : nullptr;
      const auto intent = it ? it->as_name() : std::nullopt;
      const auto kind = intent ? kind_of_intent(*intent) : std::nullopt;
      // Other annotations are passed over silently; unsupported holds only entries whose intent
      // names a measurement.
      if (!kind)
        continue;
      auto read = read_measurement(doc, *dict, *kind, page, index);
      if (read)
        out.measurements.push_back(std::move(*read));
      else
        out.unsupported.push_back({read.error().message(), page, index});
    }
  }
  return out;
}

// Page and index are written counting from 1, unlike the fields they come from. The value has its
// full digits instead of the rounded text of the reading. Numbers and the kind word contain no
// comma or quote and go unquoted. An empty span gives just the header row.
std::string csv(std::span<const Measurement> measurements) {
  std::string out = "Page,Index,Type,Value,Unit,Label,Author,Scale\r\n";
  for (const Measurement &m : measurements)
    out += fmt::format("{},{},{},{},{},{},{},{}\r\n", m.page + 1, m.index + 1,
                       kind_word(m.reading.kind), detail::plain_decimal(m.reading.value),
                       quoted(m.reading.unit), quoted(m.label), quoted(m.author),
                       quoted(m.scale.ratio));
  return out;
}

} // namespace folvex_measure

#pragma once
// Measurement annotations: the request that creates one, the reading of a drawn geometry under a
// scale, reading every measurement of a document back, and the comma-separated export.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/annot/types.h"
#include "folvex/cos/document.h"
#include "folvex/measure/scale.h"

namespace folvex_measure {

enum class MeasureKind : std::uint8_t { Distance = 0, Perimeter = 1, Area = 2 };

// "distance", "perimeter" or "area": the Subj, the CSV Type and the edit's label word.
std::string_view kind_word(MeasureKind kind);
// LineDimension, PolyLineDimension or PolygonDimension.
std::string_view kind_intent(MeasureKind kind);

constexpr std::size_t max_text_bytes = 512;          // label and author of a measurement
constexpr std::size_t max_listed_annotations = 100000; // annotations a listing visits
constexpr std::size_t max_vertex_numbers = 4096;     // numbers of a vertex array read back
constexpr double min_vertex_gap = 1e-6;              // closer vertices are the same point

struct NewMeasurement {
  std::optional<std::array<double, 3>> fill;
  std::array<double, 3> color{1, 0, 0};
  double opacity = 1;
  double width = 1;
  std::vector<Point> points;
  Scale scale;
  std::string label;
  std::string author;
  std::size_t page = 0;
  MeasureKind kind = MeasureKind::Distance;
  bool operator==(const NewMeasurement &) const = default;
};

struct Reading {
  std::string unit; // area unit for an area, else the length unit
  std::string text; // value with `precision` decimals, a blank and the unit
  double value = 0; // area for an area, else length
  double dx = 0;
  double dy = 0;
  double angle = 0; // degrees, -180 … 180
  double length = 0;
  double area = 0;
  MeasureKind kind = MeasureKind::Distance;
  bool operator==(const Reading &) const = default;
};

struct Measurement {
  std::string name;
  std::string author;
  std::string label;
  std::vector<Point> points;
  Scale scale;
  Reading reading;
  std::size_t page = 0;
  std::size_t index = 0;
  bool operator==(const Measurement &) const = default;
};

struct Unsupported {
  std::string message;
  std::size_t page = 0;
  std::size_t index = 0;
  bool operator==(const Unsupported &) const = default;
};

struct Listing {
  std::vector<Measurement> measurements;
  std::vector<Unsupported> unsupported;
  bool truncated = false;
};

// Checks the vertex count and coordinates, the kind's point count, distinct neighbours and, for
// an area, a boundary that does not cross itself.
std::expected<void, MeasureError> validate_geometry(MeasureKind kind, std::span<const Point> points);
// The reading of 0 to max_vertices points under the scale (a drawing in progress gives zeros).
std::expected<Reading, MeasureError> reading(MeasureKind kind, std::span<const Point> points,
                                             const Scale &scale);
// Creates the measurement annotation with its reading, measure dictionary and caption room; the
// new annotation's index in the page's Annots. Fails before touching the document for a bad
// request; a later failure may leave the new annotation behind (the engine edits a copy).
std::expected<std::size_t, MeasureError> add(folvex_cos::document::Document &doc,
                                             const NewMeasurement &request,
                                             const folvex_annot::Meta &meta);
// The reference and a copy of the dictionary of an annotation of a page.
std::expected<std::pair<folvex_cos::object::ObjRef, folvex_cos::object::Dict>, MeasureError>
annot(const folvex_cos::document::Document &doc, std::size_t page, std::size_t index);
// One measurement read back from its annotation dictionary.
std::expected<Measurement, MeasureError>
read_measurement(const folvex_cos::document::Document &doc, const folvex_cos::object::Dict &dict,
                 MeasureKind kind, std::size_t page, std::size_t index);
// Every measurement of the document; unreadable ones are listed as unsupported.
Listing list(const folvex_cos::document::Document &doc);
// The text of "measurements.csv" for the measurements, in their order.
std::string csv(std::span<const Measurement> measurements);

} // namespace folvex_measure

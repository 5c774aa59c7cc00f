#pragma once
// Drawing scales: the conversion from page points to real-world units, kept in rectilinear
// measure dictionaries of measurement annotations and of page viewports, and the conversion of
// points between the displayed page and its user space.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/measure/error.h"
#include "folvex/model/pages.h"

namespace folvex_measure {

// A position in user space (or in view space, for the view conversions).
struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point &, const Point &) = default;
};

constexpr double max_coordinate = 1e9;        // user units; further is no drawing
constexpr std::size_t max_vertices = 2048;    // vertices of one measurement
constexpr double min_factor = 1e-12;          // scale factors outside this range overflow
constexpr double max_factor = 1e12;
constexpr std::uint8_t max_precision = 6;     // decimal places shown
constexpr std::size_t max_unit_chars = 24;    // characters of a unit label
constexpr std::size_t max_ratio_bytes = 256;  // bytes of the ratio text
constexpr std::size_t max_viewports = 1024;   // viewports of one page; lookups stay short
constexpr std::size_t max_viewport_name = 256; // bytes of a viewport's name
constexpr double max_scale_user_unit = 75000; // larger UserUnit values are clamped

struct Scale {
  std::string unit;       // length unit label, e.g. "in"
  std::string area_unit;  // area unit label, e.g. "in^2"
  std::string ratio;      // the human-readable ratio (R)
  double x_factor = 1;    // units per point along x
  double y_factor = 1;    // units per point along y
  double distance_factor = 1;
  double area_factor = 1;
  std::uint8_t precision = 2; // decimal places shown

  // A scale of `units_per_point` units with the label; validated. ("new" is a keyword here.)
  static std::expected<Scale, MeasureError> make(std::string_view unit, std::uint8_t precision,
                                                 double units_per_point);
  // The scale under which the two page points are `distance` units apart.
  static std::expected<Scale, MeasureError> calibrate(Point first, Point second, double distance,
                                                      std::string_view unit,
                                                      std::uint8_t precision);
  // Reads a rectilinear measure dictionary (the value may be a reference).
  static std::expected<Scale, MeasureError> read(const folvex_cos::document::Document &doc,
                                                 const folvex_cos::object::Object &value);
  // Checks the factors, the precision, the labels and the ratio.
  std::expected<void, MeasureError> validate() const;
  // The measure dictionary of the scale, after validation.
  std::expected<folvex_cos::object::Dict, MeasureError> dictionary() const;

  bool operator==(const Scale &) const = default;
};

// Whether a coordinate is finite and within max_coordinate.
bool coordinate_ok(double value);
// The page record, or "measurement page does not exist".
std::expected<folvex_model::pages::Page, MeasureError>
page(const folvex_cos::document::Document &doc, std::size_t index);
// The text of a direct string under the key; empty otherwise (references are not followed).
std::string text(const folvex_cos::object::Dict &dict, std::string_view key);

// The scale in force at a user-space point of a page: the last viewport containing it, else the
// default of 1/72 in per point (times the page's UserUnit when that is at least 1).
std::expected<Scale, MeasureError> scale_at(const folvex_cos::document::Document &doc,
                                            std::size_t page, Point point);
// Appends a viewport (box x0, y0, x1, y1 in user space) carrying the scale to the page.
std::expected<void, MeasureError> set_scale(folvex_cos::document::Document &doc, std::size_t page,
                                            const std::array<double, 4> &box,
                                            std::string_view name, const Scale &scale);
// Between user space and the displayed page (points from its top-left corner, y downward).
std::expected<Point, MeasureError> user_to_view(const folvex_cos::document::Document &doc,
                                                std::size_t page, Point point);
std::expected<Point, MeasureError> view_to_user(const folvex_cos::document::Document &doc,
                                                std::size_t page, Point point);

} // namespace folvex_measure

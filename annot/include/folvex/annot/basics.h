#pragma once
// The small pieces every annotation operation shares: the number and colour writers, tolerant
// readers of annotation dictionaries, the skeleton of a new annotation and the bounding-box rule.
// None fails: readers answer "absent" (or a stated default) for anything missing or unexpected.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/annot/types.h"
#include "folvex/cos/document.h"
#include "folvex/cos/object.h"

namespace folvex_annot {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point &, const Point &) = default;
};

// Left, bottom, right, top.
using Box = std::array<double, 4>;
// Red, green, blue, nominally 0..1.
using Colour = std::array<double, 3>;

// Every number written as text into DA strings and content streams: three decimals correctly
// rounded (ties to even), trailing zeros and point removed, below 0.0005 in magnitude "0", never
// "-0", never an exponent. A value that is not finite is written "0" and reported to the
// appearance being built, which then gives up (see appearance::build).
std::string n(double value);
// Appends n(value) to out.
void append_n(std::string &out, double value);

// An array of three reals, each clamped to 0..1.
folvex_cos::object::Object rgb(const Colour &colour);
// The annotation's own F as an integer (a real without fraction counts); 0 otherwise.
std::int64_t flags(const folvex_cos::document::Document &doc, folvex_cos::object::ObjRef annot);
// A copy of the annotation object's dictionary; empty for anything but a dictionary or stream.
folvex_cos::object::Dict annot_dict(const folvex_cos::document::Document &doc,
                                    folvex_cos::object::ObjRef annot);
// The text of a string or name value (references followed), NULs and white space trimmed; absent
// when missing, of another kind or empty.
std::optional<std::string> text_value(const folvex_cos::document::Document &doc,
                                      const folvex_cos::object::Dict &dict, std::string_view key);
// W of a direct BS dictionary (at least 0), else 1.
double border_width_of(const folvex_cos::object::Dict &dict);
// The endings of a line, polyline or callout; absent for other subtypes or a bad LE.
std::optional<std::vector<LineEnding>> line_endings_of(const folvex_cos::object::Dict &dict);
// [/start /end].
folvex_cos::object::Object ending_pair(LineEnding start, LineEnding end);
// The numbers of a direct array as points; absent for fewer than four numbers, an odd count or a
// number that is not finite. Elements that are not numbers are skipped.
std::optional<std::vector<Point>> pair_points(const folvex_cos::object::Dict &dict,
                                              std::string_view key);
// The numbers of a direct array of numbers only; absent otherwise.
std::optional<std::vector<double>> number_array_of(const folvex_cos::object::Dict &dict,
                                                   std::string_view key);
// The entries every new annotation starts with: Type, Subtype, Rect, Contents, T, M,
// CreationDate, NM, P and F 4.
folvex_cos::object::Dict base_dict(std::string_view subtype, const Box &box,
                                   folvex_cos::object::ObjRef page, std::string_view contents,
                                   std::string_view author, const Meta &meta);
// The smallest box holding the points (NaN coordinates never win); absent for no points.
std::optional<Box> bounds(std::span<const Point> points);

} // namespace folvex_annot

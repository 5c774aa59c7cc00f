#pragma once
// Normal appearance streams of annotations: the builder and its building blocks. Every number in
// the content text is written by folvex_annot::n; every reader looks at direct values only (a
// reference counts as a value of the wrong kind). Nothing here fails or touches a document.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/annot/basics.h"
#include "folvex/annot/types.h"
#include "folvex/cos/object.h"

namespace folvex_annot::appearance {

using folvex_cos::object::Dict;

// --- The builder ----------------------------------------------------------------------------

// The normal appearance (a form XObject) of the annotation dictionary, or none when the
// dictionary breaks the reading rules, its subtype has no generator, a number it would write is
// not finite, or it asks for more than one appearance's budget of drawing.
std::optional<folvex_cos::object::Stream> build(const Dict &dict);

// A standard stamp in the box, drawn into the given resources (which hold /ExtGState when the
// opacity is below 1).
folvex_cos::object::Stream stamp(StampKind kind, const Box &box, const Colour &colour,
                                 const std::optional<std::string> &by_line, Dict resources,
                                 double opacity);

// --- Readers --------------------------------------------------------------------------------

// The numbers of a direct array of numbers; none for anything else.
std::optional<std::vector<double>> nums(const Dict &dict, std::string_view key);

// A colour entry: absent, a colour, or invalid.
struct ColourEntry {
  enum class State { Absent, Colour, Invalid };
  State state = State::Absent;
  Colour colour{};
  bool is_colour() const { return state == State::Colour; }
  bool operator==(const ColourEntry &) const = default;
};
// Grey, RGB or CMYK (converted) from an array of 1, 3 or 4 numbers; not clamped.
ColourEntry color(const Dict &dict, std::string_view key);
// W of /BS, else the third number of /Border, else 1; never below 0.
double border_width(const Dict &dict);
// "[pattern] 0 d\n" for a dashed /BS, else empty.
std::string dash(const Dict &dict);

struct TextStyle {
  Colour colour{0, 0, 0};
  double size = 12;
  bool operator==(const TextStyle &) const = default;
};
// Text colour (g or rg) and font size (Tf) of /DA; black and 12 by default, size at most 400.
TextStyle parse_da(const Dict &dict);
// The turn of a picture stamp: 0, 90, 180 or 270.
int picture_turn(const Dict &dict);
// Whether the bytes are valid UTF-8 and name a line ending.
bool known_ending(std::string_view name);

// --- Reading rules of the entries the builder draws from ------------------------------------

// The icon name of a sticky note or file attachment: /Name's bytes as UTF-8 (invalid sequences
// replaced), or the given default when /Name is not a name.
std::string icon_text(const Dict &dict, std::string_view fallback);
constexpr std::string_view default_note_icon = "Note";
constexpr std::string_view default_attach_icon = "PushPin";

// Number-list filters: the list when it meets the key's rule, else none.
std::optional<std::vector<double>> line_points(std::optional<std::vector<double>> list);   // L
std::optional<std::vector<double>> vertices(std::optional<std::vector<double>> list);      // Vertices
std::optional<std::vector<double>> insets(std::optional<std::vector<double>> list);        // RD
std::optional<std::vector<double>> picture_size(std::optional<std::vector<double>> list);  // QvPictureSize

// The name bytes of the elements of an LE array; none when one is not a name.
std::optional<std::vector<std::string>> ending_names(const folvex_cos::object::Array &items);
// True when any name is not valid UTF-8 or not a line ending.
bool has_bad_ending(const std::vector<std::string> &names);
// The endings of a line or polyline: (None, None) without /LE; none for a bad /LE.
std::optional<std::array<std::string, 2>> two_endings(const Dict &dict);
// All elements of one InkList stroke as numbers; none when any is not a number.
std::optional<std::vector<double>> stroke_numbers(const folvex_cos::object::Array &items);
// The numeric elements of one QvOutline contour, others skipped.
std::vector<double> contour_numbers(const folvex_cos::object::Array &items);
// The content of every InkList stroke ("m", then "l" or curves, then "S"), without the width
// line; none when a stroke is malformed.
std::optional<std::string> ink_strokes(const folvex_cos::object::Array &ink_list);

// --- Writers --------------------------------------------------------------------------------

std::string rg(const Colour &colour);        // "{} {} {} rg\n"
std::string rg_stroke(const Colour &colour); // "{} {} {} RG\n"
// Four curves around the box's ellipse, from its rightmost point, counter-clockwise, then "h".
std::string ellipse(double x0, double y0, double x1, double y1);
// The cloudy border of a closed polygon: half-circle bumps of about radius r, on the outside.
std::string cloud_path(const std::vector<Point> &points, double r);

struct Segment {
  Point c1;
  Point c2;
  Point end;
  friend bool operator==(const Segment &, const Segment &) = default;
};
// Cubic segments through the points (one fewer than the points).
std::vector<Segment> smooth_segments(const std::vector<Point> &points);
// The segments' curve operators, without the "m" at the first point.
std::string smooth_curve(const std::vector<Point> &points);
// One curve operator: "{} {} {} {} {} {} c\n".
std::string curve_segment(const Segment &segment);
// Draws the ending at the tip of a line whose next point is `other`; false when the ending is
// not acceptable. "None" and coincident points draw nothing and answer true.
bool line_end(std::string &out, std::string_view name, Point tip, Point other, double width);
// The 20 × 20 sticky-note and file-attachment icons.
std::string note_icon(std::string_view name, const Colour &colour);
std::string attach_icon(std::string_view name, const Colour &colour);

// A Flate-compressed form XObject over the box with the resources moved in; no /Matrix.
folvex_cos::object::Stream form(const Box &bbox, std::string_view content, Dict resources);
// << /Type /Font /Subtype /Type1 /BaseFont /name /Encoding /WinAnsiEncoding >>.
folvex_cos::object::Object stamp_font(std::string_view base_font);

} // namespace folvex_annot::appearance

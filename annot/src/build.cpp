// The appearance builder: the common frame, the dispatch on the subtype and the drawing of text
// markup, notes, attachments, lines, shapes, polygons, freehand drawings, carets, redaction marks
// and measurement labels.
#include <algorithm>
#include <cmath>

#include "content.h"
#include "folvex/cos/utf8.h"
#include "folvex/fonts/text.h"
#include "frame.h"
#include "watch.h"

namespace folvex_annot::appearance {

using folvex_annot::detail::put;
using folvex_cos::object::Array;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;
using Built = std::optional<Stream>;

namespace detail {

// The size limit is enforced here, once the content is complete; content of exactly max_content
// still passes. The resources are moved out, so a frame can be sealed only once.
Built seal(Frame &frame, const Box &bbox) {
  if (frame.content.size() > folvex_annot::detail::max_content)
    return std::nullopt;
  return form(bbox, frame.content, std::move(frame.resources));
}

// Setting /Font replaces the whole entry, so fonts already there are copied first and written back
// together with Helv.
void add_helv(Dict &resources) {
  Dict fonts;
  if (const Object *existing = resources.get("Font"); existing && existing->as_dict())
    fonts = *existing->as_dict();
  fonts.set("Helv", stamp_font("Helvetica"));
  resources.set("Font", Object(std::move(fonts)));
}

} // namespace detail

namespace {

using detail::Frame;

constexpr Colour note_yellow{1, 0.82, 0};
constexpr Colour accent_blue{0, 0.47, 0.84};
constexpr Colour redaction_red{0.89, 0.13, 0.13};
constexpr std::size_t max_label_chars = 256;    // longer measurement texts get no label
constexpr std::size_t max_zigzag_steps = 10000; // per quadrilateral; longer ones get wider steps

// Whatever is not a colour takes the fallback. For /C the malformed case never gets here, because
// build_in_frame has already given up on it.
Colour or_default(const ColourEntry &entry, const Colour &fallback) {
  return entry.is_colour() ? entry.colour : fallback;
}

// Quadrilaterals of /QuadPoints: a non-empty multiple of eight numbers.
std::optional<std::vector<double>> quads(const Dict &dict) {
  auto list = nums(dict, "QuadPoints");
  if (!list || list->empty() || list->size() % 8 != 0)
    return std::nullopt;
  return list;
}

// Each group holds eight numbers, two per corner: group 1, corner 2 reads q[12] and q[13]. There
// is no bounds check, so the list must have passed quads() and corner must be 0 to 3.
Point at(const std::vector<double> &q, std::size_t group, int corner) {
  return {q[group * 8 + corner * 2], q[group * 8 + corner * 2 + 1]};
}

// The zigzag steps of one quadrilateral: its baseline length over the step, rounded up, at least
// 1 and at most 10,000.
std::size_t zigzag_steps(Point p1, Point p3, Point p4) {
  const double h = std::hypot(p1.x - p3.x, p1.y - p3.y);
  // With a height of 12 the step is 3, so a baseline of 100 gives 33.3, rounded up to 34 steps.
  // The floor of 1.5 keeps the step above zero for flat quadrilaterals.
  const double step = std::max(0.25 * h, 1.5);
  double count = std::ceil(std::hypot(p4.x - p3.x, p4.y - p3.y) / step);
  // The negated test also catches NaN, which fails every comparison; converting it to an integer
  // would be undefined.
  if (!(count >= 1))
    count = 1;
  return static_cast<std::size_t>(std::min(count, static_cast<double>(max_zigzag_steps)));
}

// Markup has no fallback colour: without usable quadrilaterals or a colour in /C it reports false,
// and the caller then builds no appearance.
bool text_markup(Frame &f) {
  const auto q = quads(f.dict);
  if (!q || !f.C.is_colour())
    return false;
  const Colour c = f.C.colour;
  if (f.subtype == "Squiggly") {
    // Every zigzag is paid for before one is written.
    std::uint64_t total = 0;
    for (std::size_t g = 0; g < q->size() / 8; ++g)
      total += zigzag_steps(at(*q, g, 0), at(*q, g, 2), at(*q, g, 3));
    // The total comes from the same zigzag_steps calls as the drawing loop below. If one of them
    // changes, the other must too, or the budget no longer matches what is written.
    if (!folvex_annot::detail::spend(total))
      return false;
  }
  for (std::size_t g = 0; g < q->size() / 8; ++g) {
    // The corners come in Z order: p1 and p2 along the top of the text, p3 and p4 along its
    // baseline. An outline must therefore run p1, p2, p4, p3; taking them in numeric order would
    // cross itself.
    const Point p1 = at(*q, g, 0), p2 = at(*q, g, 1), p3 = at(*q, g, 2), p4 = at(*q, g, 3);
    const double h = std::hypot(p1.x - p3.x, p1.y - p3.y);
    if (f.subtype == "Highlight") {
      f.content += rg(c);
      put(f.content, {p1.x, p1.y}, " m ");
      put(f.content, {p2.x, p2.y}, " l ");
      put(f.content, {p4.x, p4.y}, " l ");
      put(f.content, {p3.x, p3.y}, " l h f\n");
    } else if (f.subtype == "Underline" || f.subtype == "StrikeOut") {
      const double width = std::clamp(0.07 * h, 0.5, 3.0);
      // The line lies at this fraction of the way from the baseline to the top edge. On upright
      // text 10 high, an underline sits 0.8 above the baseline and a strikeout 4.2.
      const double frac = f.subtype == "Underline" ? 0.08 : 0.42;
      f.content += rg_stroke(c);
      put(f.content, {width}, " w\n");
      put(f.content, {p3.x + frac * (p1.x - p3.x), p3.y + frac * (p1.y - p3.y)}, " m ");
      put(f.content, {p4.x + frac * (p2.x - p4.x), p4.y + frac * (p2.y - p4.y)}, " l S\n");
    } else { // Squiggly
      const double width = std::clamp(0.05 * h, 0.5, 2.0);
      const std::size_t n = zigzag_steps(p1, p3, p4);
      // Height of the peaks above the baseline: text 20 high gets 2.4, and small text never less
      // than 1.5.
      const double rise = 2 * std::max(0.06 * h, 0.75);
      // Unit vector from the baseline to the top edge, so that the peaks stand upright on rotated
      // text as well. Zero height has no direction and would divide by zero, hence the fixed
      // upward vector.
      const Point up = h > 0 ? Point{(p1.x - p3.x) / h, (p1.y - p3.y) / h} : Point{0, 1};
      f.content += rg_stroke(c);
      put(f.content, {width}, " w 1 j\n");
      // n steps need n + 1 points. zigzag_steps returns at least 1, so the division by n below is
      // defined. Even points are raised and odd ones lie on the baseline.
      for (std::size_t k = 0; k <= n; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(n);
        const double lift = k % 2 == 0 ? rise : 0;
        put(f.content, {p3.x + (p4.x - p3.x) * t + up.x * lift, p3.y + (p4.y - p3.y) * t + up.y * lift},
            k == 0 ? " m\n" : " l\n");
      }
      f.content += "S\n";
    }
  }
  return true;
}

// Content may already have been appended when this reports false; the caller then drops the whole
// frame, so nothing has to be undone.
bool line(Frame &f) {
  const auto l = line_points(nums(f.dict, "L"));
  if (!l || !f.C.is_colour())
    return false;
  const auto endings = two_endings(f.dict);
  if (!endings)
    return false;
  const ColourEntry ic = color(f.dict, "IC");
  // Without a colour in /IC the endings are filled with the line's own colour.
  const Colour fill = ic.is_colour() ? ic.colour : f.C.colour;
  const Point e1{(*l)[0], (*l)[1]}, e2{(*l)[2], (*l)[3]};
  f.content += rg_stroke(f.C.colour);
  f.content += rg(fill);
  put(f.content, {f.w}, " w 1 J 1 j\n");
  f.content += dash(f.dict);
  put(f.content, {e1.x, e1.y}, " m ");
  // The dash pattern is reset after the stroke, because it would otherwise carry over into the
  // outlines of the endings.
  put(f.content, {e2.x, e2.y}, " l S\n[] 0 d\n");
  // Each call takes the end being decorated first and the opposite end second, which gives the
  // ending its direction. A failure at the first end skips the second.
  return line_end(f.content, (*endings)[0], e1, e2, f.w) &&
         line_end(f.content, (*endings)[1], e2, e1, f.w);
}

// The operators 1 J and 1 j select round caps and round joins.
void ink_width_line(Frame &f) {
  f.content += rg_stroke(f.C.colour);
  put(f.content, {f.w}, " w 1 J 1 j\n");
}

bool ink(Frame &f) {
  const Object *list = f.dict.get("InkList");
  if (!f.C.is_colour() || !list || !list->as_array())
    return false;
  ink_width_line(f);
  // The strokes are converted as a whole: if ink_strokes refuses the list, no partial drawing is
  // returned.
  const auto strokes = ink_strokes(*list->as_array());
  if (!strokes)
    return false;
  f.content += *strokes;
  return true;
}

// Two mirrored curves rise from the lower corners and meet at the top centre. In a box from (0, 0)
// to (10, 20) the left one uses the control points (4, 4) and (5, 15) and ends at (5, 20). It
// needs no /C and cannot fail.
void caret(Frame &f) {
  const Colour c = or_default(f.C, accent_blue);
  const auto [x0, y0, x1, y1] = f.box;
  const double mx = (x0 + x1) / 2;
  f.content += rg(c);
  put(f.content, {x0, y0}, " m ");
  put(f.content, {mx - 0.1 * f.W, y0 + 0.2 * f.H, mx, y1 - 0.25 * f.H, mx, y1}, " c ");
  put(f.content, {mx, y1 - 0.25 * f.H, mx + 0.1 * f.W, y0 + 0.2 * f.H, x1, y0}, " c h f\n");
}

// Strokes the outline of each marked area without filling it, at a fixed width of 1 whatever the
// border entries say.
bool redaction(Frame &f) {
  const auto q = quads(f.dict);
  if (!q)
    return false;
  f.content += rg_stroke(or_default(f.C, redaction_red));
  f.content += "1 w\n";
  for (std::size_t g = 0; g < q->size() / 8; ++g) {
    const Point p1 = at(*q, g, 0), p2 = at(*q, g, 1), p3 = at(*q, g, 2), p4 = at(*q, g, 3);
    put(f.content, {p1.x, p1.y}, " m ");
    put(f.content, {p2.x, p2.y}, " l ");
    put(f.content, {p4.x, p4.y}, " l ");
    put(f.content, {p3.x, p3.y}, " l h S\n");
  }
  return true;
}

// Fill only, stroke only or both; a zero width never strokes.
std::string_view paint(bool fill, bool stroke, double w) {
  if (fill && stroke)
    return w > 0 ? "B\n" : "f\n";
  // The operator n ends the path without painting it. Some operator has to end the path, so a
  // stroke of zero width still writes one.
  if (stroke)
    return w > 0 ? "S\n" : "n\n";
  return fill ? "f\n" : "n\n";
}

void square_or_circle(Frame &f) {
  const ColourEntry fill = color(f.dict, "IC");
  if (fill.is_colour())
    f.content += rg(fill.colour);
  // With neither colour nothing is drawn, but the build goes on and returns an appearance without
  // a shape, unlike text markup, which fails.
  if (!fill.is_colour() && !f.C.is_colour())
    return;
  if (f.C.is_colour()) {
    f.content += rg_stroke(f.C.colour);
    put(f.content, {f.w}, " w\n");
    f.content += dash(f.dict);
  }
  // A stroke is centred on its path, so the path moves in by half the width to keep the outer edge
  // on the box: width 4 in a box from 0 to 100 runs from 2 to 98.
  const double half = f.w / 2;
  const double ix0 = f.box[0] + half, iy0 = f.box[1] + half;
  const double ix1 = f.box[2] - half, iy1 = f.box[3] - half;
  if (f.subtype == "Square")
    put(f.content, {ix0, iy0, ix1 - ix0, iy1 - iy0}, " re\n");
  else
    f.content += ellipse(ix0, iy0, ix1, iy1);
  f.content += paint(fill.is_colour(), f.C.is_colour(), f.w);
}

// A missing or unreadable /I counts as 1. The value is returned unclamped; the caller limits it to
// 0.5 to 2.
double cloud_intensity(const Dict &dict) {
  const Object *be = dict.get("BE");
  const Dict *effect = be ? be->dict_or_stream_dict() : nullptr;
  const Object *i = effect ? effect->get("I") : nullptr;
  const auto value = i ? i->as_f64() : std::nullopt;
  return value ? *value : 1.0;
}

// Stroke, fill and path are shared by both subtypes. Only a Polygon is closed, filled from /IC or
// drawn with a cloud, and only a PolyLine has endings.
bool polygon_or_polyline(Frame &f, bool cloudy) {
  const auto v = vertices(nums(f.dict, "Vertices"));
  if (!v)
    return false;
  std::vector<Point> points;
  points.reserve(v->size() / 2);
  for (std::size_t i = 0; i < v->size(); i += 2)
    points.push_back({(*v)[i], (*v)[i + 1]});
  const bool polygon = f.subtype == "Polygon";
  ColourEntry fill;
  std::optional<std::array<std::string, 2>> endings;
  if (polygon) {
    fill = color(f.dict, "IC");
    if (fill.is_colour())
      f.content += rg(fill.colour);
  } else if (f.dict.contains("LE")) {
    // The endings are read before the path is written but drawn after it has been painted, since
    // they are paths of their own.
    endings = two_endings(f.dict);
    if (!endings)
      return false;
  }
  if (f.C.is_colour()) {
    f.content += rg_stroke(f.C.colour);
    put(f.content, {f.w}, " w 1 J 1 j\n");
    f.content += dash(f.dict);
  }
  if (polygon && cloudy) {
    // Width 2 at intensity 1 gives (3 + 6) * 1 = 9; an intensity of 5 is cut to 2 and gives 18. A
    // negative width counts as 0.
    const double r = (std::max(f.w, 0.0) * 1.5 + 6) * std::clamp(cloud_intensity(f.dict), 0.5, 2.0);
    f.content += cloud_path(points, r);
  } else {
    // Straight outlines cost one unit per point, paid before the first point is written.
    if (!folvex_annot::detail::spend(points.size()))
      return false;
    put(f.content, {points[0].x, points[0].y}, " m\n");
    for (std::size_t i = 1; i < points.size(); ++i)
      put(f.content, {points[i].x, points[i].y}, " l\n");
    if (polygon)
      f.content += "h\n";
  }
  f.content += paint(fill.is_colour(), f.C.is_colour(), f.w);
  if (endings) {
    // Endings take their colour from the stroke, so a PolyLine with /LE but no colour in /C is
    // refused. Without /LE it would pass and paint nothing.
    if (!f.C.is_colour())
      return false;
    const ColourEntry ic = color(f.dict, "IC");
    f.content += "[] 0 d\n";
    f.content += rg(ic.is_colour() ? ic.colour : f.C.colour);
    // The neighbouring vertex gives each ending its direction: the second point for the start, the
    // last but one for the end. This relies on at least two points coming from vertices().
    const std::size_t m = points.size();
    return line_end(f.content, (*endings)[0], points[0], points[1], f.w) &&
           line_end(f.content, (*endings)[1], points[m - 1], points[m - 2], f.w);
  }
  return true;
}

// The label is an extra: if the value is not a string or is too long, the function just returns
// and the shape is kept.
void measurement_label(Frame &f) {
  const Object *value = f.dict.get("QvMeasureValue");
  const auto *s = value ? value->as_string() : nullptr;
  if (!s)
    return;
  const std::string text = s->to_text();
  std::size_t chars = 0;
  // Counts code points, not bytes, so an accented letter of two bytes uses up one of the 256.
  folvex_cos::utf8::for_each(text, [&](char32_t, std::size_t, std::size_t) { ++chars; });
  if (chars > max_label_chars)
    return;
  // The size 10 must stay equal to the one written with Tf below, or the label is no longer
  // centred. A text 50 wide in a box from 0 to 200 starts at x = 75, with its baseline 12 below
  // the top edge.
  const double tw = folvex_fonts::helvetica_width(text, 10);
  f.content += rg(or_default(f.C, accent_blue));
  f.content += "BT /Helv ";
  put(f.content, {10}, " Tf ");
  put(f.content, {(f.box[0] + f.box[2] - tw) / 2, f.box[3] - 12}, " Td ");
  f.content += folvex_fonts::literal(folvex_fonts::win_ansi(text));
  f.content += " Tj ET\n";
  detail::add_helv(f.resources);
}

// Only the style name C counts as cloudy; a missing /BE or any other style gives false.
bool cloudy_border(const Dict &dict) {
  const Object *be = dict.get("BE");
  const Dict *effect = be ? be->dict_or_stream_dict() : nullptr;
  return effect && effect->name("S") == std::optional<std::string_view>("C");
}

Built build_in_frame(const Dict &dict) {
  // A measurement without its QvMeasureValue text is refused outright, rather than drawn without
  // the label.
  if (dict.contains("Measure") && !dict.contains("QvMeasureValue"))
    return std::nullopt;
  const auto subtype = dict.name("Subtype");
  if (!subtype)
    return std::nullopt;
  const auto rect = nums(dict, "Rect");
  // A box that is not finite could only be written as an infinity.
  if (!rect || rect->size() != 4 ||
      !std::all_of(rect->begin(), rect->end(), [](double d) { return std::isfinite(d); }))
    return std::nullopt;
  Frame f(dict, *subtype);
  const auto &r = *rect;
  // The corners of /Rect may come in any order: [100 50 10 20] becomes {10, 20, 100, 50}. This
  // keeps W and H from being negative, which the drawing functions rely on.
  f.box = {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])};
  f.W = f.box[2] - f.box[0];
  f.H = f.box[3] - f.box[1];
  const bool cloudy = cloudy_border(dict);
  // A cloud is drawn only for polygons. Any other subtype that asks for one gets no appearance,
  // rather than one with a plain border.
  if (cloudy && f.subtype != "Polygon")
    return std::nullopt;
  if (const Object *ca = dict.get("CA"))
    if (const auto value = ca->as_f64(); value && !std::isnan(*value))
      f.opacity = std::clamp(*value, 0.0, 1.0);
  f.C = color(dict, "C");
  // Only a malformed /C stops the build here. An absent colour goes on, and each drawing function
  // either uses a fallback or refuses.
  if (f.C.state == ColourEntry::State::Invalid)
    return std::nullopt;
  f.w = border_width(dict);
  const bool highlight = f.subtype == "Highlight";
  // A highlight needs the graphics state even at full opacity, because the Multiply blend keeps
  // the text underneath readable.
  if (f.opacity < 1 || highlight) {
    Dict gs;
    gs.set("Type", Object::name("ExtGState"));
    if (highlight)
      gs.set("BM", Object::name("Multiply"));
    // CA applies to strokes and ca to fills; both are set so that a shape with the two fades
    // evenly.
    gs.set("CA", Object(f.opacity));
    gs.set("ca", Object(f.opacity));
    Dict states;
    states.set("GS0", Object(std::move(gs)));
    f.resources.set("ExtGState", Object(std::move(states)));
    // The gs operator affects only what follows it, so it has to come before any drawing.
    f.content += "/GS0 gs\n";
  }

  const std::string_view s = f.subtype;
  bool drawn = true;
  if (s == "Text") {
    f.content += note_icon(icon_text(dict, default_note_icon), or_default(f.C, note_yellow));
    // Icons are drawn in a fixed 20 by 20 space instead of page coordinates; the viewer fits that
    // box to /Rect.
    return detail::seal(f, {0, 0, 20, 20});
  } else if (s == "FileAttachment") {
    f.content += attach_icon(icon_text(dict, default_attach_icon), or_default(f.C, accent_blue));
    return detail::seal(f, {0, 0, 20, 20});
  } else if (s == "FreeText") {
    // Free text and stamps seal their own result, so they leave here and never reach the label and
    // the seal below.
    return detail::build_free_text(f);
  } else if (s == "Stamp") {
    return detail::build_stamp(f);
  } else if (s == "Line") {
    drawn = line(f);
  } else if (s == "Highlight" || s == "Underline" || s == "StrikeOut" || s == "Squiggly") {
    drawn = text_markup(f);
  } else if (s == "Ink") {
    drawn = ink(f);
  } else if (s == "Caret") {
    caret(f);
  } else if (s == "Redact") {
    drawn = redaction(f);
  } else if (s == "Square" || s == "Circle") {
    square_or_circle(f);
  } else if (s == "Polygon" || s == "PolyLine") {
    drawn = polygon_or_polyline(f, cloudy);
  } else {
    return std::nullopt;
  }
  if (!drawn)
    return std::nullopt;
  // The label comes after the shape so that it lies on top of it.
  if (s == "Line" || s == "Polygon" || s == "PolyLine")
    measurement_label(f);
  return detail::seal(f, f.box);
}

} // namespace

// The watch scope opens before any drawing so that it covers the whole build. The result is
// checked afterwards: even a finished appearance is thrown away if the watch is not sound.
Built build(const Dict &dict) {
  folvex_annot::detail::WatchScope watch;
  auto built = build_in_frame(dict);
  if (!watch.sound())
    return std::nullopt;
  return built;
}

} // namespace folvex_annot::appearance

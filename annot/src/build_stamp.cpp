// Stamp appearances: outlines of typed signatures, placed pictures, Fill & Sign marks and the
// standard stamps.
#include <algorithm>
#include <cmath>

#include "content.h"
#include "folvex/fonts/text.h"
#include "frame.h"
#include "watch.h"

namespace folvex_annot::appearance {

using folvex_annot::detail::put;
using folvex_cos::object::Array;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

namespace {

constexpr Colour green{0.13, 0.55, 0.13};
constexpr Colour red{0.8, 0.1, 0.1};
constexpr Colour blue{0.1, 0.3, 0.7};
constexpr Colour orange{0.85, 0.35, 0.05};

// Used only when /C gives no colour. A kind without a case of its own is blue.
Colour default_colour(StampKind kind) {
  switch (kind) {
  case StampKind::Approved:
  case StampKind::QvCompleted:
  case StampKind::Final:
  case StampKind::QvAccepted:
  case StampKind::QvDynApproved:
  case StampKind::QvDynReceived:
  case StampKind::QvDynReviewed:
    return green;
  case StampKind::Confidential:
  case StampKind::NotApproved:
  case StampKind::NotForPublicRelease:
  case StampKind::QvVoid:
  case StampKind::QvRejected:
  case StampKind::QvDynConfidential:
    return red;
  case StampKind::QvInitialHere:
  case StampKind::QvSignHere:
  case StampKind::QvWitness:
    return orange;
  default:
    return blue;
  }
}

// Contour coordinates are fractions of the box: an x of 0.5 in a box from 10 to 110 lands at 60,
// so the outline stretches with the annotation.
std::optional<Stream> outline(detail::Frame &f, const Array &contours) {
  const Colour c = f.C.is_colour() ? f.C.colour : Colour{0, 0, 0};
  f.content += rg(c);
  for (const Object &contour : contours) {
    const Array *items = contour.as_array();
    if (!items)
      continue;
    const std::vector<double> numbers = contour_numbers(*items);
    // Integer division drops a last number that has no partner.
    const std::size_t pairs = numbers.size() / 2;
    // Each contour is paid for before its points are written, and running out abandons the whole
    // stamp.
    if (!folvex_annot::detail::spend(pairs))
      return std::nullopt;
    for (std::size_t i = 0; i < pairs; ++i)
      put(f.content,
          {f.box[0] + f.W * numbers[2 * i], f.box[1] + f.H * numbers[2 * i + 1]},
          i == 0 ? " m\n" : " l\n");
    // Closing takes at least three points, which is six numbers.
    if (numbers.size() >= 6)
      f.content += "h\n";
  }
  // All contours are filled by one even-odd operator, so an inner contour stays open as a hole
  // whatever its direction. Filling them one at a time would paint the holes over.
  f.content += "f*\n";
  return detail::seal(f, f.box);
}

std::optional<Stream> picture(detail::Frame &f, folvex_cos::object::ObjRef target) {
  // An image occupies a unit square, so it is scaled by the full width and height. Any other
  // picture has its own size and is scaled by the ratio: 400 wide in a box of 200 gives 0.5.
  const Object *flag = f.dict.get("QvPictureImage");
  const bool image = flag && flag->as_bool() == std::optional<bool>(true);
  std::string placement;
  if (image) {
    put(placement, {f.W}, " 0 0 ");
    put(placement, {f.H, f.box[0], f.box[1]}, " cm");
  } else {
    const auto size = picture_size(nums(f.dict, "QvPictureSize"));
    if (!size)
      return std::nullopt;
    put(placement, {f.W / (*size)[0]}, " 0 0 ");
    put(placement, {f.H / (*size)[1], f.box[0], f.box[1]}, " cm");
  }
  f.content += "q " + placement + " /Pic Do Q\n";
  Dict xobjects;
  xobjects.set("Pic", Object(target));
  f.resources.set("XObject", Object(std::move(xobjects)));
  auto stream = detail::seal(f, f.box);
  if (!stream || !image)
    return stream;
  // The turn is applied through the form's /Matrix, so it is set on the finished stream, and only
  // for images. No translation is needed, because the viewer fits the transformed box to /Rect.
  // Other angles leave /Matrix unset.
  const int turn = picture_turn(f.dict);
  auto matrix = [](double a, double b, double c, double d) {
    return Object(Array{Object(a), Object(b), Object(c), Object(d), Object(0.0), Object(0.0)});
  };
  if (turn == 90)
    stream->dict.set("Matrix", matrix(0, 1, -1, 0));
  else if (turn == 180)
    stream->dict.set("Matrix", matrix(-1, 0, 0, -1));
  else if (turn == 270)
    stream->dict.set("Matrix", matrix(0, -1, 1, 0));
  return stream;
}

// The Fill & Sign marks; false for any other name.
bool mark(detail::Frame &f, std::string_view name) {
  const Colour c = f.C.is_colour() ? f.C.colour : Colour{0, 0, 0};
  const auto [x0, y0, x1, y1] = f.box;
  // Sizes based on the shorter side keep their proportions in an oblong box: at 20 by 10 the dot
  // has radius 3 and stays round.
  const double W = f.W, H = f.H, m = std::min(W, H);
  if (name == "QvDot") {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, h = 0.3 * m;
    f.content += rg(c);
    f.content += ellipse(cx - h, cy - h, cx + h, cy + h);
    f.content += "f\n";
  } else if (name == "QvLine") {
    f.content += rg_stroke(c);
    put(f.content, {std::clamp(H, 0.5, 2.0)}, " w 1 J\n");
    put(f.content, {x0, y0 + H / 2}, " m ");
    put(f.content, {x1, y0 + H / 2}, " l S\n");
  } else if (name == "QvCross") {
    f.content += rg_stroke(c);
    // The round caps reach out by half the thickness, 0.06 of the shorter side, which fits inside
    // the 0.18 margin of the end points.
    put(f.content, {0.12 * m}, " w 1 J\n");
    put(f.content, {x0 + 0.18 * W, y0 + 0.18 * H}, " m ");
    put(f.content, {x1 - 0.18 * W, y1 - 0.18 * H}, " l ");
    put(f.content, {x0 + 0.18 * W, y1 - 0.18 * H}, " m ");
    put(f.content, {x1 - 0.18 * W, y0 + 0.18 * H}, " l S\n");
  } else if (name == "QvCheck") {
    f.content += rg_stroke(c);
    put(f.content, {0.12 * m}, " w 1 J 1 j\n");
    put(f.content, {x0 + 0.15 * W, y0 + 0.5 * H}, " m ");
    put(f.content, {x0 + 0.4 * W, y0 + 0.2 * H}, " l ");
    put(f.content, {x0 + 0.88 * W, y0 + 0.85 * H}, " l S\n");
  } else {
    return false;
  }
  return true;
}

} // namespace

namespace detail {

// The first match wins: an outline, then a picture, then a mark by name, then a standard stamp. An
// annotation with both QvOutline and QvPicture therefore shows the outline.
std::optional<Stream> build_stamp(Frame &f) {
  if (const Object *contours = f.dict.get("QvOutline"); contours && contours->as_array())
    return outline(f, *contours->as_array());
  if (const Object *target = f.dict.get("QvPicture"))
    if (const auto ref = target->as_ref())
      return picture(f, *ref);
  const auto name = f.dict.name("Name");
  if (!name)
    return std::nullopt;
  // mark() writes nothing for a name it does not know, so the search can go on with the frame
  // unchanged.
  if (mark(f, *name))
    return seal(f, f.box);
  const Object *flag = f.dict.get("QvStamp");
  // A standard name alone is not enough: without QvStamp set to true no appearance is built.
  if (!flag || flag->as_bool() != std::optional<bool>(true))
    return std::nullopt;
  const auto kind = StampKind::from_name(*name);
  if (!kind)
    return std::nullopt;
  std::optional<std::string> by_line;
  if (const Object *value = f.dict.get("QvByLine"))
    if (const auto *s = value->as_string()) {
      // The raw length is checked before the conversion, so an oversized string is never turned
      // into text.
      if (s->bytes.size() > folvex_annot::detail::max_content)
        return std::nullopt;
      by_line = s->to_text();
    }
  const Colour colour = f.C.is_colour() ? f.C.colour : default_colour(*kind);
  // stamp() starts its own content and does not see what the frame has gathered, so the opacity is
  // handed over along with the resources that define GS0.
  return stamp(*kind, f.box, colour, by_line, std::move(f.resources), f.opacity);
}

} // namespace detail

Stream stamp(StampKind kind, const Box &box, const Colour &colour,
             const std::optional<std::string> &by_line, Dict resources, double a) {
  const auto [x0, y0, x1, y1] = box;
  const double H = y1 - y0;
  std::string out;
  // Writes only the operator; when a is below 1 the caller must already have put GS0 into the
  // resources.
  if (a < 1)
    out += "/GS0 gs\n";
  // A height of 40 gives a border of 2.8 and an inset t of 1.9, which keeps the outer edge of the
  // stroke half a unit inside the box.
  const double bw = std::clamp(0.07 * H, 1.0, 3.0);
  const double t = bw / 2 + 0.5;
  const double L = x0 + t, R = x1 - t, B = y0 + t, U = y1 - t;
  const bool tag = kind.is_tag();
  // A tag is a solid five-sided shape with its point at the middle of the left edge; the straight
  // part begins 0.45 of the height further in.
  if (tag) {
    out += rg(colour);
    out += rg_stroke(colour);
    put(out, {bw}, " w 1 j\n");
    put(out, {L, y0 + H / 2}, " m ");
    put(out, {x0 + 0.45 * H, U}, " l ");
    put(out, {R, U}, " l ");
    put(out, {R, B}, " l ");
    put(out, {x0 + 0.45 * H, B}, " l h B\n");
  } else {
    // Mixes 12 percent of the colour into white: a component of 0.8 becomes 0.976 and one of 0.1
    // becomes 0.892.
    const Colour tint{1 - (1 - colour[0]) * 0.12, 1 - (1 - colour[1]) * 0.12,
                      1 - (1 - colour[2]) * 0.12};
    // The factor places the control points so that a Bézier curve approximates a quarter circle. A
    // height of 30 gives a radius of 6 and k of about 3.31.
    const double r = std::min(0.2 * H, 8.0), k = r * 0.55228475;
    out += rg(tint);
    out += rg_stroke(colour);
    put(out, {bw}, " w\n");
    put(out, {L + r, B}, " m ");
    put(out, {R - r, B}, " l ");
    put(out, {R - r + k, B, R, B + r - k, R, B + r}, " c ");
    put(out, {R, U - r}, " l ");
    put(out, {R, U - r + k, R - r + k, U, R - r, U}, " c ");
    put(out, {L + r, U}, " l ");
    put(out, {L + r - k, U, L, U - r + k, L, U - r}, " c ");
    put(out, {L, B + r}, " l ");
    put(out, {L, B + r - k, L + r - k, B, L + r, B}, " c h B\n");
  }
  const std::string_view label = kind.label();
  // K is the left edge of the text area, which for a tag starts behind the point; A is its width,
  // and P leaves 4 units spare.
  const double K = tag ? x0 + 0.45 * H : x0 + 2 * bw;
  const double A = x1 - 2 * bw - K;
  const double P = A - 4;
  double s = by_line ? 0.5 * H : 0.52 * H;
  double width = folvex_fonts::helvetica_width(label, s);
  // The width is measured with helvetica_width but the label is set in HelvB, so fitting and
  // centring both use 1.12 times the measure. With a width of 100 and P at 84, 112 is too wide and
  // the size shrinks to 0.75 of itself.
  if (1.12 * width > P) {
    s = s * P / (1.12 * width);
    width = folvex_fonts::helvetica_width(label, s);
  }
  // The body of a tag is filled with the full colour, so its label is white.
  const Colour text_colour = tag ? Colour{1, 1, 1} : colour;
  out += "BT\n";
  out += rg(text_colour);
  out += "/HelvB ";
  put(out, {s}, " Tf\n1 0 0 1 ");
  // With a by-line the label moves to the upper half. Alone it is centred vertically, counting
  // 0.72 of the size as letter height: at H = 50 and s = 26 the baseline is 15.64 above the
  // bottom.
  put(out, {K + (A - 1.12 * width) / 2, by_line ? y0 + 0.48 * H : y0 + (H - 0.72 * s) / 2}, " Tm ");
  out += folvex_fonts::literal(folvex_fonts::win_ansi(label));
  out += " Tj\n";
  if (by_line) {
    double s2 = 0.22 * H;
    double w2 = folvex_fonts::helvetica_width(*by_line, s2);
    // The by-line shrinks on its own, so a long one does not change the size of the label.
    if (P < w2) {
      s2 = s2 * P / w2;
      w2 = folvex_fonts::helvetica_width(*by_line, s2);
    }
    out += "/Helv ";
    put(out, {s2}, " Tf\n1 0 0 1 ");
    put(out, {K + (A - w2) / 2, y0 + 0.18 * H}, " Tm ");
    out += folvex_fonts::literal(folvex_fonts::win_ansi(*by_line));
    out += " Tj\n";
  }
  out += "ET\n";
  Dict fonts;
  fonts.set("HelvB", stamp_font("Helvetica-Bold"));
  fonts.set("Helv", stamp_font("Helvetica"));
  // This replaces any /Font entry, unlike add_helv, which merges; other resources such as the
  // graphics state are kept.
  resources.set("Font", Object(std::move(fonts)));
  return form(box, out, std::move(resources));
}

} // namespace folvex_annot::appearance

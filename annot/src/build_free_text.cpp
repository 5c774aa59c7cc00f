// Free-text appearances: text boxes, typewriter text and callouts with their leader lines.
#include <algorithm>
#include <cmath>

#include "content.h"
#include "folvex/fonts/text.h"
#include "frame.h"

namespace folvex_annot::appearance::detail {

using folvex_annot::detail::put;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

namespace {

// Draws the leader line and its ending and narrows the text box; false when the callout breaks
// its rules.
bool callout(Frame &f, const TextStyle &style, double w, Box &text_box) {
  // /CL holds two or three points: four numbers for a straight leader, six for one with a bend.
  const auto cl = nums(f.dict, "CL");
  if (!cl || (cl->size() != 4 && cl->size() != 6))
    return false;
  const auto rd = insets(nums(f.dict, "RD"));
  if (!rd)
    return false;
  // The insets run left, bottom, right, top. A box of {0, 0, 200, 100} with insets 50, 0, 0, 20
  // leaves {50, 0, 200, 80} for the text.
  text_box = {f.box[0] + (*rd)[0], f.box[1] + (*rd)[1], f.box[2] - (*rd)[2], f.box[3] - (*rd)[3]};
  // Written as negated comparisons so that a NaN fails too; the text box must be at least one unit
  // each way.
  if (!(text_box[2] - text_box[0] >= 1) || !(text_box[3] - text_box[1] >= 1))
    return false;
  std::string ending = "None";
  if (const Object *le = f.dict.get("LE")) {
    const auto name = le->as_name();
    if (!name)
      return false;
    ending = std::string(*name);
  }
  if (!known_ending(ending))
    return false;
  if (!std::all_of(cl->begin(), cl->end(), [](double d) { return std::isfinite(d); }))
    return false;
  std::vector<Point> points;
  for (std::size_t i = 0; i < cl->size(); i += 2)
    points.push_back({(*cl)[i], (*cl)[i + 1]});
  // The leader stays visible at 0.5 even when the text box has no border and w is 0.
  const double cw = std::isnan(w) ? 0.5 : std::max(w, 0.5);
  f.content += rg_stroke(style.colour);
  f.content += rg(f.C.is_colour() ? f.C.colour : Colour{1, 1, 1});
  put(f.content, {cw}, " w 1 J 1 j\n");
  for (std::size_t i = 0; i < points.size(); ++i)
    put(f.content, {points[i].x, points[i].y}, i == 0 ? " m\n" : " l\n");
  f.content += "S\n";
  // The first point of /CL is the tip, so the ending goes there and takes its direction from the
  // second point.
  return line_end(f.content, ending, points[0], points[1], cw);
}

} // namespace

std::optional<Stream> build_free_text(Frame &f) {
  const TextStyle style = parse_da(f.dict);
  const double s = style.size;
  // Without /BS or /Border the box has no border at all, so border_width is not asked for a value.
  const double w = f.dict.contains("BS") || f.dict.contains("Border") ? border_width(f.dict) : 0;
  Box tb = f.box;
  if (f.dict.contains("CL") && !callout(f, style, w, tb))
    return std::nullopt;
  const double tw = tb[2] - tb[0], th = tb[3] - tb[1];
  // In free text /C is the background; the border and the letters take their colour from the
  // parsed text style.
  if (f.C.is_colour()) {
    f.content += rg(f.C.colour);
    put(f.content, {tb[0], tb[1], tw, th}, " re f\n");
  }
  if (w > 0) {
    f.content += rg_stroke(style.colour);
    put(f.content, {w}, " w\n");
    f.content += dash(f.dict);
    put(f.content, {tb[0] + w / 2, tb[1] + w / 2, tw - w, th - w}, " re S\n[] 0 d\n");
  }
  // Clips the text to its box. This follows the border and the leader line, because the clip stays
  // in force for the rest of the content.
  put(f.content, {tb[0], tb[1], tw, th}, " re W n\nBT\n/Helv ");
  put(f.content, {s}, " Tf\n");
  f.content += rg(style.colour);

  std::string text;
  if (const Object *contents = f.dict.get("Contents"))
    if (const auto *str = contents->as_string())
      text = str->to_text();
  std::int64_t q = 0;
  if (const Object *value = f.dict.get("Q"))
    q = value->as_int().value_or(0);
  // The padding is the border plus 2 on each side: a box 100 wide with border 1 leaves 94. The
  // floor of 1 keeps the wrapping width positive in very narrow boxes.
  const double p = w + 2;
  const double ww = std::max(tw - 2 * p, 1.0);
  // The first baseline lies 0.9 of the size below the padded top: with the top at 100, padding 2
  // and size 10 it is 89, and each further line is 12 lower.
  double b = tb[3] - p - 0.9 * s;
  for (const std::string &line : folvex_fonts::wrap(text, s, ww)) {
    // Stops once a line would lie more than a full size below the box, where the clip would hide
    // it anyway.
    if (b < tb[1] - s)
      break;
    const double lw = folvex_fonts::helvetica_width(line, s);
    const double x = q == 1 ? tb[0] + p + (ww - lw) / 2 : q == 2 ? tb[2] - p - lw : tb[0] + p;
    f.content += "1 0 0 1 ";
    put(f.content, {x, b}, " Tm ");
    f.content += folvex_fonts::literal(folvex_fonts::win_ansi(line));
    f.content += " Tj\n";
    b -= 1.2 * s;
  }
  f.content += "ET\n";
  add_helv(f.resources);
  // Sealed with the full box, not the narrowed text box, since the leader line lies outside the
  // latter.
  return seal(f, f.box);
}

} // namespace folvex_annot::appearance::detail

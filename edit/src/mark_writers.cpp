// The text writers of added content: numbers, fill colours, mark openings, text lines and
// fitted pictures.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/edit/placement.h"
#include "folvex/fonts/text.h"

namespace folvex_edit {

std::string n(double value) {
  // Not finite: no caller relies on it, and "0" keeps the content parseable.
  if (!std::isfinite(value) || std::fabs(value) < 0.0005) return "0";
  // Three fixed decimals guarantee a point, so stripping zeros cannot reach the integer digits:
  // "100.000" becomes "100." and then "100", and "12.500" becomes "12.5".
  std::string text = fmt::format("{:.3f}", value);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") return "0";
  return text;
}

std::string rgb(double red, double green, double blue) {
  // Clamping comes before formatting, so positive infinity becomes 1, whereas n alone would write
  // 0 for it.
  const auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
  return fmt::format("{} {} {} rg", n(unit(red)), n(unit(green)), n(unit(blue)));
}

std::string begin(MarkKind kind, std::string_view subtype, const std::array<double, 6>& m) {
  // Leaves both the saved graphics state and the marked content open; the caller has to close them
  // with EMC and Q after its drawing.
  return fmt::format(
      "q\n/Artifact <</Type /Pagination /Subtype /{} /QvMark /{}>> BDC\n{} {} {} {} {} {} cm\n",
      subtype, mark_name(kind), n(m[0]), n(m[1]), n(m[2]), n(m[3]), n(m[4]), n(m[5]));
}

std::string text_op(std::string_view text, double x, double y) {
  // Tm sets an absolute position, so x and y do not build on the line before. The operators need
  // an open text object with a font selected.
  return fmt::format("1 0 0 1 {} {} Tm {} Tj\n", n(x), n(y),
                     folvex_fonts::literal(folvex_fonts::win_ansi(text)));
}

std::string picture(const Picture& picture, double page_width, double page_height, double scale,
                    double rotation, double x_shift, double y_shift) {
  // The lower limit keeps the divisions below away from zero; NaN also becomes 0.01.
  const auto at_least = [](double v) { return std::isnan(v) ? 0.01 : std::max(v, 0.01); };
  const double iw = at_least(picture.width);
  const double ih = at_least(picture.height);
  // The smaller ratio makes the whole picture fit: 200 by 100 on a page of 600 by 800 gives min(3,
  // 8) = 3, so 600 by 300 at scale 1.
  const double fit = std::min(page_width / iw, page_height / ih);
  const double s = std::isfinite(scale) && scale > 0 ? scale : 1;
  const double k = s * fit;
  const double dw = iw * k;
  const double dh = ih * k;
  const double theta = rotation * 0.017453292519943295;
  const double c = std::cos(theta);
  const double sn = std::sin(theta);
  // This matrix moves the origin to the shifted page centre and rotates there. The next one
  // centres the picture on that origin, so it turns about its own middle.
  std::string out = fmt::format("{} {} {} {} {} {} cm\n", n(c), n(sn), n(-sn), n(c),
                                n(page_width / 2 + x_shift), n(page_height / 2 + y_shift));
  // An image fills the unit square and is scaled by its full drawn size, while a form has its own
  // units and is scaled by the factor k.
  if (picture.is_image)
    out += fmt::format("{} 0 0 {} {} {} cm\n", n(dw), n(dh), n(-dw / 2), n(-dh / 2));
  else
    out += fmt::format("{} 0 0 {} {} {} cm\n", n(k), n(k), n(-dw / 2), n(-dh / 2));
  out += fmt::format("/QvPic{} Do\n", picture.image.num);
  return out;
}

std::array<double, 6> view_numbers(const folvex_model::pages::Page& page,
                                   const folvex_cos::document::Document& document) {
  const auto m = page.view_matrix(document);
  return {m.a, m.b, m.c, m.d, m.e, m.f};
}

}  // namespace folvex_edit

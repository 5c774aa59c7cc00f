// The invisible text layer's content stream.
#include <cmath>

#include "folvex/fonts/text.h"
#include "folvex/ocr/text_layer.h"
#include "folvex/print/impose.h"

namespace folvex_ocr {

namespace {

// Below this a value is rounding noise of the placement (a sine of a quarter turn).
constexpr double noise = 1e-9;

void number(std::string& out, double value) {
  out += folvex_print::n(std::fabs(value) < noise ? 0.0 : value);
}

}  // namespace

std::string text_layer(const std::vector<PlacedWord>& words) {
  std::string out = "/OCR BMC\nBT\n3 Tr\n/QvHelv 1 Tf\n";
  for (const PlacedWord& w : words) {
    const double w1 = folvex_fonts::helvetica_width(w.text, 1.0);
    const double h = std::hypot(w.up.x, w.up.y);
    if (!(w1 > 0) || !(h > 0))
      continue;
    const double c = w.up.x / box_height_em, d = w.up.y / box_height_em;
    const double m[6] = {w.along.x / w1, w.along.y / w1, c, d, w.origin.x + c * baseline_em,
                         w.origin.y + d * baseline_em};
    for (double v : m) {
      number(out, v);
      out += ' ';
    }
    out += "Tm ";
    out += folvex_fonts::literal(folvex_fonts::win_ansi(w.text));
    out += " Tj\n";
  }
  out += "ET\nEMC\n";
  return out;
}

}  // namespace folvex_ocr

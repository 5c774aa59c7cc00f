// The invisible text layer's content stream.
#include <cmath>
#include <optional>
#include <utility>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/fonts/pdf.h"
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

// The width at size 1 of WinAnsi bytes in the layer's font (/QvHelv: Helvetica in WinAnsi), by
// the standard font's own advances, as every reader measures it: with the approximate widths a
// word of narrow letters (i, l, t, f) ended short of its ink, and Find's highlight with it.
double helvetica_advance(std::string_view bytes) {
  static const folvex_fonts::pdf::Metrics helvetica = [] {
    folvex_cos::object::Dict font;
    font.set("Type", folvex_cos::object::Object::name("Font"));
    font.set("Subtype", folvex_cos::object::Object::name("Type1"));
    font.set("BaseFont", folvex_cos::object::Object::name("Helvetica"));
    font.set("Encoding", folvex_cos::object::Object::name("WinAnsiEncoding"));
    const folvex_cos::document::Document no_file;
    return folvex_fonts::pdf::Metrics::from_dict(no_file, font);
  }();
  double width = 0;
  for (const char b : bytes) width += helvetica.exact_width(static_cast<unsigned char>(b));
  return width;
}

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The word's text in the layer's bytes and its width at size 1; none when it cannot be written.
std::optional<std::pair<std::string, double>> shown_text(const PlacedWord& w) {
  if (!finite(w.origin) || !finite(w.along) || !finite(w.up))
    return std::nullopt;
  // A matrix without length or height along the word is singular: it shows nothing anywhere.
  if (!(std::hypot(w.up.x, w.up.y) > noise) || !(std::hypot(w.along.x, w.along.y) > noise))
    return std::nullopt;
  std::string shown = folvex_fonts::win_ansi(w.text);
  const double w1 = helvetica_advance(shown);
  if (!(w1 > 0))
    return std::nullopt;
  return std::pair{std::move(shown), w1};
}

}  // namespace

bool placeable(const PlacedWord& word) { return shown_text(word).has_value(); }

std::string text_layer(const std::vector<PlacedWord>& words) {
  std::string out = "/OCR BMC\nBT\n3 Tr\n/QvHelv 1 Tf\n";
  for (const PlacedWord& w : words) {
    auto text = shown_text(w);
    if (!text)
      continue;
    const auto& [shown, w1] = *text;
    const double c = w.up.x / box_height_em, d = w.up.y / box_height_em;
    const double m[6] = {w.along.x / w1, w.along.y / w1, c, d, w.origin.x + c * baseline_em,
                         w.origin.y + d * baseline_em};
    for (double v : m) {
      number(out, v);
      out += ' ';
    }
    out += "Tm ";
    out += folvex_fonts::literal(shown);
    out += " Tj\n";
  }
  out += "ET\nEMC\n";
  return out;
}

}  // namespace folvex_ocr

// Drawing the redacted areas: a filled box per rectangle and the overlay text clipped to it.
#include "folvex/redact/overlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "folvex/fonts/text.h"
#include "quad_cover.h"

namespace folvex_redact {

namespace {

constexpr double smallest_text = 2; // points; smaller overlay text would not be legible

// Pairs the font resource name written with "Tf" with the function that measures its text. They
// must belong to the same font, or the fitting and alignment in text_in go wrong.
struct Face {
  const char *resource;
  double (*width)(std::string_view text, double size);
};

// An estimate: Times text is taken as nine tenths of the Helvetica width.
double times_width(std::string_view text, double size) {
  return 0.9 * folvex_fonts::helvetica_width(text, size);
}

double courier_width(std::string_view text, double size) {
  // One advance of 0.6 em per character (not per byte).
  std::size_t chars = 0;
  // UTF-8 continuation bytes are skipped, so "aé" has three bytes but counts as two characters, 12
  // points wide at size 10.
  for (const char c : text)
    chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return 0.6 * size * static_cast<double>(chars);
}

Face face_of(OverlayFont font) {
  switch (font) {
  case OverlayFont::TimesRoman:
    return {"QvTimes", times_width};
  case OverlayFont::Courier:
    return {"QvCour", courier_width};
  default:
    return {"QvHelv", folvex_fonts::helvetica_width};
  }
}

std::vector<std::string> lines_of(const Mark &mark, const Face &face, double size, double w,
                                  double h) {
  if (!mark.repeat)
    return {mark.overlay_text};
  // Rows are 1.2 times the size apart, so a height of 50 at size 10 holds four. Across, a width of
  // 100 and a unit of 30 give floor(98 / 30) = 3 copies. There is at least one of each, and the
  // 0.01 prevents a division by zero for text without width.
  const auto rows =
      std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(h / (1.2 * size))));
  const double unit = face.width(mark.overlay_text + " ", size);
  const auto copies = std::max<std::int64_t>(
      1, static_cast<std::int64_t>(std::floor((w - 2) / std::max(unit, 0.01))));
  std::string row = mark.overlay_text;
  for (std::int64_t i = 1; i < copies; ++i)
    row += " " + mark.overlay_text;
  return std::vector<std::string>(static_cast<std::size_t>(rows), row);
}

void text_in(std::string &out, const Mark &mark, const Face &face, const Rect &r) {
  const double w = r.x1 - r.x0, h = r.y1 - r.y0;
  double size = mark.font_size;
  // Automatic size is 0.7 of the height, at most 12, then shrunk to fit the width less a point at
  // each side. In a box 60 by 20 it starts at 12; text that measures 116 there is scaled by 58 /
  // 116 to size 6.
  if (!(size > 0)) {
    size = std::min(0.7 * h, 12.0);
    const double width = face.width(mark.overlay_text, size);
    if (width > w - 2 && width > 0)
      size *= std::max(w - 2, 0.0) / width;
  }
  if (!(size >= smallest_text))
    return;
  const auto lines = lines_of(mark, face, size, w, h);
  const auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
  const auto n = overlay_number;
  // The box is set as the clip before the text begins, so long lines are cut at its edges. The
  // closing "Q" lifts the clip again.
  out += fmt::format("q {} {} {} {} re W n BT {} {} {} rg /{} {} Tf ", n(r.x0), n(r.y0), n(w), n(h),
                     n(clamp(mark.text_colour[0])), n(clamp(mark.text_colour[1])),
                     n(clamp(mark.text_colour[2])), face.resource, n(size));
  // The block of lines is centred vertically, and the first baseline lies 0.95 of the size below
  // its top. For one line of size 10 in a height of 20 that is (20 + 12) / 2 - 9.5 = 6.5 above the
  // bottom.
  double y = r.y0 + (h + 1.2 * size * static_cast<double>(lines.size())) / 2 - 0.95 * size;
  for (const std::string &line : lines) {
    const double t = face.width(line, size);
    const double x = mark.align == 0   ? r.x0 + 1
                     : mark.align == 2 ? r.x1 - 1 - t
                                       : r.x0 + (w - t) / 2;
    out += fmt::format("1 0 0 1 {} {} Tm {} Tj ", n(x), n(y),
                       folvex_fonts::literal(folvex_fonts::win_ansi(line)));
    y -= 1.2 * size;
  }
  out += "ET Q\n";
}

} // namespace

// Fixed notation is used because PDF numbers have no exponent form. Trailing zeros go only after a
// decimal point: 12.500 becomes 12.5 and 3.000 becomes 3.
std::string overlay_number(double value) {
  std::string s = fmt::format("{:.3f}", value);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0')
      s.pop_back();
    if (s.back() == '.')
      s.pop_back();
  }
  return s;
}

// A mark's area on a turned line: its outline filled, and its text set along the line, in the
// frame whose x axis runs along the area's bottom edge ("QuadPoints" gives the top edge first).
void turned_box(std::string &out, const Quad &q) {
  const auto corners = interp::detail::around(q);
  const auto n = overlay_number;
  out += fmt::format("{} {} m ", n(corners[0].x), n(corners[0].y));
  for (std::size_t i = 1; i < 4; ++i)
    out += fmt::format("{} {} l ", n(corners[i].x), n(corners[i].y));
  out += "h f\n";
}

void turned_text(std::string &out, const Mark &mark, const Face &face, const Quad &q) {
  const double ax = q[6] - q[4], ay = q[7] - q[5]; // lower left to lower right
  const double ux = q[0] - q[4], uy = q[1] - q[5]; // lower left to upper left
  const double along = std::hypot(ax, ay), up = std::hypot(ux, uy);
  // An edge without length gives no direction, and dividing by it below would write numbers that
  // aren't finite.
  if (!(along > 0) || !(up > 0))
    return;
  const auto n = overlay_number;
  // The edges are divided by their lengths, so the matrix turns the text without scaling it. A
  // bottom edge from (10, 10) to (13, 14) has length 5 and gives the axis 0.6 0.8. text_in then
  // works in an upright box that starts at 0 0.
  out += fmt::format("q {} {} {} {} {} {} cm\n", n(ax / along), n(ay / along), n(ux / up),
                     n(uy / up), n(q[4]), n(q[5]));
  text_in(out, mark, face, Rect{0, 0, along, up});
  out += "Q\n";
}

std::string overlay_content(std::span<const Mark> marks) {
  std::string out;
  const auto n = overlay_number;
  for (const Mark &mark : marks) {
    if (!mark.fill)
      continue;
    out +=
        fmt::format("q {} {} {} rg\n", n((*mark.fill)[0]), n((*mark.fill)[1]), n((*mark.fill)[2]));
    // Corners are used only when there is one set per rectangle; otherwise each area is drawn as a
    // plain upright box.
    const bool cornered = mark.quads.size() == mark.rects.size();
    const auto turned = [&](std::size_t i) {
      return cornered && !interp::detail::upright(mark.quads[i], mark.rects[i]);
    };
    for (std::size_t i = 0; i < mark.rects.size(); ++i) {
      const Rect &r = mark.rects[i];
      if (turned(i))
        turned_box(out, mark.quads[i]);
      else
        out += fmt::format("{} {} {} {} re f\n", n(r.x0), n(r.y0), n(r.x1 - r.x0), n(r.y1 - r.y0));
    }
    // All boxes of a mark are painted before its text, so that a later box of the same mark can't
    // cover text already set.
    out += "Q\n";
    if (mark.overlay_text.empty())
      continue;
    const Face face = face_of(mark.font);
    for (std::size_t i = 0; i < mark.rects.size(); ++i) {
      if (turned(i))
        turned_text(out, mark, face, mark.quads[i]);
      else
        text_in(out, mark, face, mark.rects[i]);
    }
  }
  return out;
}

} // namespace folvex_redact

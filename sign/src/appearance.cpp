// The visible face of a signature: who signed and, as chosen, the DN, reason, location and date,
// laid out in Helvetica so that nothing needs embedding.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "folvex/fonts/text.h"
#include "folvex/sign/pdf.h"

namespace folvex_sign::pdf {
namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

constexpr double appearance_shrink = 0.9; // detail size factor per pass that did not fit
constexpr double appearance_min_size = 3; // no shrinking at or below this size
constexpr double appearance_detail_max = 12;
constexpr double appearance_name_max = 36;
constexpr double appearance_name_min = 4;

// Collects the detail lines in display order. The name goes in here as well as in the large left
// column, so turning show_name on affects both.
std::vector<std::string> appearance_lines(std::string_view name, const x509::Certificate &cert,
                                          const SignOptions &o) {
  std::vector<std::string> lines;
  const auto label = [&](std::string_view l) { return o.show_labels ? std::string(l) : ""; };
  if (o.show_name) {
    if (o.show_labels)
      lines.emplace_back("Digitally signed by");
    lines.emplace_back(name);
  }
  if (o.show_dn)
    lines.push_back(label("DN: ") + cert.subject.display());
  // An empty reason is tested here and not left to the final erase, because "Reason: " with
  // nothing after it is not an empty line.
  if (o.show_reason && o.reason && !o.reason->empty())
    lines.push_back(label("Reason: ") + *o.reason);
  if (o.show_location && o.location && !o.location->empty())
    lines.push_back(label("Location: ") + *o.location);
  if (o.show_date)
    lines.push_back(label("Date: ") + display_date(o.date));
  // With labels off, an empty name or DN leaves an empty line, which would count towards the line
  // total that sets the starting type size.
  std::erase_if(lines, [](const std::string &l) { return l.empty(); });
  return lines;
}

// Appends one line of text with its baseline starting at (x, y). Tm sets an absolute position, so
// lines do not depend on the one before, but the output is valid only between the BT and ET that
// the caller writes.
void appearance_put(std::string &out, double size, double x, double y, std::string_view line) {
  out += fmt::format("/Helv {} Tf 1 0 0 1 {} {} Tm ", pdf::fmt(size), pdf::fmt(x), pdf::fmt(y));
  // The bytes must match the WinAnsiEncoding that the font dictionary declares; change both
  // together.
  out += folvex_fonts::literal(folvex_fonts::win_ansi(line));
  out += " Tj\n";
}

std::vector<std::string> appearance_wrap_all(const std::vector<std::string> &lines, double size,
                                             double width) {
  std::vector<std::string> pieces;
  for (const std::string &line : lines)
    for (std::string &piece : folvex_fonts::wrap(line, size, width))
      pieces.push_back(std::move(piece));
  return pieces;
}

// Turns the upright face [0 0 w h] counter-clockwise by the page's rotation and back onto the
// origin, so that the page's clockwise turn on screen shows it upright.
Array appearance_turn(int turn, double w, double h) {
  // A point (x, y) maps to (ax + cy + e, bx + dy + f). For turn 90 with w = 200 and h = 50 that is
  // (50 - y, x): the origin goes to (50, 0) and the corner (200, 50) to (0, 200), so the face
  // fills [0 0 50 200].
  const auto m = [](double a, double b, double c, double d, double e, double f) {
    return Array{Object(a), Object(b), Object(c), Object(d), Object(e), Object(f)};
  };
  if (turn == 90)
    return m(0, 1, -1, 0, h, 0);
  if (turn == 180)
    return m(-1, 0, 0, -1, w, h);
  // What remains is 270, since the caller asks for no matrix when the turn is 0.
  return m(0, -1, 1, 0, 0, w);
}

} // namespace

std::string fmt(double number) {
  std::string text = fmt::format("{:.2f}", number);
  while (!text.empty() && text.back() == '0')
    text.pop_back();
  while (!text.empty() && text.back() == '.')
    text.pop_back();
  return text;
}

// Cuts the date by position without checking that the pieces are digits. A field the string is too
// short for shows as "00", so a date without a time ends in "00:00:00".
std::string display_date(std::string_view pdf_date) {
  if (pdf_date.starts_with("D:"))
    pdf_date.remove_prefix(2);
  const auto field = [&](std::size_t at, std::size_t n) -> std::string {
    if (pdf_date.size() < at + n)
      return "00";
    const std::string_view piece = pdf_date.substr(at, n);
    // A cut inside a multi-byte character shows as "00" too.
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    if (continuation(piece.front()) || (at + n < pdf_date.size() && continuation(pdf_date[at + n])))
      return "00";
    return std::string(piece);
  };
  std::string zone;
  // The zone follows the fourteen characters of date and time. Text after a "Z" is dropped, while
  // an offset such as +02'00' is shown as written.
  if (pdf_date.size() >= 15)
    zone = pdf_date[14] == 'Z' ? " Z" : " " + std::string(pdf_date.substr(14));
  return fmt::format("{}.{}.{} {}:{}:{}", field(0, 4), field(4, 2), field(6, 2), field(8, 2),
                     field(10, 2), field(12, 2)) +
         zone;
}

// Lays out the face upright in a w by h box, the name large on the left and the details on the
// right, and leaves the page's rotation to the form's Matrix.
folvex_cos::object::Stream appearance(const std::array<double, 4> &rect,
                                      std::string_view signer_name,
                                      const x509::Certificate &certificate,
                                      const SignOptions &options, int page_rotation) {
  const std::vector<std::string> lines = appearance_lines(signer_name, certificate, options);
  const double n = static_cast<double>(lines.size());
  // Brings any rotation into 0 to 359 and rounds down to a quarter turn: -90 gives 270, 450 gives
  // 90 and 45 gives 0.
  const int turn = ((page_rotation % 360) + 360) % 360 / 90 * 90;
  const bool quarter = turn == 90 || turn == 270;
  // w and h are the rectangle as the reader sees it: a quarter turn exchanges them.
  const double w = std::max(quarter ? rect[3] - rect[1] : rect[2] - rect[0], 0.0);
  const double h = std::max(quarter ? rect[2] - rect[0] : rect[3] - rect[1], 0.0);

  Dict font;
  font.set("Type", Object::name("Font"));
  font.set("Subtype", Object::name("Type1"));
  font.set("BaseFont", Object::name("Helvetica"));
  font.set("Encoding", Object::name("WinAnsiEncoding"));
  Dict fonts;
  fonts.set("Helv", Object(std::move(font)));
  Dict resources;
  resources.set("Font", Object(std::move(fonts)));
  Dict dict;
  dict.set("Type", Object::name("XObject"));
  dict.set("Subtype", Object::name("Form"));
  dict.set("BBox", Object(Array{Object(0.0), Object(0.0), Object(w), Object(h)}));
  dict.set("Resources", Object(std::move(resources)));
  if (turn != 0)
    dict.set("Matrix", Object(appearance_turn(turn, w, h)));

  std::string content;
  // A box this small, or one whose corners are reversed and so clamped to 0, gets a form with
  // empty content.
  if (w > 1 && h > 1) {
    // For w = 200 and h = 50 the margin is 3, the details start at x = 103 and have a width of 94.
    const double m = std::min(std::max(0.06 * h, 1.0), 6.0);
    const double x = options.show_name ? m + w / 2 : m;
    const double tw = std::max(w - x - m, 1.0);
    content = "BT\n0 g\n";
    if (options.show_name) {
      // The width at size 1 makes a / nw the size at which the name just fills its column on one
      // line. The 0.01 keeps an empty name from dividing by zero.
      const double nw = folvex_fonts::helvetica_width(signer_name, 1);
      const double a = std::max(w / 2 - 2 * m, 1.0);
      double s = std::min({0.4 * h, appearance_name_max, a / std::max(nw, 0.01)});
      // Raising the size to the minimum can make a long name too wide again, hence the wrap that
      // follows.
      s = std::max(s, appearance_name_min);
      const auto name_lines = folvex_fonts::wrap(signer_name, s, a);
      const double k = static_cast<double>(name_lines.size());
      // Centres the block of k lines vertically. With h = 50, s = 20 and k = 1 the block is 22
      // high, its top is at 36 and the first baseline at 19.
      double y = (h + 1.1 * s * k) / 2 - 0.85 * s;
      for (const std::string &line : name_lines) {
        appearance_put(content, s, m, y, line);
        y -= 1.1 * s;
      }
    }
    // The first guess assumes that no line wraps: five lines in a height of 50 give about 8.7.
    double size = std::min(h / (std::max(n, 1.0) * 1.15), appearance_detail_max);
    auto pieces = appearance_wrap_all(lines, size, tw);
    // Smaller type also wraps into fewer pieces, so the lines are wrapped afresh on each pass. The
    // loop stops at the minimum size even if the text is still too tall; the BBox then clips the
    // rest.
    while (size > appearance_min_size &&
           static_cast<double>(pieces.size()) * size * 1.15 > h - 2 * m) {
      size *= appearance_shrink;
      pieces = appearance_wrap_all(lines, size, tw);
    }
    double y = h - m - 0.9 * size;
    for (const std::string &piece : pieces) {
      appearance_put(content, size, x, y, piece);
      y -= 1.15 * size;
    }
    content += "ET\n";
  }
  const auto *data = reinterpret_cast<const std::uint8_t *>(content.data());
  return folvex_cos::object::Stream::flate(std::move(dict), {data, content.size()});
}

} // namespace folvex_sign::pdf

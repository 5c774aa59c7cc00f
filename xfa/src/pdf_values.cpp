// Small PDF values of the XFA writers: content-stream numbers, font dictionaries, empty
// appearances, state names and script actions.
#include <cmath>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/xfa/pdf.h"

namespace folvex_xfa::pdf {
namespace {

namespace cos = folvex_cos::object;
namespace utf8 = folvex_cos::utf8;

bool unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// White space, control characters and the PDF delimiters cannot stand in a state name as they
// are: a name with them would be written escaped and read back differently by some viewers.
bool replaced_in_name(char32_t c) {
  return unicode_white_space(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
         (c < 0x80 && std::string_view("()<>[]{}/%#").find(static_cast<char>(c)) !=
                          std::string_view::npos);
}

std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

constexpr int max_jpeg_steps = 9'999;

} // namespace

std::optional<JpegInfo> jpeg_info(std::span<const std::uint8_t> b) {
  if (b.size() < 6 || b[0] != 0xFF || b[1] != 0xD8)
    return std::nullopt;
  std::size_t p = 2;
  int steps = 0;
  bool adobe = false;
  for (;;) {
    if (p >= b.size())
      return std::nullopt;
    const bool marker = b[p] == 0xFF && p + 1 < b.size() && b[p + 1] != 0xFF &&
                        !(b[p + 1] >= 0xD0 && b[p + 1] <= 0xD9) && b[p + 1] != 0x01;
    if (!marker) {
      // Fill bytes and stray data between segments are stepped over one at a time.
      if (p + 5 > b.size() || steps >= max_jpeg_steps)
        return std::nullopt;
      ++p;
      ++steps;
      continue;
    }
    const std::uint8_t c = b[p + 1];
    if (p + 3 >= b.size())
      return std::nullopt;
    const std::uint16_t length = be16(b, p + 2);
    if (c == 0xEE && p + 9 <= b.size() && std::string_view(reinterpret_cast<const char *>(
                                                               b.data() + p + 4),
                                                           5) == "Adobe")
      adobe = true;
    if (c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC) {
      if (p + 9 >= b.size())
        return std::nullopt;
      JpegInfo info{be16(b, p + 7), be16(b, p + 5), b[p + 9], adobe};
      if (info.width == 0 || info.height == 0)
        return std::nullopt;
      return info;
    }
    p += 2 + std::max<std::size_t>(length, 2);
    if (p + 4 > b.size() || ++steps > max_jpeg_steps)
      return std::nullopt;
  }
}

std::string n(double x) {
  if (!std::isfinite(x) || std::fabs(x) < 0.0005)
    return "0";
  std::string s = fmt::format("{:.3f}", x);
  while (s.back() == '0')
    s.pop_back();
  if (s.back() == '.')
    s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string rgb(const model::Color &color) {
  return fmt::format("{} {} {}", n(color.r), n(color.g), n(color.b));
}

cos::Dict standard_font(std::string_view base) {
  cos::Dict font;
  font.set("Type", cos::Object::name("Font"));
  font.set("Subtype", cos::Object::name("Type1"));
  font.set("BaseFont", cos::Object::name(base));
  font.set("Encoding", cos::Object::name("WinAnsiEncoding"));
  return font;
}

cos::ObjRef empty_form(folvex_cos::document::Document &doc, double width, double height) {
  cos::Dict dict;
  dict.set("Type", cos::Object::name("XObject"));
  dict.set("Subtype", cos::Object::name("Form"));
  dict.set("BBox", cos::Object(cos::Array{cos::Object(0.0), cos::Object(0.0), cos::Object(width),
                                          cos::Object(height)}));
  return doc.add(cos::Object(cos::Stream::from_raw(std::move(dict),
                                                   std::span<const std::uint8_t>{})));
}

std::string state_name(std::string_view value) {
  // Trim white space at both ends, then replace what a name cannot hold.
  std::size_t begin = 0, end = value.size();
  while (begin < end) {
    const auto d = utf8::decode_at(value, begin);
    if (!d.well_formed || !unicode_white_space(d.c))
      break;
    begin += d.length;
  }
  std::string out;
  std::size_t kept = 0; // the output's length after its last character that is not white space
  for (std::size_t i = begin; i < end;) {
    const auto d = utf8::decode_at(value, i);
    if (d.well_formed && replaced_in_name(d.c))
      out += '_';
    else
      out.append(value.substr(i, d.length));
    if (!d.well_formed || !unicode_white_space(d.c))
      kept = out.size();
    i += d.length;
  }
  out.resize(kept);
  return out.empty() || out == "Off" ? "Yes" : out;
}

cos::Dict js_action(std::string_view script) {
  cos::Dict action;
  action.set("S", cos::Object::name("JavaScript"));
  action.set("JS", cos::Object(cos::PdfString::text(script)));
  return action;
}

} // namespace folvex_xfa::pdf

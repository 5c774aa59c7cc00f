// The real advances of the 14 standard fonts for fonts that name one without giving /Widths:
// which standard font a /BaseFont stands for, and the width of a code in it.
#include <algorithm>
#include <cctype>

#include "folvex/fonts/pdf.h"
#include "pdf_metrics_internal.h"
#include "standard_widths_table.h"
#include "text_utf8.h"

namespace folvex_fonts::pdf {
namespace {

std::string lower_without_spaces(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == ' ')
      continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

// The face's offset within its family of four (bold 1, italic 2), none for a style word the
// standard fonts lack (Narrow, Light, Black ...). Windows and PostScript names end the style in
// "MT" ("Arial-BoldMT", "TimesNewRomanPS-ItalicMT").
std::optional<std::uint8_t> style_of(std::string style) {
  if (style.ends_with("mt"))
    style.resize(style.size() - 2);
  if (style.empty() || style == "roman" || style == "regular")
    return 0;
  if (style == "bold")
    return 1;
  if (style == "italic" || style == "oblique")
    return 2;
  if (style == "bolditalic" || style == "boldoblique")
    return 3;
  return std::nullopt;
}

} // namespace

std::uint8_t standard_font_named(std::string_view name) {
  const std::string lower = lower_without_spaces(name);
  const std::size_t cut = std::min(lower.find(','), lower.find('-'));
  const std::string family = lower.substr(0, cut);
  const std::string style = cut == std::string::npos ? std::string() : lower.substr(cut + 1);
  if (family == "symbol" || family == "symbolmt")
    return style.empty() ? standard_symbol : none_standard;
  if (family == "zapfdingbats")
    return style.empty() ? standard_dingbats : none_standard;

  std::uint8_t first = 0;
  if (family == "helvetica" || family == "arial" || family == "arialmt") {
    first = 0;
  } else if (family == "times" || family == "timesnewroman" || family == "timesnewromanps" ||
             family == "timesnewromanpsmt") {
    first = 4;
  } else if (family == "courier" || family == "couriernew" || family == "couriernewps" ||
             family == "couriernewpsmt") {
    first = 8;
  } else {
    return none_standard;
  }
  const auto offset = style_of(style);
  return offset ? static_cast<std::uint8_t>(first + *offset) : none_standard;
}

std::optional<double> standard_width(std::uint8_t font, std::uint32_t code,
                                     const Unicode &unicode) {
  std::uint16_t units = tables::no_standard_width;
  if (font == standard_symbol || font == standard_dingbats) {
    if (code < 256)
      units = tables::standard_code_widths[font - standard_symbol][code];
  } else if (font < tables::standard_latin_row.size()) {
    // The glyph a code paints is the one its encoding names, so its text is that of the
    // encoding, not of /ToUnicode.
    const auto text = unicode.encoding_map.find(code);
    if (text == unicode.encoding_map.end() || text->second.empty())
      return std::nullopt;
    const utf8::Decoded d = utf8::decode_at(text->second, 0);
    if (d.length != text->second.size())
      return std::nullopt;
    const auto &chars = tables::standard_chars;
    const auto it = std::lower_bound(chars.begin(), chars.end(), d.c);
    if (it == chars.end() || *it != d.c)
      return std::nullopt;
    const auto &row = tables::standard_latin_widths[tables::standard_latin_row[font]];
    units = row[static_cast<std::size_t>(it - chars.begin())];
  }
  if (units == tables::no_standard_width)
    return std::nullopt;
  return units / 1000.0;
}

} // namespace folvex_fonts::pdf

// New documents from plain text: Helvetica lines wrapped at the text width, pages broken by
// line count and at form feeds.
#include <cmath>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/create/create.h"
#include "folvex/fonts/text.h"

namespace folvex_create {
namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

constexpr double margin = 72;
constexpr std::string_view page_break = "\f";

// Turkish letters WinAnsi lacks, given codes WinAnsi leaves unused, with the glyph each names
// and the base letter whose width it takes.
struct ExtraGlyph {
  char32_t c;
  // Goes both into the font's Differences and into the page's strings; the two agree because both
  // read this table.
  std::uint8_t code;
  std::string_view glyph;
  char base;
};
constexpr ExtraGlyph turkish_glyphs[] = {
    {0x011F, 0x81, "gbreve", 'g'},   {0x011E, 0x8D, "Gbreve", 'G'},
    {0x015F, 0x8F, "scedilla", 's'}, {0x015E, 0x90, "Scedilla", 'S'},
    {0x0131, 0x9D, "dotlessi", 'i'}, {0x0130, 0x7F, "Idotaccent", 'I'},
};

const ExtraGlyph *extra_glyph(char32_t c) {
  for (const auto &g : turkish_glyphs)
    if (g.c == c) return &g;
  return nullptr;
}

// The character at `at` (an ill-formed sequence counts as U+FFFD), `at` moved past it.
char32_t next_char(std::string_view s, std::size_t &at) {
  const auto d = folvex_cos::utf8::decode_at(s, at);
  at += d.length;
  return d.c;
}

// Replaces the extra letters by their base letters (for measuring) or leaves the text.
std::string with_base_letters(std::string_view s) {
  std::string out;
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t from = at;
    const char32_t c = next_char(s, at);
    if (const ExtraGlyph *g = extra_glyph(c)) out += g->base;
    else out.append(s.substr(from, at - from));
  }
  return out;
}

// WinAnsi bytes, the extra letters at their own codes when `extras`.
std::string line_bytes(std::string_view s, bool extras) {
  // The extra codes mean something just when the font carries the Differences array, so this flag
  // must be the one that built the font.
  if (!extras) return folvex_fonts::win_ansi(s);
  std::string out;
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t from = at;
    const char32_t c = next_char(s, at);
    if (const ExtraGlyph *g = extra_glyph(c)) out += static_cast<char>(g->code);
    else out += folvex_fonts::win_ansi(s.substr(from, at - from));
  }
  return out;
}

bool has_extra_letters(std::string_view s) {
  for (std::size_t at = 0; at < s.size();)
    if (extra_glyph(next_char(s, at))) return true;
  return false;
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  std::size_t at = 0;
  // `from` must not be empty: an empty match would leave `at` where it was and the loop would not
  // end. The search resumes after the match, so inserted text is not scanned again.
  for (std::size_t hit; (hit = s.find(from, at)) != std::string::npos; at = hit + from.size())
    out.append(s, at, hit - at).append(to);
  out.append(s, at);
  return out;
}

} // namespace

std::expected<folvex_cos::document::Document, CreateError>
from_text(std::string_view title, std::string_view text, double page_width, double page_height,
          double font_size) {
  // NaN, infinite, zero and negative sizes fall back to 11; the rest are clamped, so 2 becomes 4
  // and 100 becomes 72.
  const double size =
      std::isfinite(font_size) && font_size > 0 ? std::clamp(font_size, 4.0, 72.0) : 11.0;
  const double leading = 1.25 * size;
  // A page narrower than 180 points would leave less than 36; the floor keeps the wrap width
  // positive.
  const double text_width = std::max(page_width - 2 * margin, 36.0);
  // At size 11 on a page 792 high: leading 13.75, (792 − 144) / 13.75 = 47.1, so 47 lines.
  const double quotient = std::floor((page_height - 2 * margin) / leading);
  // Tested before the cast, since turning NaN, infinity or a negative double into size_t is
  // undefined. At least one line a page keeps the filling loop placing text on very short pages.
  const std::size_t per_page =
      std::isfinite(quotient) && quotient >= 1 ? static_cast<std::size_t>(quotient) : 1;

  const std::string normal = replace_all(replace_all(std::string(text), "\r\n", "\n"), "\t", "    ");
  // Decided once for the whole text, because the pages share one font object.
  const bool extras = has_extra_letters(normal);
  const folvex_fonts::WidthMeasure measure = [](std::string_view t, double s) {
    return folvex_fonts::helvetica_width(with_base_letters(t), s);
  };
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    const std::size_t ff = normal.find('\f', at);
    const std::string_view chunk =
        std::string_view(normal).substr(at, ff == std::string::npos ? std::string::npos : ff - at);
    for (auto &line : folvex_fonts::wrap_with(measure, chunk, size, text_width))
      lines.push_back(std::move(line));
    lines.emplace_back(page_break);
    if (ff == std::string::npos) break;
    at = ff + 1;
  }
  lines.pop_back();  // the marker after the last chunk
  // Starts with one page, so empty text still yields a document with a page.
  std::vector<std::vector<std::string>> pages(1);
  for (auto &line : lines) {
    if (line == page_break) {
      // Opens a page even when the current one is empty: two form feeds in a row leave a blank
      // page between them.
      pages.emplace_back();
    } else {
      // A full page is followed by a new one just when another line arrives, so text that fills a
      // page exactly adds no blank page.
      if (pages.back().size() >= per_page) pages.emplace_back();
      pages.back().push_back(std::move(line));
    }
  }

  auto doc = folvex_cos::document::Document::new_empty();
  Dict font;
  font.set("Type", Object::name("Font"));
  font.set("Subtype", Object::name("Type1"));
  font.set("BaseFont", Object::name("Helvetica"));
  if (extras) {
    Dict encoding;
    encoding.set("Type", Object::name("Encoding"));
    encoding.set("BaseEncoding", Object::name("WinAnsiEncoding"));
    Array differences;
    // Each code is written before its glyph name, 129 then gbreve, so the table's order does not
    // matter.
    for (const auto &g : turkish_glyphs) {
      differences.emplace_back(std::int64_t{g.code});
      differences.push_back(Object::name(g.glyph));
    }
    encoding.set("Differences", Object(std::move(differences)));
    font.set("Encoding", Object(std::move(encoding)));
  } else {
    font.set("Encoding", Object::name("WinAnsiEncoding"));
  }
  const auto font_ref = doc.add(Object(std::move(font)));
  for (const auto &page : pages) {
    // TL makes each T* step down by the leading. The first baseline sits one font size below the
    // top margin: 792 − 72 − 11 = 709.
    std::string content = fmt::format("BT /F1 {} Tf {:.3f} TL {} {:.3f} Td\n", size, leading,
                                      margin, page_height - margin - size);
    for (const auto &line : page)
      content += folvex_fonts::literal(line_bytes(line, extras)) + " Tj T*\n";
    content += "ET\n";
    Dict fonts;
    fonts.set("F1", Object(font_ref));
    Dict resources;
    resources.set("Font", Object(std::move(fonts)));
    if (auto added = add_page(doc, std::move(resources), std::move(content), page_width,
                              page_height);
        !added)
      return std::unexpected(added.error());
  }
  set_title(doc, title);
  return doc;
}

} // namespace folvex_create

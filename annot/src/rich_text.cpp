// The rich text (DS and RC) of a text box, written from its Contents, DA and Q.
#include <cmath>

#include <fmt/format.h>

#include "folvex/annot/appearance.h"
#include "folvex/annot/basics.h"
#include "folvex/annot/summary.h"

namespace folvex_annot {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::PdfString;

std::string rich_text_paragraph(std::string_view line) {
  // The caller cuts at line feeds only, so text with CR LF endings leaves a carriage return at the
  // end of each piece. It is dropped here and does not reach the markup.
  while (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  std::string escaped;
  escaped.reserve(line.size());
  // One pass over the source characters, so the ampersand of an entity just written is not escaped
  // a second time.
  for (const char c : line) {
    switch (c) {
    case '&': escaped += "&amp;"; break;
    case '<': escaped += "&lt;"; break;
    case '>': escaped += "&gt;"; break;
    case '"': escaped += "&quot;"; break;
    default: escaped.push_back(c);
    }
  }
  return fmt::format("<p dir=\"ltr\">{}</p>", escaped);
}

namespace {

std::string hex_colour(const Colour &colour) {
  std::string out = "#";
  for (const double c : colour) {
    // Each component is clamped to 0..1 and rounded to a byte: 1, 0.5, 0 becomes 255, 128, 0 and
    // so #FF8000.
    const double scaled = std::round(std::clamp(c, 0.0, 1.0) * 255);
    out += fmt::format("{:02X}", static_cast<unsigned>(std::min(scaled, 255.0)));
  }
  return out;
}

std::string_view alignment(const Dict &dict) {
  const Object *q = dict.get("Q");
  const auto value = q ? q->as_int() : std::nullopt;
  if (value == 1)
    return "center";
  if (value == 2)
    return "right";
  // Left is also the answer when Q is absent or holds another value.
  return "left";
}

} // namespace

// Reads Contents, DA and Q as they stand now, so call it after changing them. Any earlier DS and
// RC are replaced.
void rich_text(Dict &dict) {
  std::string text;
  if (const Object *contents = dict.get("Contents"))
    if (const auto *s = contents->as_string())
      text = s->to_text();
  const auto style = appearance::parse_da(dict);
  const std::string colour = hex_colour(style.colour);
  const std::string_view align = alignment(dict);
  const std::string size = n(style.size);

  std::string paragraphs;
  std::string_view rest = text;
  // Runs at least once, so empty text still gives one empty paragraph, and "a" followed by a line
  // feed gives two, the second empty.
  while (true) {
    const std::size_t cut = rest.find('\n');
    paragraphs += rich_text_paragraph(rest.substr(0, cut));
    if (cut == std::string_view::npos)
      break;
    rest.remove_prefix(cut + 1);
  }
  const std::string css = fmt::format(
      "font-size:{}pt;text-align:{};color:{};font-weight:normal;font-style:normal;"
      "font-family:Helvetica;font-stretch:normal",
      size, align, colour);
  // DS and RC are built from the same size, alignment and colour, so the two agree.
  dict.set("DS", Object(PdfString::text(
                     fmt::format("font: Helvetica {}pt; text-align:{}; color:{}", size, align,
                                 colour))));
  // The paragraphs were escaped one by one and go in as markup; escaping them here would turn
  // their tags into text.
  dict.set("RC", Object(PdfString::text(fmt::format(
                     "<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\" "
                     "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" "
                     "xfa:spec=\"2.0.2\" style=\"{}\">{}</body>",
                     css, paragraphs))));
}

} // namespace folvex_annot

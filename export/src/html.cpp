// The HTML writer: one self-contained page, headings kept, pictures as data URLs.
#include <fmt/format.h>

#include "folvex/export/writers.h"

namespace folvex_export {
namespace {

// Appends the item flow to one string, in order: paragraphs and headings, tables, pictures encoded
// within their own tags, and a rule for each page break. styled marks up a stretch of one style
// and runs_html a sequence of them, with colour_attribute adding any colour that is not black.
// styled does the escaping, so its callers pass raw text.
constexpr std::string_view page_style =
    "<style>body{max-width:46em;margin:2em auto;font-family:sans-serif;line-height:1.45}"
    "img{max-width:100%}hr{border:0;border-top:1px solid #ccc;margin:2em 0}"
    "table{border-collapse:collapse;margin:1em 0}"
    "td,th{border:1px solid #999;padding:1px 2px;vertical-align:top}</style>";

void base64(std::string &out, std::span<const std::uint8_t> data) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    // Three bytes form 24 bits, read as four digits of 6 bits: 77, 97, 110 give 19, 22, 5, 46,
    // which is "TWFu".
    const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    for (int shift : {18, 12, 6, 0})
      out += digits[(v >> shift) & 63];
  }
  const std::size_t rest = data.size() - i;
  if (rest == 0)
    return;
  // One byte left over gives two digits and two signs of padding, two bytes give three and one. A
  // lone 77 becomes "TQ==".
  const std::uint32_t v = (data[i] << 16) | (rest == 2 ? data[i + 1] << 8 : 0);
  out += digits[(v >> 18) & 63];
  out += digits[(v >> 12) & 63];
  out += rest == 2 ? digits[(v >> 6) & 63] : '=';
  out += '=';
}

std::string colour_attribute(double r, double g, double b) {
  const Rgb c = colour_bytes(r, g, b);
  return is_black(c) ? std::string() : fmt::format(" style=\"color:#{}\"", colour_hex(c));
}

std::string styled(std::string_view text, bool bold, bool italic, bool superscript = false) {
  // Escaping comes before the wrapping, or the tags added below would be escaped as well.
  std::string out = esc(text);
  if (superscript)
    out = fmt::format("<sup>{}</sup>", out);
  if (italic)
    out = fmt::format("<em>{}</em>", out);
  if (bold)
    out = fmt::format("<strong>{}</strong>", out);
  return out;
}

std::string runs_html(const std::vector<Run> &runs) {
  std::string out;
  for (const Run &r : runs) {
    const std::string own = colour_attribute(r.r, r.g, r.b);
    const std::string text = styled(r.text, r.bold, r.italic, r.superscript);
    out += own.empty() ? text : fmt::format("<span{}>{}</span>", own, text);
  }
  return out;
}

} // namespace

Bytes html(const std::vector<Page> &pages, std::string_view title) {
  const std::vector<Item> flow = items(pages);
  std::string out = fmt::format(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>{}</title>\n{}\n"
      "</head>\n<body>\n",
      esc(title), page_style);
  for (const Item &item : flow) {
    switch (item.kind) {
    case Item::Kind::Text: {
      const Block &b = *item.block;
      const std::string colour = colour_attribute(b.r, b.g, b.b);
      // The paragraph takes no colour here, because each run brings its own.
      if (item.level == 0 && !b.runs.empty())
        out += fmt::format("<p>{}</p>\n", runs_html(b.runs));
      else if (item.level == 0)
        out += fmt::format("<p{}>{}</p>\n", colour, styled(b.text, b.bold, b.italic));
      else // a heading is bold by its own nature
        out += fmt::format("<h{0}{1}>{2}</h{0}>\n", item.level, colour,
                           styled(b.text, false, b.italic));
      break;
    }
    case Item::Kind::Table:
      out += "<table>\n";
      for (const auto &row : item.table.rows) {
        out += "<tr>";
        for (const Cell &cell : row) {
          // The rowspan of the covering cell already fills this place; another td would push the
          // rest of the row to the right.
          if (cell.merged)
            continue; // the cell above covers it
          out += fmt::format(
              "<td{}{}{}>{}</td>", cell.span >= 2 ? fmt::format(" colspan=\"{}\"", cell.span) : "",
              cell.rows >= 2 ? fmt::format(" rowspan=\"{}\"", cell.rows) : "",
              colour_attribute(cell.r, cell.g, cell.b),
              cell.runs.empty() ? styled(cell.text, cell.bold, cell.italic) : runs_html(cell.runs));
        }
        out += "</tr>\n";
      }
      out += "</table>\n";
      break;
    case Item::Kind::Image:
      // Anything but "jpg" is declared as PNG, so a further picture format needs a case here.
      out += fmt::format("<p><img alt=\"\" src=\"data:{};base64,",
                         item.image->ext == "jpg" ? "image/jpeg" : "image/png");
      base64(out, item.image->data);
      out += "\"></p>\n";
      break;
    case Item::Kind::PageBreak:
      out += "<hr>\n";
      break;
    }
  }
  out += "</body>\n</html>\n";
  return Bytes(out.begin(), out.end());
}

} // namespace folvex_export

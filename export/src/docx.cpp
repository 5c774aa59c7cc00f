// The DOCX writer: the smallest WordprocessingML package a word processor opens, with direct run
// formatting, two heading styles, tables and inline pictures.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "folvex/cos/utf8.h"
#include "folvex/export/writers.h"
#include "folvex/export/zip.h"

namespace folvex_export {
namespace {

// Renders the pages as the XML parts of a ZIP package, each built as a string. docx flattens the
// pages into a flow of items, and document turns that flow into the body, collecting the pictures
// it meets in a list. A picture's place in that list gives both its relationship id and its media
// name, so the relationships and the picture entries are made after the body and from the same
// list. Tables go through docx_table, and their text, like that of paragraphs, through run_xml.
constexpr std::string_view xml_head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view ns_w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view ns_r =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view ns_rels = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view rel_type =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

constexpr double letter_width = 612, letter_height = 792; // points, with no page to follow
constexpr double emu_per_point = 12700;
constexpr double max_emu = 27273042316900; // the largest extent a drawing may state
constexpr double min_column_points = 20;
// Cell margins, left and right: a word processor's default of 5.4 points each side breaks short
// words in the narrow columns of a table that fits its page.
constexpr long cell_margin_twips = 30;
// 30 twips on each of the two sides, at 20 twips to the point, make 3 points.
constexpr double cell_margins_points = 2 * cell_margin_twips / 20.0;
// A letter's width as a share of its size, taken wide so that a word is never estimated
// narrower than a word processor sets it in the face it falls back on (DejaVu Sans, bold, is
// about 0.7 of its size a letter).
constexpr double letter_width_share = 0.72;
constexpr std::string_view too_large = "the document is too large for a DOCX file";

struct Geometry {
  long width, height, margin_x, margin_y;
  double text_width; // points
};

// The first page's size serves the whole document, in twips. On 612 by 792 points the page is
// 12240 by 15840; an eighth of either side exceeds 1440, so both margins stop at that inch, and
// text_width is (12240 - 2880) / 20 = 468 points. Smaller pages get margins of an eighth.
Geometry geometry(const std::vector<Page> &pages) {
  const double w = pages.empty() ? letter_width : pages.front().width;
  const double h = pages.empty() ? letter_height : pages.front().height;
  Geometry g{};
  g.width = round_within(w * 20, min_twips, max_twips, static_cast<long>(letter_width * 20));
  g.height = round_within(h * 20, min_twips, max_twips, static_cast<long>(letter_height * 20));
  g.margin_x = std::min(g.width / 8, 1440L);
  g.margin_y = std::min(g.height / 8, 1440L);
  g.text_width = static_cast<double>(g.width - 2 * g.margin_x) / 20;
  return g;
}

std::string content_types() {
  return fmt::format(
      "{}<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "<Override PartName=\"/word/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
      "<Override PartName=\"/docProps/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
      "</Types>",
      xml_head);
}

std::string package_rels() {
  return fmt::format(
      "{}<Relationships xmlns=\"{}\">"
      "<Relationship Id=\"rId1\" Type=\"{}officeDocument\" Target=\"word/document.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
      "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
      "</Relationships>",
      xml_head, ns_rels, rel_type);
}

std::string core(std::string_view title) {
  return fmt::format(
      "{}<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
      "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>{}</dc:title>"
      "</cp:coreProperties>",
      xml_head, esc(title));
}

// The style id must match the name document writes into w:pStyle. Outline levels count from 0,
// hence level - 1, and the spacing is in twips, so 240 is 12 points. keepNext holds a heading on
// the page of the paragraph after it. No size is set here, because run_xml states one on each run.
std::string heading_style(int level, int before) {
  return fmt::format(
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading{0}\"><w:name w:val=\"heading {0}\"/>"
      "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:pPr><w:keepNext/>"
      "<w:spacing w:before=\"{1}\"/><w:outlineLvl w:val=\"{2}\"/></w:pPr><w:rPr><w:b/></w:rPr>"
      "</w:style>",
      level, before, level - 1);
}

// Two heading styles are enough because level_of gives levels 0 to 2, and 0 is plain text in the
// default style. A further level would need its own style here.
std::string styles() {
  return fmt::format(
      "{}<w:styles xmlns:w=\"{}\"><w:style w:type=\"paragraph\" w:default=\"1\" "
      "w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"120\"/>"
      "</w:pPr></w:style>{}{}</w:styles>",
      xml_head, ns_w, heading_style(1, 240), heading_style(2, 200));
}

// n counts from 1. The relationship target and the archive entry both take the name from here, so
// that they cannot drift apart.
std::string image_name(std::size_t n, const Image &image) {
  return fmt::format("image{}.{}", n, image.ext);
}

std::string document_rels(const std::vector<const Image *> &images) {
  std::string out =
      fmt::format("{}<Relationships xmlns=\"{}\"><Relationship Id=\"rIdStyles\" Type=\"{}styles\" "
                  "Target=\"styles.xml\"/>",
                  xml_head, ns_rels, rel_type);
  // Entry i gets the id i + 1, the same number document passed to drawing when it put the picture
  // in the list. Reordering the list in between would show the wrong pictures.
  for (std::size_t i = 0; i < images.size(); ++i)
    out += fmt::format("<Relationship Id=\"rIdImg{}\" Type=\"{}image\" Target=\"media/{}\"/>",
                       i + 1, rel_type, image_name(i + 1, *images[i]));
  return out + "</Relationships>";
}

// A side of the picture in points: at least 1, and a number even when the box is not.
double picture_side(double from, double to) {
  const double d = to - from;
  // A NaN or infinite difference fails the first test, and a reversed or empty box the second. The
  // result is never 0, so drawing can divide by it.
  return std::isfinite(d) && d > 1 ? d : 1;
}

std::string drawing(std::size_t n, const Image &image, double text_width) {
  const double w = picture_side(image.x0, image.x1);
  const double h = picture_side(image.y0, image.y1);
  // One factor serves both sides, which keeps the proportions. A picture of 936 by 400 points on a
  // text width of 468 gets s = 0.5 and is set at 468 by 200, or 5943600 by 2540000 EMU.
  const double s = std::min(text_width / w, 1.0); // reduced to the text width, never enlarged
  const auto emu = [&](double side) {
    // The cap is applied while the value is still a double, since converting one too large for the
    // integer type is undefined behaviour.
    return static_cast<long long>(std::min(side * s * emu_per_point, max_emu));
  };
  const long long cx = emu(w), cy = emu(h);
  const std::string name = image_name(n, image);
  // The extent is stated twice, for the inline frame and for the picture's own shape, and both
  // must agree. n keeps the drawing ids distinct and names the relationship that leads to the
  // media file.
  return fmt::format(
      "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"{0}\" cy=\"{1}\"/>"
      "<wp:docPr id=\"{2}\" name=\"Picture {2}\"/>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:nvPicPr><pic:cNvPr id=\"{2}\" name=\"{3}\"/><pic:cNvPicPr/></pic:nvPicPr>"
      "<pic:blipFill><a:blip r:embed=\"rIdImg{2}\"/><a:stretch><a:fillRect/></a:stretch>"
      "</pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"{0}\" cy=\"{1}\"/>"
      "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
      "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>",
      cx, cy, n, name);
}

// Besides returning the body, this appends each picture to images in the order of the flow. The
// list holds pointers into the caller's pages, which must stay alive until the archive has its
// pictures.
std::string document(const std::vector<Item> &flow, const Geometry &g,
                     std::vector<const Image *> &images) {
  std::string out = fmt::format(
      "{}<w:document xmlns:w=\"{}\" xmlns:r=\"{}\" xmlns:wp=\"http://schemas.openxmlformats.org/"
      "drawingml/2006/wordprocessingDrawing\"><w:body>",
      xml_head, ns_w, ns_r);
  bool after_table = false;
  for (const Item &item : flow) {
    switch (item.kind) {
    case Item::Kind::Text: {
      const Block &b = *item.block;
      const std::string style =
          item.level == 0
              ? std::string()
              : fmt::format("<w:pPr><w:pStyle w:val=\"Heading{}\"/></w:pPr>", item.level);
      std::string runs;
      // A heading is set as one run from the block's own text and style, even if the block has
      // runs, so differences within it, such as a superscript, are dropped. If the block is not
      // bold, the heading style still makes it so.
      if (b.runs.empty() || item.level != 0)
        runs = run_xml(b.text, b.bold, b.italic, colour_bytes(b.r, b.g, b.b), b.size);
      else
        for (const Run &r : b.runs)
          runs +=
              run_xml(r.text, r.bold, r.italic, colour_bytes(r.r, r.g, r.b), r.size, r.superscript);
      out += fmt::format("<w:p>{}{}</w:p>", style, runs);
      break;
    }
    case Item::Kind::Table:
      if (after_table)
        out += "<w:p/>"; // two tables touching would merge into one
      out += docx_table(item.table);
      break;
    case Item::Kind::Image:
      // The picture goes into the list first, so that the size passed to drawing is its number
      // counted from 1.
      images.push_back(item.image);
      out += drawing(images.size(), *item.image, g.text_width);
      break;
    case Item::Kind::PageBreak:
      out += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
      break;
    }
    // Text, pictures and page breaks each write a paragraph, which is enough to separate two
    // tables; only a table directly after another, or at the end, needs an empty one.
    after_table = item.kind == Item::Kind::Table;
  }
  if (after_table)
    out += "<w:p/>"; // a body may not end in a table
  // The section properties close the body and apply to all of it. Header and footer stand at half
  // the vertical margin, 720 twips for a margin of 1440.
  out +=
      fmt::format("<w:sectPr><w:pgSz w:w=\"{}\" w:h=\"{}\"/><w:pgMar w:top=\"{}\" w:right=\"{}\" "
                  "w:bottom=\"{}\" w:left=\"{}\" w:header=\"{}\" w:footer=\"{}\" w:gutter=\"0\"/>"
                  "</w:sectPr></w:body></w:document>",
                  g.width, g.height, g.margin_y, g.margin_x, g.margin_y, g.margin_x, g.margin_y / 2,
                  g.margin_y / 2);
  return out;
}

// A view without a copy: the text must outlive its use. The temporary strings docx passes live
// until their add call returns.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

// The width in points of the longest word of each column's one-column cells, at the cell's size.
std::vector<double> longest_words(const Table &table) {
  std::vector<double> out(table.columns.size(), 0);
  for (const auto &row : table.rows) {
    std::size_t k = 0;
    for (const Cell &cell : row) {
      if (k < out.size() && cell.span == 1 && std::isfinite(cell.size)) {
        std::size_t longest = 0, length = 0;
        // Letters are counted as code points, not bytes, so accented text is not overestimated.
        // Only a plain space ends a word: "net total" has a longest word of 5 letters, which at
        // size 10 is estimated at 5 * 0.72 * 10 = 36 points.
        folvex_cos::utf8::for_each(cell.text, [&](char32_t c, std::size_t, std::size_t) {
          length = c == U' ' ? 0 : length + 1;
          longest = std::max(longest, length);
        });
        // The clamp counts a negative size as 0 and keeps a huge one from blowing up the column.
        out[k] = std::max(out[k], static_cast<double>(longest) * letter_width_share *
                                      std::clamp(cell.size, 0.0, 1000.0));
      }
      // Skipped cells move the position on too, and by at least one column, or later words would
      // be charged to the wrong column.
      k += static_cast<std::size_t>(std::max(cell.span, 1));
    }
  }
  return out;
}

// The runs, when there are any, replace the cell's plain text and style; writing both would double
// the text.
std::string cell_runs(const Cell &cell) {
  if (cell.runs.empty())
    return run_xml(cell.text, cell.bold, cell.italic, colour_bytes(cell.r, cell.g, cell.b),
                   cell.size);
  std::string out;
  for (const Run &r : cell.runs)
    out += run_xml(r.text, r.bold, r.italic, colour_bytes(r.r, r.g, r.b), r.size, r.superscript);
  return out;
}

} // namespace

// The properties are added in the order the schema lists them, so a new one has to go in its
// place. w:sz counts half points. xml:space keeps blanks at the ends of the text, such as the one
// add_block puts at the end of a run before the next; without it words would run together.
std::string run_xml(std::string_view text, bool bold, bool italic, Rgb colour, double size,
                    bool superscript) {
  std::string props;
  if (bold)
    props += "<w:b/>";
  if (italic)
    props += "<w:i/>";
  if (!is_black(colour))
    props += fmt::format("<w:color w:val=\"{}\"/>", colour_hex(colour));
  props += fmt::format("<w:sz w:val=\"{}\"/>", half_points(size));
  if (superscript)
    props += "<w:vertAlign w:val=\"superscript\"/>";
  return fmt::format("<w:r><w:rPr>{}</w:rPr><w:t xml:space=\"preserve\">{}</w:t></w:r>", props,
                     esc(text));
}

// Column widths are settled first, so that the grid and the cells below draw on the same numbers.
// Each row then walks the columns by its cells' spans.
std::string docx_table(const Table &table) {
  const std::size_t c = table.columns.size();
  const std::vector<double> words = longest_words(table);
  std::vector<long> widths;
  for (std::size_t k = 0; k < c; ++k) {
    const double next = k + 1 < c ? table.columns[k + 1] : table.right;
    // A column is at least as wide as its widest text, and its longest word, in the cell's
    // margins.
    const double content =
        k < table.ends.size() ? table.ends[k] - table.columns[k] + cell_margins_points : 0;
    // With columns at 100 and 160, text ending at 158 and a longest word of 43.2 points, the
    // choices are 60, 58 + 3 = 61 and 46.2. The column gets 61 points, or 1220 twips.
    const double d = std::max({next - table.columns[k], content, words[k] + cell_margins_points});
    widths.push_back(round_within(std::max(d, min_column_points) * 20, 0, max_twips,
                                  static_cast<long>(min_column_points * 20)));
  }
  std::string out = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
  for (std::string_view side : {"top", "left", "bottom", "right", "insideH", "insideV"})
    out +=
        fmt::format("<w:{} w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"999999\"/>", side);
  out += fmt::format("</w:tblBorders><w:tblCellMar><w:left w:w=\"{0}\" w:type=\"dxa\"/>"
                     "<w:right w:w=\"{0}\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>",
                     cell_margin_twips);
  for (long w : widths)
    out += fmt::format("<w:gridCol w:w=\"{}\"/>", w);
  out += "</w:tblGrid>";
  for (const auto &row : table.rows) {
    out += "<w:tr>";
    std::size_t start = 0;
    for (const Cell &cell : row) {
      const std::size_t span = static_cast<std::size_t>(std::max(cell.span, 1));
      long width = 0;
      // The sum stops at the last column, so a span reaching past it cannot read beyond widths.
      for (std::size_t k = start; k < std::min(start + span, c); ++k)
        width += widths[k];
      const std::string grid_span =
          span >= 2 ? fmt::format("<w:gridSpan w:val=\"{}\"/>", span) : std::string();
      // A cell covering rows starts a vertical merge the cells under it continue.
      const std::string_view merge = cell.merged && cell.rows <= 1 ? "<w:vMerge/>"
                                     : cell.rows > 1               ? "<w:vMerge w:val=\"restart\"/>"
                                                                   : "";
      const std::string_view middle = cell.rows > 1 ? "<w:vAlign w:val=\"center\"/>" : "";
      // A continuing cell still has to be present in its row, with the empty paragraph each cell
      // requires, but its text is not written. A cell with rows above 1 counts as the start of a
      // merge even if it is also marked merged.
      if (cell.merged && cell.rows <= 1)
        out += fmt::format(
            "<w:tc><w:tcPr><w:tcW w:w=\"{}\" w:type=\"dxa\"/>{}{}</w:tcPr><w:p/></w:tc>", width,
            grid_span, merge);
      else
        out += fmt::format(
            "<w:tc><w:tcPr><w:tcW w:w=\"{}\" w:type=\"dxa\"/>{}{}{}</w:tcPr><w:p>{}</w:p></w:tc>",
            width, grid_span, merge, middle, cell_runs(cell));
      start += span;
    }
    // Rows may be short: row_cells drops empty cells at the end of a row that has a spanning one.
    // A title over 2 of 4 columns gets two empty cells here, filling the grid.
    for (; start < c; ++start)
      out += "<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr><w:p/></w:tc>";
    out += "</w:tr>";
  }
  return out + "</w:tbl>";
}

std::expected<Bytes, ExportError> docx(const std::vector<Page> &pages, std::string_view title) {
  const std::vector<Item> flow = items(pages);
  const Geometry g = geometry(pages);
  std::vector<const Image *> images;
  const std::string body = document(flow, g, images);
  // Past the 16-bit entry count the archive cannot be written; stop before building it.
  if (images.size() + 6 > zip::max_entries)
    return std::unexpected(ExportError{std::string(too_large)});
  zip::Zip archive;
  archive.add("[Content_Types].xml", bytes_of(content_types()), true);
  archive.add("_rels/.rels", bytes_of(package_rels()), true);
  archive.add("docProps/core.xml", bytes_of(core(title)), true);
  archive.add("word/document.xml", bytes_of(body), true);
  archive.add("word/styles.xml", bytes_of(styles()), true);
  archive.add("word/_rels/document.xml.rels", bytes_of(document_rels(images)), true);
  for (std::size_t i = 0; i < images.size(); ++i) {
    archive.add(fmt::format("word/media/{}", image_name(i + 1, *images[i])), images[i]->data,
                false);
    if (!archive.fits())
      break; // no use copying more pictures into an archive that is lost
  }
  Bytes out = archive.finish();
  // Asked again after finish, since a document without pictures never reaches the check in the
  // loop.
  if (!archive.fits())
    return std::unexpected(ExportError{std::string(too_large)});
  return out;
}

} // namespace folvex_export

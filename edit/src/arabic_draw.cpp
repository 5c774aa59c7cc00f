// Drawing laid-out Arabic lines: every distinct shaped cluster becomes one glyph of a Type3 font
// built from the face's outlines (240 to a font, one-byte codes 1..240), with a ToUnicode map so
// that text extraction gives back the characters; each cluster is placed by its own text matrix.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "arabic_common.h"
#include "folvex/cos/utf8.h"
#include "folvex/edit/added_arabic.h"
#include "folvex/edit/placement.h"
#include "folvex/fonts/text.h"

namespace folvex_edit::added {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_cos::object::Stream;
using folvex_fonts::arabic::ShapedCluster;

namespace {

// Clusters share one glyph procedure only if their text, advance and every glyph id and offset
// match exactly. The text counts because a code has a single ToUnicode entry: two clusters that
// look alike but stand for different characters need separate codes. The numbers are compared
// without tolerance, so a tiny difference costs an extra glyph but never gives a wrong shape.
bool draw_same_cluster(const ShapedCluster& a, const ShapedCluster& b) {
  if (a.text != b.text || a.advance != b.advance || a.glyphs.size() != b.glyphs.size())
    return false;
  for (std::size_t i = 0; i < a.glyphs.size(); ++i)
    if (a.glyphs[i].glyph != b.glyphs[i].glyph || a.glyphs[i].x != b.glyphs[i].x ||
        a.glyphs[i].y != b.glyphs[i].y)
      return false;
  return true;
}

// The distinct clusters in order of first use, and each line's clusters as table indices.
struct DrawTable {
  // These point into the caller's laid-out lines, which must stay alive and unmoved while the
  // table is in use.
  std::vector<const ShapedCluster*> clusters;
  // Returns the index of an equal cluster, or appends this one. Nothing is removed or reordered,
  // so an index stays valid once given out. The search is linear in the number of distinct
  // clusters.
  std::size_t index_of(const ShapedCluster& cluster) {
    for (std::size_t i = 0; i < clusters.size(); ++i)
      if (draw_same_cluster(*clusters[i], cluster)) return i;
    clusters.push_back(&cluster);
    return clusters.size() - 1;
  }
};

struct DrawBox {
  // All zeros is the box of a cluster without contours, such as a space, and also where the font
  // box in draw_font starts.
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

ObjRef draw_stream(folvex_cos::document::Document& document, Dict dict, const std::string& data) {
  return document.add(Object(Stream::flate(
      std::move(dict),
      std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()))));
}

std::string draw_utf16_hex(std::string_view text) { return folvex_fonts::utf16_hex(text); }

// The glyph procedure of one cluster and its box (thousandths of an em, rounded outwards).
std::pair<std::string, DrawBox> draw_procedure(
    const ShapedCluster& cluster,
    const std::map<std::uint32_t, folvex_fonts::script::GlyphOutline>& outlines) {
  // Stays empty until a glyph with contours comes, so that a box lying off the origin isn't
  // stretched to take in (0, 0).
  std::optional<DrawBox> box;
  std::string path;
  for (const auto& glyph : cluster.glyphs) {
    // at() throws for an unknown glyph, so the outlines of every cluster in the table must be
    // loaded beforehand, as draw_laid_arabic does.
    const auto& outline = outlines.at(glyph.glyph);
    if (outline.contours.empty()) continue;
    // Outlines and offsets are in ems, and the FontMatrix of 0.001 in draw_font undoes the factor
    // of 1000. An edge at 0.25 in a glyph placed at 0.1 becomes 350.
    const DrawBox moved{(outline.min_x + glyph.x) * 1000, (outline.min_y + glyph.y) * 1000,
                        (outline.max_x + glyph.x) * 1000, (outline.max_y + glyph.y) * 1000};
    if (!box) {
      box = moved;
    } else {
      box->min_x = std::min(box->min_x, moved.min_x);
      box->min_y = std::min(box->min_y, moved.min_y);
      box->max_x = std::max(box->max_x, moved.max_x);
      box->max_y = std::max(box->max_y, moved.max_y);
    }
    // A contour is a closed polygon: its first point is the "m", the others are "l", and "h"
    // closes it. The glyph's offset goes into every point because all glyphs of the cluster share
    // one path.
    for (const auto& contour : outline.contours) {
      for (std::size_t i = 0; i < contour.size(); ++i)
        path += fmt::format("{} {} {}\n", n((contour[i].x + glyph.x) * 1000),
                            n((contour[i].y + glyph.y) * 1000), i == 0 ? "m" : "l");
      path += "h\n";
    }
  }
  DrawBox rounded;
  // A box from 12.3 to 567.1 becomes 12 to 568, so rounding can't cut off ink.
  if (box)
    rounded = {std::floor(box->min_x), std::floor(box->min_y), std::ceil(box->max_x),
               std::ceil(box->max_y)};
  // "d1" has to come first in the procedure. It declares the advance and the box, and it makes the
  // glyph take the text's fill colour, which is why no colour is set here.
  std::string out = fmt::format("{} 0 {} {} {} {} d1\n", n(cluster.advance * 1000),
                                n(rounded.min_x), n(rounded.min_y), n(rounded.max_x),
                                n(rounded.max_y));
  out += path;
  // One fill paints all contours together, so that inner contours can cut holes by the nonzero
  // winding rule. A cluster without a path keeps just its "d1" line and still has a code, a width
  // and its text.
  if (!path.empty()) out += "f\n";
  return {std::move(out), rounded};
}

// A bfchar block may hold at most 100 entries; 240 entries make blocks of 100, 100 and 40.
constexpr std::size_t draw_entries_per_block = 100;

// Expects complete "<code> <utf16>" lines, each with its own newline. With no entries the map has
// no bfchar block at all.
std::string draw_to_unicode(const std::vector<std::string>& entries) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapType 2 def\n"
      "1 begincodespacerange\n<01> <FF>\nendcodespacerange\n";
  for (std::size_t start = 0; start < entries.size(); start += draw_entries_per_block) {
    const std::size_t end = std::min(entries.size(), start + draw_entries_per_block);
    std::string block;
    for (std::size_t i = start; i < end; ++i) block += entries[i];
    out += fmt::format("{} beginbfchar\n{}endbfchar\n", end - start, block);
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

// One Type3 font of the clusters [first, last) of the table; its reference.
ObjRef draw_font(folvex_cos::document::Document& document, const DrawTable& table,
                 std::size_t first, std::size_t last,
                 const std::map<std::uint32_t, folvex_fonts::script::GlyphOutline>& outlines) {
  DrawBox font_box;
  // The leading 1 in Differences gives the names that follow the codes 1, 2, 3 and so on, so names
  // must be added in code order.
  Array widths, differences{Object(std::int64_t{1})};
  Dict procs;
  std::vector<std::string> entries;
  for (std::size_t i = first; i < last; ++i) {
    const ShapedCluster& cluster = *table.clusters[i];
    const std::size_t code = i - first + 1;
    auto [procedure, box] = draw_procedure(cluster, outlines);
    const std::string glyph_name = fmt::format("g{:02X}", code);
    procs.set(glyph_name, Object(draw_stream(document, {}, procedure)));
    differences.push_back(Object::name(glyph_name));
    // Rounding here doesn't shift the drawing, because draw_laid_arabic sets the position anew for
    // every cluster from the unrounded advance.
    widths.emplace_back(std::round(cluster.advance * 1000));
    if (!cluster.text.empty())
      entries.push_back(fmt::format("<{:02X}> <{}>\n", code, draw_utf16_hex(cluster.text)));
    font_box.min_x = std::min(font_box.min_x, box.min_x);
    font_box.min_y = std::min(font_box.min_y, box.min_y);
    font_box.max_x = std::max(font_box.max_x, box.max_x);
    font_box.max_y = std::max(font_box.max_y, box.max_y);
  }
  const ObjRef to_unicode = draw_stream(document, {}, draw_to_unicode(entries));
  Dict descriptor;
  descriptor.set("Type", Object::name("FontDescriptor"));
  descriptor.set("FontName", Object::name("Arabic"));
  descriptor.set("FontFamily", Object::string("Arabic"));
  descriptor.set("Flags", Object(std::int64_t{4}));
  descriptor.set("ItalicAngle", Object(std::int64_t{0}));
  const ObjRef descriptor_ref = document.add(Object(std::move(descriptor)));
  Dict encoding;
  encoding.set("Type", Object::name("Encoding"));
  encoding.set("Differences", Object(std::move(differences)));
  Dict font;
  font.set("Type", Object::name("Font"));
  font.set("Subtype", Object::name("Type3"));
  font.set("FontDescriptor", Object(descriptor_ref));
  font.set("FontBBox", Object(Array{Object(font_box.min_x), Object(font_box.min_y),
                                    Object(font_box.max_x), Object(font_box.max_y)}));
  font.set("FontMatrix", Object(Array{Object(0.001), Object(0.0), Object(0.0), Object(0.001),
                                      Object(0.0), Object(0.0)}));
  font.set("FirstChar", Object(std::int64_t{1}));
  // The codes have no gaps, so Widths holds exactly one entry for each code from FirstChar to
  // LastChar.
  font.set("LastChar", Object(static_cast<std::int64_t>(last - first)));
  font.set("Widths", Object(std::move(widths)));
  font.set("Encoding", Object(std::move(encoding)));
  font.set("CharProcs", Object(std::move(procs)));
  font.set("ToUnicode", Object(to_unicode));
  return document.add(Object(std::move(font)));
}

// Counts U+0020 only. In UTF-8 that byte is never part of a longer character, so counting bytes is
// enough.
std::size_t draw_spaces(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
}

}  // namespace

// Works in two passes: the first gathers the distinct clusters and builds their fonts, the second
// writes the text object. The only error return comes while outlines are loaded, before fonts are
// added to the document or anything is appended to the content.
std::expected<void, EditError> draw_laid_arabic(folvex_cos::document::Document& document,
                                                const Text& text,
                                                const std::vector<LaidLine>& lines,
                                                const Dict& page_fonts, Dict& item_fonts,
                                                std::string& content) {
  // The standard font's resource name, with the hyphens of the base font's name left out. It is
  // only referred to here, not added to item_fonts, so the resource must be provided under the
  // same name elsewhere.
  std::string standard = "QvF";
  for (char c : base_font(text.family, text.bold, text.italic))
    if (c != '-') standard += c;
  const Rect& r = text.rect;
  const double left = std::min(r[0], r[2]), right = std::max(r[0], r[2]);
  const double top = std::max(r[1], r[3]), box_width = right - left;

  DrawTable table;
  std::vector<std::vector<std::size_t>> indices;  // per line, its Arabic clusters in order
  for (const auto& line : lines) {
    auto& line_indices = indices.emplace_back();
    for (const auto& piece : line.pieces)
      if (const auto* arabic = std::get_if<ArabicPiece>(&piece))
        for (const auto& cluster : arabic->clusters) line_indices.push_back(table.index_of(cluster));
  }
  std::map<std::uint32_t, folvex_fonts::script::GlyphOutline> outlines;
  for (const ShapedCluster* cluster : table.clusters)
    for (const auto& glyph : cluster->glyphs) {
      if (outlines.contains(glyph.glyph)) continue;
      auto outline = folvex_fonts::arabic::arabic_glyph(glyph.glyph);
      if (!outline) return std::unexpected(arabic_failure(outline.error(), cluster->text));
      outlines.emplace(glyph.glyph, std::move(*outline));
    }

  // A new name must clash neither with the page's fonts nor with the item's. If QvAr12 is taken,
  // QvAr12_1 is tried next, then QvAr12_2.
  std::set<std::string> in_use;
  for (const auto& entry : page_fonts.iter()) in_use.insert(entry.key);
  for (const auto& entry : item_fonts.iter()) in_use.insert(entry.key);
  std::vector<std::string> font_names;
  for (std::size_t first = 0; first < table.clusters.size(); first += arabic_font_clusters) {
    const std::size_t last = std::min(table.clusters.size(), first + arabic_font_clusters);
    const ObjRef font = draw_font(document, table, first, last, outlines);
    std::string name = fmt::format("QvAr{}", font.num);
    for (std::size_t k = 1; in_use.contains(name); ++k) name = fmt::format("QvAr{}_{}", font.num, k);
    in_use.insert(name);
    item_fonts.set(name, Object(font));
    font_names.push_back(std::move(name));
  }

  content += fmt::format("BT {}\n", rgb(text.color[0], text.color[1], text.color[2]));
  // The font set last, so that a run of clusters from one font writes a single "Tf".
  std::optional<std::string> selected;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LaidLine& line = lines[i];
    const std::size_t s = draw_spaces(line.text);
    const double w = line.width;
    // Justifying shares the free width among the spaces: a box of 200, a line of 170 and 6 spaces
    // give 5 for each. The last line and lines without spaces get none, and a line wider than the
    // box gets 0, not a negative amount.
    const double tw = text.align == 3 && s > 0 && i + 1 < lines.size()
                          ? std::max(box_width - w, 0.0) / static_cast<double>(s)
                          : 0;
    double x = left;
    if (text.align == 1) x = left + (box_width - w) * 0.5;
    if (text.align == 2) x = right - w;
    // A widened right-to-left line still starts at the left edge, but its unstretched last line
    // ends at the right edge.
    if (text.align == 3 && line.rtl) x = right - w - static_cast<double>(s) * tw;
    // At size 10 and a top of 700, the baselines are 690.5, 678.5 and so on. Empty lines count
    // too, as i is the line's index.
    const double y = top - text.size * (0.95 + 1.2 * static_cast<double>(i));
    std::size_t next = 0;
    for (const auto& piece : line.pieces) {
      if (const auto* arabic = std::get_if<ArabicPiece>(&piece)) {
        for (const auto& cluster : arabic->clusters) {
          // Must visit the clusters in the same order as the pass that filled indices, or wrong
          // glyphs are drawn.
          const std::size_t index = indices[i][next++];
          const std::string& font = font_names[index / arabic_font_clusters];
          if (selected != font) {
            content += fmt::format("/{} {} Tf ", font, n(text.size));
            selected = font;
          }
          // Index 239 is code 240 of the first font; index 240 is code 1 of the second.
          const std::string code(1, static_cast<char>(index % arabic_font_clusters + 1));
          content += fmt::format("1 0 0 1 {} {} Tm {} Tj\n", n(x), n(y),
                                 folvex_fonts::literal(code));
          x += text.size * cluster.advance + (cluster.text == " " ? tw : 0);
        }
        continue;
      }
      const auto& latin = std::get<LatinPiece>(piece);
      // "Tw" widens the spaces inside this string, and x below grows by the same amount. It stays
      // in force for later Arabic clusters, but can't move them since each has its own "Tm".
      content += fmt::format("/{} {} Tf {} Tw 1 0 0 1 {} {} Tm {} Tj\n", standard, n(text.size),
                             n(tw), n(x), n(y),
                             folvex_fonts::literal(folvex_fonts::win_ansi(latin.text)));
      selected = standard;
      x += latin_width(text, latin.text) + tw * static_cast<double>(draw_spaces(latin.text));
    }
  }
  content += "ET\n";
  return {};
}

}  // namespace folvex_edit::added

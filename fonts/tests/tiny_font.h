/*
 * Serialises a plain description of a font into the bytes of an sfnt file. The build function
 * writes the outlines and their offsets first, collecting the extremes and counts that the header
 * tables then need, and finishes with the sorted table directory followed by the table data. Small
 * shape helpers supply contours for the glyphs, while the detail namespace holds the byte writer
 * and the encoders for one glyph and for the character map. All state lives in the recipe and in
 * local writers, so calls don't affect one another.
 */
#pragma once
// Builds small TrueType fonts in memory, so that tests control every glyph, advance, metric and
// character-map entry (point counts, contour counts, advances beyond the limits, symbol maps).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tiny_font {

// Absolute position in font units; glyph_data turns it into the deltas that the file stores.
struct GlyphPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool on_curve = true;
};

struct Glyph {
  std::vector<std::vector<GlyphPoint>> contours;  // none: a glyph without an outline
  std::uint16_t advance = 500;
};

// A glyph's position in the list is its glyph index, which the character map refers to. The
// indices in the map are not compared with the number of glyphs.
struct Recipe {
  std::uint32_t sfnt_version = 0x00010000;  // or 'true'
  std::uint16_t units_per_em = 1000;
  std::int16_t ascent = 800;
  std::int16_t descent = -200;
  std::optional<std::int16_t> cap_height;               // an OS/2 table (version 2) only when set
  bool symbol_map = false;                              // a (3, 0) map instead of (3, 1)
  bool char_map = true;                                 // no cmap table at all when false
  std::vector<Glyph> glyphs;                            // glyph 0 is .notdef
  std::vector<std::pair<char32_t, std::uint16_t>> map;  // character (BMP) -> glyph
};

// A closed box from (x0, y0) to (x1, y1), counter-clockwise.
inline std::vector<GlyphPoint> box(std::int16_t x0, std::int16_t y0, std::int16_t x1,
                                   std::int16_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A contour of n on-curve points on a zigzag, none equal to the first.
inline std::vector<GlyphPoint> zigzag(int n) {
  // The x coordinate repeats after 1000 points, so y rises by one per thousand: point 0 is (0, 1)
  // and point 1000 is (0, 2).
  std::vector<GlyphPoint> c;
  for (int i = 0; i < n; ++i) {
    c.push_back({static_cast<std::int16_t>(i % 1000),
                 static_cast<std::int16_t>(1 + (i % 2) * 100 + i / 1000)});
  }
  return c;
}

// n small triangles side by side.
inline std::vector<std::vector<GlyphPoint>> triangles(int n) {
  // Triangles start 3 units apart and are 2 wide, leaving a gap of one. The coordinates fit 16
  // bits up to n = 10,922, whose last triangle ends at x = 32,765.
  std::vector<std::vector<GlyphPoint>> out;
  for (int i = 0; i < n; ++i) {
    const auto x = static_cast<std::int16_t>(i * 3);
    out.push_back({{x, 0}, {static_cast<std::int16_t>(x + 2), 0}, {x, 2}});
  }
  return out;
}

namespace detail {

// Appends big-endian numbers, the byte order of sfnt files, whatever the host uses. Values wider
// than their field keep just the low bits.
class Writer {
 public:
  std::string bytes;
  void u8(unsigned v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
  void u16(unsigned v) {
    u8(v >> 8);
    u8(v);
  }
  // Writes two's complement: -200 becomes 0xFF38.
  void i16(int v) { u16(static_cast<unsigned>(v) & 0xFFFF); }
  void u32(std::uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  }
  void zeros(std::size_t n) { bytes.append(n, '\0'); }
  void pad4() {
    while (bytes.size() % 4 != 0) u8(0);
  }
};

// The first letter lands in the highest byte, so comparing tags as numbers orders them as their
// bytes do. The table sort in build relies on this.
inline std::uint32_t tag(const char* t) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

// Adds the table's big-endian 32-bit words modulo 2^32. Missing bytes of the last word count as
// zero, which agrees with the zero padding written after the table.
inline std::uint32_t checksum(const std::string& t) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < t.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      word = (word << 8) | (i + k < t.size() ? std::uint8_t(t[i + k]) : 0);
    }
    sum += word;
  }
  return sum;
}

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Starts from inverted limits so that the first point replaces all four. A glyph without points
// returns the zero box instead of those limits.
inline Box bounds(const Glyph& g) {
  Box b{32767, 32767, -32768, -32768};
  bool any = false;
  for (const auto& c : g.contours) {
    for (const auto& p : c) {
      any = true;
      b.x0 = std::min<int>(b.x0, p.x);
      b.y0 = std::min<int>(b.y0, p.y);
      b.x1 = std::max<int>(b.x1, p.x);
      b.y1 = std::max<int>(b.y1, p.y);
    }
  }
  return any ? b : Box{};
}

// Returns no bytes for a glyph without contours; its two loca offsets are then equal, which is how
// TrueType marks a missing outline.
inline std::string glyph_data(const Glyph& g) {
  Writer w;
  if (g.contours.empty()) return {};
  const Box b = bounds(g);
  w.i16(static_cast<int>(g.contours.size()));
  w.i16(b.x0);
  w.i16(b.y0);
  w.i16(b.x1);
  w.i16(b.y1);
  // The file stores the index of each contour's last point, hence the start at -1: contours of 4
  // and 3 points give 3 and 6.
  int end = -1;
  for (const auto& c : g.contours) {
    end += static_cast<int>(c.size());
    w.u16(static_cast<unsigned>(end));
  }
  w.u16(0);  // no instructions
  // Flags: on-curve bit only, so every coordinate is a 16-bit delta.
  for (const auto& c : g.contours) {
    for (const auto& p : c) w.u8(p.on_curve ? 1 : 0);
  }
  // Deltas run on from one contour to the next, so this is reset between the x and y passes but
  // not between contours.
  int last = 0;
  for (const auto& c : g.contours) {
    for (const auto& p : c) {
      w.i16(p.x - last);
      last = p.x;
    }
  }
  last = 0;
  for (const auto& c : g.contours) {
    for (const auto& p : c) {
      w.i16(p.y - last);
      last = p.y;
    }
  }
  w.pad4();
  return w.bytes;
}

// Writes a format 4 subtable with one segment per character, plus the closing 0xFFFF segment that
// the format requires.
inline std::string cmap_table(const Recipe& s) {
  std::vector<std::pair<char32_t, std::uint16_t>> map = s.map;
  // Readers search the segments by end code, which must therefore ascend, whatever order the
  // recipe has.
  std::sort(map.begin(), map.end());
  Writer sub;
  const unsigned segs = static_cast<unsigned>(map.size()) + 1;
  // Finds the largest power of two not above the segment count. Five segments give 4 and selector
  // 2, written as a search range of 8 and a range shift of 2.
  unsigned search = 1, selector = 0;
  while (search * 2 <= segs) search *= 2, ++selector;
  sub.u16(4);
  // Fourteen header bytes, two reserved bytes and four 16-bit arrays with one entry per segment.
  sub.u16(16 + 8 * segs);
  sub.u16(0);
  sub.u16(segs * 2);
  sub.u16(search * 2);
  sub.u16(selector);
  sub.u16(segs * 2 - search * 2);
  for (const auto& [c, g] : map) sub.u16(static_cast<unsigned>(c));
  sub.u16(0xFFFF);
  sub.u16(0);
  for (const auto& [c, g] : map) sub.u16(static_cast<unsigned>(c));
  sub.u16(0xFFFF);
  // The glyph is stored as a delta modulo 65,536: for character 65 and glyph 1 it is 0xFFC0, and
  // adding 65 wraps round to 1.
  for (const auto& [c, g] : map) sub.u16((g - static_cast<unsigned>(c)) & 0xFFFF);
  // Takes 0xFFFF to glyph 0.
  sub.u16(1);
  // A zero range offset tells the reader to use the delta alone.
  for (std::size_t i = 0; i < segs; ++i) sub.u16(0);
  Writer w;
  w.u16(0);
  w.u16(1);
  w.u16(3);
  w.u16(s.symbol_map ? 0 : 1);
  // The subtable follows a 4-byte header and one 8-byte encoding record.
  w.u32(12);
  w.bytes += sub.bytes;
  return w.bytes;
}

}  // namespace detail

inline std::vector<std::uint8_t> build(const Recipe& s) {
  using detail::Writer;
  std::vector<std::pair<std::uint32_t, std::string>> tables;

  Writer glyf, loca;
  std::size_t max_points = 0, max_contours = 0;
  // Starting from zero keeps the origin inside the font's bounding box even when no glyph touches
  // it.
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0, adv_max = 0;
  for (const Glyph& g : s.glyphs) {
    loca.u32(static_cast<std::uint32_t>(glyf.bytes.size()));
    glyf.bytes += detail::glyph_data(g);
    std::size_t n = 0;
    for (const auto& c : g.contours) n += c.size();
    max_points = std::max(max_points, n);
    max_contours = std::max(max_contours, g.contours.size());
    const detail::Box b = detail::bounds(g);
    x_min = std::min(x_min, b.x0), y_min = std::min(y_min, b.y0);
    x_max = std::max(x_max, b.x1), y_max = std::max(y_max, b.y1);
    adv_max = std::max<int>(adv_max, g.advance);
  }
  // One offset more than there are glyphs, because a glyph's length is the distance to the next
  // offset.
  loca.u32(static_cast<std::uint32_t>(glyf.bytes.size()));
  const auto glyph_count = static_cast<unsigned>(s.glyphs.size());

  Writer head;
  head.u32(0x00010000);
  head.u32(0x00010000);
  head.u32(0);  // checksum adjustment, not checked by readers
  head.u32(0x5F0F3CF5);
  head.u16(0x000B);
  head.u16(s.units_per_em);
  head.zeros(16);  // created, modified
  head.i16(x_min);
  head.i16(y_min);
  head.i16(x_max);
  head.i16(y_max);
  head.u16(0);
  head.u16(8);
  head.i16(2);
  head.i16(1);  // long loca offsets
  head.i16(0);
  tables.push_back({detail::tag("head"), head.bytes});

  Writer hhea;
  hhea.u32(0x00010000);
  hhea.i16(s.ascent);
  hhea.i16(s.descent);
  hhea.i16(0);
  hhea.u16(static_cast<unsigned>(adv_max));
  hhea.i16(0);
  hhea.i16(0);
  hhea.i16(x_max);
  hhea.i16(1);
  hhea.i16(0);
  hhea.i16(0);
  hhea.zeros(8);
  hhea.i16(0);
  // Equal to the glyph count, so hmtx must hold a full advance and bearing pair for each glyph.
  hhea.u16(glyph_count);
  tables.push_back({detail::tag("hhea"), hhea.bytes});

  Writer hmtx;
  for (const Glyph& g : s.glyphs) {
    hmtx.u16(g.advance);
    // The left side bearing equals the outline's smallest x, so the outline is not shifted from
    // its coordinates.
    hmtx.i16(detail::bounds(g).x0);
  }
  tables.push_back({detail::tag("hmtx"), hmtx.bytes});

  Writer maxp;
  maxp.u32(0x00010000);
  maxp.u16(glyph_count);
  maxp.u16(static_cast<unsigned>(max_points));
  maxp.u16(static_cast<unsigned>(max_contours));
  maxp.u16(0);
  maxp.u16(0);
  maxp.u16(2);
  maxp.zeros(18);
  tables.push_back({detail::tag("maxp"), maxp.bytes});

  tables.push_back({detail::tag("loca"), loca.bytes});
  tables.push_back({detail::tag("glyf"), glyf.bytes});
  if (s.char_map) tables.push_back({detail::tag("cmap"), detail::cmap_table(s)});

  if (s.cap_height) {
    Writer os2;
    os2.u16(2);
    os2.i16(500);   // xAvgCharWidth
    os2.u16(400);   // weight
    os2.u16(5);     // width
    os2.u16(0);     // fsType
    os2.zeros(20);  // sub- and superscript, strikeout
    os2.i16(0);     // family class
    os2.zeros(10);  // panose
    os2.zeros(16);  // Unicode ranges
    os2.bytes += "NONE";
    os2.u16(0x40);  // regular
    os2.u16(0x20);
    os2.u16(0xFFFF);
    os2.i16(s.ascent);
    os2.i16(s.descent);
    os2.i16(0);
    os2.u16(static_cast<unsigned>(s.ascent));
    // This field counts downwards as a positive number, so a descent of -200 is written as 200.
    os2.u16(static_cast<unsigned>(-s.descent));
    os2.zeros(8);  // code page ranges
    os2.i16(*s.cap_height / 2);
    os2.i16(*s.cap_height);
    os2.u16(0);
    os2.u16(32);
    os2.u16(1);
    tables.push_back({detail::tag("OS/2"), os2.bytes});
  }

  // The directory must ascend by tag. Sorting here leaves the order of the pushes above free;
  // capitals put OS/2 ahead of the lower-case tags.
  std::sort(tables.begin(), tables.end());
  Writer out;
  const auto n = static_cast<unsigned>(tables.size());
  unsigned search = 1, selector = 0;
  while (search * 2 <= n) search *= 2, ++selector;
  out.u32(s.sfnt_version);
  out.u16(n);
  out.u16(search * 16);
  out.u16(selector);
  out.u16(n * 16 - search * 16);
  // Data begins after the 12-byte header and a 16-byte record per table: with seven tables, at
  // 124.
  std::size_t offset = 12 + 16 * tables.size();
  for (const auto& [t, data] : tables) {
    out.u32(t);
    out.u32(detail::checksum(data));
    out.u32(static_cast<std::uint32_t>(offset));
    out.u32(static_cast<std::uint32_t>(data.size()));
    // The record above holds the true size, but the offset moves on by the padded one, 54 bytes
    // taking 56. It has to match the padding in the loop below.
    offset += (data.size() + 3) / 4 * 4;
  }
  for (const auto& [t, data] : tables) {
    out.bytes += data;
    out.pad4();
  }
  return {out.bytes.begin(), out.bytes.end()};
}

}  // namespace tiny_font

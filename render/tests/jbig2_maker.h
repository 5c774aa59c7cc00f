#pragma once
// JBIG2 streams in the embedded format PDF holds, built segment by segment for fixtures.
#include <cstdint>
#include <string>

namespace folvex_render_tests {

inline void be32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
}

// A segment header (short form, no referred-to segments, page 1) and its data.
inline std::string jbig2_segment(std::uint32_t number, std::uint8_t type, const std::string& data) {
  std::string s;
  be32(s, number);
  s.push_back(static_cast<char>(type));
  s.push_back(0);  // refers to no segment
  s.push_back(1);  // page 1
  be32(s, static_cast<std::uint32_t>(data.size()));
  return s + data;
}

// The same with the long form of the referred-to list, naming segment `refers_to`.
inline std::string jbig2_segment_long_refs(std::uint32_t number, std::uint8_t type,
                                           std::uint8_t refers_to, const std::string& data) {
  std::string s;
  be32(s, number);
  s.push_back(static_cast<char>(type));
  be32(s, 0xe0000001u);  // long form, one segment
  s.push_back(0);        // its retain bit and the segment's own
  s.push_back(static_cast<char>(refers_to));
  s.push_back(1);  // page 1
  be32(s, static_cast<std::uint32_t>(data.size()));
  return s + data;
}

// Page information: size, no resolution, default pixel 0; `striping` 0 for none.
inline std::string jbig2_page_info(std::uint32_t width, std::uint32_t height,
                                   std::uint16_t striping = 0) {
  std::string info;
  be32(info, width);
  be32(info, height);
  be32(info, 0);
  be32(info, 0);
  info.push_back(0);
  info.push_back(static_cast<char>(striping >> 8));
  info.push_back(static_cast<char>(striping & 0xff));
  return info;
}

// An immediate generic region, arithmetic coded with template 0 and its nominal pixels, whose
// coded data is 64 zero bytes.
inline std::string jbig2_generic_region(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t x = 0, std::uint32_t y = 0) {
  std::string region;
  be32(region, width);
  be32(region, height);
  be32(region, x);
  be32(region, y);
  region.push_back(0);  // combination operator OR
  region.push_back(0);  // arithmetic coding, template 0
  region += std::string("\x03\xff\xfd\xff\x02\xfe\xfe\xfe", 8);
  region += std::string(64, '\0');
  return region;
}

// A pattern dictionary of `gray_max` + 1 patterns of `width` × `height`, with coded data of 64
// zero bytes.
inline std::string jbig2_pattern_dictionary(std::uint8_t width, std::uint8_t height,
                                            std::uint32_t gray_max) {
  std::string d;
  d.push_back(0);  // arithmetic coding, template 0
  d.push_back(static_cast<char>(width));
  d.push_back(static_cast<char>(height));
  be32(d, gray_max);
  d += std::string(64, '\0');
  return d;
}

// A symbol dictionary declaring `exported` and `new_symbols` symbols, arithmetic coded with
// template 0 (or Huffman coded with the standard tables), with coded data of 64 zero bytes.
inline std::string jbig2_symbol_dictionary(std::uint32_t exported, std::uint32_t new_symbols,
                                           bool huffman = false) {
  std::string d;
  d.push_back(0);
  d.push_back(huffman ? 1 : 0);  // SDHUFF, no refinement
  if (!huffman) d += std::string("\x03\xff\xfd\xff\x02\xfe\xfe\xfe", 8);
  be32(d, exported);
  be32(d, new_symbols);
  d += std::string(64, '\0');
  return d;
}

}  // namespace folvex_render_tests

// The built-in sRGB profile, byte by byte: big-endian numbers, four-byte signatures, tags padded
// to multiples of four, and the green and blue curves pointing at the red one.
#include "folvex/preflight/icc.h"

#include <cmath>
#include <string_view>

namespace folvex_preflight::icc {

namespace {

constexpr std::size_t header_size = 128;
// The seven bodies in srgb() plus the two entries that reuse the red curve; a tag added there
// needs this raised too, or the stored offsets go wrong. Tag data begins at byte 128 + (4 + 9 *
// 12) = 240.
constexpr std::uint32_t tag_count = 9;
constexpr std::size_t table_size = 4 + tag_count * 12;

void put32(Bytes &out, std::uint32_t v) {
  // The shift is signed so that it can fall to -8 and end the loop.
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put16(Bytes &out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_text(Bytes &out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void put_zeros(Bytes &out, std::size_t count) { out.insert(out.end(), count, 0); }

// Rounded to the nearest 1/65536, halves away from zero.
std::uint32_t s15_fixed16(double v) {
  // Going through int32_t keeps a negative value's two's complement bits. For example, 0.9642 *
  // 65536 is about 63189.8, stored as 63190 (0x0000F6D6).
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536.0)));
}

} // namespace

Bytes desc() {
  Bytes out;
  put_text(out, "desc");
  put32(out, 0);
  constexpr std::string_view name = "sRGB (Folvex)";
  put32(out, static_cast<std::uint32_t>(name.size() + 1));
  put_text(out, name);
  out.push_back(0);
  put32(out, 0); // Unicode language
  put32(out, 0); // Unicode count
  put16(out, 0); // ScriptCode code
  out.push_back(0);
  // A fixed-length field, written in full although the count before it is zero.
  put_zeros(out, 67);
  return out;
}

Bytes text() {
  Bytes out;
  put_text(out, "text");
  put32(out, 0);
  put_text(out, "No copyright, use freely");
  out.push_back(0);
  return out;
}

Bytes xyz(double x, double y, double z) {
  Bytes out;
  put_text(out, "XYZ ");
  put32(out, 0);
  for (const double v : {x, y, z})
    put32(out, s15_fixed16(v));
  return out;
}

Bytes curve() {
  Bytes out;
  put_text(out, "curv");
  put32(out, 0);
  put32(out, curve_entries);
  for (std::size_t i = 0; i < curve_entries; ++i) {
    // Dividing by the last index makes the final sample exactly 1.0, stored as 65535; x = 0.5
    // gives about 0.2140, stored as 14027.
    const double x = static_cast<double>(i) / static_cast<double>(curve_entries - 1);
    const double linear = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    const double scaled = std::round(linear * 65535.0);
    // Clamped while still a double, since converting an out-of-range double to an integer is
    // undefined.
    put16(out, static_cast<std::uint16_t>(scaled < 0 ? 0 : scaled > 65535 ? 65535 : scaled));
  }
  return out;
}

Bytes srgb() {
  struct Tag {
    std::string_view signature;
    Bytes body;
  };
  // rTRC has to stay last: the loop below overwrites curve_offset and curve_size for every tag,
  // and green and blue reuse whatever is left at the end.
  const Tag tags[] = {
      {"desc", desc()},
      {"cprt", text()},
      {"wtpt", xyz(0.9642, 1.0, 0.8249)},
      {"rXYZ", xyz(0.4361, 0.2225, 0.0139)},
      {"gXYZ", xyz(0.3851, 0.7169, 0.0971)},
      {"bXYZ", xyz(0.1431, 0.0606, 0.7141)},
      {"rTRC", curve()},
  };
  Bytes table;
  Bytes data;
  put32(table, tag_count);
  std::uint32_t offset = header_size + table_size;
  std::uint32_t curve_offset = 0;
  std::uint32_t curve_size = 0;
  for (const Tag &tag : tags) {
    const auto size = static_cast<std::uint32_t>(tag.body.size());
    put_text(table, tag.signature);
    put32(table, offset);
    put32(table, size);
    curve_offset = offset;
    curve_size = size;
    data.insert(data.end(), tag.body.begin(), tag.body.end());
    // The table keeps the true size and only the offset moves by the padded one: text() gives 33
    // bytes, so 3 zeros follow and the next tag starts 36 bytes later.
    const std::uint32_t padded = (size + 3) / 4 * 4;
    put_zeros(data, padded - size);
    offset += padded;
  }
  // The curve was the last body written: green and blue share its data.
  for (const std::string_view signature : {"gTRC", "bTRC"}) {
    put_text(table, signature);
    put32(table, curve_offset);
    put32(table, curve_size);
  }

  Bytes out;
  out.reserve(srgb_size);
  // The total length comes first, so the header waits until table and data are complete. Its
  // fields must add up to exactly header_size, as the offsets already assume.
  put32(out, static_cast<std::uint32_t>(header_size + table.size() + data.size()));
  put32(out, 0);             // preferred CMM
  put32(out, 0x02100000);    // version 2.1.0
  put_text(out, "mntr");
  put_text(out, "RGB ");
  put_text(out, "XYZ ");
  put_zeros(out, 12); // creation date
  put_text(out, "acsp");
  put_zeros(out, 4 + 4 + 4 + 4 + 8 + 4); // platform, flags, manufacturer, model, attributes, intent
  for (const double v : {0.9642, 1.0, 0.8249})
    put32(out, s15_fixed16(v));
  put32(out, 0);  // creator
  put_zeros(out, 44);
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

} // namespace folvex_preflight::icc

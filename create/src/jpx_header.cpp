// JPEG 2000 files and codestreams stored as they are: size and resolution from the boxes or the
// SIZ segment; colour is the codestream's own.
#include <cmath>
#include <cstring>

#include "folvex/create/create.h"

namespace folvex_create {
namespace {

constexpr std::uint32_t max_jpx_side = 100'000;  // larger sides are damage or hostile input

std::uint32_t be32_jpx(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
std::uint16_t be16_jpx(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// Points into the vector, so the list must outlive the result; jpx keeps both of its lists in
// locals.
const Jp2Box *first_box(const std::vector<Jp2Box> &boxes, std::string_view type) {
  for (const auto &b : boxes)
    if (b.type == type) return &b;
  return nullptr;
}

// dpi from a resc/resd payload: both axes above 1, else 72 × 72.
std::pair<double, double> box_resolution(std::span<const std::uint8_t> p) {
  // Ten bytes: numerator and denominator for vertical then horizontal, each 16 bits, then one
  // signed power of ten for each.
  if (p.size() < 10) return {72, 72};
  const double vr_n = be16_jpx(p, 0), vr_d = be16_jpx(p, 2);
  const double hr_n = be16_jpx(p, 4), hr_d = be16_jpx(p, 6);
  const auto vr_e = static_cast<std::int8_t>(p[8]), hr_e = static_cast<std::int8_t>(p[9]);
  // The fraction is in dots per metre, and 0.0254 turns it into dpi: 11811 / 1 × 10^0 gives about
  // 300. A zero denominator gives 0 and so falls to 72 × 72.
  const double v = vr_d == 0 ? 0 : vr_n / vr_d * std::pow(10.0, vr_e) * 0.0254;
  const double h = hr_d == 0 ? 0 : hr_n / hr_d * std::pow(10.0, hr_e) * 0.0254;
  if (h > 1 && v > 1) return {h, v};
  return {72, 72};
}

} // namespace

// Splits one level of boxes; jpx calls it again on a payload to go deeper. Payloads are views, so
// the bytes must outlive the list.
std::vector<Jp2Box> jp2_boxes(std::span<const std::uint8_t> bytes) {
  std::vector<Jp2Box> out;
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    const std::uint64_t length = be32_jpx(bytes, at);
    std::string type(reinterpret_cast<const char *>(bytes.data() + at + 4), 4);
    std::uint64_t size = length, header = 8;
    // Length 1 means a 64-bit size follows the type, making the header 16 bytes; length 0 means
    // the box runs to the end.
    if (length == 1) {
      if (bytes.size() - at < 16) break;
      header = 16;
      size = std::uint64_t{be32_jpx(bytes, at + 8)} << 32 | be32_jpx(bytes, at + 12);
    } else if (length == 0) {
      size = bytes.size() - at;
    }
    std::uint64_t end = 0;
    // A box that claims more than there is gets cut at the end, so a truncated file still shows
    // its last box.
    if (__builtin_add_overflow(std::uint64_t{at}, size, &end) || end > bytes.size())
      end = bytes.size();
    // A size of 2 … 7 cannot hold its own header: the walk stops and keeps the boxes found so far.
    if (size < header || end <= at || end < at + header) break;
    out.push_back({std::move(type), bytes.subspan(at + header, end - at - header)});
    at = end;
  }
  return out;
}

std::expected<Embedded, CreateError> jpx(std::string_view name, std::span<const std::uint8_t> bytes,
                                         std::shared_ptr<const void> keeper) {
  auto fail = [&](std::string_view m) { return std::unexpected(CreateError::input(name, m)); };
  static constexpr std::uint8_t signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ',
                                                 0x0D, 0x0A, 0x87, 0x0A};
  std::uint64_t width = 0, height = 0;
  std::pair<double, double> dpi{72, 72};
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), signature, 12) == 0) {
    const auto top = jp2_boxes(bytes);
    const Jp2Box *header = first_box(top, "jp2h");
    if (!header) return fail("a JPEG 2000 file without a header");
    const auto inner = jp2_boxes(header->payload);
    const Jp2Box *ihdr = first_box(inner, "ihdr");
    if (!ihdr) return fail("a JPEG 2000 file without image size");
    if (ihdr->payload.size() < 8) return fail("bad image header");
    height = be32_jpx(ihdr->payload, 0);
    width = be32_jpx(ihdr->payload, 4);
    if (const Jp2Box *res = first_box(inner, "res ")) {
      for (const auto &child : jp2_boxes(res->payload))
        if (child.type == "resc" || child.type == "resd") {
          dpi = box_resolution(child.payload);
          break;
        }
    }
  } else {
    // Without the signature the bytes are read as a bare codestream: the SIZ segment's sizes start
    // at byte 8 and its offsets end at byte 23.
    if (bytes.size() < 24) return fail("a damaged JPEG 2000 codestream");
    const std::uint32_t xsiz = be32_jpx(bytes, 8), ysiz = be32_jpx(bytes, 12);
    const std::uint32_t xo = be32_jpx(bytes, 16), yo = be32_jpx(bytes, 20);
    // Compared first because the subtraction is unsigned: 1000 − 200 = 800, while 200 − 1000 would
    // wrap.
    if (!(xsiz > xo && ysiz > yo)) return fail("a damaged JPEG 2000 codestream");
    width = xsiz - xo;
    height = ysiz - yo;
  }
  if (width < 1 || width > max_jpx_side || height < 1 || height > max_jpx_side)
    return fail("unusual JPEG 2000 image size");
  // No ColorSpace is set, so add_image finds no component count and attaches no profile.
  Embedded out;
  out.dict.set("Filter", folvex_cos::object::Object::name("JPXDecode"));
  out.encoded = stored_whole(bytes, std::move(keeper));
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height);
  out.dpi_x = dpi.first;
  out.dpi_y = dpi.second;
  return out;
}

} // namespace folvex_create

// The built-in faces opened for drawing the characters other fonts cannot show: one shaper per
// face, made on first use, and the character-to-face choice.
#include <algorithm>
#include <array>
#include <memory>

#include "folvex/fonts/fallback.h"
#include "folvex/platform/shaper.h"
#include "text_utf8.h"

namespace folvex_fonts::fallback {
namespace {

using folvex_platform::shaper::Shaper;
using quarn::FaceRole;

// face_for searches in this order, so the earlier of two faces that both have a character is used;
// Arabic letters try the Arabic face before this search.
constexpr std::array<FaceRole, 4> face_order = {FaceRole::Fallback, FaceRole::Hebrew,
                                                FaceRole::Japanese, FaceRole::Arabic};

// The address of the face member identifies an entry (see opened_of), so an Opened must stay in
// place once pointers to its face are handed out.
struct Opened {
  Face face;
  Shaper shaper;
};

// Keeps ASCII letters, digits and dashes from the part before the last dot, so the result needs no
// escaping in a PDF name: "My_Face-Bold.ttf" gives "MyFace-Bold".
std::string name_of_file(std::string_view file) {
  std::string out;
  for (const char c : file.substr(0, file.rfind('.')))
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
      out.push_back(c);
  return out.empty() ? std::string("Face") : out;
}

// Gives nullopt when the role has no font, the shaper cannot be made, or units per em is 0, which
// the width and scale calculations divide by.
std::optional<Opened> open(FaceRole role) {
  const quarn::QuarnFont *font = quarn::face_with_role(role);
  if (font == nullptr)
    return std::nullopt;
  auto shaper = Shaper::create(font->bytes());
  if (!shaper || shaper->units_per_em() == 0)
    return std::nullopt;
  Face face;
  face.role = role;
  face.font = font;
  face.name = name_of_file(font->file_name);
  // An OpenType file ("OTTO"), or a collection whose faces are such files, has CFF outlines.
  const std::string_view data = font->data;
  if (data.starts_with("OTTO"))
    face.outlines_cff = true;
  if (data.starts_with("ttcf") && data.size() >= 16) {
    // A collection header holds the offset of its first font in bytes 12 to 15, big-endian. Only
    // that first font's tag decides the outline kind.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    const std::size_t first =
        (std::size_t{at(12)} << 24) | (std::size_t{at(13)} << 16) | (at(14) << 8) | at(15);
    // The length test must come first, because substr throws when the offset lies past the end of
    // the data.
    face.outlines_cff = first + 4 <= data.size() && data.substr(first, 4) == "OTTO";
  }
  const double upem = shaper->units_per_em();
  const auto [asc, desc] = shaper->extents();
  // Extents are in font units and become em: 900 at 1000 units per em gives 0.9. An ascent or
  // descent with the wrong sign, or 0, leaves the default of Face.
  if (asc > 0)
    face.ascent = asc / upem;
  if (desc < 0)
    face.descent = desc / upem;
  return Opened{std::move(face), std::move(*shaper)};
}

// Filled once (safely when threads race) and never changed.
const std::array<std::optional<Opened>, face_order.size()> &opened() {
  // A face that fails to open leaves its entry empty for good, so callers must test each entry
  // before using it.
  static const auto faces = [] {
    std::array<std::optional<Opened>, face_order.size()> out;
    for (std::size_t i = 0; i < face_order.size(); ++i)
      out[i] = open(face_order[i]);
    return out;
  }();
  return faces;
}

// Compares addresses, not contents: a copy of a Face is not found, and the functions that look it
// up here then report no glyph, width 0 or no shaping.
const Opened *opened_of(const Face &face) {
  for (const auto &o : opened())
    if (o && &o->face == &face)
      return &*o;
  return nullptr;
}

bool arabic_letter(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

} // namespace

const Face *face_of(FaceRole role) {
  for (const auto &o : opened())
    if (o && o->face.role == role)
      return &o->face;
  return nullptr;
}

bool face_has(const Face &face, char32_t c) {
  const Opened *o = opened_of(face);
  return o != nullptr && o->shaper.glyph_of(c) != 0;
}

const Face *face_for(char32_t c) {
  if (arabic_letter(c))
    if (const Face *arabic = face_of(FaceRole::Arabic); arabic && face_has(*arabic, c))
      return arabic;
  for (const auto &o : opened())
    if (o && o->shaper.glyph_of(c) != 0)
      return &o->face;
  return nullptr;
}

double glyph_width(const Face &face, std::uint32_t glyph) {
  const Opened *o = opened_of(face);
  if (o == nullptr)
    return 0;
  return static_cast<double>(o->shaper.advance_of(glyph)) / o->shaper.units_per_em();
}

std::optional<std::vector<Glyph>> shape(const Face &face, std::string_view text,
                                        bool right_to_left) {
  const Opened *o = opened_of(face);
  if (o == nullptr)
    return std::nullopt;
  // The first character in a listed block names the script for the whole text: in "12 α" the
  // digits and space are skipped and the alpha gives "Grek". With no such character it stays
  // "Latn". Kana is tested before Hani, whose range contains it.
  std::string_view script = "Latn";
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = detail::next_char(text, i);
    if (arabic_letter(c))
      script = "Arab";
    else if (c >= 0x0590 && c <= 0x05FF)
      script = "Hebr";
    else if (c >= 0x0370 && c <= 0x03FF)
      script = "Grek";
    else if (c >= 0x0400 && c <= 0x052F)
      script = "Cyrl";
    else if (c >= 0x3040 && c <= 0x30FF)
      script = "Kana";
    else if (c >= 0x2E80 && c <= 0x9FFF)
      script = "Hani";
    else
      continue;
    break;
  }
  const auto shaped =
      o->shaper.shape(text,
                      right_to_left ? folvex_platform::shaper::Direction::RightToLeft
                                    : folvex_platform::shaper::Direction::LeftToRight,
                      script);
  if (!shaped)
    return std::nullopt;
  std::vector<std::uint32_t> starts;
  for (const auto &g : *shaped) {
    // One glyph 0 rejects the whole text, so that pieces can fall back to the standard font
    // instead of drawing a missing glyph.
    if (g.glyph == 0)
      return std::nullopt;
    starts.push_back(g.cluster);
  }
  // Sorted, distinct starts let the end of a cluster be found whatever order the glyphs come in.
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  const double scale = 1.0 / o->shaper.units_per_em();
  std::vector<Glyph> out;
  std::optional<std::uint32_t> cluster;
  for (const auto &g : *shaped) {
    Glyph glyph;
    glyph.id = g.glyph;
    glyph.advance = g.x_advance * scale;
    // The width is the font's own advance for the glyph, while the advance comes from shaping;
    // show_glyphs corrects for the difference.
    glyph.width = o->shaper.advance_of(g.glyph) * scale;
    glyph.x_offset = g.x_offset * scale;
    glyph.y_offset = g.y_offset * scale;
    // Only the first glyph of a cluster carries its text; those that follow keep an empty text, so
    // the characters are not repeated.
    if (cluster != g.cluster) {
      cluster = g.cluster;
      // With starts 0, 2 and 4 in a text of 5 bytes, cluster 2 ends at 4 and cluster 4 ends at 5.
      const auto next = std::upper_bound(starts.begin(), starts.end(), g.cluster);
      const std::size_t end = next == starts.end() ? text.size() : *next;
      if (g.cluster <= end && end <= text.size())
        glyph.text = std::string(text.substr(g.cluster, end - g.cluster));
    }
    out.push_back(std::move(glyph));
  }
  return out;
}

// Glyph ids must survive subsetting, because show_glyphs writes them as codes and type0_font maps
// codes to glyphs by identity.
std::optional<std::vector<std::uint8_t>> subset(const Face &face,
                                                std::span<const std::uint32_t> glyphs) {
  if (face.font == nullptr)
    return std::nullopt;
  return folvex_platform::shaper::subset_keeping_ids(face.font->bytes(), glyphs);
}

} // namespace folvex_fonts::fallback

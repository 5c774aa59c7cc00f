/*
 * Turns font bytes into an immutable HarfBuzz font, which answers metric queries and shapes text,
 * and separately cuts a font down to chosen glyphs. Both paths begin in first_face, which rejects
 * bytes that yield no glyphs. create stores the font in State, and the const methods read it from
 * there, with shape filling a fresh buffer on each call. subset_keeping_ids needs no Shaper: it
 * opens the bytes itself and returns a new file that owns its data.
 */
#include "folvex/platform/shaper.h"

#include <algorithm>
#include <climits>

#include <hb.h>
#include <hb-subset.h>

namespace folvex_platform::shaper {
namespace {

// HarfBuzz objects are reference counted: destroy gives up one reference, and the object lives on
// while another holder remains.
struct BlobDeleter {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct FaceDeleter {
  void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct FontDeleter {
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
struct BufferDeleter {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};
using BlobPtr = std::unique_ptr<hb_blob_t, BlobDeleter>;
using FacePtr = std::unique_ptr<hb_face_t, FaceDeleter>;
using FontPtr = std::unique_ptr<hb_font_t, FontDeleter>;
using BufferPtr = std::unique_ptr<hb_buffer_t, BufferDeleter>;

// The first face of the bytes, which are not copied; none when it has no glyphs.
FacePtr first_face(std::span<const std::uint8_t> bytes) {
  // HarfBuzz takes the length as an unsigned int, so a larger size would be cut short by the cast.
  if (bytes.empty() || bytes.size() > UINT_MAX) return nullptr;
  BlobPtr blob(hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                              nullptr));
  FacePtr face(hb_face_create(blob.get(), 0));
  // For unusable data HarfBuzz hands back an empty face, not null, so the glyph count is the real
  // test.
  if (face == nullptr || hb_face_get_glyph_count(face.get()) == 0) return nullptr;
  return face;
}

}  // namespace

struct Shaper::State {
  FontPtr font;  // the font holds its own references to the face and the blob
  std::uint32_t units_per_em = 0;
};

Shaper::Shaper(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, where State is complete, as its unique_ptr needs. A moved-from Shaper has a null
// state_, which the other methods dereference, so it may only be assigned to or destroyed.
Shaper::Shaper(Shaper&&) noexcept = default;
Shaper& Shaper::operator=(Shaper&&) noexcept = default;
Shaper::~Shaper() = default;

std::optional<Shaper> Shaper::create(std::span<const std::uint8_t> bytes) {
  FacePtr face = first_face(bytes);
  if (face == nullptr) return std::nullopt;
  FontPtr font(hb_font_create(face.get()));
  if (font == nullptr) return std::nullopt;
  auto state = std::make_unique<State>();
  state->units_per_em = hb_face_get_upem(face.get());
  // Positions in font units.
  const int upem = static_cast<int>(std::min<std::uint32_t>(state->units_per_em, INT_MAX));
  // With the scale equal to the units per em, results need no conversion: at 2048 units, an
  // advance of half an em reads 1024.
  hb_font_set_scale(font.get(), upem, upem);
  // Must follow the scale call, since an immutable font ignores later changes. Being fixed is what
  // lets several threads share it.
  hb_font_make_immutable(font.get());
  state->font = std::move(font);
  return Shaper(std::move(state));
}

std::uint32_t Shaper::units_per_em() const { return state_->units_per_em; }

std::uint32_t Shaper::glyph_of(char32_t c) const {
  hb_codepoint_t glyph = 0;
  // Looks in the character map alone, without substitutions, so shape may choose another glyph for
  // the same character.
  if (hb_font_get_nominal_glyph(state_->font.get(), c, &glyph) == 0) return 0;
  return glyph;
}

std::int32_t Shaper::advance_of(std::uint32_t glyph) const {
  return hb_font_get_glyph_h_advance(state_->font.get(), glyph);
}

std::pair<std::int32_t, std::int32_t> Shaper::extents() const {
  hb_font_extents_t e{};
  // A face without horizontal extents gives {0, 0}, not an error.
  if (hb_font_get_h_extents(state_->font.get(), &e) == 0) return {0, 0};
  return {e.ascender, e.descender};
}

std::optional<std::vector<ShapedGlyph>> Shaper::shape(std::string_view utf8, Direction direction,
                                                      std::string_view script) const {
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  BufferPtr buffer(hb_buffer_create());
  if (hb_buffer_allocation_successful(buffer.get()) == 0) return std::nullopt;
  // Clusters come out as byte offsets: in UTF-8 "aéb" the characters start at 0, 1 and 3, because
  // é takes two bytes.
  hb_buffer_add_utf8(buffer.get(), utf8.data(), static_cast<int>(utf8.size()), 0,
                     static_cast<int>(utf8.size()));
  hb_buffer_set_direction(
      buffer.get(), direction == Direction::RightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer.get(),
                       hb_script_from_string(script.data(), static_cast<int>(script.size())));
  hb_shape(state_->font.get(), buffer.get(), nullptr, 0);
  // Shaping can enlarge the buffer, and a failed allocation is recorded in it, so the check is
  // repeated.
  if (hb_buffer_allocation_successful(buffer.get()) == 0) return std::nullopt;

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), nullptr);
  std::vector<ShapedGlyph> out;
  // Empty text is a success with no glyphs, distinct from the nullopt of a failure.
  if (count == 0) return out;
  if (infos == nullptr || positions == nullptr) return std::nullopt;
  out.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    // After shaping, codepoint holds a glyph id and no longer a character. Right-to-left text
    // arrives in visual order, so its clusters run downwards.
    out.push_back({infos[i].codepoint, infos[i].cluster, positions[i].x_advance,
                   positions[i].x_offset, positions[i].y_offset});
  }
  return out;
}

namespace {

struct SubsetInputDeleter {
  void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> subset_keeping_ids(std::span<const std::uint8_t> bytes,
                                                            std::span<const std::uint32_t> glyphs) {
  FacePtr face = first_face(bytes);
  if (face == nullptr) return std::nullopt;
  std::unique_ptr<hb_subset_input_t, SubsetInputDeleter> input(hb_subset_input_create_or_fail());
  if (input == nullptr) return std::nullopt;
  // The set belongs to input and is not destroyed here.
  hb_set_t* kept = hb_subset_input_glyph_set(input.get());
  for (const std::uint32_t g : glyphs) hb_set_add(kept, g);
  // The codes drawn are the whole face's glyph ids, so the subset keeps them; layout tables are
  // of no use to a reader drawing positioned glyphs.
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx"})
    hb_set_add(dropped, hb_tag_from_string(tag, 4));
  FacePtr out(hb_subset_or_fail(face.get(), input.get()));
  if (out == nullptr) return std::nullopt;
  BlobPtr data(hb_face_reference_blob(out.get()));
  unsigned length = 0;
  const char* at = hb_blob_get_data(data.get(), &length);
  if (at == nullptr || length == 0) return std::nullopt;
  // Copied out, because the bytes belong to the blob, which is released on return.
  return std::vector<std::uint8_t>(at, at + length);
}

}  // namespace folvex_platform::shaper

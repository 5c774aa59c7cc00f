#pragma once
// The text shaper (HarfBuzz): UTF-8 text shaped for one face with a direction and a script,
// giving positioned glyphs in font units. The only place HarfBuzz is included.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace folvex_platform::shaper {

enum class Direction { LeftToRight, RightToLeft };

// One output glyph; positions in font units.
struct ShapedGlyph {
  std::uint32_t glyph = 0;
  std::uint32_t cluster = 0;  // byte offset in the text of the first character it came from
  std::int32_t x_advance = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
};

// The shaper's data for one face (the first face of the bytes). Shaping may run on several
// threads at once.
class Shaper {
 public:
  // Nothing when the shaper cannot use the bytes. The bytes are not copied: they must outlive
  // the shaper.
  static std::optional<Shaper> create(std::span<const std::uint8_t> bytes);

  Shaper(Shaper&&) noexcept;
  Shaper& operator=(Shaper&&) noexcept;
  ~Shaper();

  std::uint32_t units_per_em() const;
  // The face's glyph of the character; 0 when it has none.
  std::uint32_t glyph_of(char32_t c) const;
  // A glyph's horizontal advance in font units.
  std::int32_t advance_of(std::uint32_t glyph) const;
  // The face's ascender and descender (negative) in font units.
  std::pair<std::int32_t, std::int32_t> extents() const;

  // Shapes the text with the shaper's default features. The script is an ISO 15924 tag
  // ("Arab"). Nothing when the text is too long for the shaper or shaping ran out of memory.
  std::optional<std::vector<ShapedGlyph>> shape(std::string_view utf8, Direction direction,
                                                std::string_view script) const;

 private:
  struct State;
  explicit Shaper(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A font file holding only the given glyphs (and glyph 0) of the first face of the bytes, each at
// its glyph id of the whole face, with its character map, metrics and outlines; nothing when the
// subsetter cannot use the face.
std::optional<std::vector<std::uint8_t>> subset_keeping_ids(std::span<const std::uint8_t> bytes,
                                                            std::span<const std::uint32_t> glyphs);

}  // namespace folvex_platform::shaper

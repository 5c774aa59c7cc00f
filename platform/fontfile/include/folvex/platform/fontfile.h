#pragma once
// The font-file reader (FreeType): faces opened from bytes, character lookup, face metrics,
// advances and unhinted glyph outlines in font units. The only place FreeType is included.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace folvex_platform::fontfile {

// Receives a glyph outline in font units, y upwards. Each contour is move_to, its segments and
// close; contours are closed implicitly (no segment back to the start is drawn).
class Pen {
 public:
  virtual ~Pen() = default;
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float x1, float y1, float x, float y) = 0;
  virtual void curve_to(float x1, float y1, float x2, float y2, float x, float y) = 0;
  virtual void close() = 0;
};

// One face of a font file (the first face of a collection), at its default variation instance.
// Every call may be made from any thread: a face serialises its own use of the reader.
class Face {
 public:
  // Nothing when the reader cannot open the bytes. The bytes are not copied: they must outlive
  // the face.
  static std::optional<Face> open(std::span<const std::uint8_t> bytes);
  // Face `index` of a collection (0 for a single font); nothing when there is no such face.
  static std::optional<Face> open(std::span<const std::uint8_t> bytes, int index);

  Face(Face&&) noexcept;
  Face& operator=(Face&&) noexcept;
  ~Face();

  // Whether the face has a character map at all.
  bool has_char_map() const;
  // Whether that map is a symbol map (platform 3, encoding 0).
  bool symbol_map() const;
  // Glyph of a character in the character map; 0 when there is none.
  std::uint32_t glyph_index(char32_t c) const;

  std::uint32_t units_per_em() const;
  std::int32_t ascent() const;   // font units, positive above the baseline
  std::int32_t descent() const;  // font units, negative below the baseline
  // Capital height from the OS/2 table (version 2 or later); nothing when the face has none.
  std::optional<std::int32_t> cap_height() const;
  std::uint32_t glyph_count() const;
  // Horizontal advance in font units; nothing when the reader cannot give one.
  std::optional<std::int32_t> advance(std::uint32_t glyph) const;

  // Draws the glyph's unhinted outline into the pen. Answers false, with the pen untouched, when
  // the glyph has no outline (no such glyph, a bitmap glyph, no contours).
  bool draw_outline(std::uint32_t glyph, Pen& pen) const;

 private:
  struct State;
  explicit Face(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace folvex_platform::fontfile

/*
 * Opens a font face over the caller's bytes, with a FreeType library instance of its own, and
 * answers lookups, metrics and outlines from it. Calls that go through the reader or look at the
 * current character map hold the face's mutex; those that read plain header fields do not. An
 * outline is recorded as commands under the lock and replayed into the pen after the lock is
 * released, so a failure in the reader never leaves a half-drawn glyph.
 */
#include "folvex/platform/fontfile.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <type_traits>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace folvex_platform::fontfile {
namespace {

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

enum class Op { Move, Line, Quad, Cubic };
// The points lie in v in drawing order, end point last, with unused places zero: a Line fills v[0]
// and v[1], a Quad four values, a Cubic all six.
struct Command {
  Op op;
  float v[6];
};
using Commands = std::vector<Command>;

// The reader calls back from C: never grow the buffer there (it is reserved for the worst case),
// so nothing can throw through the reader.
int record(void* user, Command c) {
  auto& commands = *static_cast<Commands*>(user);
  // A non-zero answer makes FT_Outline_Decompose stop and return it, so draw_outline then answers
  // false.
  if (commands.size() == commands.capacity()) return 1;
  commands.push_back(c);
  return 0;
}
// Glyphs are loaded with FT_LOAD_NO_SCALE, so the coordinates are whole font units and need no
// division by 64.
float fx(const FT_Vector* v) { return static_cast<float>(v->x); }
float fy(const FT_Vector* v) { return static_cast<float>(v->y); }

int on_move(const FT_Vector* to, void* user) {
  return record(user, {Op::Move, {fx(to), fy(to), 0, 0, 0, 0}});
}
int on_line(const FT_Vector* to, void* user) {
  return record(user, {Op::Line, {fx(to), fy(to), 0, 0, 0, 0}});
}
int on_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
  return record(user, {Op::Quad, {fx(c), fy(c), fx(to), fy(to), 0, 0}});
}
int on_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  return record(user, {Op::Cubic, {fx(c1), fy(c1), fx(c2), fy(c2), fx(to), fy(to)}});
}

}  // namespace

// Kept on the heap because a mutex cannot be moved while a Face can. A moved-from Face holds a
// null state_, which the methods dereference unchecked: it may only be assigned to or destroyed.
struct Face::State {
  LibraryPtr library;  // declared first: the face must be released before its library
  FacePtr face;
  std::mutex mutex;  // FreeType faces are not safe for concurrent use
};

Face::Face(std::unique_ptr<State> state) : state_(std::move(state)) {}
Face::Face(Face&&) noexcept = default;
Face& Face::operator=(Face&&) noexcept = default;
Face::~Face() = default;

std::optional<Face> Face::open(std::span<const std::uint8_t> bytes) { return open(bytes, 0); }

std::optional<Face> Face::open(std::span<const std::uint8_t> bytes, int index) {
  // FreeType takes the bits above the low 16 as a named variation instance, and a negative index
  // as a mere probe of the file. For example, 0x10000 would mean instance 1 of face 0, not face
  // 65536.
  if (index < 0 || index > 0xFFFF) return std::nullopt;
  // The size is passed on as a signed FT_Long, so a larger one would not survive the cast.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(LONG_MAX)) return std::nullopt;
  auto state = std::make_unique<State>();
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return std::nullopt;
  // Owned from here on, so the early return below also frees the library.
  state->library.reset(library);
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &face) !=
      0) {
    return std::nullopt;
  }
  state->face.reset(face);
  // The reader selects a Unicode map by itself; a symbol font has only a (3, 0) map.
  if (face->charmap == nullptr) {
    // When no map matches, charmap stays null: has_char_map answers false and glyph_index gives 0.
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
      const FT_CharMap map = face->charmaps[i];
      if (map->platform_id == 3 && map->encoding_id == 0) {
        FT_Set_Charmap(face, map);
        break;
      }
    }
  }
  return Face(std::move(state));
}

bool Face::has_char_map() const {
  std::scoped_lock lock(state_->mutex);
  return state_->face->charmap != nullptr;
}

bool Face::symbol_map() const {
  std::scoped_lock lock(state_->mutex);
  const FT_CharMap map = state_->face->charmap;
  return map != nullptr && map->platform_id == 3 && map->encoding_id == 0;
}

std::uint32_t Face::glyph_index(char32_t c) const {
  std::scoped_lock lock(state_->mutex);
  return FT_Get_Char_Index(state_->face.get(), static_cast<FT_ULong>(c));
}

// These three read without the lock: FreeType fills the fields when it opens the face, and no call
// here changes them.
std::uint32_t Face::units_per_em() const { return state_->face->units_per_EM; }
std::int32_t Face::ascent() const { return state_->face->ascender; }
std::int32_t Face::descent() const { return state_->face->descender; }

std::optional<std::int32_t> Face::cap_height() const {
  std::scoped_lock lock(state_->mutex);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(state_->face.get(), FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF, which would otherwise pass as 2 or
  // later.
  if (os2 == nullptr || os2->version == 0xFFFF || os2->version < 2) return std::nullopt;
  return os2->sCapHeight;
}

std::uint32_t Face::glyph_count() const {
  const FT_Long n = state_->face->num_glyphs;
  return n < 0 ? 0 : static_cast<std::uint32_t>(std::min<FT_Long>(n, UINT32_MAX));
}

std::optional<std::int32_t> Face::advance(std::uint32_t glyph) const {
  if (glyph >= glyph_count()) return std::nullopt;
  std::scoped_lock lock(state_->mutex);
  FT_Fixed value = 0;
  // With FT_LOAD_NO_SCALE the advance comes in font units rather than 16.16 fixed point, so it is
  // used without a shift.
  if (FT_Get_Advance(state_->face.get(), glyph, FT_LOAD_NO_SCALE, &value) != 0) {
    return std::nullopt;
  }
  // FT_Fixed is a long, which can be wider than 32 bits.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

bool Face::draw_outline(std::uint32_t glyph, Pen& pen) const {
  if (glyph >= glyph_count()) return false;
  Commands commands;
  {
    // Held until the outline is decomposed, because the outline lives in the face's single glyph
    // slot and the next load overwrites it.
    std::scoped_lock lock(state_->mutex);
    FT_Face face = state_->face.get();
    // Font units, no hinting, no embedded bitmaps.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Outline& outline = face->glyph->outline;
    if (outline.n_contours <= 0 || outline.n_points <= 0) return false;
    // At most one command per point, plus one closing line per contour.
    commands.reserve(static_cast<std::size_t>(outline.n_points) +
                     static_cast<std::size_t>(outline.n_contours) + 1);
    const FT_Outline_Funcs funcs{on_move, on_line, on_conic, on_cubic, 0, 0};
    if (FT_Outline_Decompose(&outline, &funcs, &commands) != 0) return false;
  }
  // Replayed outside the lock: the pen is the caller's code. The reader ends every contour with
  // a line back to its start; the pen closes contours itself, so that line becomes close.
  const auto replay = [&pen](const Command& c) {
    switch (c.op) {
      case Op::Move:
        pen.move_to(c.v[0], c.v[1]);
        break;
      case Op::Line:
        pen.line_to(c.v[0], c.v[1]);
        break;
      case Op::Quad:
        pen.quad_to(c.v[0], c.v[1], c.v[2], c.v[3]);
        break;
      case Op::Cubic:
        pen.curve_to(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]);
        break;
    }
  };
  // Each pass handles one contour, the commands from start up to the next Move. With Move (0,0),
  // Line (10,0), Line (10,10), Line (0,0), end is 4 and last becomes 3: three commands are
  // replayed, then close.
  for (std::size_t start = 0; start < commands.size();) {
    std::size_t end = start + 1;
    while (end < commands.size() && commands[end].op != Op::Move) ++end;
    std::size_t last = end;
    const Command& first = commands[start];
    const Command& closing = commands[end - 1];
    // Exact comparison works because both points are converted from the same integer units in the
    // same way. Only a Line is dropped; a curve that ends at the start carries shape and is kept.
    if (end - start > 1 && first.op == Op::Move && closing.op == Op::Line &&
        closing.v[0] == first.v[0] && closing.v[1] == first.v[1]) {
      last = end - 1;
    }
    for (std::size_t i = start; i < last; ++i) replay(commands[i]);
    pen.close();
    start = end;
  }
  return true;
}

}  // namespace folvex_platform::fontfile

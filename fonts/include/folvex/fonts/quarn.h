#pragma once
// The font faces built into the program: those of the folder named by QUARN_FONTS_DIR when the
// program was built (none when it was built without one).
#include <cstdint>
#include <span>
#include <string_view>

namespace folvex_fonts::quarn {

// What a built-in face is used for; at most one face of a build has each role but Other.
enum class FaceRole {
  Script,    // Dancing Script Regular: typed signatures
  Fallback,  // Inter Regular: characters the script face lacks
  Arabic,    // the face Arabic text is shaped and drawn with
  Japanese,  // the Japanese fallback face
  Hebrew,    // a broad face that also holds the Hebrew letters the others lack
  Other,
};

// One built-in face, fixed in the program.
struct QuarnFont {
  std::string_view file_name;  // the font file's name in the folder, e.g. "Inter-Regular.otf"
  FaceRole role = FaceRole::Other;
  std::string_view data;  // the font file's bytes
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
  }
};

// The built-in faces, ordered by file name.
std::span<const QuarnFont> document_faces();

// The built-in face with that role; nothing when the program has none.
const QuarnFont* face_with_role(FaceRole role);

}  // namespace folvex_fonts::quarn

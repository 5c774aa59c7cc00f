/*
 * Returns the first document face that has a role, null if none.
 */
#include "folvex/fonts/quarn.h"

namespace folvex_fonts::quarn {

const QuarnFont* face_with_role(FaceRole role) {
  for (const QuarnFont& font : document_faces()) {
    if (font.role == role) return &font;
  }
  return nullptr;
}

}  // namespace folvex_fonts::quarn

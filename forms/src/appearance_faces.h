#pragma once
// Field text that the standard font cannot show, drawn with the built-in faces (the fonts
// library splits a line into pieces): the faces' fonts of one document, each made once for all
// the appearances drawn in one operation.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/fonts/fallback.h"
#include "folvex/fonts/fallback_text.h"

namespace folvex_forms::appearance::faces {

using folvex_fonts::fallback::Face;
using folvex_fonts::fallback::Glyph;
using folvex_fonts::fallback::Piece;
using folvex_fonts::fallback::pieces;
using folvex_fonts::fallback::wanted;

// The faces' fonts of one document: each face's Type0 font is kept in the form's /DR under its
// resource name and grows to hold every glyph drawn with it; the font file is cut down once,
// by `embed`, for all the glyphs the appearances since the last embedding used.
class FaceFonts {
public:
  explicit FaceFonts(folvex_cos::document::Document &doc) : doc_(&doc) {}
  FaceFonts(const FaceFonts &) = delete;
  FaceFonts &operator=(const FaceFonts &) = delete;

  // The resource name and the font reference of the face (its object reserved on first use).
  std::pair<std::string, folvex_cos::object::ObjRef> font(const Face &face);
  // Records that the glyphs were drawn with the face.
  void use(const Face &face, const std::vector<Glyph> &glyphs);
  // Writes every face font that has glyphs it did not hold yet.
  void embed();
  const folvex_cos::document::Document *document() const { return doc_; }

private:
  struct Entry {
    std::string resource;
    folvex_cos::object::ObjRef ref;
    std::map<std::uint32_t, std::string> glyphs; // glyph id to its text
    bool grown = false;
  };
  folvex_cos::document::Document *doc_;
  std::map<const Face *, Entry> entries_;
};

// The face fonts the appearances drawn on this thread for the document use: the batch opened by
// the outermost FaceBatch for it, else none.
FaceFonts *open_fonts(const folvex_cos::document::Document &doc);

} // namespace folvex_forms::appearance::faces

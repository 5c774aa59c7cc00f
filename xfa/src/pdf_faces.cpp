// Text of the laid-out pages that the standard fonts cannot show (Cyrillic, Greek, Hebrew, CJK,
// full-width punctuation, …), drawn with the built-in faces the form fields use: the line split
// and shaped as field appearances split it, each face embedded once as a subset of the glyphs the
// pages drew with it and offered in the form's /DR, where the field appearances grow it.
#include <fmt/format.h>

#include "folvex/fonts/fallback_pdf.h"
#include "folvex/fonts/fallback_text.h"
#include "folvex/fonts/text.h"
#include "folvex/xfa/form_writer.h"

namespace folvex_xfa::pdf {

namespace cos = folvex_cos::object;
namespace fallback = folvex_fonts::fallback;

std::string Emitter::text_run(const layout::TextRun &t, double ph,
                              std::map<std::string, const char *> &standard,
                              cos::Dict &face_resources) {
  const auto &font = font_for(t.family, t.bold, t.italic);
  standard.emplace(font.resource, font.base);
  std::string out = fmt::format("BT /{} {} Tf {} rg 1 0 0 1 {} {} Tm ", font.resource, n(t.size),
                                rgb(t.color), n(t.x), n(ph - t.y));
  if (!fallback::wanted(t.text))
    return out + folvex_fonts::literal(folvex_fonts::win_ansi(t.text)) + " Tj ET\n";
  bool standard_set = true; // the run's standard font is the one set
  for (const fallback::Piece &piece : fallback::pieces(t.text)) {
    if (!piece.face) {
      if (!standard_set)
        out += fmt::format("/{} {} Tf ", font.resource, n(t.size));
      standard_set = true;
      out += folvex_fonts::literal(folvex_fonts::win_ansi(piece.text)) + " Tj ";
      continue;
    }
    auto [at, added] = faces.try_emplace(piece.face);
    FaceFont &face = at->second;
    if (added) {
      face.resource = fallback::resource_name(*piece.face);
      face.ref = doc.add(cos::Object()); // written by embed_faces once every page is out
    }
    face_resources.set(face.resource, cos::Object(face.ref));
    for (const auto &g : piece.glyphs) {
      auto [glyph, fresh] = face.glyphs.try_emplace(g.id, g.text);
      if (!fresh && glyph->second.empty())
        glyph->second = g.text;
    }
    out += fmt::format("/{} {} Tf ", face.resource, n(t.size)) +
           fallback::show_glyphs(piece.glyphs, t.size, n);
    standard_set = false;
  }
  return out + "ET\n";
}

void Emitter::embed_faces() {
  for (auto &[face, font] : faces) {
    std::vector<std::uint32_t> ids;
    for (const auto &[id, text] : font.glyphs)
      ids.push_back(id);
    auto file = fallback::subset(*face, ids);
    if (!file)
      warnings.push_back(
          fmt::format("the {} face could not be embedded; its text is drawn with a substitute font",
                      face->name));
    doc.set(font.ref.num, font.ref.gen,
            cos::Object(fallback::type0_font(
                *face, font.glyphs, file ? std::move(*file) : std::vector<std::uint8_t>{}, doc)));
  }
}

} // namespace folvex_xfa::pdf

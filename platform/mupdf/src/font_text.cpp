// Wrapped font loading (linked with --wrap): characters for fonts whose text the interpreter
// cannot tell.
// - A ZapfDingbats font that is not embedded and names no encoding uses the face's own, whose
//   glyph names (a1, a2 …) the interpreter does not know as characters: it reads such text as the
//   Latin letters of the codes. The codes become the Dingbats characters they draw, as other
//   readers give them (a check box's "4" is a check mark).
// - An embedded TrueType CID font without a ToUnicode map in a collection that says nothing of
//   characters (Identity) reads as nothing; the face's own Unicode cmap, read backwards from glyph
//   to character, gives its text back.
// MuPDF reports errors by longjmp: nothing here has a destructor.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

extern "C" {
pdf_font_desc* __real_pdf_load_font(fz_context* ctx, pdf_document* doc, pdf_obj* rdb,
                                    pdf_obj* obj);
pdf_font_desc* __wrap_pdf_load_font(fz_context* ctx, pdf_document* doc, pdf_obj* rdb,
                                    pdf_obj* obj);
}

namespace {

// The characters of the face's built-in encoding, codes 32 to 255; 0 where it has no glyph.
constexpr unsigned short dingbats_from_32[224] = {
    0x0020, 0x2701, 0x2702, 0x2703, 0x2704, 0x260E, 0x2706, 0x2707,
    0x2708, 0x2709, 0x261B, 0x261E, 0x270C, 0x270D, 0x270E, 0x270F,
    0x2710, 0x2711, 0x2712, 0x2713, 0x2714, 0x2715, 0x2716, 0x2717,
    0x2718, 0x2719, 0x271A, 0x271B, 0x271C, 0x271D, 0x271E, 0x271F,
    0x2720, 0x2721, 0x2722, 0x2723, 0x2724, 0x2725, 0x2726, 0x2727,
    0x2605, 0x2729, 0x272A, 0x272B, 0x272C, 0x272D, 0x272E, 0x272F,
    0x2730, 0x2731, 0x2732, 0x2733, 0x2734, 0x2735, 0x2736, 0x2737,
    0x2738, 0x2739, 0x273A, 0x273B, 0x273C, 0x273D, 0x273E, 0x273F,
    0x2740, 0x2741, 0x2742, 0x2743, 0x2744, 0x2745, 0x2746, 0x2747,
    0x2748, 0x2749, 0x274A, 0x274B, 0x25CF, 0x274D, 0x25A0, 0x274F,
    0x2750, 0x2751, 0x2752, 0x25B2, 0x25BC, 0x25C6, 0x2756, 0x25D7,
    0x2758, 0x2759, 0x275A, 0x275B, 0x275C, 0x275D, 0x275E, 0,
    0x2768, 0x2769, 0x276A, 0x276B, 0x276C, 0x276D, 0x276E, 0x276F,
    0x2770, 0x2771, 0x2772, 0x2773, 0x2774, 0x2775, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0x2761, 0x2762, 0x2763, 0x2764, 0x2765, 0x2766, 0x2767,
    0x2663, 0x2666, 0x2665, 0x2660, 0x2460, 0x2461, 0x2462, 0x2463,
    0x2464, 0x2465, 0x2466, 0x2467, 0x2468, 0x2469, 0x2776, 0x2777,
    0x2778, 0x2779, 0x277A, 0x277B, 0x277C, 0x277D, 0x277E, 0x277F,
    0x2780, 0x2781, 0x2782, 0x2783, 0x2784, 0x2785, 0x2786, 0x2787,
    0x2788, 0x2789, 0x278A, 0x278B, 0x278C, 0x278D, 0x278E, 0x278F,
    0x2790, 0x2791, 0x2792, 0x2793, 0x2794, 0x2192, 0x2194, 0x2195,
    0x2798, 0x2799, 0x279A, 0x279B, 0x279C, 0x279D, 0x279E, 0x279F,
    0x27A0, 0x27A1, 0x27A2, 0x27A3, 0x27A4, 0x27A5, 0x27A6, 0x27A7,
    0x27A8, 0x27A9, 0x27AA, 0x27AB, 0x27AC, 0x27AD, 0x27AE, 0x27AF,
    0, 0x27B1, 0x27B2, 0x27B3, 0x27B4, 0x27B5, 0x27B6, 0x27B7,
    0x27B8, 0x27B9, 0x27BA, 0x27BB, 0x27BC, 0x27BD, 0x27BE, 0,
};

bool names_dingbats(fz_context* ctx, pdf_obj* font) {
  const char* base = pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(BaseFont)));
  return std::strstr(base, "Dingbats") != nullptr || std::strcmp(base, "ZaDb") == 0;
}

// Whether the font's characters come from the face's own encoding and nothing else says them.
bool uses_builtin_dingbats(fz_context* ctx, const pdf_font_desc* desc, pdf_obj* font) {
  if (desc->is_embedded || desc->to_unicode || !desc->cid_to_ucs || desc->cid_to_ucs_len < 256)
    return false;
  if (!pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type1))) return false;
  if (pdf_dict_get(ctx, font, PDF_NAME(Encoding)) || pdf_dict_get(ctx, font, PDF_NAME(ToUnicode)))
    return false;
  return names_dingbats(ctx, font);
}

// Faces with more glyphs than this are not TrueType: a glyph index is 16 bits.
constexpr long max_glyphs = 65536;

bool is_private_use(FT_ULong c) { return c >= 0xE000 && c <= 0xF8FF; }

bool lacks_characters(fz_context* ctx, const pdf_font_desc* desc, pdf_obj* font) {
  if (!desc->is_embedded || desc->to_unicode || desc->cid_to_ucs || !desc->font ||
      !desc->font->ft_face)
    return false;
  if (!pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type0))) return false;
  pdf_obj* cid = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
  return pdf_name_eq(ctx, pdf_dict_get(ctx, cid, PDF_NAME(Subtype)), PDF_NAME(CIDFontType2));
}

// Each CID's character through its glyph and the face's Unicode cmap; 0 where there is none.
void characters_from_cmap(fz_context* ctx, pdf_font_desc* desc) {
  auto* face = static_cast<FT_Face>(desc->font->ft_face);
  const long glyphs = face->num_glyphs;
  if (glyphs <= 0 || glyphs > max_glyphs) return;
  const std::size_t cids = desc->cid_to_gid ? desc->cid_to_gid_len : static_cast<std::size_t>(glyphs);
  if (cids == 0 || cids > static_cast<std::size_t>(max_glyphs)) return;
  unsigned short* volatile by_glyph = nullptr;
  unsigned short* volatile by_cid = nullptr;
  fz_try(ctx) {
    by_glyph = static_cast<unsigned short*>(fz_calloc(ctx, glyphs, sizeof(unsigned short)));
    by_cid = static_cast<unsigned short*>(fz_calloc(ctx, cids, sizeof(unsigned short)));
  }
  fz_catch(ctx) {
    fz_free(ctx, by_glyph);
    return;
  }
  bool any = false;
  // The library's own lock calls, without the checking that its debug headers add and its
  // release archive lacks.
  ctx->locks.lock(ctx->locks.user, FZ_LOCK_FREETYPE);
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0;
         c = FT_Get_Next_Char(face, c, &glyph)) {
      // The first character of a glyph wins, over private-use ones; a cmap's characters beyond
      // the basic plane do not fit the interpreter's table.
      if (glyph >= static_cast<FT_UInt>(glyphs) || c > 0xFFFF || c == 0) continue;
      unsigned short& slot = by_glyph[glyph];
      if (slot == 0 || (is_private_use(slot) && !is_private_use(c))) slot = static_cast<unsigned short>(c);
    }
  }
  ctx->locks.unlock(ctx->locks.user, FZ_LOCK_FREETYPE);
  for (std::size_t cid = 0; cid < cids; ++cid) {
    const std::size_t glyph = desc->cid_to_gid ? desc->cid_to_gid[cid] : cid;
    if (glyph < static_cast<std::size_t>(glyphs)) by_cid[cid] = by_glyph[glyph];
    any = any || by_cid[cid] != 0;
  }
  fz_free(ctx, by_glyph);
  if (!any) {
    fz_free(ctx, by_cid);
    return;
  }
  desc->cid_to_ucs = by_cid;
  desc->cid_to_ucs_len = cids;
}

}  // namespace

pdf_font_desc* __wrap_pdf_load_font(fz_context* ctx, pdf_document* doc, pdf_obj* rdb,
                                    pdf_obj* obj) {
  pdf_font_desc* desc = __real_pdf_load_font(ctx, doc, rdb, obj);
  if (desc && uses_builtin_dingbats(ctx, desc, obj)) {
    for (int code = 32; code < 256; ++code)
      desc->cid_to_ucs[code] = dingbats_from_32[code - 32];
  } else if (desc && lacks_characters(ctx, desc, obj)) {
    characters_from_cmap(ctx, desc);
  }
  return desc;
}

// Type3 fonts drawn with the Japanese fallback face, for text no other font can show.
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/edit/fallback_fonts.h"
#include "folvex/fonts/script.h"
#include "folvex/fonts/text.h"

namespace folvex_edit::text {

namespace {

using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_fonts::quarn::QuarnFont;
using folvex_fonts::script::GlyphOutline;

// Family and style from the face's file name ("NotoSansCJK-Regular.ttc").
std::pair<std::string, std::string> face_names(const QuarnFont& face) {
  // The name is cut at its last dot and then at its first dash, so "A-B-C.ttf" gives "A" and
  // "B-C". A name without a dash is all family, with the style "Regular".
  std::string_view stem = face.file_name.substr(0, face.file_name.rfind('.'));
  const auto dash = stem.find('-');
  if (dash == std::string_view::npos) return {std::string(stem), "Regular"};
  return {std::string(stem.substr(0, dash)), std::string(stem.substr(dash + 1))};
}

// True for U+0370 to U+052F (Greek, Coptic, Cyrillic) and U+1F00 to U+1FFF (Greek Extended). Their
// advance is taken from the drawn ink instead of the face's own advance.
bool fitted_to_ink(char32_t c) {
  return (c >= 0x370 && c <= 0x52F) || (c >= 0x1F00 && c <= 0x1FFF);
}

// Writes the glyph as a Type3 procedure in thousandths of an em, which the 0.001 FontMatrix in
// group_font scales back. A d1 line with advance and bounding box comes first, then the contours
// as straight segments.
std::string procedure_of(const GlyphOutline& glyph, char32_t c) {
  double shift = 0;
  double advance = glyph.advance;
  const double ink = glyph.max_x - glyph.min_x;
  // Ink from 0.2 to 0.7 em in a 1 em advance gives a shift of -0.15 and an advance of 0.6, so the
  // ink runs from 0.05 to 0.55 with 0.05 em free on each side. Glyphs without ink, or with ink as
  // wide as the advance, keep their own metrics.
  if (fitted_to_ink(c) && !glyph.contours.empty() && ink > 0 && ink < advance) {
    shift = 0.05 - glyph.min_x;
    advance = ink + 0.1;
  }
  std::string out;
  if (glyph.contours.empty()) {
    out = fmt::format("{} 0 0 0 0 0 d1\n", pdf_num(advance * 1000));
  } else {
    // The lower corner is rounded down and the upper one up, so the box written in d1 never cuts
    // into the ink. The horizontal shift has to be applied here as well as to the points below.
    out = fmt::format("{} 0 {} {} {} {} d1\n", pdf_num(advance * 1000),
                      pdf_num(std::floor((glyph.min_x + shift) * 1000)),
                      pdf_num(std::floor(glyph.min_y * 1000)),
                      pdf_num(std::ceil((glyph.max_x + shift) * 1000)),
                      pdf_num(std::ceil(glyph.max_y * 1000)));
  }
  // All contours go into one path with a single f at the end; filling them one by one would paint
  // over the holes in letters. An empty contour is skipped because h needs a subpath to close.
  for (const auto& contour : glyph.contours) {
    if (contour.empty()) continue;
    for (std::size_t i = 0; i < contour.size(); ++i)
      out += fmt::format("{} {} {}\n", pdf_num((contour[i].x + shift) * 1000),
                         pdf_num(contour[i].y * 1000), i == 0 ? "m" : "l");
    out += "h\n";
  }
  out += "f\n";
  return out;
}

// The glyph's advance as written in its d1 line, in em.
double procedure_advance(const GlyphOutline& glyph, char32_t c) {
  // Repeats the test and the sum of procedure_of. Change both together, or the Widths array will
  // disagree with the advance in the d1 line.
  const double ink = glyph.max_x - glyph.min_x;
  if (fitted_to_ink(c) && !glyph.contours.empty() && ink > 0 && ink < glyph.advance)
    return ink + 0.1;
  return glyph.advance;
}

// Hex digits of the character in UTF-16, as a ToUnicode map wants them. U+3042 gives "3042";
// U+20BB7 leaves v = 0x10BB7 and gives the surrogate pair "D842DFB7".
std::string utf16_hex(char32_t c) {
  if (c > 0xFFFF) {
    const char32_t v = c - 0x10000;
    return fmt::format("{:04X}{:04X}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
  }
  return fmt::format("{:04X}", static_cast<std::uint32_t>(c));
}

// Wraps the bytes as an unfiltered stream: Length is the plain byte count and no Filter is set.
folvex_cos::object::Stream raw_stream(std::string_view bytes) {
  Dict dict;
  dict.set("Length", Object(static_cast<std::int64_t>(bytes.size())));
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return folvex_cos::object::Stream::from_raw(std::move(dict), std::span(data, bytes.size()));
}

// Builds one Type3 font for at most glyphs_per_font glyphs. The glyph procedures, the ToUnicode
// map and the descriptor become objects of the document, while the font dictionary itself is
// returned for the caller to store. Codes must run from 1 without gaps, since Differences and
// Widths are filled by position and LastChar is the glyph count.
Dict group_font(folvex_cos::document::Document& document, std::span<const Type3Glyph> glyphs,
                const QuarnFont& face) {
  Dict char_procs;
  Array differences{Object(1)};
  Array widths;
  std::string mappings;
  for (const Type3Glyph& glyph : glyphs) {
    // The same name links the code to its procedure: code 10 is "g0A" in both CharProcs and
    // Differences.
    const std::string glyph_name = fmt::format("g{:02X}", glyph.code);
    char_procs.set(glyph_name, Object(document.add(Object(raw_stream(glyph.procedure)))));
    differences.push_back(Object::name(glyph_name));
    widths.push_back(Object(std::round(glyph.advance * 1000)));
    mappings += fmt::format("<{:02X}> <{}>\n", glyph.code, utf16_hex(glyph.character));
  }
  // The codespace is one byte wide and leaves out 00, in line with codes that start at 1.
  const std::string cmap = fmt::format(
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapType 2 def\n"
      "1 begincodespacerange\n<01> <FF>\nendcodespacerange\n{} beginbfchar\n{}endbfchar\n"
      "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n",
      glyphs.size(), mappings);
  const auto to_unicode = document.add(Object(raw_stream(cmap)));
  const auto [family, style] = face_names(face);
  std::string font_name = family + "-" + style;
  std::erase(font_name, ' ');
  Dict descriptor;
  descriptor.set("Type", Object::name("FontDescriptor"));
  descriptor.set("FontName", Object::name(font_name));
  descriptor.set("FontFamily", Object::string(family));
  // Flag 4 marks the font as symbolic, and 6 adds the serif bit (2) for Mincho families.
  descriptor.set("Flags", Object(family.find("Mincho") != std::string::npos ? 6 : 4));
  descriptor.set("ItalicAngle", Object(0));
  const auto descriptor_ref = document.add(Object(std::move(descriptor)));

  Dict encoding;
  encoding.set("Type", Object::name("Encoding"));
  encoding.set("Differences", Object(std::move(differences)));
  Dict font;
  font.set("Type", Object::name("Font"));
  font.set("Subtype", Object::name("Type3"));
  font.set("Name", Object::name("QvJapanese"));
  font.set("FontDescriptor", Object(descriptor_ref));
  font.set("FontBBox", Object(Array{Object(0), Object(-300), Object(1000), Object(1000)}));
  font.set("FontMatrix", Object(Array{Object(0.001), Object(0), Object(0), Object(0.001),
                                      Object(0), Object(0)}));
  font.set("FirstChar", Object(1));
  font.set("LastChar", Object(static_cast<std::int64_t>(glyphs.size())));
  font.set("Widths", Object(std::move(widths)));
  font.set("Encoding", Object(std::move(encoding)));
  font.set("CharProcs", Object(std::move(char_procs)));
  font.set("ToUnicode", Object(to_unicode));
  return font;
}

// Tries QvJp, then QvJp1, QvJp2 and so on until a key is unused. The caller must store each font
// before asking again, or two groups would get the same name.
std::string free_name(const Dict& fonts) {
  if (!fonts.contains("QvJp")) return "QvJp";
  for (std::size_t i = 1;; ++i) {
    std::string name = fmt::format("QvJp{}", i);
    if (!fonts.contains(name)) return name;
  }
}

}  // namespace

// True as soon as one character other than a tab has no WinAnsi byte, so the standard encoding
// can't carry the text.
bool needs_type3(std::string_view text) {
  bool needs = false;
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    if (c != U'\t' && !folvex_fonts::win_ansi_byte(c)) needs = true;
  });
  return needs;
}

// The refusal for an empty list of faces, as opposed to a face that lacks a character.
EditError no_japanese_font() {
  return EditError::message_of(
      "this text needs Folvex's Japanese fallback font, which this build doesn't include "
      "(official releases do; to build it in, set QUARN_FONTS_DIR to a quarn-fonts checkout)");
}

std::expected<Type3Fallback, EditError> type3_font(folvex_cos::document::Document& document,
                                                   Dict& fonts, std::string_view text) {
  // Only the Japanese face draws document text: the signature and interface faces never do.
  std::vector<QuarnFont> faces;
  for (const QuarnFont& face : folvex_fonts::quarn::document_faces())
    if (face.role == folvex_fonts::quarn::FaceRole::Japanese) faces.push_back(face);
  return type3_font(document, fonts, text, faces);
}

// Makes the fonts for the text's distinct characters and adds them to the page's font dictionary.
// Every outline is fetched before the first object is added, so a refusal leaves both document and
// fonts as they were.
std::expected<Type3Fallback, EditError> type3_font(folvex_cos::document::Document& document,
                                                   Dict& fonts, std::string_view text,
                                                   std::span<const QuarnFont> faces) {
  std::vector<char32_t> chars;
  {
    // Keeps the first appearance of each character, so codes follow the order of the text and a
    // repeated character takes up one code only.
    std::set<char32_t> seen;
    folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
      if (seen.insert(c).second) chars.push_back(c);
    });
  }
  if (chars.empty()) return std::unexpected(EditError::message_of("replacement text is empty"));
  if (faces.empty()) return std::unexpected(no_japanese_font());
  // The first face that can draw every character wins, which keeps the text in one design. If none
  // can, the first face stays chosen and the loop below refuses at the first character it can't
  // draw.
  const QuarnFont* face = &faces.front();
  for (const QuarnFont& candidate : faces) {
    bool all = true;
    for (char32_t c : chars)
      if (!folvex_fonts::script::japanese_glyph_from(candidate, c)) {
        all = false;
        break;
      }
    if (all) {
      face = &candidate;
      break;
    }
  }
  std::vector<Type3Glyph> glyphs;
  glyphs.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    auto glyph = folvex_fonts::script::japanese_glyph_from(*face, c);
    if (!glyph) {
      const std::string code = fmt::format("{:04X}", static_cast<std::uint32_t>(c));
      if (glyph.error() == folvex_fonts::script::OutlineFailure::TooComplex)
        return std::unexpected(
            EditError::message_of(fmt::format("Japanese fallback glyph U+{} is too complex", code)));
      return std::unexpected(
          EditError::message_of(fmt::format("no fallback font has a glyph for U+{}", code)));
    }
    // Codes restart at 1 in each group. With groups of 200, the character at index 200 would get
    // code 1 in the second group. The code is stored in one byte, so glyphs_per_font must not
    // exceed 255.
    glyphs.push_back({procedure_of(*glyph, c), procedure_advance(*glyph, c), c,
                      static_cast<std::uint8_t>(i % glyphs_per_font + 1)});
  }
  Type3Fallback out;
  out.family = face_names(*face).first;
  for (std::size_t start = 0, group = 0; start < glyphs.size();
       start += glyphs_per_font, ++group) {
    const std::size_t count = std::min(glyphs_per_font, glyphs.size() - start);
    const std::span<const Type3Glyph> part(glyphs.data() + start, count);
    Dict font = group_font(document, part, *face);
    const std::string name = free_name(fonts);
    fonts.set(name, Object(std::move(font)));
    out.names.push_back(name);
    // The group number is also the index of the font's name in out.names; type3_encode depends on
    // this.
    for (const Type3Glyph& glyph : part) out.codes[glyph.character] = {group, glyph.code};
  }
  for (const Type3Glyph& glyph : glyphs) out.widths.emplace_back(glyph.character, glyph.advance);
  return out;
}

// Turns text into pairs of font name and raw code bytes, in text order. Neighbours in the same
// font share a run: characters in fonts 0, 0, 1, 0 make three runs. Empty text gives no runs, and
// a character without a code gives nullopt for the whole text.
std::optional<std::vector<std::pair<std::string, std::string>>> type3_encode(
    const Type3Fallback& fallback, std::string_view text) {
  std::vector<std::pair<std::string, std::string>> runs;
  if (text.empty()) return runs;
  if (fallback.codes.empty()) return std::nullopt;
  std::vector<std::pair<std::size_t, std::string>> indexed;
  bool missing = false;
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    const auto found = fallback.codes.find(c);
    // A return here leaves only the callback, not the walk over the text, so the miss is noted and
    // acted on afterwards.
    if (found == fallback.codes.end()) {
      missing = true;
      return;
    }
    const auto [font, code] = found->second;
    if (indexed.empty() || indexed.back().first != font) indexed.emplace_back(font, std::string());
    indexed.back().second.push_back(static_cast<char>(code));
  });
  if (missing) return std::nullopt;
  for (auto& [font, codes] : indexed) {
    if (font >= fallback.names.size()) return std::nullopt;
    runs.emplace_back(fallback.names[font], std::move(codes));
  }
  return runs;
}

}  // namespace folvex_edit::text

#pragma once
// Text boxes with Arabic: lines put in visual order by the bidirectional algorithm, Arabic runs
// shaped with the built-in face and drawn through Type3 fonts made from its outlines ("QvAr{}",
// at most 240 clusters each, with ToUnicode maps so extraction finds the characters), other runs
// with the box's standard font.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/edit/added.h"
#include "folvex/edit/added_writing.h"
#include "folvex/edit/error.h"
#include "folvex/fonts/arabic.h"

namespace folvex_edit::added {

constexpr std::size_t arabic_font_clusters = 240;  // codes 1..240 of one one-byte Type3 font

struct LatinPiece {
  std::string text;  // already in visual order
  bool operator==(const LatinPiece&) const = default;
};
struct ArabicPiece {
  std::vector<folvex_fonts::arabic::ShapedCluster> clusters;  // visual order
};
using Piece = std::variant<LatinPiece, ArabicPiece>;

struct LaidLine {
  std::string text;
  std::vector<Piece> pieces;  // left to right
  bool rtl = false;
  double width = 0;  // page units
};

// One line laid out left to right (its text left empty).
std::expected<LaidLine, EditError> arabic_layout(const Text& text, std::string_view line,
                                                 bool rtl);
// Every wrapped line laid out; the first failure ends it.
std::expected<std::vector<LaidLine>, EditError> draw_arabic(const Text& text,
                                                            const std::vector<WrappedLine>& lines);
// Adds the Type3 fonts (entered into the item fonts under names not in use on the page) and
// appends the text object to the content.
std::expected<void, EditError> draw_laid_arabic(folvex_cos::document::Document& document,
                                                const Text& text,
                                                const std::vector<LaidLine>& lines,
                                                const folvex_cos::object::Dict& page_fonts,
                                                folvex_cos::object::Dict& item_fonts,
                                                std::string& content);

}  // namespace folvex_edit::added

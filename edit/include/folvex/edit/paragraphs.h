#pragma once
// A page's text as the content editor sees it: one record per show operator, shows joined into
// lines, lines into paragraphs, each line with the operators that drew it. text_blocks reads the
// page's own streams (what can be edited); reading_blocks also follows forms where they are drawn.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "folvex/edit/family.h"
#include "folvex/edit/page_content.h"

namespace folvex_edit::text {

using Box = std::array<double, 4>;  // min x, min y, max x, max y
using Six = std::array<double, 6>;  // a b c d e f

// One show operator that showed at least one non-empty string.
struct Shown {
  Ts state;
  Ts bt_state;
  std::string text;
  std::string font;  // resource name bytes
  std::string base_font;
  std::optional<std::string> fallback;
  std::size_t op = 0;
  Six tm{};
  Six tlm{};
  std::size_t bt_op = 0;
  Box bbox{};
  double y = 0;
  double x = 0;
  double end_x = 0;
  std::size_t text_object = 0;
  double size = 0;
  bool bold = false;
  bool italic = false;
  bool decodable = true;
  double advance = 0;  // text-space advance of the whole show
};

struct TextLine {
  std::string text;
  std::string font;
  std::string base_font;
  std::vector<std::size_t> ops;
  TextState state;
  TextState bt_state;
  Six tm{};
  Six tlm{};
  double v_scale = 1;
  Six ctm{};
  double x = 0;
  double y = 0;
  std::size_t bt_op = 0;
  std::optional<std::string> fallback;
  Box bbox{};
  double size = 0;
  std::array<double, 3> color{};
  std::size_t stream = 0;
  bool bold = false;
  bool italic = false;
  bool decodable = true;
};

struct TextBlock {
  std::string text;
  std::string base_font;
  std::vector<std::size_t> lines;
  Box bbox{};
  double size = 0;
  std::array<double, 3> color{};
  bool bold = false;
  bool italic = false;
};

// Requested changes of a paragraph; an unset field keeps what the paragraph has.
struct BlockStyle {
  std::optional<added::FamilyStyle> face;
  std::optional<bool> bold;
  std::optional<double> size;
  std::optional<std::array<double, 3>> color;
  std::optional<std::uint8_t> align;  // 0 left, 1 centre, 2 right, 3 justified
  std::optional<bool> underline;
  std::optional<double> line_spacing;
  std::optional<double> char_spacing;
  std::optional<double> h_scale;
  std::optional<std::array<double, 2>> offset;
  std::optional<double> width;
  // Numbers compare exactly: a NaN never equals anything.
  bool operator==(const BlockStyle&) const = default;
};

// Font metrics by resource name for one interpreter run.
struct FontCacheEntry {
  std::shared_ptr<const folvex_fonts::pdf::Metrics> metrics;
  std::optional<std::string> fallback;
};
using FontCache = std::unordered_map<std::string, FontCacheEntry>;

// A "Do" met by the interpreter: its index, the XObject name and the state there.
struct DoCall {
  std::size_t op = 0;
  std::string name;
  Ts state;
};

// Appends a Shown per show; leaves the final state and saves in the carry.
void interpret(std::vector<Shown>& out, const folvex_cos::document::Document& document,
               const std::vector<Op>& ops, const folvex_cos::object::Dict& fonts,
               FontCache& cache, Carry& carry, std::vector<DoCall>* calls = nullptr);

// The page's lines, in drawing order, from its own content streams.
std::expected<std::vector<TextLine>, EditError> text_lines(
    const folvex_cos::document::Document& document, std::uint64_t page);
std::vector<TextBlock> group_blocks(const std::vector<TextLine>& lines);
std::expected<std::vector<TextBlock>, EditError> text_blocks(
    const folvex_cos::document::Document& document, std::uint64_t page);
// The page's paragraphs with the text of its forms at their "Do", in drawing order.
std::expected<std::vector<TextBlock>, EditError> reading_blocks(
    const folvex_cos::document::Document& document, std::uint64_t page);
// The lines reading_blocks groups, in the same order: one font and style each, so a line that
// changes style is several.
std::expected<std::vector<TextLine>, EditError> reading_lines(
    const folvex_cos::document::Document& document, std::uint64_t page);

// The operators of every line that more than half covers one of the rectangles.
std::set<std::size_t> coincident_ops(const std::vector<TextLine>& lines,
                                     const std::vector<Box>& rects);
// The lower line starts, centres or ends under the upper one.
bool aligned(const TextLine& upper, const TextLine& lower);
// White space trimmed from paragraph ends; U+3000 is kept as indentation.
bool paragraph_separator(char32_t c);

}  // namespace folvex_edit::text

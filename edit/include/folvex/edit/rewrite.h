#pragma once
// Re-typesetting one paragraph with new text and style, replacing one line in place, and the
// writers they share: the number rule, line breaking, the page's new "Contents".
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/content/pieces.h"
#include "folvex/edit/paragraphs.h"

namespace folvex_edit::text {

constexpr double max_block_width = 14400;  // the largest page side a PDF allows
constexpr double min_v_scale = 0.000001;   // a text space flattened to nothing counts as this

// Re-typesets paragraph (as text_blocks numbers them) with the text (its own when absent) and
// style; the substitute font chosen on the paragraph's behalf, if any.
std::expected<std::optional<std::string>, EditError> rewrite_block_with_limit(
    folvex_cos::document::Document& document, std::uint64_t page, std::uint64_t paragraph,
    const std::optional<std::string>& text, const BlockStyle& style);

// The lines rewrite_block_with_limit sets a paragraph's new text in (its words joined by single
// spaces) and the width in user space they may take. Text that needs a Type3 face is measured
// by the standard family.
struct SetLines {
  std::vector<std::string> lines;
  std::vector<double> widths;  // of each line, user space
  double available = 0;
};
std::expected<SetLines, EditError> set_lines(const folvex_cos::document::Document& document,
                                             std::uint64_t page, std::uint64_t paragraph,
                                             std::string_view text, const BlockStyle& style);

// Replaces line (as text_lines numbers them) with the text; the substitute font, if any.
std::expected<std::optional<std::string>, EditError> replace_line_with_limit(
    folvex_cos::document::Document& document, std::uint64_t page, std::uint64_t line,
    std::string_view text);

// Lines of whole words whose measure stays within the limit; at least one line.
std::vector<std::string> wrap(std::string_view text,
                              const std::function<double(std::string_view)>& measure,
                              double limit);
// The standard family closest to a font name.
added::Family source_family(std::string_view font_name);
// An integer when whole and below 10^15, else a real rounded to four decimals.
folvex_cos::object::Object number(double value);
// The size operand of the nearest "Tf" before the index.
std::optional<double> font_size_before(const std::vector<Op>& ops, std::size_t index);

// What becomes of one operator when the content is written back.
struct OpEdit {
  enum class Kind { Keep, Replace, InsertBefore } kind = Kind::Keep;
  std::vector<Op> ops;  // written in its place (Replace) or before it (InsertBefore)
};
// One byte string per content element, the edited operators written with write_op.
std::vector<folvex_cos::bytes::Buffer> splice(const folvex_content::Pieces& pieces,
                                              const std::vector<Op>& ops,
                                              const std::map<std::size_t, OpEdit>& edits);
// The new "Contents": unchanged elements as written, changed ones as new Flate streams. Refused
// when a stream to be changed does not decode strictly (its bytes would be lost).
std::expected<folvex_cos::object::Object, EditError> rewritten_contents(
    folvex_cos::document::Document& document, const std::vector<ContentElement>& elements,
    const std::vector<folvex_cos::bytes::Buffer>& new_bytes);

}  // namespace folvex_edit::text

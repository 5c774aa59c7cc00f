#pragma once
// A page read once for editing: its record, content elements joined and parsed, the shows and
// the lines they make. Shared by the readers and the two rewriters.
#include <cstddef>
#include <expected>
#include <optional>
#include <vector>

#include "folvex/content/pieces.h"
#include "folvex/edit/paragraphs.h"

namespace folvex_edit::text::detail {

struct PageText {
  folvex_model::pages::Page page;
  std::vector<ContentElement> elements;
  folvex_content::Pieces pieces;
  std::vector<Op> ops;
  std::vector<Shown> shows;
  std::vector<TextLine> lines;
};

// The page's own content streams read for text (NoPage for a missing page).
std::expected<PageText, EditError> read_page_text(const folvex_cos::document::Document& document,
                                                  std::uint64_t page);
// The shows and lines of a page read this far: its record, elements, pieces and operators.
void read_lines(const folvex_cos::document::Document& document, PageText& text);

// The first "Resources" entry of the page, resolved: a dictionary or a stream's dictionary.
std::optional<folvex_cos::object::Dict> page_resources(
    const folvex_cos::document::Document& document, const folvex_cos::object::Dict& page);
// The first "Font" entry of the resources, resolved the same way; empty otherwise.
folvex_cos::object::Dict font_dict(const folvex_cos::document::Document& document,
                                   const folvex_cos::object::Dict& resources);

// Joins shows into lines by the line rule.
struct LineJoiner {
  std::vector<TextLine> lines;
  struct Previous {
    double y = 0;
    double end_x = 0;
    double size = 0;
  };
  std::optional<Previous> previous;

  // same_run: the previous show may continue a line with this one (same text object and stream
  // or walk, as the caller decides).
  void add(const Shown& show, std::size_t stream, bool same_run);
  // The lines with text besides white space.
  std::vector<TextLine> finish() &&;
};

}  // namespace folvex_edit::text::detail

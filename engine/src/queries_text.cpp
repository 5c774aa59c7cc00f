// The page's paragraphs for the page canvas and the panels.
#include "folvex/edit/paragraphs.h"
#include "folvex/engine/document.h"

namespace folvex_engine {

std::vector<folvex_edit::text::TextBlock> Document::text_blocks(std::size_t page) const {
  if (!editor)
    return {};
  auto blocks = folvex_edit::text::text_blocks(editor->doc, page);
  if (!blocks)
    return {};
  return std::move(*blocks);
}

} // namespace folvex_engine

#pragma once
// The paragraphs an office export writes, made from a page's lines: the pieces of one printed
// line in different styles are one line of runs, and lines in one column at one spacing are one
// paragraph whatever words of theirs are bold or italic, unless a rule is drawn between them.
#include <vector>

#include "folvex/edit/paragraphs.h"
#include "folvex/export/model.h"

namespace folvex_engine::export_paragraphs {

// A rule drawn between two lines (a table's border between two of its rows) parts them.
std::vector<folvex_export::Block> paragraphs(const std::vector<folvex_edit::text::TextLine> &lines,
                                             const std::vector<folvex_export::Rule> &rules = {});

} // namespace folvex_engine::export_paragraphs

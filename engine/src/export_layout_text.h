#pragma once
// A page's text as it is laid out: the lines that share a height are one row, read left to
// right and set apart by the blanks their distance takes, so a table reads row by row.
#include <string>

#include "folvex/render/text/text.h"

namespace folvex_engine::export_ {

std::string layout_text(const folvex_render::text::PageText &page);

} // namespace folvex_engine::export_

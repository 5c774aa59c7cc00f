#pragma once
// The text of a comment summary: every comment of a document with its replies, indented by
// reply depth, numbered per page and sorted as asked.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/render/inspect/inspect.h"

namespace folvex_engine {

// order: 0 by page, 1 by author, 2 by date, 3 (and above) by type.
std::string comment_summary(std::string_view name,
                            const std::vector<folvex_render::inspect::Annotation> &records,
                            std::uint8_t order);

namespace comment_summary_detail {

// Appends the replies to the parent key at the depth (0 for a top-level comment's); each record
// is written at most once however the keys repeat.
void write_replies(std::string &out, const std::vector<folvex_render::inspect::Annotation> &records,
                   std::string_view parent, std::size_t depth);

} // namespace comment_summary_detail
} // namespace folvex_engine

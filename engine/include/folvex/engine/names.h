#pragma once
// Names of comments in undo labels and comment summaries.
#include <cstdint>
#include <string>
#include <string_view>

#include "folvex/engine/neighbour_types.h"
#include "folvex/render/inspect/inspect.h"

namespace folvex_engine {

// The noun for a count of one; the noun followed by "s" for any other count, 0 included.
std::string plural(std::string_view noun, std::uint64_t count);

// What a comment request makes, as labels name it: "highlight", "sticky note", "arrow", …
std::string annotation_noun(const folvex_annot::NewAnnotation &request);

// The display name of an annotation subtype ("Square" is "Rectangle"); an unknown subtype is
// its own name. Case-sensitive.
std::string comment_type_name(std::string_view subtype);

// The display name of a comment of the summary: by its intent for callouts, typewriter text and
// clouds, otherwise by its subtype.
std::string comment_kind(const folvex_render::inspect::Annotation &annotation);

} // namespace folvex_engine

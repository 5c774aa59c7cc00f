#pragma once
// The checks and the library's read that both the copied tree and the view start from.
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "folvex/platform/xml.h"
#include "prepass.h"

namespace folvex_platform::xml::detail {

// Reads `text` into `doc` after the bounds, NUL and document type checks; the pre-pass (with
// its spans when ranges are asked for) is left in `counted`. The message when refused. With
// `in_place` (a writable copy of `text` that outlives `doc`), the library parses that copy where
// it lies, and the names and texts it gives stay readable after `doc` is gone.
std::optional<std::string> load(std::string_view text, const Options &options,
                                pugi::xml_document &doc, Prepass &counted,
                                char *in_place = nullptr);

// The next start tag the pre-pass found, when it is this element's (the library gives the offset
// of the name, one past the "<") and its end was found; else null, with the message in `error`.
// `next` moves past the span given.
const Span *place(pugi::xml_node element, const std::vector<Span> &spans, std::size_t &next,
                  std::string &error);

} // namespace folvex_platform::xml::detail

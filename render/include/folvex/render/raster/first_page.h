#pragma once
// The first page of a file on its own, read by the interpreter without walking the other pages,
// so that drawing can start while the summary of the whole file is made.
#include <cstddef>
#include <optional>
#include <string>

#include "folvex/cos/bytes.h"
#include "folvex/render/inspect/inspect.h"

namespace folvex_platform::mupdf {
class Document;
}

namespace folvex_render::inspect {

struct FirstPage {
  PageInfo page;  // as the summary gives it
  std::size_t count = 0;
  std::string version;  // as the summary gives it
};
// Nothing when the file does not open with this password or has no pages.
std::optional<FirstPage> first_page(folvex_cos::bytes::SharedBuffer bytes,
                                    const std::optional<std::string> &password);
// The same, read from a parse the caller made and keeps (to draw from it, say).
std::optional<FirstPage> first_page(folvex_platform::mupdf::Document &doc);

} // namespace folvex_render::inspect

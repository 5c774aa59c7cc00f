#pragma once
// Opening with the first image started at once: while the file is parsed and summarised, the
// document's pool already draws the image its view will ask for first.
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "folvex/engine/session.h"
#include "folvex/render/raster/raster.h"

namespace folvex_engine {

// Asked once the opening has read the first page (its record, the page count): the image to
// start drawing, or none. The pool that draws it becomes the document's when the display bytes
// and the password turn out to be the ones it was started with.
using FirstRender = std::function<std::optional<folvex_render::raster::RenderRequest>(
    const folvex_render::inspect::PageInfo &first, std::size_t page_count)>;

// When the rest of the summary is read: before the opening returns (`Session::open`), or on the
// summary thread after it (`Session::open_first_page`).
enum class OpenRest : bool { Whole, Later };

// `Session::open` or `Session::open_first_page` (as `rest` says) with `first` asked as above.
std::expected<DocId, folvex_render::OpenError>
open_drawing_first(Session &session, std::string name, std::optional<std::string> path,
                   folvex_cos::bytes::SharedBuffer bytes, std::optional<std::string> password,
                   const FirstRender &first, OpenRest rest = OpenRest::Whole);

} // namespace folvex_engine

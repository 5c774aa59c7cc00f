#pragma once
// The text of every page of an open document, each page rendered on the calling thread under a
// time limit: a page that runs over it, crashes the renderer or yields no text is skipped.
#include <chrono>
#include <cstddef>
#include <functional>
#include <span>

#include "folvex/engine/document.h"
#include "folvex/render/text/text.h"

namespace folvex_engine::detail {

// The limit words() and the address scan wait for one page (test seam applied).
std::chrono::nanoseconds page_text_limit();
// Calls `each` with every page index and its text, in page order.
void for_each_page_text(const Document &record, const char *watch_name,
                        const std::function<void(std::size_t, const folvex_render::text::PageText &)> &each);
// The same for the listed pages, in the order given; indices past the last page are passed over.
void for_each_page_text(const Document &record, const char *watch_name,
                        std::span<const std::size_t> pages,
                        const std::function<void(std::size_t, const folvex_render::text::PageText &)> &each);

} // namespace folvex_engine::detail

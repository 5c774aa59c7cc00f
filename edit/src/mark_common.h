#pragma once
// What the page-mark writers share: the page check before anything is written, the lines of a
// mark text, the refusal of characters the standard fonts lack, and the graphics-state number.
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/edit/error.h"
#include "folvex/model/pages.h"

namespace folvex_edit::marks_detail {

// Reads the page object, lets the change edit its dictionary and stores it back; a page that is
// neither a dictionary nor a stream is the object layer's not-a-dictionary error.
std::expected<void, EditError> change_page(
    folvex_cos::document::Document& document, folvex_cos::object::ObjRef page,
    const std::function<void(folvex_cos::object::Dict&)>& change);
// The first index at or past the page count fails with NoPage.
std::expected<void, EditError> check_pages(std::size_t count,
                                           std::span<const std::uint64_t> pages);
// The page record as the document holds it now: the page object's own entries over the
// inherited ones of the record read before (a walk of the page tree per page would make a mark
// on every page of a long document quadratic).
folvex_model::pages::Page fresh_page(const folvex_cos::document::Document& document,
                                     const folvex_model::pages::Page& before);
// Lines split at line feeds, a carriage return before a line feed belonging to the break.
std::vector<std::string> mark_lines(std::string_view text);
// The refusal of the first character of the line (not a tab) without a WinAnsiEncoding byte.
std::optional<EditError> undrawable(std::string_view text);
// The opacity × 100 rounded half away from zero: the number of the "QvGS" state.
long long state_number(double opacity);

}  // namespace folvex_edit::marks_detail

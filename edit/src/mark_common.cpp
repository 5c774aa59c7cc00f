/*
 * Holds the steps that page-mark writers share: checking pages and text, and updating a page
 * object. The functions keep no state of their own; what passes between them is the document.
 * change_page edits a copy and stores it under the same object number, and fresh_page reads that
 * object again, so entries written in between are seen without another walk of the page tree.
 */
#include "mark_common.h"

#include <cmath>

#include <fmt/format.h>

#include "folvex/cos/utf8.h"
#include "folvex/edit/added_writing.h"
#include "folvex/fonts/text.h"

namespace folvex_edit::marks_detail {

std::expected<void, EditError> change_page(
    folvex_cos::document::Document& document, folvex_cos::object::ObjRef page,
    const std::function<void(folvex_cos::object::Dict&)>& change) {
  // The edit works on a copy, so the error return below leaves the document as it was.
  folvex_cos::object::Object updated = *document.get(page.num);
  folvex_cos::object::Dict* dict = updated.as_dict_mut();
  if (dict == nullptr)
    if (auto* stream = updated.as_stream_mut()) dict = &stream->dict;
  if (dict == nullptr)
    return std::unexpected(
        EditError::cos(folvex_cos::CosError::not_dictionary(page.num, page.gen)));
  change(*dict);
  document.set(page.num, page.gen, std::move(updated));
  return {};
}

std::expected<void, EditError> check_pages(std::size_t count,
                                           std::span<const std::uint64_t> pages) {
  // Indexes are zero-based, so page equal to count already fails; an empty list passes.
  for (const std::uint64_t page : pages)
    if (page >= count) return std::unexpected(EditError::no_page(page));
  return {};
}

folvex_model::pages::Page fresh_page(const folvex_cos::document::Document& document,
                                     const folvex_model::pages::Page& before) {
  const auto object = document.get(before.id.num);
  const auto* own = object->dict_or_stream_dict();
  if (own == nullptr) return before;
  folvex_model::pages::Page page{*own, before.id};
  // These are the page attributes that PDF lets a page inherit. An entry on the page itself wins
  // over the earlier record.
  for (const std::string_view key : {"Resources", "MediaBox", "CropBox", "Rotate"})
    if (!page.dict.contains(key))
      if (const auto* inherited = before.dict.get(key)) page.dict.set(key, *inherited);
  return page;
}

std::vector<std::string> mark_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find('\n', start)) != std::string_view::npos; start = at + 1) {
    std::size_t end = at;
    // "a\r\nb" gives "a" and "b". Only a carriage return directly before the line feed is dropped.
    if (end > start && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(start, end - start));
  }
  // The rest is added even when empty, so "" gives one empty line and "a\n" gives "a" and "".
  lines.emplace_back(text.substr(start));
  return lines;
}

std::optional<EditError> undrawable(std::string_view text) {
  std::optional<EditError> refusal;
  folvex_cos::utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    // The callback cannot end the iteration, so the test of refusal keeps the first character
    // found.
    if (refusal || c == U'\t' || folvex_fonts::win_ansi_byte(c)) return;
    refusal = folvex_edit::undrawable(c);
  });
  return refusal;
}

// 0.5 gives 50. add_resources rounds the same way when it names the state, and the two must agree.
long long state_number(double opacity) { return std::llround(opacity * 100); }

}  // namespace folvex_edit::marks_detail

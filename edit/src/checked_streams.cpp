// Reading a page's content streams for group selection under fixed limits, so that a page of
// many streams, huge decoded content, many operators or deep nesting is refused up front.
#include <algorithm>

#include "folvex/content/content_stream.h"
#include "objects_common.h"

namespace folvex_edit::objects {

using folvex_cos::object::Object;

std::expected<std::vector<text::ContentElement>, EditError> checked_streams(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto record = text::page_dict(document, page);
  if (!record) return std::unexpected(record.error());
  std::vector<Object> elements;
  if (const Object* contents = record->dict.get("Contents")) {
    const auto resolved = document.resolve(*contents);
    if (const auto* array = resolved->as_array()) {
      if (array->size() > max_content_streams)
        return std::unexpected(detail::refusal(
            "this page has too many content streams to select objects together"));
      elements = *array;
    } else {
      elements.push_back(*contents);
    }
  }
  std::uint64_t budget = max_page_bytes;
  std::size_t ops = 0;
  std::size_t depth = 0;
  std::vector<text::ContentElement> out;
  out.reserve(elements.size());
  for (Object& element : elements) {
    const auto resolved = document.resolve(element);
    const auto* stream = resolved->as_stream();
    if (stream == nullptr)
      return std::unexpected(detail::refusal("a page content stream is missing"));
    auto decoded = stream->decoded_within(std::min(budget, max_stream_bytes));
    if (!decoded)
      return std::unexpected(
          detail::refusal("the page content cannot be decoded within its size limit"));
    if (decoded->size() > budget)
      return std::unexpected(detail::refusal("the page content is too large for group selection"));
    budget -= decoded->size();
    const auto parsed = folvex_content::parse(*decoded);
    ops = parsed.ops.size() > max_page_ops - std::min(ops, max_page_ops)
              ? max_page_ops + 1
              : ops + parsed.ops.size();
    if (ops > max_page_ops)
      return std::unexpected(
          detail::refusal("this page has too many content operations for group selection"));
    // The depth carries over from stream to stream: a q may close in the next one.
    for (const auto& op : parsed.ops) {
      if (op.operator_ == "q") {
        ++depth;
        if (depth > max_open_saves)
          return std::unexpected(detail::refusal("the page graphics state is nested too deeply"));
      } else if (op.operator_ == "Q" && depth > 0) {
        --depth;
      }
    }
    out.push_back({std::move(element), std::move(*decoded)});
  }
  return out;
}

}  // namespace folvex_edit::objects

// Reading a page's content streams for group selection under fixed limits, so that a page of
// many streams, huge decoded content, many operators or deep nesting is refused up front; each
// stream is decoded and parsed once, and the joined text's operators come from those parses.
#include "checked_page.h"

#include <algorithm>

#include "folvex/content/content_stream.h"
#include "objects_common.h"

namespace folvex_edit::objects {

using folvex_cos::object::Object;

namespace {

// Whether the element's parse is also what the joined text gives for its bytes: nothing passed
// over (an unterminated string or operands left at the end would reach into the next stream)
// and no inline image running to the end (it would read on into the next stream).
bool parse_stands_alone(const folvex_content::Parsed& parsed, std::size_t size) {
  if (parsed.skipped != 0) return false;
  return std::none_of(parsed.ops.begin(), parsed.ops.end(), [size](const folvex_content::Op& op) {
    return op.inline_ && op.range.end >= size;
  });
}

// The elements' operators one after another, their ranges moved to the joined text.
std::vector<folvex_content::Op> joined_ops(std::vector<folvex_content::Parsed>& parsed,
                                           const std::vector<std::size_t>& ends,
                                           std::vector<std::size_t>& starts) {
  starts.assign(1, 0);
  if (parsed.size() == 1) {
    starts.push_back(parsed[0].ops.size());
    return std::move(parsed[0].ops);
  }
  std::size_t total = 0;
  for (const auto& p : parsed) total += p.ops.size();
  std::vector<folvex_content::Op> out;
  out.reserve(total);
  for (std::size_t s = 0; s < parsed.size(); ++s) {
    const std::size_t offset = s == 0 ? 0 : ends[s - 1];
    for (auto& op : parsed[s].ops) {
      op.range.start += offset;
      op.range.end += offset;
      out.push_back(std::move(op));
    }
    starts.push_back(out.size());
  }
  return out;
}

// The page's record, and its elements decoded and parsed one by one under the limits.
struct CheckedRead {
  folvex_model::pages::Page page;
  std::vector<text::ContentElement> elements;
  std::vector<folvex_content::Parsed> parsed;
  bool shows_text = false;  // some element has a text-showing operator
  std::size_t draws = 0;    // "Do" operators of all elements
};

std::expected<CheckedRead, EditError> checked_read(const folvex_cos::document::Document& document,
                                                   std::uint64_t page) {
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
  CheckedRead out;
  out.elements.reserve(elements.size());
  out.parsed.reserve(elements.size());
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
    out.parsed.push_back(folvex_content::parse(*decoded));
    const auto& own = out.parsed.back().ops;
    ops = own.size() > max_page_ops - std::min(ops, max_page_ops) ? max_page_ops + 1
                                                                  : ops + own.size();
    if (ops > max_page_ops)
      return std::unexpected(
          detail::refusal("this page has too many content operations for group selection"));
    // The depth carries over from stream to stream: a q may close in the next one.
    for (const auto& op : own) {
      using folvex_content::op_code;
      switch (op_code(op.operator_)) {
        case op_code("q"):
          ++depth;
          if (depth > max_open_saves)
            return std::unexpected(
                detail::refusal("the page graphics state is nested too deeply"));
          break;
        case op_code("Q"):
          if (depth > 0) --depth;
          break;
        case op_code("Tj"):
        case op_code("TJ"):
        case op_code("'"):
        case op_code("\""):
          out.shows_text = true;
          break;
        case op_code("Do"):
          ++out.draws;
          break;
        default:
          break;
      }
    }
    out.elements.push_back({std::move(element), std::move(*decoded)});
  }

  out.page = std::move(*record);
  return out;
}

}  // namespace

std::span<const folvex_content::Op> detail::CheckedPage::element_ops(std::size_t element) const {
  if (!starts.empty()) {
    if (element + 1 >= starts.size()) return {};
    return std::span(text.ops).subspan(starts[element], starts[element + 1] - starts[element]);
  }
  if (element >= own.size()) return {};
  return own[element];
}

std::expected<detail::CheckedPage, EditError> detail::checked_page(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto read = checked_read(document, page);
  if (!read) return std::unexpected(read.error());
  CheckedPage out;
  out.text.page = std::move(read->page);
  out.text.elements = std::move(read->elements);
  // The bytes are lent to the join and taken back, rather than copied twice.
  std::vector<folvex_cos::bytes::Buffer> streams;
  streams.reserve(out.text.elements.size());
  for (auto& element : out.text.elements) streams.push_back(std::move(element.bytes));
  out.text.pieces = folvex_content::Pieces::join(streams);
  for (std::size_t s = 0; s < streams.size(); ++s)
    out.text.elements[s].bytes = std::move(streams[s]);
  auto& parsed = read->parsed;
  bool alone = true;
  for (std::size_t s = 0; s < parsed.size() && alone; ++s)
    alone = parse_stands_alone(parsed[s], out.text.elements[s].bytes.size());
  if (alone) {
    out.text.ops = joined_ops(parsed, out.text.pieces.ends, out.starts);
    out.shows_text = read->shows_text;
    out.draws = read->draws;
  } else {
    out.text.ops = folvex_content::parse(out.text.pieces.bytes).ops;
    for (auto& p : parsed) out.own.push_back(std::move(p.ops));
  }
  return out;
}

std::expected<std::vector<text::ContentElement>, EditError> checked_streams(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto read = checked_read(document, page);
  if (!read) return std::unexpected(read.error());
  return std::move(read->elements);
}

}  // namespace folvex_edit::objects

// Reading a page's content streams for group selection under fixed limits, so that a page of
// many streams, huge decoded content, many operators or deep nesting is refused and the work on
// it stays bounded; each stream is decoded and parsed once, and the joined text's operators come
// from those parses, or, for a reader that keeps no operator, walked without a list.
#include "checked_page.h"

#include <algorithm>
#include <cstring>
#include <string_view>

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

constexpr const char* too_many_ops =
    "this page has too many content operations for group selection";
constexpr const char* too_deep = "the page graphics state is nested too deeply";

// The page's operators counted under the nesting limit as they come, with what the readers of
// the page want to know of them. The depth carries over from stream to stream: a q may close in
// the next one.
struct OpCount {
  std::size_t depth = 0;
  bool too_deep = false;
  bool shows_text = false;  // some element has a text-showing operator
  std::size_t draws = 0;    // "Do" operators of all elements

  void take(const folvex_content::Op& op) {
    using folvex_content::op_code;
    switch (op_code(op.operator_)) {
      case op_code("q"):
        if (++depth > max_open_saves) too_deep = true;
        break;
      case op_code("Q"):
        if (depth > 0) --depth;
        break;
      case op_code("Tj"):
      case op_code("TJ"):
      case op_code("'"):
      case op_code("\""):
        shows_text = true;
        break;
      case op_code("Do"):
        ++draws;
        break;
      default:
        break;
    }
  }
};

// The operation count after adding n to it, held at one past the limit.
std::size_t counted_ops(std::size_t ops, std::size_t n) {
  return n > max_page_ops - std::min(ops, max_page_ops) ? max_page_ops + 1 : ops + n;
}

// The elements parsed one by one under the limits, their parses kept.
struct CheckedRead {
  std::vector<folvex_content::Parsed> parsed;
  OpCount count;
};

std::expected<CheckedRead, EditError> checked_read(
    const std::vector<text::ContentElement>& elements) {
  std::size_t ops = 0;
  CheckedRead out;
  out.parsed.reserve(elements.size());
  for (const auto& element : elements) {
    out.parsed.push_back(folvex_content::parse(element.bytes));
    const auto& own = out.parsed.back().ops;
    ops = counted_ops(ops, own.size());
    if (ops > max_page_ops) return std::unexpected(detail::refusal(too_many_ops));
    for (const auto& op : own) {
      out.count.take(op);
      if (out.count.too_deep) return std::unexpected(detail::refusal(too_deep));
    }
  }
  return out;
}

}  // namespace

std::expected<detail::DecodedPage, EditError> detail::decoded_page(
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
  DecodedPage out;
  out.elements.reserve(elements.size());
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
    out.elements.push_back({std::move(element), std::move(*decoded)});
  }
  out.page = std::move(*record);
  return out;
}

detail::ContentScan detail::scan_content(const std::vector<text::ContentElement>& elements) {
  // Operators are tokens of the bytes as written, so bytes that hold neither quote nor "Tj" nor
  // "TJ" anywhere (in strings, names and comments included) have no text operator, and no more
  // "Do" operators than they hold "Do".
  ContentScan out;
  for (const auto& element : elements) {
    const auto* bytes = element.bytes.data();
    const std::size_t n = element.bytes.size();
    // Each byte looked for on its own, through the library's vectorised search.
    const auto each = [&](std::uint8_t c, auto&& at) {
      for (const void* p = std::memchr(bytes, c, n); p != nullptr;) {
        const auto i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - bytes);
        at(i);
        p = i + 1 < n ? std::memchr(bytes + i + 1, c, n - i - 1) : nullptr;
      }
    };
    if (std::memchr(bytes, '\'', n) != nullptr || std::memchr(bytes, '"', n) != nullptr)
      out.may_show_text = true;
    if (!out.may_show_text)
      each('T', [&](std::size_t i) {
        if (i + 1 < n && (bytes[i + 1] == 'j' || bytes[i + 1] == 'J')) out.may_show_text = true;
      });
    each('D', [&](std::size_t i) {
      if (i + 1 < n && bytes[i + 1] == 'o') ++out.draws_at_most;
    });
  }
  return out;
}

std::expected<void, EditError> detail::walk_checked(
    const std::vector<text::ContentElement>& elements, const OpVisitor& visit) {
  std::size_t ops = 0;
  OpCount count;
  for (std::size_t s = 0; s < elements.size(); ++s) {
    std::size_t index = 0;
    bool over = false;
    folvex_content::parse_each(elements[s].bytes, [&](const folvex_content::Op& op) {
      ops = counted_ops(ops, 1);
      if (ops > max_page_ops) {
        over = true;
        return false;
      }
      count.take(op);
      // Past the nesting limit the page is refused; the stream is still counted to its end, so
      // that the refusal is the one a list of its operators would give.
      if (!count.too_deep && visit) visit(s, index, op);
      ++index;
      return true;
    });
    if (over) return std::unexpected(detail::refusal(too_many_ops));
    if (count.too_deep) return std::unexpected(detail::refusal(too_deep));
  }
  return {};
}


std::span<const folvex_content::Op> detail::CheckedPage::element_ops(std::size_t element) const {
  if (!starts.empty()) {
    if (element + 1 >= starts.size()) return {};
    return std::span(text.ops).subspan(starts[element], starts[element + 1] - starts[element]);
  }
  if (element >= own.size()) return {};
  return own[element];
}

std::expected<detail::CheckedPage, EditError> detail::checked_page(DecodedPage decoded) {
  auto read = checked_read(decoded.elements);
  if (!read) return std::unexpected(read.error());
  CheckedPage out;
  out.text.page = std::move(decoded.page);
  out.text.elements = std::move(decoded.elements);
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
    out.shows_text = read->count.shows_text;
    out.draws = read->count.draws;
  } else {
    out.text.ops = folvex_content::parse(out.text.pieces.bytes).ops;
    for (auto& p : parsed) out.own.push_back(std::move(p.ops));
  }
  return out;
}

std::expected<detail::CheckedPage, EditError> detail::checked_page(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto decoded = decoded_page(document, page);
  if (!decoded) return std::unexpected(decoded.error());
  return checked_page(std::move(*decoded));
}

std::expected<std::vector<text::ContentElement>, EditError> checked_streams(
    const folvex_cos::document::Document& document, std::uint64_t page) {
  auto decoded = detail::decoded_page(document, page);
  if (!decoded) return std::unexpected(decoded.error());
  if (auto walked = detail::walk_checked(decoded->elements, nullptr); !walked)
    return std::unexpected(walked.error());
  return std::move(decoded->elements);
}

}  // namespace folvex_edit::objects

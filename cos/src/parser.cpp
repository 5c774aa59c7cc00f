/*
 * Reads one indirect object, "num gen obj" and its body, from a byte span, and tolerates damage
 * where it can. A dictionary followed by the stream keyword becomes a stream, whose end comes from
 * /Length if endstream is found there, and otherwise from a search for that keyword. When the span
 * lies inside the shared file buffer, the stream refers to a range of that buffer; otherwise it is
 * made from the raw bytes. Failures come back as syntax errors or as the lexer's own error.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "folvex/cos/parser.h"

namespace folvex_cos::parser {
namespace {

using object::Object;

constexpr std::string_view endstream_keyword = "endstream";

// An optional leading '+', then digits; overflow fails.
std::optional<std::uint64_t> header_number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    if (__builtin_mul_overflow(v, 10, &v) ||
        __builtin_add_overflow(v, static_cast<std::uint64_t>(c - '0'), &v)) {
      return std::nullopt;
    }
  }
  return v;
}

// Where data begins inside the file buffer, when it lies wholly inside it.
std::optional<std::size_t> offset_in(std::span<const std::uint8_t> data, const bytes::Buffer& file) {
  // Compared as integers, because ordering pointers into unrelated buffers is not defined by the
  // language.
  const auto begin = reinterpret_cast<std::uintptr_t>(file.data());
  const auto end = begin + file.size();
  const auto d = reinterpret_cast<std::uintptr_t>(data.data());
  // The size is checked against end - d only after d is known not to exceed end, so the
  // subtraction cannot wrap.
  if (d < begin || d > end || data.size() > end - d) return std::nullopt;
  return d - begin;
}

}  // namespace

std::expected<IndirectObject, CosError> parse_indirect_in(std::span<const std::uint8_t> data,
                                                          const bytes::SharedBuffer* file,
                                                          std::size_t offset, void* context,
                                                          LengthResolver lengths) {
  Lexer lx(data, offset);
  lx.skip_space();
  const std::string_view first = lx.token();
  lx.skip_space();
  const std::string_view second = lx.token();
  const auto num = header_number(first);
  const auto gen = header_number(second);
  if (!num || !gen) return std::unexpected(CosError::syntax("expected object header", offset));
  IndirectObject out;
  // Numbers too large for their field are clamped, not wrapped: a generation of 70000 becomes
  // 65535 rather than 4464, which could pass for a real one.
  out.num = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(*num, std::numeric_limits<std::uint32_t>::max()));
  out.gen = static_cast<std::uint16_t>(std::min<std::uint64_t>(*gen, 65535));
  if (!lx.eat_keyword("obj")) return std::unexpected(CosError::syntax("expected 'obj'", lx.pos));

  auto obj = lx.object_depth(0);
  // Copied before the error check, so the repair flags also reach the caller when a broken body is
  // returned as null.
  out.dicts_ended_at_endobj = lx.dicts_ended_at_endobj;
  out.stray_values_dropped = lx.stray_values_dropped;
  if (!obj) {
    if (lx.eat_keyword("endobj")) return out;  // a broken body with its end marker reads as null
    return std::unexpected(std::move(obj.error()));
  }
  lx.skip_space();
  object::Dict* dict = obj->as_dict_mut();
  if (dict == nullptr || !lx.eat_keyword("stream")) {
    out.object = std::move(*obj);
    return out;
  }

  std::size_t start = lx.pos;
  // The line end after the keyword is not data. CR LF counts as one, a lone CR or LF is accepted,
  // and with none the data starts at once.
  if (start < data.size() && data[start] == '\r') {
    start += (start + 1 < data.size() && data[start + 1] == '\n') ? 2 : 1;
  } else if (start < data.size() && data[start] == '\n') {
    start += 1;
  }

  std::optional<std::int64_t> length;
  if (const Object* len = dict->get("Length")) {
    if (const auto* i = std::get_if<std::int64_t>(&len->value())) {
      length = *i;
    } else if (const auto r = len->as_ref(); r && lengths != nullptr) {
      length = lengths(context, r->num, r->gen);
    }
  }
  std::size_t end = 0;
  bool accepted = false;
  // The sign test comes before the cast, since a negative length would turn into a huge unsigned
  // one. Comparing with the bytes left also keeps start + length from overflowing.
  if (length && *length >= 0 && static_cast<std::uint64_t>(*length) <= data.size() - start) {
    const std::size_t candidate = start + static_cast<std::size_t>(*length);
    Lexer after(data, candidate);
    if (after.eat_keyword(endstream_keyword)) {
      end = candidate;
      accepted = true;
    }
  }
  if (!accepted) {
    if (data.size() - start < endstream_keyword.size()) {
      return std::unexpected(CosError::syntax("stream without endstream", start));
    }
    const auto* hay = data.data() + start;
    // Takes the first endstream after start, so data that itself contains the word is cut there; a
    // /Length confirmed above avoids this.
    const auto found = std::search(hay, data.data() + data.size(),
                                   std::boyer_moore_horspool_searcher(endstream_keyword.begin(),
                                                                      endstream_keyword.end()));
    if (found == data.data() + data.size()) {
      return std::unexpected(CosError::syntax("stream without endstream", start));
    }
    end = start + static_cast<std::size_t>(found - hay);
    // One line end before the keyword belongs to the layout, not the data; never cut below the
    // start, so an empty stream stays empty rather than inverted.
    if (end > start && data[end - 1] == '\n') --end;
    if (end > start && data[end - 1] == '\r') --end;
  }

  std::optional<std::size_t> base;
  if (file != nullptr && *file != nullptr) base = offset_in(data, **file);
  if (base) {
    const std::size_t file_size = (*file)->size();
    // start and end count from the span, so base shifts them to file positions: with base 100, a
    // start of 20 becomes 120.
    if (end < start || *base + end > file_size) {
      return std::unexpected(CosError::syntax("stream data past the end of the file", start));
    }
    object::Stream s{std::move(*dict), bytes::Bytes{*file, *base + start, *base + end}};
    out.object = Object(std::move(s));
  } else {
    if (end < start || end > data.size()) {
      return std::unexpected(CosError::syntax("stream data past the end of the file", start));
    }
    object::Stream s = object::Stream::from_raw(std::move(*dict), data.subspan(start, end - start));
    out.object = Object(std::move(s));
  }
  // Records the size actually used, replacing a wrong, missing or indirect length with a direct
  // integer. It goes through out.object because the dictionary behind dict has been moved from by
  // now.
  out.object.as_stream_mut()->dict.set("Length",
                                       Object(static_cast<std::int64_t>(end - start)));
  return out;
}

}  // namespace folvex_cos::parser

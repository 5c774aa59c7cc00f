// Finding the objects that could be document time-stamps without parsing every object: a
// time-stamp dictionary names its /SubFilter ETSI.RFC3161, and names are never encrypted, so only
// an object whose bytes hold that name (in any spelling the name syntax allows) is parsed.
#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

#include "folvex/cos/parser.h"
#include "validate_steps.h"

namespace folvex_sign::pdf::validate_steps {
namespace {

using folvex_cos::document::Document;
using folvex_cos::document::Slot;
using folvex_cos::document::XrefEntry;

// Where names reading as ETSI.RFC3161 start, ascending. The object layer's own lexer decodes each
// name that can be one; names end at delimiters, so every byte is looked at about once.
std::vector<std::size_t> subfilter_names(ByteView bytes) {
  std::vector<std::size_t> out;
  const std::uint8_t *begin = bytes.data();
  const std::uint8_t *end = begin + bytes.size();
  for (const std::uint8_t *p = begin; p < end;) {
    const void *found = std::memchr(p, '/', static_cast<std::size_t>(end - p));
    if (!found)
      break;
    const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t *>(found) - begin);
    std::size_t next = at + 1;
    if (next < bytes.size() && (bytes[next] == 'E' || bytes[next] == '#')) {
      folvex_cos::parser::Lexer lex(bytes, next);
      if (lex.name_body() == stamp_subfilter)
        out.push_back(at);
      next = std::max(next, lex.pos);
    }
    p = begin + next;
  }
  return out;
}

// Whether "num gen obj" starts at position, so that the object is read there and not from another
// header of the file.
bool header_at(ByteView file, std::uint64_t position, std::uint32_t num) {
  if (position >= file.size())
    return false;
  folvex_cos::parser::Lexer lex(file, position);
  const auto number = [&lex](std::uint64_t &value) {
    lex.skip_space();
    const std::string_view digits = lex.token();
    if (digits.empty() || digits.size() > 10 ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    value = std::stoull(std::string(digits));
    return true;
  };
  std::uint64_t value = 0, generation = 0;
  return number(value) && value == num && number(generation) && lex.eat_keyword("obj");
}

// The owner of each hit: the entry with the greatest start at or before it.
void owners_of(const std::vector<std::size_t> &hits,
               std::vector<std::pair<std::uint64_t, std::uint32_t>> &starts,
               std::vector<std::uint32_t> &out) {
  std::sort(starts.begin(), starts.end());
  for (const std::size_t hit : hits) {
    auto it = std::upper_bound(starts.begin(), starts.end(),
                               std::pair<std::uint64_t, std::uint32_t>{hit, UINT32_MAX});
    if (it != starts.begin())
      out.push_back(std::prev(it)->second);
  }
}

} // namespace

std::vector<std::uint32_t> stamp_suspects(const Document &doc,
                                          folvex_cos::document::ObjectReader &reader) {
  const ByteView file(*doc.bytes);
  std::vector<std::uint32_t> out;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> starts;
  std::map<std::uint32_t, std::vector<std::uint32_t>> by_stream;
  for (const auto &[num, slot] : doc.edits)
    if (slot.kind == Slot::Kind::Present)
      out.push_back(num); // in memory: read as they are
  for (const auto &[num, entry] : *doc.xref) {
    if (doc.edits.contains(num))
      continue;
    if (entry.kind == XrefEntry::Kind::Compressed) {
      by_stream[entry.stream].push_back(num);
    } else if (entry.kind == XrefEntry::Kind::InFile) {
      std::uint64_t shifted = entry.offset;
      if (header_at(file, entry.offset, num))
        starts.emplace_back(entry.offset, num);
      else if (doc.header_offset != 0 &&
               !__builtin_add_overflow(entry.offset, doc.header_offset, &shifted) &&
               header_at(file, shifted, num))
        starts.emplace_back(shifted, num);
      else
        out.push_back(num); // found elsewhere in the file when it is read: read it
    }
  }
  owners_of(subfilter_names(file), starts, out);
  for (const auto &[stream, numbers] : by_stream) {
    const auto decoded = reader.object_stream(stream);
    if (!decoded || !*decoded || !(*decoded)->data) {
      out.insert(out.end(), numbers.begin(), numbers.end()); // their reading says what failed
      continue;
    }
    const std::vector<std::size_t> hits = subfilter_names(ByteView(*(*decoded)->data));
    if (hits.empty())
      continue;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> table;
    for (const auto &[num, offset] : (*decoded)->entries)
      if (std::binary_search(numbers.begin(), numbers.end(), num))
        table.emplace_back(offset, num);
    owners_of(hits, table, out);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

} // namespace folvex_sign::pdf::validate_steps

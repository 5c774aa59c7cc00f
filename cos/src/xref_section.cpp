// Reading one cross-reference section: a classic table with its trailer, or a cross-reference
// stream of fixed-width rows.
#include <algorithm>
#include <array>
#include <limits>

#include "folvex/cos/document.h"
#include "folvex/cos/parser.h"
#include "section_entries.h"
#include "byte_text.h"

namespace folvex_cos::document {

using object::Object;

namespace {

constexpr std::int64_t max_subsection_rows = 10000000;  // larger tables are hostile
constexpr std::int64_t object_number_end = 4294967296;  // 2^32: one past the last number
constexpr std::uint64_t max_stream_rows = 8388607;      // bounds decoded xref stream data
constexpr std::int64_t max_field_width = 8;             // fields wider than 64 bits are cut
// A table row pointing this far is damage (a digit run into the offset), not a file position.
constexpr std::uint64_t max_file_offset = 4294967296;

using folvex_cos::detail::clamp_offset;

CosError syntax(const char* message, std::uint64_t at) { return CosError::syntax(message, at); }

// Digits (after an optional plus when allowed) that fit 64 bits.
std::optional<std::uint64_t> unsigned_value(std::string_view token, bool plus) {
  // With plus allowed, "+15" gives 15, while a lone "+" leaves an empty token and gives no value.
  if (plus && !token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    // A number too large for 64 bits gives no value instead of wrapping to a small one that could
    // pass for an offset.
    if (__builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value)) {
      return std::nullopt;
    }
  }
  return value;
}

// Caps instead of cutting off the high bits, which would turn 65536 into generation 0.
std::uint16_t capped_gen(std::uint64_t value) {
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(value, 65535));
}

// The last test runs only once first is known to be in range, so its subtraction cannot overflow.
// It keeps first + count within 2^32, so the callers' casts to 32 bits lose nothing: from
// 4294967290 at most 6 rows fit.
bool valid_range(std::int64_t first, std::int64_t count, std::int64_t max_count) {
  return first >= 0 && first < object_number_end && count >= 0 && count <= max_count &&
         count <= object_number_end - first;
}

// A row as writers lay it out, "oooooooooo ggggg n" before its end of line, read without the
// lexer; it gives what reading it token by token gives. Anything else is left to the lexer.
constexpr std::size_t standard_row_width = 18;

// What a row in the fixed layout says; the generation is already capped.
struct StandardRow {
  std::uint64_t offset = 0;
  std::uint16_t gen = 0;
  bool in_use = false;
};

std::optional<StandardRow> standard_row(std::span<const std::uint8_t> data, std::size_t at) {
  // The comparison with at comes first because the subtraction would wrap. One byte beyond the 18
  // must exist, since it is read below to see where the type ends; a row that ends with the data
  // goes to the lexer.
  if (at > data.size() || data.size() - at <= standard_row_width) return std::nullopt;
  const std::uint8_t* row = data.data() + at;
  // Takes at most ten digits here, so value cannot overflow 64 bits.
  auto digits = [row](std::size_t from, std::size_t n, std::uint64_t& value) {
    for (std::size_t i = from; i < from + n; ++i) {
      if (row[i] < '0' || row[i] > '9') return false;
      value = value * 10 + (row[i] - '0');
    }
    return true;
  };
  StandardRow out;
  std::uint64_t gen = 0;
  if (!digits(0, 10, out.offset) || row[10] != ' ' || !digits(11, 5, gen) || row[16] != ' ')
    return std::nullopt;
  // A regular character after the type letter would belong to the same token, as in "nx", so the
  // lexer has to judge it.
  if ((row[17] != 'n' && row[17] != 'f') || parser::is_regular(row[standard_row_width]))
    return std::nullopt;
  out.gen = capped_gen(gen);
  out.in_use = row[17] == 'n';
  return out;
}

// Each turn of the loop reads one subsection, until the trailer keyword. Rows are added as they
// are read, so after an error entries still holds those before the bad one.
std::expected<SectionRead, CosError> read_table(parser::Lexer& lex, SectionEntries& entries) {
  while (!lex.eat_keyword("trailer")) {
    std::array<std::int64_t, 2> header{};
    for (auto& value : header) {
      auto read = lex.object_depth(0);
      if (!read || read->kind() != Object::Kind::Integer) {
        return std::unexpected(syntax("bad xref subsection header", lex.pos));
      }
      // The kind was checked just above, so std::get cannot throw.
      value = std::get<std::int64_t>(read->value());
    }
    const auto [first, count] = header;
    if (!valid_range(first, count, max_subsection_rows)) {
      return std::unexpected(syntax("invalid xref object range", lex.pos));
    }
    // Room for the rows the remaining bytes can hold, not for what a header claims.
    entries.reserve(std::min<std::size_t>(static_cast<std::size_t>(count),
                                          (lex.data.size() - std::min(lex.pos, lex.data.size())) /
                                              standard_row_width));
    for (std::int64_t row = 0; row < count; ++row) {
      // Skipping space before each row, instead of stepping a fixed 20 bytes, accepts rows with
      // one-byte as well as two-byte line ends.
      lex.skip_space();
      const auto num = static_cast<std::uint32_t>(first + row);
      if (const auto fixed = standard_row(lex.data, lex.pos)) {
        lex.pos += standard_row_width;
        if (fixed->in_use) {
          // Ten digits reach 9999999999, beyond max_file_offset, so the fast path needs the same
          // limit as the token path below.
          if (fixed->offset >= max_file_offset) {
            return std::unexpected(syntax("bad xref entry", lex.pos));
          }
          // An in-use row with offset 0 is passed over without an error and adds no entry for its
          // number.
          if (fixed->offset != 0) entries.add(num, XrefEntry::in_file(fixed->gen, fixed->offset));
        } else {
          entries.add(num, XrefEntry::free(fixed->gen));
        }
        continue;
      }
      // Rows in any other layout are read token by token from the same position, as standard_row
      // does not move the lexer.
      const auto offset = unsigned_value(lex.token(), true);
      lex.skip_space();
      const auto gen_value = unsigned_value(lex.token(), false);
      lex.skip_space();
      const std::string_view type = lex.token();
      // A generation that is unreadable or above 32 bits counts as 0, a merely large one is
      // capped: 5000000000 gives 0, 70000 gives 65535.
      const std::uint16_t gen = gen_value && *gen_value <= std::numeric_limits<std::uint32_t>::max()
                                    ? capped_gen(*gen_value)
                                    : 0;
      // Only an in-use row needs a usable offset; in a free row that field is ignored, even when
      // it is not a number.
      if (type == "n" && offset && *offset < max_file_offset) {
        if (*offset != 0) entries.add(num, XrefEntry::in_file(gen, *offset));
      } else if (type == "f") {
        entries.add(num, XrefEntry::free(gen));
      } else {
        return std::unexpected(syntax("bad xref entry", lex.pos));
      }
    }
  }
  // The loop condition has consumed the keyword, so the lexer now stands before the trailer
  // dictionary.
  auto trailer = lex.object_depth(0);
  if (!trailer) return std::unexpected(trailer.error());
  if (const object::Dict* dict = trailer->dict_or_stream_dict()) return SectionRead{*dict, false};
  return std::unexpected(syntax("trailer is not a dictionary", lex.pos));
}

// Reads a big-endian number and moves at past it, so calls in a row read fields in a row. Bytes 1
// and 44 give 300; width 0 gives 0 and moves nothing. The caller keeps width within 8 and the
// whole row inside the data.
std::uint64_t field(std::span<const std::uint8_t> row, std::size_t& at, std::int64_t width) {
  std::uint64_t value = 0;
  for (std::int64_t i = 0; i < width; ++i) value = (value << 8) | row[at++];
  return value;
}

std::expected<SectionRead, CosError> read_stream(std::span<const std::uint8_t> bytes,
                                                 std::uint64_t limit, std::size_t at,
                                                 SectionEntries& entries) {
  auto parsed = parser::parse_indirect_in(bytes, nullptr, at, nullptr, parser::no_lengths);
  if (!parsed) return std::unexpected(parsed.error());
  const object::Stream* stream = parsed->object.as_stream();
  if (!stream) return std::unexpected(syntax("expected xref table or stream", at));
  const object::Dict& dict = stream->dict;
  if (dict.name("Type") != std::optional<std::string_view>("XRef")) {
    return std::unexpected(syntax("stream at startxref is not /Type /XRef", at));
  }

  const Object* w = dict.get("W");
  const object::Array* widths_array = w ? w->as_array() : nullptr;
  // More than three widths are accepted, but only the first three are used.
  if (!widths_array || widths_array->size() < 3) {
    return std::unexpected(syntax("xref stream /W invalid", at));
  }
  std::array<std::int64_t, 3> widths{};
  for (std::size_t i = 0; i < 3; ++i) {
    // A width that is not an integer counts as 0. The clamp also keeps the sum of the widths at 24
    // or less.
    widths[i] =
        std::clamp<std::int64_t>((*widths_array)[i].as_int().value_or(0), 0, max_field_width);
  }

  std::vector<std::int64_t> index;
  const Object* index_value = dict.get("Index");
  if (const object::Array* array = index_value ? index_value->as_array() : nullptr) {
    for (const Object& element : *array) {
      if (auto number = element.as_int()) index.push_back(*number);
    }
  } else {
    // Without an /Index array the rows form one run from 0 to /Size; a missing or negative /Size
    // makes it empty.
    index = {0, std::max<std::int64_t>(dict.int_value("Size").value_or(0), 0)};
  }

  const std::int64_t row_width = widths[0] + widths[1] + widths[2];
  // A width of 0 would make the division into rows below divide by zero.
  if (row_width == 0) return std::unexpected(syntax("xref stream row width 0", at));

  // Turns the row limit into bytes, so that a small compressed stream cannot expand without bound.
  // With widths 1, 2 and 1 the cap is 4 * 8388607 = 33554428 bytes, or limit if that is smaller.
  std::uint64_t cap = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(row_width), max_stream_rows, &cap)) {
    cap = std::numeric_limits<std::uint64_t>::max();
  }
  auto decoded = stream->decoded_within(std::min(limit, cap));
  if (!decoded) return std::unexpected(decoded.error());
  const std::span<const std::uint8_t> data(*decoded);
  // Rounds down, so an incomplete row at the end is ignored.
  const std::size_t rows = data.size() / static_cast<std::size_t>(row_width);
  // Data that ends before the rows /Index asks for is damage when it does not decode cleanly:
  // the section is then as unreadable as a broken table.
  std::uint64_t wanted = 0;
  // Odd positions hold the counts. Negative ones are skipped here and rejected by valid_range
  // later; limiting each to 2^32 keeps one absurd count from dominating the sum.
  for (std::size_t k = 1; k < index.size(); k += 2) {
    if (index[k] > 0) {
      wanted += static_cast<std::uint64_t>(std::min<std::int64_t>(index[k], object_number_end));
    }
  }
  if (rows < wanted) {
    // Data that is short but decodes without error is accepted, and the rows it has are used.
    if (auto strict = stream->decoded_first_filter_strict(std::min(limit, cap)); !strict) {
      return std::unexpected(strict.error());
    }
  }

  // Counts across all subsections, because the data is one sequence of rows that the runs of
  // /Index divide up.
  std::size_t row = 0;
  // A last first-number without a count is ignored.
  for (std::size_t k = 0; k + 1 < index.size(); k += 2) {
    const std::int64_t first = index[k];
    const std::int64_t count = index[k + 1];
    if (!valid_range(first, count, object_number_end)) {
      return std::unexpected(syntax("invalid xref object range", at));
    }
    // row never passes rows, so the difference cannot wrap; memory is reserved for rows that
    // exist, not for the count claimed.
    entries.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), rows - row));
    for (std::int64_t i = 0; i < count && row < rows; ++i, ++row) {
      std::size_t pos = row * static_cast<std::size_t>(row_width);
      // A type field of width 0 means type 1, the default the format gives.
      const std::uint64_t type = widths[0] == 0 ? 1 : field(data, pos, widths[0]);
      const std::uint64_t second = field(data, pos, widths[1]);
      const std::uint64_t third = field(data, pos, widths[2]);
      const auto num = static_cast<std::uint32_t>(first + i);
      constexpr std::uint64_t max32 = std::numeric_limits<std::uint32_t>::max();
      if (type == 0) {
        entries.add(num, XrefEntry::free(capped_gen(third)));
      } else if (type == 1) {
        // Offset 0 adds no entry, as in a table.
        if (second != 0) entries.add(num, XrefEntry::in_file(capped_gen(third), second));
      } else if (type == 2) {
        // Values above 32 bits are capped, as cutting them would name some other object:
        // 4294967301 would become 5. Rows of a type other than 0, 1 and 2 add nothing, but still
        // use up their number.
        entries.add(
            num,
            XrefEntry::compressed(static_cast<std::uint32_t>(std::min(second, max32)),
                                  static_cast<std::uint32_t>(std::min(third, max32))));
      }
    }
  }
  return SectionRead{dict, true};
}

}  // namespace

// The items must come out in ascending order of number, which find relies on.
XrefIndex::XrefIndex(const XrefMap& entries) : items_(entries.begin(), entries.end()) {}

// The caller vouches for the order, which is not checked here: ascending by number.
XrefIndex XrefIndex::from_sorted(std::vector<Item> items) {
  XrefIndex index;
  index.items_ = std::move(items);
  return index;
}

// Gives null for a number without an entry. The pointer leads into items_, so it is valid only as
// long as the index and its items stay in place.
const XrefEntry* XrefIndex::find(std::uint32_t num) const {
  // Most files number their objects from 0 without gaps: the entry then stands at its number.
  if (num < items_.size() && items_[num].first == num) return &items_[num].second;
  // Gaps shift entries away from their number. With 0, 1, 2 and 5, number 5 stands at position 3
  // and is found by this search.
  auto it = std::lower_bound(items_.begin(), items_.end(), num,
                             [](const Item& item, std::uint32_t n) { return item.first < n; });
  return it != items_.end() && it->first == num ? &it->second : nullptr;
}

std::expected<SectionRead, CosError> read_section_entries(std::span<const std::uint8_t> bytes,
                                                          std::uint64_t limit,
                                                          std::uint64_t offset,
                                                          SectionEntries& entries) {
  // An offset beyond the data is brought within it, so the reads below fail with an ordinary
  // error.
  const std::size_t at = clamp_offset(offset, bytes.size());
  parser::Lexer lex(bytes, at);
  // The keyword alone decides the form: without it the same position must hold a cross-reference
  // stream.
  if (lex.eat_keyword("xref")) return read_table(lex, entries);
  return read_stream(bytes, limit, at, entries);
}

std::expected<SectionRead, CosError> Document::read_section(std::span<const std::uint8_t> bytes,
                                                            std::uint64_t limit,
                                                            std::uint64_t offset,
                                                            XrefMap& entries) {
  // Rows are collected apart from the map and merged once, after reading. As the merge does not
  // replace entries, a caller that wants the newest rows to win has to read the newest section
  // first.
  SectionEntries read;
  auto result = read_section_entries(bytes, limit, offset, read);
  // Whatever was read reaches the map, also before an error; numbers present stay.
  for (const auto& [num, entry] : read.take_sorted()) entries.emplace(num, entry);
  return result;
}

}  // namespace folvex_cos::document

// The pieces both writers share: the modification-date stamp, the document identifier, the two
// kinds of cross-reference section, reference collection and PDF dates.
#include <unistd.h>

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "folvex/cos/serialize.h"
#include "folvex/cos/writer.h"
#include "byte_text.h"
#include "writer_rows.h"

namespace folvex_cos::writer {

using object::Array;
using object::Dict;
using object::Object;
using object::ObjRef;

namespace {

// The 64-bit FNV-1a start value and multiplier, used by fnv below.
constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325;
constexpr std::uint64_t fnv_prime = 0x100000001b3;
constexpr std::uint64_t id_mix = 0x9e3779b97f4a7c15;
constexpr std::size_t id_samples = 4096; // a large file is sampled, not hashed whole
constexpr std::size_t id_tail = 64;      // the last bytes always count

using folvex_cos::detail::append;

// Writes value as exactly `width` decimal digits (the caller keeps it in range).
void append_digits(bytes::Buffer &out, std::uint64_t value, int width) {
  // Twenty digits hold any 64-bit value, so width must not exceed 20. Filling from the right pads
  // with zeros: 42 at width 5 gives 00042. A value with more digits than width would lose its
  // leading ones.
  std::array<char, 20> digits{};
  for (int i = width - 1; i >= 0; --i) {
    digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.insert(out.end(), digits.begin(), digits.begin() + width);
}

// Xor before multiply is the FNV-1a order; the product wraps modulo 2^64, as the hash expects.
std::uint64_t fnv(std::uint64_t h, std::uint8_t byte) { return (h ^ byte) * fnv_prime; }

// Feeds the lowest byte first by shifting, so the hash does not depend on the machine's byte
// order.
std::uint64_t fnv_word(std::uint64_t h, std::uint64_t word) {
  for (int i = 0; i < 8; ++i)
    h = fnv(h, static_cast<std::uint8_t>(word >> (8 * i)));
  return h;
}

// A new document has no bytes to derive its identifier from, and every new document would get
// the same one; the time, the process and a counter make each identifier its own.
std::uint64_t mix_fresh_nonce(std::uint64_t h) {
  static std::atomic<std::uint64_t> counter{0};
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const auto mono = std::chrono::steady_clock::now().time_since_epoch();
  int local = 0;
  h = fnv_word(h, static_cast<std::uint64_t>(
                      std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count()));
  h = fnv_word(h, static_cast<std::uint64_t>(
                      std::chrono::duration_cast<std::chrono::nanoseconds>(mono).count()));
  // Relaxed order is enough: only the distinct value of each increment matters, not its order with
  // other memory.
  h = fnv_word(h, counter.fetch_add(1, std::memory_order_relaxed));
  h = fnv_word(h, static_cast<std::uint64_t>(::getpid()));
  // Threads running at the same time have their own stacks, so the address of a local tells them
  // apart.
  h = fnv_word(h, reinterpret_cast<std::uintptr_t>(&local));
  return h;
}

// Highest byte first, eight bytes per call; ensure_id calls it twice for a 16-byte identifier.
void append_be64(std::string &out, std::uint64_t value) {
  for (int i = 7; i >= 0; --i)
    out.push_back(static_cast<char>(value >> (8 * i)));
}

// Bytes needed for a value in a cross-reference stream field; zero needs none.
int bytes_needed(std::uint64_t value) { return (std::bit_width(value) + 7) / 8; }

// One cross-reference stream row before its field widths are known. The type decides what the
// other two mean: a free row uses only the third, an object in the file has offset and generation,
// a compressed one its object stream and the index in it.
struct StreamRow {
  std::uint8_t type = 0;
  std::uint64_t second = 0;
  std::uint64_t third = 0;
};

StreamRow stream_row(const Row &row) {
  switch (row.kind) {
  case Row::Kind::Free:
    // Free rows are not chained: each gives 0 as the next free object.
    return {0, 0, row.gen};
  case Row::Kind::InUse:
    return {1, row.offset, row.gen};
  case Row::Kind::Compressed:
    return {2, row.stream, row.index};
  }
  return {};
}

// Runs of consecutive numbers: (first, count) pairs, ascending.
template <typename Map>
std::vector<std::pair<std::uint32_t, std::uint64_t>> runs_of(const Map &rows) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> runs;
  for (const auto &[num, row] : rows) {
    // The sum is made in 64 bits, so a run ending at number 4294967295 does not wrap round to 0.
    // Rows 3, 4, 5 and 9 give the runs (3, 3) and (9, 1).
    if (!runs.empty() &&
        static_cast<std::uint64_t>(runs.back().first) + runs.back().second == num) {
      ++runs.back().second;
    } else {
      runs.emplace_back(num, 1);
    }
  }
  return runs;
}

// The proleptic Gregorian date of a day count from 1970-01-01.
struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Counts from 0000-03-01, so that the leap day is the last day of a year and month lengths follow
// one formula. Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of it, day 306 of that
// year, month index 10, which is 1 January 1970.
CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  // Division truncates towards zero; the shift for negative z makes it round down, which keeps doe
  // within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::uint64_t>(z - era * 146097);
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts from March as 0, so 10 and 11 are January and February; these belong to the next
  // calendar year, hence the 1 added below.
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {y + (m <= 2 ? 1 : 0), m, d};
}

// The information dictionary's /ModDate, added with a dictionary when there is none.
void stamp_info_date(document::Document &document, std::string_view mod_date) {
  const Object date = Object::string(mod_date);
  Object *info = document.trailer.get_mut("Info");
  if (!info) {
    Dict fresh;
    fresh.set("ModDate", date);
    const ObjRef added = document.add(Object(std::move(fresh)));
    document.trailer.set("Info", Object(added));
    return;
  }
  if (const auto ref = info->as_ref()) {
    // The object is changed as a copy and put back under its own number and generation, so the
    // trailer's reference still holds.
    Object copy = *document.get(ref->num);
    if (Dict *dict = copy.as_dict_mut()) {
      dict->set("ModDate", date);
    } else if (object::Stream *stream = copy.as_stream_mut()) {
      stream->dict.set("ModDate", date);
    } else {
      // A reference to something that is neither a dictionary nor a stream is left alone and gets
      // no date.
      return;
    }
    document.set(ref->num, ref->gen, std::move(copy));
    return;
  }
  // A direct dictionary keeps its entries and gets the date where it stands.
  if (Dict *dict = info->as_dict_mut())
    dict->set("ModDate", date);
}

} // namespace

// Without a date nothing is changed and the callback is not called. With one, the information
// dictionary is stamped first, so the callback sees a document that already carries the date.
void stamp_mod_date(document::Document &document, const WriteOptions &options) {
  if (!options.mod_date)
    return;
  stamp_info_date(document, *options.mod_date);
  if (options.stamp_metadata)
    options.stamp_metadata(document, *options.mod_date);
}

// An /ID that is an array of two elements is kept; anything else is replaced. For a source with
// bytes the new one depends only on seed and those bytes, so the same input gives the same
// identifier.
void ensure_id(Dict &trailer, std::uint64_t seed, std::span<const std::uint8_t> source) {
  if (const Object *id = trailer.get("ID")) {
    if (const Array *pair = id->as_array(); pair && pair->size() == 2)
      return;
  }
  std::uint64_t h = seed ^ fnv_offset;
  const std::size_t n = source.size();
  if (n < id_samples) {
    for (const std::uint8_t byte : source)
      h = fnv(h, byte);
  } else {
    // Here n is at least id_samples, so step is at least 1 and the loop advances. A source of
    // 1000000 bytes has step 244 and gives 4099 samples.
    const std::size_t step = n / id_samples;
    for (std::size_t at = 0; at < n; at += step)
      h = fnv(h, source[at]);
  }
  // Sampling can step over the end of the file, so the last bytes are hashed as well, from the
  // last one backwards. The minimum keeps the index from going below 0 in short sources.
  const std::size_t tail = std::min(id_tail, n);
  for (std::size_t i = 0; i < tail; ++i)
    h = fnv(h, source[n - 1 - i]);
  if (n == 0)
    h = mix_fresh_nonce(h);

  std::string id;
  append_be64(id, h);
  // The second half is computed from the first, to fill 16 bytes from one 64-bit hash.
  append_be64(id, std::rotl(h, 29) * id_mix);
  // Both elements start out equal: the first is meant to stay with the file, the second to change
  // with later saves.
  Array pair{Object::string(id, true), Object::string(id, true)};
  trailer.set("ID", Object(std::move(pair)));
}

namespace {

// Calls fn(number, row) for the rows of a table in ascending order: with object 0 asked for, its
// free row first (in place of any row 0 given); compressed rows have no table form.
template <typename Range, typename Fn>
void each_table_row(const Range &rows, bool with_object0, Fn &&fn) {
  // Generation 65535 marks object 0, the head of the free list, as never to be reused.
  static const Row object0 = Row::free(65535);
  if (with_object0)
    fn(std::uint32_t{0}, object0);
  for (const auto &[num, row] : rows) {
    if (row.kind == Row::Kind::Compressed || (with_object0 && num == 0))
      continue;
    fn(num, row);
  }
}

// Walks the rows twice through each_table_row with the same flag, so the counts in the headers
// match the rows that follow them. Rows 1, 2 and 5 with object 0 asked for give the headers "0 3"
// and "5 1".
template <typename Range>
void xref_table_rows(bytes::Buffer &out, const Range &rows, bool with_object0) {
  // Runs of consecutive numbers first, for the subsection headers.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> runs;
  each_table_row(rows, with_object0, [&](std::uint32_t num, const Row &) {
    if (!runs.empty() &&
        static_cast<std::uint64_t>(runs.back().first) + runs.back().second == num) {
      ++runs.back().second;
    } else {
      runs.emplace_back(num, 1);
    }
  });
  append(out, "xref\n");
  auto run = runs.begin();
  std::uint64_t left = 0;
  each_table_row(rows, with_object0, [&](std::uint32_t, const Row &row) {
    // left is 0 before the first row and after the last row of each run. As both passes visit the
    // same rows, run is not read past its end.
    if (left == 0) {
      append(out, fmt::format("{} {}\n", run->first, run->second));
      left = run->second;
      ++run;
    }
    --left;
    const std::uint64_t offset = row.kind == Row::Kind::InUse ? row.offset : 0;
    // Offsets past ten digits cannot be written in a table; they never occur below 10 GB.
    append_digits(out, std::min<std::uint64_t>(offset, 9999999999), 10);
    out.push_back(' ');
    append_digits(out, row.gen, 5);
    // The space before the newline makes the end of line two bytes, so each row is exactly 20
    // bytes, as the format requires: 10 digits, a space, 5 digits and these four.
    append(out, row.kind == Row::Kind::InUse ? " n \n" : " f \n");
  });
}

// The stream of complete rows (its own and object 0's included), then startxref.
template <typename Range>
void xref_stream_rows(bytes::Buffer &out, std::uint64_t own_offset, const Dict &trailer,
                      const Range &rows, std::uint32_t own_number) {
  // Widths start at 1, so a field whose values are all zero still takes a byte and no reader has
  // to apply a default.
  int w2 = 1;
  int w3 = 1;
  std::size_t count = 0;
  for (const auto &[num, row] : rows) {
    const StreamRow fields = stream_row(row);
    w2 = std::max(w2, bytes_needed(fields.second));
    w3 = std::max(w3, bytes_needed(fields.third));
    ++count;
  }
  // One byte for the type, then both fields. If the largest second value is 70000 (3 bytes) and
  // the largest third 65535 (2 bytes), a row is 6 bytes wide.
  const std::size_t width = 1 + static_cast<std::size_t>(w2 + w3);

  bytes::Buffer data;
  // The extra byte per row is the predictor tag.
  data.reserve(count * (width + 1));
  // The row above the first counts as all zeros in PNG prediction, so previous must start that
  // way.
  std::vector<std::uint8_t> previous(width, 0);
  std::vector<std::uint8_t> current(width, 0);
  for (const auto &[num, row] : rows) {
    const StreamRow fields = stream_row(row);
    current[0] = fields.type;
    for (int i = 0; i < w2; ++i) {
      current[static_cast<std::size_t>(1 + i)] =
          static_cast<std::uint8_t>(fields.second >> (8 * (w2 - 1 - i)));
    }
    for (int i = 0; i < w3; ++i) {
      current[static_cast<std::size_t>(1 + w2 + i)] =
          static_cast<std::uint8_t>(fields.third >> (8 * (w3 - 1 - i)));
    }
    data.push_back(2); // PNG "Up"
    for (std::size_t i = 0; i < width; ++i) {
      // The difference is taken modulo 256: 3 below 5 is stored as 254, and a reader gets 5 + 254
      // = 259, which is 3 again.
      data.push_back(static_cast<std::uint8_t>(current[i] - previous[i]));
    }
    // The old bytes now in current do no harm, since the next round overwrites the type and both
    // fields in full.
    std::swap(previous, current);
  }

  Dict dict = trailer;
  dict.set("Type", Object::name("XRef"));
  // /Size is one past the highest object number, so own_number must not be lower than any number
  // in rows.
  dict.set("Size", Object(static_cast<std::int64_t>(own_number) + 1));
  dict.set("W", Object(Array{Object(1), Object(w2), Object(w3)}));
  Array index;
  for (const auto &[first, run] : runs_of(rows)) {
    index.emplace_back(static_cast<std::int64_t>(first));
    index.emplace_back(static_cast<std::int64_t>(run));
  }
  dict.set("Index", Object(std::move(index)));
  object::Stream stream = object::Stream::flate(std::move(dict), data);
  Dict parms;
  parms.set("Predictor", Object(12));
  // Columns is the row width without the tag byte; readers need it to undo the prediction.
  parms.set("Columns", Object(static_cast<std::int64_t>(width)));
  stream.dict.set("DecodeParms", Object(std::move(parms)));
  write_indirect(own_number, 0, Object(std::move(stream)), out);
  // own_offset must be where the object just written begins, so nothing may be appended to out
  // between taking the offset and this function.
  append(out, fmt::format("\nstartxref\n{}\n%%EOF\n", own_offset));
}

} // namespace

void write_xref_table(bytes::Buffer &out, const Rows &rows, bool with_object0) {
  xref_table_rows(out, rows, with_object0);
}

void write_xref_table(bytes::Buffer &out, const DenseRows &rows, bool with_object0) {
  xref_table_rows(out, rows, with_object0);
}

void write_xref_stream(bytes::Buffer &out, std::uint64_t base, const Dict &trailer, Rows rows,
                       std::uint32_t own_number) {
  // Taken before anything is appended, because the stream contains a row for itself.
  const std::uint64_t own_offset = base + out.size();
  rows.insert_or_assign(own_number, Row::in_use(0, own_offset));
  // With /Prev the earlier sections already cover object 0; a section standing alone has to bring
  // its own row.
  if (!trailer.contains("Prev") && !rows.contains(0))
    rows.emplace(0, Row::free(65535));
  xref_stream_rows(out, own_offset, trailer, rows, own_number);
}

void write_xref_stream(bytes::Buffer &out, std::uint64_t base, const Dict &trailer,
                       std::vector<Row> rows) {
  // The size before push_back is the next free number, so the stream's own row lands at the index
  // equal to its number.
  const auto own_number = static_cast<std::uint32_t>(rows.size());
  const std::uint64_t own_offset = base + out.size();
  rows.push_back(Row::in_use(0, own_offset));
  xref_stream_rows(out, own_offset, trailer, DenseRows{rows, 0}, own_number);
}

// Adds the references in reading order, duplicates included, without following them. The walk
// numbers objects by this order, so changing it changes the numbers in the file written.
void collect_refs(const Object &object, std::vector<ObjRef> &out) {
  // An explicit stack: objects built in memory are not bound by the parser's nesting limit.
  std::vector<const Object *> pending{&object};
  while (!pending.empty()) {
    const Object *current = pending.back();
    pending.pop_back();
    switch (current->kind()) {
    case Object::Kind::Reference:
      out.push_back(*current->as_ref());
      break;
    case Object::Kind::Array: {
      const Array &items = *current->as_array();
      // Pushed last to first, so that the first element is popped first.
      for (auto it = items.rbegin(); it != items.rend(); ++it)
        pending.push_back(&*it);
      break;
    }
    case Object::Kind::Dictionary:
    case Object::Kind::Stream: {
      const auto &entries = current->dict_or_stream_dict()->iter();
      for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        pending.push_back(&it->value);
      break;
    }
    default:
      break;
    }
  }
}

std::string pdf_date(std::int64_t seconds) {
  constexpr std::int64_t day = 86400;
  std::int64_t days = seconds / day;
  std::int64_t rest = seconds % day;
  // Division truncates towards zero, so times before 1970 are moved to the day before. For -1,
  // rest becomes 86399 and days -1, which gives D:19691231235959Z.
  if (rest < 0) {
    rest += day;
    --days;
  }
  const CivilDate date = civil_from_days(days);
  const std::string year =
      date.year < 0 ? fmt::format("-{:04}", -date.year) : fmt::format("{:04}", date.year);
  return fmt::format("D:{}{:02}{:02}{:02}{:02}{:02}Z", year, date.month, date.day, rest / 3600,
                     rest / 60 % 60, rest % 60);
}

} // namespace folvex_cos::writer

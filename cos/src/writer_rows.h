#pragma once
// Cross-reference rows numbered one after another, as the whole-file writer makes them: a vector
// indexed by number instead of a map, for files of many objects.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/object.h"
#include "folvex/cos/writer.h"

namespace folvex_cos::writer {

// Rows numbered first, first + 1, … in order; iterates as (number, row) pairs like Rows.
struct DenseRows {
  std::span<const Row> rows;
  std::uint32_t first = 0;

  struct Iterator {
    const Row *at;
    std::uint32_t num;
    std::pair<std::uint32_t, const Row &> operator*() const { return {num, *at}; }
    Iterator &operator++() {
      ++at;
      ++num;
      return *this;
    }
    bool operator==(const Iterator &other) const { return at == other.at; }
  };
  Iterator begin() const { return {rows.data(), first}; }
  Iterator end() const {
    return {rows.data() + rows.size(), first + static_cast<std::uint32_t>(rows.size())};
  }
};

// write_xref_table for rows one after another.
void write_xref_table(bytes::Buffer &out, const DenseRows &rows, bool with_object0);
// write_xref_stream for a whole file: rows[n] is object n's row (row 0 included), the stream
// itself is numbered rows.size() and written at base + the current length (base: the bytes of
// the file before out).
void write_xref_stream(bytes::Buffer &out, std::uint64_t base, const object::Dict &trailer,
                       std::vector<Row> rows);

} // namespace folvex_cos::writer

#pragma once
// The entries of cross-reference sections while a file is opened: kept in a flat list rather
// than a tree, since a large file has hundreds of thousands of them.
#include <cstdint>
#include <span>
#include <vector>

#include "folvex/cos/document.h"

namespace folvex_cos::document {

// One section's entries in reading order. The first entry read for a number stands, as a
// table's rows do when a number comes twice.
class SectionEntries {
 public:
  void reserve(std::size_t rows) { items_.reserve(items_.size() + rows); }
  void add(std::uint32_t num, const XrefEntry& entry) {
    if (!items_.empty() && num <= items_.back().first) ascending_ = false;
    items_.emplace_back(num, entry);
  }
  bool empty() const { return items_.empty(); }
  void clear() {
    items_.clear();
    ascending_ = true;
  }
  // By number, each number once.
  std::vector<XrefIndex::Item> take_sorted();

 private:
  std::vector<XrefIndex::Item> items_;
  bool ascending_ = true;  // numbers strictly ascending so far
};

using SortedEntries = std::vector<XrefIndex::Item>;

// A table's entries with those of its hybrid /XRefStm: the stream's fill numbers the table
// lacks or lists as free.
SortedEntries with_hybrid(SortedEntries table, SortedEntries stream);
// Newer entries with an older section's: numbers already present stay as they are.
SortedEntries with_older(SortedEntries newer, SortedEntries older);
// The same for a few newer entries over a whole index: the older runs between them are copied
// as they are, without a second copy of the index first.
SortedEntries with_older(const SortedEntries& newer, std::span<const XrefIndex::Item> older);

// Reads the cross-reference section (table or stream) at offset into entries.
std::expected<SectionRead, CosError> read_section_entries(std::span<const std::uint8_t> bytes,
                                                          std::uint64_t limit,
                                                          std::uint64_t offset,
                                                          SectionEntries& entries);

}  // namespace folvex_cos::document

/*
 * Reads a PDF ToUnicode CMap and answers which text a character code stands for. read_to_unicode
 * walks the tokens and stores single mappings and ranges, each stamped with a rising order number
 * and charged to a budget that bounds the work. build_indexes then turns the ranges into
 * non-overlapping pieces and quick lookup arrays, and must run again after the maps change.
 * Unicode::text combines these, letting the later definition of a code win.
 */
#include <algorithm>
#include <queue>

#include "folvex/fonts/cmap.h"
#include "pdf_metrics_internal.h"
#include "text_utf8.h"

namespace folvex_fonts::pdf {
namespace {

constexpr std::uint32_t dense_limit = 65536;     // codes answered by one array index
constexpr std::uint32_t max_range_span = 65535;  // a longer string destination range is skipped
// A range is charged twice what a single mapping costs.
constexpr std::uint32_t range_cost = 2;

// Stops at the maximum, since wrapping to 0 would make the newest entry look like the oldest.
std::uint32_t next_order(std::uint32_t order) { return order == UINT32_MAX ? order : order + 1; }

// Joins surrogate pairs and turns an unpaired surrogate into U+FFFD. D83D DE00 gives 0x10000 +
// (0x3D << 10) + 0x200 = U+1F600.
std::string units_text(const std::vector<std::uint16_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      const char32_t c = 0x10000 + ((char32_t{u} - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      utf8::append(out, c);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      utf8::append(out, utf8::replacement);
    } else {
      utf8::append(out, u);
    }
  }
  return out;
}

// The array form of a bfrange entry: one destination per code from low to high.
// Returns false when the budget ran out.
bool read_range_array(Unicode& unicode, std::uint32_t& budget, std::uint32_t& order, Lexer& lexer,
                      std::uint32_t low, std::uint32_t high) {
  bool closed = false;
  // The counter has 64 bits because with high at 0xFFFFFFFF a 32-bit one would wrap and the loop
  // would not end.
  for (std::uint64_t code = low; code <= high; ++code) {
    std::optional<Tok> t = lexer.next();
    if (!t || t->is_close()) {
      closed = true;
      break;
    }
    // An element that is not a hex string still uses up its code, so the ones after it keep their
    // places.
    if (const std::string* h = t->hex()) {
      if (!add_explicit(unicode, budget, order, static_cast<std::uint32_t>(code), utf16(*h))) {
        return false;
      }
    }
  }
  // Skips surplus elements up to the bracket, so that the caller reads its next entry from the
  // right place. With high below low the whole array is skipped here.
  while (!closed) {
    std::optional<Tok> t = lexer.next();
    if (!t || t->is_close()) closed = true;
  }
  return true;
}

}  // namespace

std::vector<std::uint16_t> code_units(std::string_view bytes) {
  std::vector<std::uint16_t> units;
  units.reserve((bytes.size() + 1) / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const auto hi = static_cast<std::uint8_t>(bytes[i]);
    // An odd last byte becomes the high half of a unit: 00 41 42 gives 0041 and 4200.
    const auto lo = i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : 0;
    units.push_back(static_cast<std::uint16_t>((hi << 8) | lo));
  }
  return units;
}

std::string utf16(std::string_view bytes) { return units_text(code_units(bytes)); }

std::uint32_t big_endian(std::string_view bytes) {
  if (bytes.size() > 4) bytes = bytes.substr(bytes.size() - 4);  // only the last four bytes count
  std::uint32_t v = 0;
  for (char b : bytes) v = (v << 8) | static_cast<std::uint8_t>(b);
  return v;
}

// Adds the code's distance from low to the last unit only, without a carry. With units D83D DE00
// and low 0x10, code 0x12 gives D83D DE02, which is U+1F602.
std::string BfRange::text_at(std::uint32_t code) const {
  std::vector<std::uint16_t> u = units;
  if (!u.empty()) {
    const std::uint32_t offset = code < low ? 0 : code - low;
    u.back() = static_cast<std::uint16_t>(u.back() + offset);  // modulo 65,536
  }
  return units_text(u);
}

// A repeated code replaces its earlier text and order but is charged again. False means the budget
// is spent and nothing was stored.
bool add_explicit(Unicode& unicode, std::uint32_t& budget, std::uint32_t& order, std::uint32_t code,
                  std::string text) {
  if (budget < 1) return false;
  budget -= 1;
  order = next_order(order);
  unicode.single_map.insert_or_assign(code, SingleText{order, std::move(text)});
  return true;
}

bool add_range(Unicode& unicode, std::uint32_t& budget, std::uint32_t& order, std::uint32_t low,
               std::uint32_t high, std::vector<std::uint16_t> units) {
  if (budget < range_cost) return false;
  budget -= range_cost;
  order = next_order(order);
  // Appending keeps the indexes in the same sequence as the order numbers, which build_indexes
  // relies on to find the newest range.
  unicode.ranges.push_back(BfRange{std::move(units), low, high, order});
  return true;
}

void read_to_unicode(Unicode& unicode, std::string_view data) {
  Lexer lexer(data);
  std::uint32_t budget = to_unicode_budget;
  std::uint32_t order = 0;
  bool out_of_budget = false;
  while (!out_of_budget) {
    std::optional<Tok> t = lexer.next();
    if (!t) break;
    if (t->is_word("beginbfchar")) {
      while (auto e = entry<2>(lexer, "endbfchar")) {
        const std::string* src = (*e)[0].hex();
        const std::string* dst = (*e)[1].hex();
        // A malformed pair is dropped and the block goes on.
        if (!src || !dst) continue;
        if (!add_explicit(unicode, budget, order, big_endian(*src), utf16(*dst))) {
          out_of_budget = true;
          break;
        }
      }
    } else if (t->is_word("beginbfrange")) {
      while (auto e = entry<3>(lexer, "endbfrange")) {
        const std::string* lo = (*e)[0].hex();
        const std::string* hi = (*e)[1].hex();
        if (!lo || !hi) break;  // the block is left at once
        const std::uint32_t low = big_endian(*lo);
        const std::uint32_t high = big_endian(*hi);
        bool ok = true;
        if (const std::string* dst = (*e)[2].hex()) {
          // Tested in this sequence because high - low would wrap for a reversed range.
          if (high < low || high - low > max_range_span) continue;
          // A range of one code is stored as a single mapping, which costs 1 instead of 2.
          ok = low == high ? add_explicit(unicode, budget, order, low, utf16(*dst))
                           : add_range(unicode, budget, order, low, high, code_units(*dst));
        } else if ((*e)[2].is_open()) {
          // The opening bracket was the third token of the entry, so the lexer already stands at
          // the first element.
          ok = read_range_array(unicode, budget, order, lexer, low, high);
        }
        if (!ok) {
          out_of_budget = true;
          break;
        }
      }
    }
  }
  // Also runs when the budget ran out, so what was read up to then can be looked up.
  unicode.build_indexes();
}

// Rebuilds the indexes from scratch. Ranges 0 = [10, 20] and 1 = [15, 16] give the segments (10,
// 0), (15, 1), (17, 0) and (21, none): the higher index wins where they overlap.
void Unicode::build_indexes() {
  segments.clear();
  dense.clear();
  single_bits.clear();

  // Sweep the cut points in ascending order, keeping the covering ranges in a max-heap of their
  // indexes; a range leaves the heap lazily once its end has passed.
  struct Cut {
    // 64 bits, as one past a range's end can be 2^32.
    std::uint64_t at;
    std::uint32_t index;
    bool start;
  };
  std::vector<Cut> cuts;
  cuts.reserve(ranges.size() * 2);
  for (std::uint32_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].high < ranges[i].low) continue;  // covers nothing
    cuts.push_back({ranges[i].low, i, true});
    cuts.push_back({std::uint64_t{ranges[i].high} + 1, i, false});
  }
  // Ties need no fixed order, because the cuts at one position are all taken before the heap is
  // read.
  std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.at < b.at; });
  std::priority_queue<std::uint32_t> active;
  std::size_t i = 0;
  while (i < cuts.size()) {
    const std::uint64_t at = cuts[i].at;
    for (; i < cuts.size() && cuts[i].at == at; ++i) {
      if (cuts[i].start) active.push(cuts[i].index);
    }
    while (!active.empty() && std::uint64_t{ranges[active.top()].high} + 1 <= at) active.pop();
    std::optional<std::uint32_t> covering;
    if (!active.empty()) covering = active.top();
    // Neighbouring pieces with the same covering range are merged, so a new segment means a
    // change.
    if (segments.empty() || segments.back().second != covering) segments.emplace_back(at, covering);
  }

  for (std::size_t s = 0; s < segments.size(); ++s) {
    const auto& [start, covering] = segments[s];
    if (start >= dense_limit) break;
    if (!covering) continue;
    // The last piece always records none; the guard only keeps the index in bounds.
    const std::uint64_t next = s + 1 < segments.size() ? segments[s + 1].first : dense_limit;
    const std::uint64_t end = std::min<std::uint64_t>(next, dense_limit);
    // The array reaches just past the last covered code below the limit, and -1 marks codes
    // without a range.
    if (dense.size() < end) dense.resize(end, -1);
    std::fill(dense.begin() + static_cast<std::ptrdiff_t>(start),
              dense.begin() + static_cast<std::ptrdiff_t>(end),
              static_cast<std::int32_t>(*covering));
  }

  std::uint32_t largest = 0;
  bool any = false;
  for (const auto& [code, entry] : single_map) {
    if (code < dense_limit) {
      largest = std::max(largest, code);
      any = true;
    }
  }
  if (any) {
    // One bit per code up to the largest: code 130 needs three words and sits in word 2, bit 2.
    single_bits.assign(largest / 64 + 1, 0);
    for (const auto& [code, entry] : single_map) {
      if (code < dense_limit) single_bits[code / 64] |= std::uint64_t{1} << (code % 64);
    }
  }
}

std::optional<std::string> Unicode::text(std::uint32_t code) const {
  const BfRange* range = nullptr;
  if (code >= dense_limit) {
    // Finds the first segment starting after the code, so the one before it is the piece that
    // holds the code.
    auto it = std::upper_bound(segments.begin(), segments.end(), std::uint64_t{code},
                               [](std::uint64_t c, const auto& seg) { return c < seg.first; });
    if (it != segments.begin() && std::prev(it)->second) range = &ranges[*std::prev(it)->second];
  } else if (code < dense.size() && dense[code] >= 0 &&
             static_cast<std::size_t>(dense[code]) < ranges.size()) {
    range = &ranges[static_cast<std::size_t>(dense[code])];
  }

  // The bits rule out most map searches cheaply. Codes from dense_limit up have no bits and must
  // be searched for.
  const bool maybe_single = code >= dense_limit || (code / 64 < single_bits.size() &&
                                                    (single_bits[code / 64] >> (code % 64)) & 1);
  if (maybe_single && !single_map.empty()) {
    if (auto it = single_map.find(code); it != single_map.end()) {
      // The later definition wins, and the range wins a tie, which can occur once the order number
      // has stopped at its maximum.
      if (range && range->order >= it->second.order) return range->text_at(code);
      return it->second.text;
    }
  }
  if (range) return range->text_at(code);
  // The encoding's own mapping is used only when neither a range nor a single mapping covers the
  // code.
  if (auto it = encoding_map.find(code); it != encoding_map.end()) return it->second;
  return std::nullopt;
}

}  // namespace folvex_fonts::pdf

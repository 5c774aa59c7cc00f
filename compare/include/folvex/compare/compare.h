#pragma once
// Word-by-word comparison of two documents: the edit script, the changes with their text and
// line rectangles on both sides, and the plain-text report.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/compare/word.h"

namespace folvex_compare {

constexpr std::size_t myers_limit = 3001; // middles this long are cut at unique anchors first
constexpr std::size_t max_anchor_depth = 9;

enum class Op : std::uint8_t { Equal = 0, Delete = 1, Insert = 2 };

struct Side {
  std::string text;
  std::vector<std::array<double, 4>> rects;
  std::size_t page = 0;
  std::optional<std::array<double, 4>> at;
  bool operator==(const Side &) const = default;
};

struct Change {
  enum class Kind : std::uint8_t { Inserted = 0, Deleted = 1, Replaced = 2 };
  Side old_side;
  Side new_side;
  Kind kind = Kind::Inserted;
  bool operator==(const Change &) const = default;
};

struct Comparison {
  std::vector<Change> changes;
  std::size_t old_words = 0;
  std::size_t new_words = 0;
};

// A word's identity: SipHash-1-3 with zero keys over its bytes and 0xFF.
std::uint64_t hash(std::string_view text);

// A word's hash with its text, so that a hash collision never makes two words equal.
struct Token {
  std::uint64_t hash = 0;
  std::string_view text;
  bool operator==(const Token &other) const { return hash == other.hash && text == other.text; }
};

// Appends one step per position turning the old tokens into the new ones.
void diff(std::span<const Token> old_tokens, std::span<const Token> new_tokens,
          std::vector<Op> &script, std::size_t depth);
Side side(std::span<const Word *const> words, const Word *position);
Comparison compare(std::span<const Word> old_words, std::span<const Word> new_words);
std::string report(const Comparison &comparison, std::string_view old_name,
                   std::string_view new_name);

} // namespace folvex_compare

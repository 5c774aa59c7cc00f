/*
 * Checks the alphabetic and roman page label numerals against tables of a number, a length limit
 * and the wanted text, where nullopt means that the label would be too long. Both tables also pin
 * down that a limit above 1024 is treated as 1024. Roman numerals from 1 to 5000 are then read
 * back by a separate reader, which catches wrong or duplicate spellings that the table does not
 * list.
 */
#include "folvex/cos/page_label_numerals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace labels = folvex_cos::page_labels;

constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

struct Case {
  std::uint64_t n;
  std::size_t max_len;
  std::optional<std::string> expected;
};

TEST(PageLabelNumerals, Letters) {
  // One letter is repeated: (n - 1) % 26 picks it and (n - 1) / 26 + 1 is the count. So 53 gives
  // letter 0 three times, "aaa", and 702 gives letter 25 27 times.
  const std::vector<Case> cases = {
      {0, 1024, "a"},  // 0 counts as 1
      {1, 1024, "a"},
      {2, 1024, "b"},
      {26, 1024, "z"},
      {27, 1024, "aa"},
      {28, 1024, "bb"},
      {52, 1024, "zz"},
      {53, 1024, "aaa"},
      {702, 1024, std::string(27, 'z')},
      {27, 2, "aa"},
      {27, 1, std::nullopt},
      {1, 0, std::nullopt},
      {26 * 1024, 5000, std::string(1024, 'z')},  // the limit never exceeds 1024
      {26 * 1024 + 1, 5000, std::nullopt},
      {u64_max, 1024, std::nullopt},  // a huge start builds nothing
      {u64_max, std::numeric_limits<std::size_t>::max(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alpha(" << c.n << ", " << c.max_len << ")");
    EXPECT_EQ(labels::alpha(c.n, c.max_len), c.expected);
  }
}

TEST(PageLabelNumerals, RomanNumerals) {
  // Zero is an empty label, not a failure, so it fits even a limit of 0. 3999 takes nine
  // characters: a limit of 9 passes and 8 gives nullopt, never a shortened numeral.
  const std::vector<Case> cases = {
      {0, 1024, ""},
      {0, 0, ""},
      {1, 1024, "i"},
      {4, 1024, "iv"},
      {9, 1024, "ix"},
      {14, 1024, "xiv"},
      {40, 1024, "xl"},
      {49, 1024, "xlix"},
      {90, 1024, "xc"},
      {400, 1024, "cd"},
      {444, 1024, "cdxliv"},
      {900, 1024, "cm"},
      {1994, 1024, "mcmxciv"},
      {2024, 1024, "mmxxiv"},
      {3999, 1024, "mmmcmxcix"},
      {3999, 9, "mmmcmxcix"},
      {3999, 8, std::nullopt},
      {3999, 5, std::nullopt},
      {4000, 1024, "mmmm"},  // no upper bound but the length
      {1, 0, std::nullopt},
      {1024000, 5000, std::string(1024, 'm')},
      {1024001, 5000, std::nullopt},
      {1025000, 5000, std::nullopt},
      {u64_max, 1024, std::nullopt},
      {u64_max, std::numeric_limits<std::size_t>::max(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "roman(" << c.n << ", " << c.max_len << ")");
    EXPECT_EQ(labels::roman(c.n, c.max_len), c.expected);
  }
}

// Reads a roman numeral the usual way: a symbol before a larger one is subtracted.
std::uint64_t read_roman(const std::string& text) {
  auto value = [](char c) -> std::uint64_t {
    switch (c) {
      case 'i':
        return 1;
      case 'v':
        return 5;
      case 'x':
        return 10;
      case 'l':
        return 50;
      case 'c':
        return 100;
      case 'd':
        return 500;
      case 'm':
        return 1000;
      default:
        return 0;
    }
  };
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint64_t v = value(text[i]);
    // In "iv" the first step takes 1 from 0 and wraps around, which is well defined for unsigned
    // values; adding 5 then wraps back to 4.
    if (i + 1 < text.size() && v < value(text[i + 1])) {
      total -= v;
    } else {
      total += v;
    }
  }
  return total;
}

TEST(PageLabelNumerals, RomanNumeralsReadBackAndAreDistinct) {
  std::set<std::string> seen;
  for (std::uint64_t n = 1; n <= 5000; ++n) {
    auto text = labels::roman(n, 1024);
    ASSERT_TRUE(text.has_value()) << n;
    ASSERT_EQ(read_roman(*text), n) << *text;
    ASSERT_TRUE(seen.insert(*text).second) << *text;
    // No symbol is repeated four times in the subtractive range.
    if (n < 4000) ASSERT_EQ(text->find("iiii"), std::string::npos) << *text;
  }
}

}  // namespace

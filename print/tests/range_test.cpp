// The page-range reader against a table of what users type.
#include "folvex/print/range.h"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

namespace {

using folvex_print::range::PageSubset;
using folvex_print::range::select_pages;
using Pages = std::vector<std::uint64_t>;

struct RangeCase {
  std::uint64_t count;
  std::optional<std::string_view> text;
  std::vector<std::string> labels;
  PageSubset subset;
  bool reverse;
  std::variant<Pages, std::string> want;  // the pages, or the message
};

TEST(PageRanges, ReadsWhatUsersType) {
  const std::vector<std::string> none;
  const std::vector<std::string> hyphen_labels = {"A-1", "A-2", "A-3", "A-4"};
  const std::vector<std::string> roman = {"i", "ii", "1", "2"};
  const std::vector<RangeCase> cases = {
      {3, std::nullopt, none, PageSubset::All, false, Pages{0, 1, 2}},
      {3, "", none, PageSubset::All, false, Pages{0, 1, 2}},
      {3, "  \t ", none, PageSubset::All, false, Pages{0, 1, 2}},
      {3, "\u00a0", none, PageSubset::All, false, Pages{0, 1, 2}},
      {5, "3-", none, PageSubset::All, false, Pages{2, 3, 4}},
      {5, "-3", none, PageSubset::All, false, Pages{0, 1, 2}},
      {5, "-", none, PageSubset::All, false, Pages{0, 1, 2, 3, 4}},
      {5, "5-3", none, PageSubset::All, false, Pages{4, 3, 2}},
      {5, "2-2", none, PageSubset::All, false, Pages{1}},
      {5, "1,1", none, PageSubset::All, false, Pages{0, 0}},
      {5, "3,1;1", none, PageSubset::All, false, Pages{2, 0, 0}},
      {5, "1 - 3", none, PageSubset::All, false, Pages{0, 1, 2}},
      {5, "1,,2,", none, PageSubset::All, false, Pages{0, 1}},
      {5, "1 3", none, PageSubset::All, false, std::string("\"1 3\" is not a page number or label")},
      {5, "1-2-3", none, PageSubset::All, false, std::string("\"2-3\" is not a page number or label")},
      {5, "+2", none, PageSubset::All, false, Pages{1}},
      {5, "002", none, PageSubset::All, false, Pages{1}},
      {5, "0", none, PageSubset::All, false, std::string("page 0 is out of range (1\u20135)")},
      {5, "6", none, PageSubset::All, false, std::string("page 6 is out of range (1\u20135)")},
      {5, "99999999999999999999", none, PageSubset::All, false,
       std::string("\"99999999999999999999\" is not a page number or label")},
      {5, "+", none, PageSubset::All, false, std::string("\"+\" is not a page number or label")},
      {5, "a\"b", none, PageSubset::All, false, std::string("\"a\\\"b\" is not a page number or label")},
      {5, ",", none, PageSubset::All, false, std::string("there are no pages to print")},
      {4, "A-1-A-3", hyphen_labels, PageSubset::All, false, Pages{0, 1, 2}},
      {4, "A-2", hyphen_labels, PageSubset::All, false, Pages{1}},
      {4, "A-2-", hyphen_labels, PageSubset::All, false, Pages{1, 2, 3}},
      {4, "1", roman, PageSubset::All, false, Pages{2}},
      {4, "ii-2", roman, PageSubset::All, false, Pages{1, 2, 3}},
      {5, "1-5", none, PageSubset::Odd, true, Pages{4, 2, 0}},
      {5, "1-5", none, PageSubset::Even, false, Pages{1, 3}},
      {5, "2", none, PageSubset::Odd, false, Pages{1}},
      {5, "2", none, PageSubset::Even, false, std::string("there are no pages to print")},
      {0, "-", none, PageSubset::All, false, std::string("there are no pages to print")},
      {0, "1", none, PageSubset::All, false, std::string("page 1 is out of range (1\u20130)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.value_or("(none)")));
    const auto got = select_pages(c.count, c.text, c.labels, c.subset, c.reverse);
    if (const auto* pages = std::get_if<Pages>(&c.want)) {
      ASSERT_TRUE(got.has_value()) << got.error().message();
      EXPECT_EQ(*got, *pages);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().message(), std::get<std::string>(c.want));
    }
  }
}

TEST(PageRanges, ListedIndicesAreCheckedAgainstTheCount) {
  using folvex_print::range::select_listed;
  const Pages two = {1, 0};
  EXPECT_EQ(select_listed(3, two, PageSubset::All, false).value(), Pages({1, 0}));
  EXPECT_EQ(select_listed(3, {}, PageSubset::All, false).error().kind,
            folvex_print::PrintError::Kind::NoPages);
  const Pages at_end = {3};
  EXPECT_EQ(select_listed(3, at_end, PageSubset::All, false).error().message(),
            "page 4 is out of range (1\u20133)");
}

TEST(PageRanges, AHugeSelectionIsRefusedBeforeItIsBuilt) {
  const auto got = select_pages(50'000'000, std::nullopt, {}, PageSubset::All, false);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind, folvex_print::PrintError::Kind::Invalid);
}

}  // namespace

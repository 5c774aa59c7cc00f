// The credits' ordering and number texts.
#include <gtest/gtest.h>

#include "folvex/ui/home/credits.h"

namespace folvex_ui_tests {
namespace {

namespace cr = folvex_ui::credits;
using cr::NameStyle;
using cr::SortKey;

// Tests below pick rows by index, so a new row belongs at the end. The values are chosen for ties
// and gaps: zed and carl share a first commit date, Amy and dee have none, and zed, Amy and carl
// have five pull requests each.
const cr::Contributor rows[] = {
    {"zed", "2024-03-01", "2024-05-01", "Zed Z", std::nullopt, 5, 10, 100, 50, 1, 0},
    {"Amy", "", "", std::nullopt, "Amy Real", 5, 3, 10, 2000, 0, 0},
    {"bob", "2023-01-01", "2024-01-01", "@bobby", "Robert", 9, 1, 0, 0, 1000, 1000},
    {"carl", "2024-03-01", "", std::nullopt, std::nullopt, 5, 7, 7, 7, 0, 0},
    {"dee", "", "2025-01-01", "Dee", std::nullopt, 0, 0, 0, 0, 0, 0},
};

std::vector<std::string> order(const cr::View& view) {
  std::vector<std::string> out;
  // The elements are pointers to contributors; the login identifies a row whatever name style the
  // view compares by.
  for (const auto* c : cr::sorted(rows, view)) out.emplace_back(c->login);
  return out;
}

TEST(Credits, SortedFollowsTheViewWithNameTiesAscendingInBothDirections) {
  struct Case {
    cr::View view;
    std::vector<std::string> logins;
  };
  // LineDelta descending, traced: zed is 100 - 50 = 50, bob, carl and dee are 0, Amy is 10 - 2000
  // = -1990, and the three zeros stay in name order. RealName shows that case is ignored: carl
  // comes before Robert, which a byte comparison would put first.
  const Case cases[] = {
      // Default: first commit, oldest first; empty dates last; equal dates by name.
      {{}, {"bob", "carl", "zed", "Amy", "dee"}},
      {{SortKey::MergedPrs, false}, {"bob", "Amy", "carl", "zed", "dee"}},
      {{SortKey::MergedPrs, true}, {"dee", "Amy", "carl", "zed", "bob"}},
      {{SortKey::Name, true}, {"Amy", "bob", "carl", "dee", "zed"}},
      {{SortKey::Name, false}, {"zed", "dee", "carl", "bob", "Amy"}},
      // Display names: "@bobby" loses its at sign, the login text stands in for Amy and carl.
      {{SortKey::Name, true, NameStyle::DisplayName}, {"Amy", "bob", "carl", "dee", "zed"}},
      {{SortKey::Name, true, NameStyle::RealName}, {"Amy", "carl", "dee", "bob", "zed"}},
      {{SortKey::LineDelta, false}, {"zed", "bob", "carl", "dee", "Amy"}},
      {{SortKey::LastCommit, true}, {"bob", "zed", "dee", "Amy", "carl"}},
      {{SortKey::BinaryRemoved, false}, {"bob", "Amy", "carl", "dee", "zed"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(order(c.view), c.logins)
        << "key " << int(c.view.sort) << " asc " << c.view.ascending << " names " << int(c.view.names);
  }
}

TEST(Credits, CompareAndNames) {
  EXPECT_EQ(cr::shown_name(rows[1], NameStyle::Username), "@Amy");
  EXPECT_EQ(cr::shown_name(rows[1], NameStyle::DisplayName), "@Amy");
  EXPECT_EQ(cr::shown_name(rows[1], NameStyle::RealName), "Amy Real");
  EXPECT_EQ(cr::shown_name(rows[2], NameStyle::DisplayName), "@bobby");
  // Both first commits are 2024-03-01 and the result is plain equality, so the tie-break by name
  // belongs to sorted, not to compare.
  EXPECT_TRUE(std::is_eq(cr::compare(rows[0], rows[3], NameStyle::Username, SortKey::FirstCommit)));
  // A missing date compares as greater than a real one, which puts it last in ascending order.
  EXPECT_TRUE(std::is_lt(cr::compare(rows[0], rows[1], NameStyle::Username, SortKey::FirstCommit)));
  EXPECT_TRUE(std::is_gt(cr::compare(rows[1], rows[0], NameStyle::Username, SortKey::FirstCommit)));
  EXPECT_TRUE(std::is_lt(cr::compare(rows[1], rows[2], NameStyle::Username, SortKey::LineDelta)));
  // Every key's direction as chosen with it.
  for (int k = 0; k < cr::sort_key_count; ++k) {
    // The cast relies on the SortKey values running from 0 without gaps up to sort_key_count.
    const auto key = static_cast<SortKey>(k);
    EXPECT_EQ(cr::ascending_by_default(key), key == SortKey::Name || key == SortKey::FirstCommit ||
                                                 key == SortKey::LastCommit);
  }
  EXPECT_EQ(cr::short_name(SortKey::LinesDeleted), "\u2212LOC");
  EXPECT_EQ(cr::short_name(SortKey::LineDelta), "\u0394LOC");
}

TEST(Credits, NumberTextsAndSummary) {
  EXPECT_EQ(cr::group(0), "0");
  EXPECT_EQ(cr::group(999), "999");
  EXPECT_EQ(cr::group(1000), "1,000");
  EXPECT_EQ(cr::group(1234567), "1,234,567");
  EXPECT_EQ(cr::group(18446744073709551615ull), "18,446,744,073,709,551,615");
  EXPECT_EQ(cr::signed_delta(0), "+0");
  EXPECT_EQ(cr::signed_delta(-1000), "\u22121,000");
  // Two unsigned 64-bit counts can differ by 2^64 - 1 either way, more than a signed 64-bit number
  // holds. The cast has to come before the minus, since negating the unsigned literal would wrap
  // to 1.
  const __int128 most_negative = -static_cast<__int128>(18446744073709551615ull);
  EXPECT_EQ(cr::signed_delta(most_negative), "\u221218,446,744,073,709,551,615");
  // Line counts are grouped by thousands but binary asset counts aren't: +1000 here, against 2,000
  // lines in the next text.
  EXPECT_EQ(cr::summary(rows[2]),
            "@bob: 9 PRs, 1 commits, +0 / \u22120 lines (\u0394 +0), +1000 / \u22121000 binary "
            "assets, 2023-01-01 \u2013 2024-01-01");
  EXPECT_EQ(cr::summary(rows[1]),
            "@Amy: 5 PRs, 3 commits, +10 / \u22122,000 lines (\u0394 \u22121,990), +0 / \u22120 "
            "binary assets, \u2014 \u2013 \u2014");
}

}  // namespace
}  // namespace folvex_ui_tests

// Where a new bookmark goes among the top-level bookmarks: after those of its page.
#include <gtest/gtest.h>

#include "folvex/ui/files/types.h"

namespace bookmark_position_test {

using folvex_render::inspect::OutlineItem;

// Items carry nothing but a page; an empty one stands for a bookmark that leads to no page.
std::vector<OutlineItem> outline_of(std::vector<std::optional<std::uint64_t>> pages) {
  std::vector<OutlineItem> out;
  for (const auto& p : pages) {
    OutlineItem item;
    item.page = p;
    out.push_back(item);
  }
  return out;
}

TEST(NewBookmarkPosition, AfterTheBookmarksOfItsPageAndBeforeThoseOfLaterPages) {
  struct Case {
    const char* what;
    std::vector<std::optional<std::uint64_t>> pages;
    std::uint64_t page;
    std::uint64_t want;
  };
  // The result is an index one past the last bookmark whose page is not later than the asked one.
  // For {none, 1, none, 4} and page 2 that bookmark is at index 1, so the result is 2, ahead of
  // the second one without a page.
  const std::vector<Case> cases = {
      {"no bookmarks", {}, 3, 0},
      {"after the two of its page", {0, 2, 2, 5}, 2, 3},
      {"between an earlier and a later page", {0, 1, 5}, 3, 2},
      {"before every later page", {4, 6}, 1, 0},
      {"after all earlier pages", {0, 1}, 9, 2},
      {"bookmarks without a page are passed over", {std::nullopt, 1, std::nullopt, 4}, 2, 2},
      {"only bookmarks without a page: the end", {std::nullopt, std::nullopt}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(folvex_ui::files::new_bookmark_position(outline_of(c.pages), c.page), c.want);
  }
}

}  // namespace bookmark_position_test

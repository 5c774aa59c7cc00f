// The link dialog's rules: the draft prepared from the link list, the address check, the line
// style choice, the screen-to-page mapping and the edits OK makes.
#include <gtest/gtest.h>

#include <variant>

#include "../support/comments_test_support.h"
#include "folvex/ui/link_ui/link_ui.h"

namespace folvex_ui_tests {
namespace {

namespace lu = folvex_ui::link_ui;
namespace ed = folvex_engine::edits;
namespace fx = comments_fixture;
using folvex_annot::links::LinkAction;
using folvex_annot::links::LinkItem;

// The rectangle and the red, two-wide style differ from a new link's blue, one-wide style and zero
// rectangle, so a draft that took its look from the wrong source shows up in the checks.
LinkItem item(std::size_t page, std::size_t index, LinkAction action) {
  LinkItem l;
  l.page = page;
  l.index = index;
  l.action = std::move(action);
  l.rect = {10, 20, 110, 70};
  l.style.color = {1, 0, 0};
  l.style.width = 2;
  return l;
}

// An index isn't a position in this vector: page 1 holds indices 0 and 4, so a link is found by
// page and index together. Page targets count from zero here.
const std::vector<LinkItem> listed{item(0, 2, LinkAction::uri("https://example.org/a")),
                                   item(1, 0, LinkAction::to_page(6)),
                                   item(1, 4, LinkAction::other("named destination"))};

TEST(LinkDraft, OpensFromTheLinkListOrAsANewLink) {
  struct Case {
    const char* name;
    std::size_t page, index;
    bool existing;
    bool want_existing, want_web;
    std::string url;
    // Counted from one, as the dialog shows it: to_page(6) in the list opens as 7. Web links,
    // unreadable targets and new links start at 1.
    std::size_t target;
  };
  const Case cases[] = {
      {"a web link", 0, 2, true, true, true, "https://example.org/a", 1},
      {"a page link", 1, 0, true, true, false, "https://", 7},
      {"a named destination shows as page 1", 1, 4, true, true, false, "https://", 1},
      {"a link no longer there opens as new", 1, 9, true, false, true, "https://", 1},
      {"a new link", 3, 0, false, false, true, "https://", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No drawn rectangle is passed, so an existing link must get its own from the list and a new
    // one stays at zeros. Asking for page 1, index 9 finds nothing and must give a new draft, even
    // though the caller said the link exists.
    const lu::LinkDraft d = lu::draft_for(listed, c.page, std::nullopt, c.existing, c.index);
    EXPECT_EQ(d.existing, c.want_existing);
    EXPECT_EQ(d.is_web, c.want_web);
    EXPECT_EQ(d.url, c.url);
    EXPECT_EQ(d.target_page, c.target);
    EXPECT_EQ(d.page, c.page);
    if (c.want_existing) {
      EXPECT_EQ(d.style.color, (std::array<double, 3>{1, 0, 0}));
      EXPECT_EQ(d.rect, (std::array<double, 4>{10, 20, 110, 70}));
    } else {
      EXPECT_EQ(d.style, lu::new_link_style());
      EXPECT_EQ(d.rect, (std::array<double, 4>{}));
    }
  }
  // With a rectangle drawn on the page, the new draft takes it unchanged.
  const auto drawn = lu::draft_for(listed, 2, std::array<double, 4>{1, 2, 3, 4}, false, 0);
  EXPECT_EQ(drawn.rect, (std::array<double, 4>{1, 2, 3, 4}));
  // A new link's look: blue, thin, inverted when clicked, no border.
  const auto s = lu::new_link_style();
  EXPECT_EQ(s.color, (std::array<double, 3>{0, 0, 1}));
  EXPECT_EQ(s.width, 1);
  EXPECT_EQ(s.highlight, 1);
  EXPECT_FALSE(s.visible || s.dashed || s.underline);
}

TEST(LinkDraft, OkNeedsAnAddressOfFourBytesOnceTrimmedOrAPageTarget) {
  struct Case {
    std::string url;
    bool is_web;
    bool valid;
  };
  const Case cases[] = {
      {"https://", true, false},      {"  https://  ", true, false}, {"abc", true, false},
      {" abc \t", true, false},       {"abcd", true, true},          {"", true, false},
      {"https://x", true, true},      {"", false, true},             {"https://", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.url + "\"" + (c.is_web ? " web" : " page"));
    lu::LinkDraft d;
    d.url = c.url;
    d.is_web = c.is_web;
    EXPECT_EQ(lu::valid(d), c.valid);
  }
}

// The choice is kept as two flags in the style, and neither set reads as Solid. Setting one must
// clear the other, or the style would hold two choices at once.
TEST(LinkDraft, TheLineStyleListSetsOneOfDashedAndUnderline) {
  lu::LinkStyle s;
  EXPECT_EQ(lu::line_style(s), lu::LineStyle::Solid);
  lu::set_line_style(s, lu::LineStyle::Underline);
  EXPECT_TRUE(s.underline);
  EXPECT_EQ(lu::line_style(s), lu::LineStyle::Underline);
  // Goes from Underline straight to Dashed, without Solid between, to show that the old flag is
  // cleared.
  lu::set_line_style(s, lu::LineStyle::Dashed);
  EXPECT_TRUE(s.dashed);
  EXPECT_FALSE(s.underline);
  EXPECT_EQ(lu::line_style(s), lu::LineStyle::Dashed);
}

TEST(LinkDraft, ANewLinkAddsTheTrimmedAddressOrThePageCountedFromZero) {
  struct Case {
    const char* name;
    bool is_web;
    std::string url;
    std::size_t target;
    LinkAction want;
  };
  // The target goes from one-based to zero-based, so 5 becomes to_page(4). Target 0 has to be
  // raised to 1 first: subtracting one from an unsigned zero would wrap to the largest value.
  const Case cases[] = {
      {"an address typed with blanks", true, " https://example.org/x ", 1,
       LinkAction::uri("https://example.org/x")},
      {"page 5 of 10", false, "https://", 5, LinkAction::to_page(4)},
      {"page 1 of a document without pages", false, "https://", 1, LinkAction::to_page(0)},
      {"page 0 is read as page 1", false, "https://", 0, LinkAction::to_page(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lu::LinkDraft d = lu::draft_for({}, 2, std::array<double, 4>{1, 2, 3, 4}, false, 0);
    d.is_web = c.is_web;
    d.url = c.url;
    d.target_page = c.target;
    // Changed after the draft is made, to show that the edit carries the draft's style and not a
    // fresh default.
    d.style.visible = true;
    const folvex_engine::Edit edit = lu::edit_for(d);
    EXPECT_EQ(edit.label(), "Add link");
    const auto* add = std::get_if<ed::AddLink>(&edit.value);
    // get_if gives null when the edit holds another kind, so the test must stop here before
    // reading through the pointer.
    ASSERT_TRUE(add);
    EXPECT_EQ(add->action, c.want);
    EXPECT_EQ(add->page, 2u);
    EXPECT_EQ(add->rect, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(add->style.visible);
  }
}

// Changing a link sends its action only when the dialog's action differs from the one it
// opened with: a named destination or a page view must survive a change of colour.
TEST(LinkDraft, ChangingALinkSendsTheActionOnlyWhenItChanged) {
  struct Case {
    const char* name;
    std::size_t page, index;
    void (*change)(lu::LinkDraft&);
    // Empty means the edit leaves the link's action alone.
    std::optional<LinkAction> want;
  };
  // The named destination opens showing page 1, so sending the dialog's action after a mere colour
  // change would replace it with to_page(0). Addresses are compared once trimmed, so added blanks
  // are no change. A web link turned into a page link uses the draft's starting target, 1, and
  // gives to_page(0).
  const Case cases[] = {
      {"colour of a named destination", 1, 4, [](lu::LinkDraft& d) { d.style.color = {0, 1, 0}; },
       std::nullopt},
      {"colour of a page link", 1, 0, [](lu::LinkDraft& d) { d.style.color = {0, 1, 0}; },
       std::nullopt},
      {"blanks around the same address", 0, 2,
       [](lu::LinkDraft& d) { d.url = "  https://example.org/a "; }, std::nullopt},
      {"the page of a page link", 1, 0, [](lu::LinkDraft& d) { d.target_page = 2; },
       LinkAction::to_page(1)},
      {"the address of a web link", 0, 2, [](lu::LinkDraft& d) { d.url = "https://example.org/b"; },
       LinkAction::uri("https://example.org/b")},
      {"a named destination made a web link", 1, 4,
       [](lu::LinkDraft& d) {
         d.is_web = true;
         d.url = "https://example.org/c";
       },
       LinkAction::uri("https://example.org/c")},
      {"a web link made a page link", 0, 2, [](lu::LinkDraft& d) { d.is_web = false; },
       LinkAction::to_page(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lu::LinkDraft d = lu::draft_for(listed, c.page, std::nullopt, true, c.index);
    c.change(d);
    const folvex_engine::Edit edit = lu::edit_for(d);
    EXPECT_EQ(edit.label(), "Change link properties");
    const auto* change = std::get_if<ed::ChangeLinkProperties>(&edit.value);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->action, c.want);
    EXPECT_EQ(change->style, d.style);
    EXPECT_FALSE(change->rect);  // an existing link keeps its rectangle
    EXPECT_EQ(change->page, c.page);
    EXPECT_EQ(change->index, c.index);
  }
}

// Screen y grows downwards and page y upwards, so the mapping flips y: (110, 120) lies 100 right
// of and 100 below the corner at (10, 20), which gives x 100 and y 792 - 100 = 692.
TEST(LinkDraft, ScreenPointsMapToThePageWithItsRotationAndTheView) {
  struct Case {
    const char* name;
    std::uint16_t page_rotation, view_rotation;
    folvex_ui::canvas::Vec2 point;
    std::array<double, 2> want;
  };
  // The page 612 × 792 shown at one point per point from (10, 20).
  const Case cases[] = {
      {"top-left corner", 0, 0, {10, 20}, {0, 792}},
      {"bottom-right corner", 0, 0, {622, 812}, {612, 0}},
      {"a point inside", 0, 0, {110, 120}, {100, 692}},
      {"the view turned: its top-left is the page's bottom-left", 0, 90, {10, 20}, {0, 0}},
      {"the view turned half", 0, 180, {10, 20}, {612, 0}},
      {"the page turned: its top-left is the page's bottom-left", 90, 0, {10, 20}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector pages{fx::page_of(612, 792, c.page_rotation)};
    folvex_ui::canvas::PageXform xf;
    xf.size = {pages[0].view_width, pages[0].view_height};
    xf.rotation = c.view_rotation;
    // A quarter turn of the view swaps the sides on screen: the 612 by 792 page fills 792 by 612.
    // The rectangle must be swapped to match, or the scale would no longer be one. The page's own
    // rotation is not counted here, only the view's.
    const bool across = (c.view_rotation % 180 != 0);
    const float w = across ? xf.size.y : xf.size.x, h = across ? xf.size.x : xf.size.y;
    xf.rect = {10, 20, 10 + w, 20 + h};
    const auto got = lu::to_user(xf, pages, 0, c.point);
    EXPECT_NEAR(got[0], c.want[0], 1e-3);
    EXPECT_NEAR(got[1], c.want[1], 1e-3);
  }
  // A page not in the list maps nowhere rather than reading past it.
  EXPECT_EQ(lu::to_user({}, {}, 3, {1, 1}), (std::array<double, 2>{0, 0}));
}

}  // namespace
}  // namespace folvex_ui_tests

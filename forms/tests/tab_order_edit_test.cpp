// Changing the tab order: a page's /Tabs rule, and a field moved one place among its page's
// fields by refilling the widget slots of /Annots.
#include <gtest/gtest.h>

#include <optional>

#include "folvex/forms/tab_order.h"
#include "support.h"

namespace tab_order_edit_tests {

using folvex_forms::TabOrder;
using folvex_forms_tests::form_doc;
using folvex_forms_tests::stored_text;

// Runs set_tab_order and move_in_tab_order on small in-memory documents and compares the stored
// objects with the expected PDF text. Pages are objects from 3 on, so page index 0 is object 3 and
// index 2 is object 5. This constant is the start shared by the pages' stored texts; a test
// appends only the entries it cares about. The move tests share one two-field form, whose link
// annotation shows that slots not held by widgets stay put.
constexpr std::string_view page_head = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]";

TEST(SetTabOrder, WritesEachRuleAndNoRuleRemovesIt) {
  struct Case {
    std::string before;
    std::optional<TabOrder> order;
    std::string after; // what follows the page's usual entries
  };
  // The third row shows that a replaced /Tabs keeps its place before /Rotate. The last shows that
  // removing an entry that is not there succeeds and leaves the page as it was.
  const Case cases[] = {
      {"", TabOrder::Rows, "/Tabs/R>>"},
      {"", TabOrder::Columns, "/Tabs/C>>"},
      {"/Tabs /R /Rotate 0", TabOrder::Structure, "/Tabs/S/Rotate 0>>"},
      {"/Tabs /R /Rotate 0", std::nullopt, "/Rotate 0>>"},
      {"/Rotate 0", std::nullopt, "/Rotate 0>>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.before);
    auto doc = form_doc("", {""}, {}, c.before);
    const std::uint64_t pages[] = {0};
    ASSERT_TRUE(folvex_forms::set_tab_order(doc, pages, c.order));
    EXPECT_EQ(stored_text(doc, {3, 0}), std::string(page_head) + c.after);
  }
}

TEST(SetTabOrder, AnIndexBeyondTheLastPageFailsAfterTheEarlierPagesWereSet) {
  auto doc = form_doc("", {"", "", ""}, {});
  // Three pages have the indexes 0 to 2, so 5 fails. Index 1 comes after it to show that the call
  // stops there, while pages 0 and 2 keep what was written.
  const std::uint64_t pages[] = {0, 2, 5, 1};
  const auto done = folvex_forms::set_tab_order(doc, pages, TabOrder::Rows);
  ASSERT_FALSE(done);
  // The message counts pages from one: index 5 is page 6.
  EXPECT_EQ(done.error().message(), "page 6 does not exist");
  EXPECT_EQ(stored_text(doc, {3, 0}), std::string(page_head) + "/Tabs/R>>");
  EXPECT_EQ(stored_text(doc, {5, 0}), std::string(page_head) + "/Tabs/R>>");
  EXPECT_EQ(stored_text(doc, {4, 0}), std::string(page_head) + ">>") << "after the failing index";
}

// Field b has the widgets W1 (11) and W3 (13), field a the widget W2 (12); L (14) is a link.
// /Tabs /S orders by /Annots, so the page's fields are b, a.
folvex_forms_tests::Objects two_fields() {
  return {{10, "<< /T (b) /FT /Tx /Kids [11 0 R 13 0 R] >>"},
          {11, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 700 100 720] >>"},
          {12, "<< /T (a) /FT /Tx /Subtype /Widget /Rect [0 600 100 620] >>"},
          {13, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 500 100 520] >>"},
          {14, "<< /Subtype /Link /Rect [0 0 10 10] >>"}};
}
constexpr std::string_view acroform = "<< /Fields [10 0 R 12 0 R] >>";
// The widgets hold slots 0, 2 and 3; the link holds slot 1.
constexpr std::string_view annots = "[11 0 R 14 0 R 12 0 R 13 0 R]";

TEST(MoveInTabOrder, RefillsTheWidgetSlotsInTheNewFieldOrderAndDropsTabs) {
  struct Case {
    std::string field;
    bool earlier;
  };
  // With two fields, moving a earlier and moving b later are the same swap, so both cases expect
  // one result.
  for (const Case &c : {Case{"a", true}, Case{"b", false}}) {
    SCOPED_TRACE(c.field);
    auto doc = form_doc(std::string(acroform), {std::string(annots)}, two_fields(), "/Tabs /S");
    ASSERT_TRUE(folvex_forms::move_in_tab_order(doc, c.field, c.earlier));
    // The new field order a, b gives the widgets 12, 11, 13, which fill slots 0, 2 and 3 in turn.
    // /Tabs /S is gone from the page.
    EXPECT_EQ(stored_text(doc, {3, 0}),
              std::string(page_head) + "/Annots[12 0 R 14 0 R 11 0 R 13 0 R]>>");
    const auto listed = folvex_forms::fields_with_adopted(doc);
    EXPECT_EQ(folvex_forms_tests::field_named(listed, "a")->widgets[0].tab, 0u);
  }
}

TEST(MoveInTabOrder, TheFirstFieldEarlierOrTheLastLaterWritesNothing) {
  for (const auto &[field, earlier] : {std::pair{"b", true}, std::pair{"a", false}}) {
    SCOPED_TRACE(field);
    auto doc = form_doc(std::string(acroform), {std::string(annots)}, two_fields(), "/Tabs /S");
    ASSERT_TRUE(folvex_forms::move_in_tab_order(doc, field, earlier));
    // A move past either end still reports success, so only the empty list of modified objects
    // tells it from a real move.
    EXPECT_TRUE(doc.modified_objects().empty());
  }
}

TEST(MoveInTabOrder, AnIndirectAnnotsArrayIsRewrittenWhereItIs) {
  auto objects = two_fields();
  objects.emplace_back(20, std::string(annots));
  auto doc = form_doc(std::string(acroform), {"20 0 R"}, objects, "/Tabs /S");
  ASSERT_TRUE(folvex_forms::move_in_tab_order(doc, "a", true));
  // The array is changed in object 20 and the page keeps its reference; the page itself changes
  // only by losing /Tabs.
  EXPECT_EQ(stored_text(doc, {20, 0}), "[12 0 R 14 0 R 11 0 R 13 0 R]");
  EXPECT_EQ(stored_text(doc, {3, 0}), std::string(page_head) + "/Annots 20 0 R>>");
}

TEST(MoveInTabOrder, MovesOnlyWithinTheFieldsFirstPage) {
  // b has a widget on each page; on the second page c comes first, and stays there.
  folvex_forms_tests::Objects objects = {
      {10, "<< /T (b) /FT /Tx /Kids [11 0 R 13 0 R] >>"},
      {11, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 700 100 720] >>"},
      {12, "<< /T (a) /FT /Tx /Subtype /Widget /Rect [0 600 100 620] >>"},
      {13, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 500 100 520] >>"},
      {15, "<< /T (c) /FT /Tx /Subtype /Widget /Rect [0 400 100 420] >>"}};
  auto doc = form_doc("<< /Fields [10 0 R 12 0 R 15 0 R] >>",
                      {"[11 0 R 12 0 R]", "[15 0 R 13 0 R]"}, objects);
  // On the first page b and a swap. The second page's order c, b is left alone although b has a
  // widget there too.
  ASSERT_TRUE(folvex_forms::move_in_tab_order(doc, "b", false));
  EXPECT_EQ(stored_text(doc, {3, 0}), std::string(page_head) + "/Annots[12 0 R 11 0 R]>>");
  EXPECT_EQ(stored_text(doc, {4, 0}), std::string(page_head) + "/Annots[15 0 R 13 0 R]>>");
}

TEST(MoveInTabOrder, RefusesUnknownAndUnplacedFields) {
  auto objects = two_fields();
  objects.emplace_back(16, "<< /T (loose) /FT /Tx /Subtype /Widget /Rect [0 0 9 9] >>");
  // Field loose is listed in /Fields but in no /Annots, so its name is found and only its missing
  // place on a page is refused.
  auto doc = form_doc("<< /Fields [10 0 R 12 0 R 16 0 R] >>", {std::string(annots)}, objects);
  struct Case {
    std::string name, message;
  };
  for (const Case &c : {Case{"nobody", "there is no field named \"nobody\""},
                        Case{"loose", "\"loose\" is not on a page"}}) {
    const auto done = folvex_forms::move_in_tab_order(doc, c.name, true);
    ASSERT_FALSE(done) << c.name;
    EXPECT_EQ(done.error().message(), c.message);
  }
}

} // namespace tab_order_edit_tests

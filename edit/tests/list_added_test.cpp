// Reading added items back from the parameters their streams store, as any file may carry them.
#include <gtest/gtest.h>

#include "edit_pages.h"
#include "folvex/edit/added.h"

namespace list_added_test {
namespace {

using folvex_cos::document::Document;
using folvex_edit::added::Added;
using folvex_edit::added::Family;
using folvex_edit::added::Image;
using folvex_edit::added::Text;

// One page (object 3, user unit as given) whose contents are the item stream 20 with the
// parameters, after an untagged stream 21.
Document page_with_item(const std::string& params, const std::string& page_extra = "",
                        const std::string& contents = "[21 0 R 20 0 R]") {
  // Object 30 is a plain array of four numbers that serves two purposes: the image cases point
  // /Image at it, and one case uses it as an indirect /Rect. The object numbers are part of the
  // contract with the tests, which expect the item to come back as stream 20, generation 0, and
  // fetch objects 3 and 20 by number.
  return folvex_testing::open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + contents + " " +
              page_extra + " >>"},
      {20, edit_pages::stream_object("q Q", "/QvMark /Added /QvAdded " + params)},
      {21, edit_pages::stream_object("0 0 m S")},
      {30, "[1 2 3 4]"},
  });
}

// Builds the expected text from the values the shared `text` parameters store, then lets the
// caller alter the fields its case is about. Everything else keeps the defaults of Text, so a case
// with an empty change also asserts that nothing but the text and rectangle was read.
Text text_with(auto change) {
  Text t;
  t.text = "Hello";
  t.rect = {10, 20, 30, 40};
  change(t);
  return t;
}

TEST(EditListAdded, Readings) {
  // Both strings hold bare dictionary entries without the enclosing brackets, so a case can add
  // further keys before it closes the dictionary.
  const std::string text = "/Kind /Text /Text (Hello) /Rect [10 20 30 40] ";
  const std::string image = "/Kind /Image /Image 30 0 R /Rect [10 20 30 40] ";
  // The reference to object 30 is expected back as it stands, although that object is an array and
  // not a picture: listing an item does not depend on what its reference leads to.
  Image turned;
  turned.rect = {10, 20, 30, 40};
  turned.image = {30, 0};
  struct Case {
    const char* name;
    std::string params;
    std::optional<folvex_edit::added::Content> expected;  // none: not listed
    std::string page_extra = "";
  };
  const auto image_with = [&](auto change) {
    Image i = turned;
    change(i);
    return folvex_edit::added::Content{i};
  };
  // A rectangle and size are scaled by the page's user unit over the stored one: stored at 2 on a
  // page of 1, 10 becomes 10 * 1 / 2 = 5. The stored unit is first held between 1 and 75000.
  // /Rotate counts whole quarter turns, wrapped into 0 to 3: 135 gives 1, 450 gives 5 and so 1,
  // -90 gives 3, and 45 gives 0. A bad colour or alignment falls back to its default, while a bad
  // kind, rectangle or image reference drops the item.
  const Case cases[] = {
      {"text with defaults", "<<" + text + ">>", folvex_edit::added::Content{text_with([](Text&) {})}},
      {"rect skips what is not a number", "<< /Kind /Text /Text (Hello) /Rect [10 20 /x 30 40] >>",
       folvex_edit::added::Content{text_with([](Text&) {})}},
      {"rect of three numbers", "<< /Kind /Text /Rect [10 20 30] >>", std::nullopt},
      {"rect as an array object", "<< /Kind /Text /Text (Hello) /Rect 30 0 R >>",
       folvex_edit::added::Content{text_with([](Text& t) { t.rect = {1, 2, 3, 4}; })}},
      {"kind in lower case", "<< /Kind /text /Rect [10 20 30 40] >>", std::nullopt},
      {"no kind", "<< /Rect [10 20 30 40] >>", std::nullopt},
      {"colour of two numbers reads black", "<<" + text + "/Color [1 0] >>",
       folvex_edit::added::Content{text_with([](Text&) {})}},
      {"colour", "<<" + text + "/Color [1 0 0.5] >>",
       folvex_edit::added::Content{text_with([](Text& t) { t.color = {1, 0, 0.5}; })}},
      {"align 7 reads 0", "<<" + text + "/Align 7 >>", folvex_edit::added::Content{text_with([](Text&) {})}},
      {"align -1 reads 0", "<<" + text + "/Align -1 >>", folvex_edit::added::Content{text_with([](Text&) {})}},
      {"align 2.0 reads 2", "<<" + text + "/Align 2.0 >>",
       folvex_edit::added::Content{text_with([](Text& t) { t.align = 2; })}},
      {"Times bold italic", "<<" + text + "/Font /Times-BoldItalic /Size 9 >>",
       folvex_edit::added::Content{text_with([](Text& t) {
         // Family, bold and italic all come from the one font name, while the size has its own
         // key.
         t.family = Family::Times, t.bold = true, t.italic = true, t.size = 9;
       })}},
      {"Courier oblique", "<<" + text + "/Font /Courier-Oblique >>",
       folvex_edit::added::Content{text_with([](Text& t) { t.family = Family::Courier, t.italic = true; })}},
      {"Arial bold is Helvetica bold", "<<" + text + "/Font /Arial-Bold >>",
       folvex_edit::added::Content{text_with([](Text& t) { t.bold = true; })}},
      {"lower-case times is Helvetica", "<<" + text + "/Font /times-Roman >>",
       folvex_edit::added::Content{text_with([](Text&) {})}},
      {"UTF-16 text", "<< /Kind /Text /Text <FEFF00C90301> /Rect [10 20 30 40] >>",
       folvex_edit::added::Content{text_with([](Text& t) { t.text = "\u00c9\u0301"; })}},
      {"stored at user unit 2, now 1", "<<" + text + "/Size 10 /UserUnit 2 >>",
       folvex_edit::added::Content{text_with([](Text& t) { t.rect = {5, 10, 15, 20}, t.size = 5; })}},
      {"user unit 0.5 counts as 1", "<<" + text + "/UserUnit 0.5 >>",
       folvex_edit::added::Content{text_with([](Text&) {})}},
      {"user unit 100000 counts as 75000", "<<" + text + "/Size 10 /UserUnit 100000 >>",
       folvex_edit::added::Content{text_with([](Text& t) {
         // The page's unit is 2 here and the stored 100000 counts as 75000, so the left edge is 10
         // * 2 / 75000, about 0.00027.
         t.rect = {10 * 2 / 75000.0, 20 * 2 / 75000.0, 30 * 2 / 75000.0, 40 * 2 / 75000.0};
         t.size = 10 * 2 / 75000.0;
       })},
       "/UserUnit 2"},
      {"picture", "<<" + image + ">>", folvex_edit::added::Content{turned}},
      {"picture turned 135", "<<" + image + "/Rotate 135 /FlipH true /Crop [0.1 0 0 0.2] >>",
       image_with([](Image& i) { i.quarter_turns = 1, i.flip_h = true, i.crop = {0.1, 0, 0, 0.2}; })},
      {"picture turned -90", "<<" + image + "/Rotate -90 /FlipV true >>",
       image_with([](Image& i) { i.quarter_turns = 3, i.flip_v = true; })},
      {"picture turned 450", "<<" + image + "/Rotate 450 >>",
       image_with([](Image& i) { i.quarter_turns = 1; })},
      {"picture turned 45", "<<" + image + "/Rotate 45 >>", image_with([](Image&) {})},
      {"picture without a reference", "<< /Kind /Image /Image 30 /Rect [10 20 30 40] >>",
       std::nullopt},
      {"parameters not a dictionary", "[1 2]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto listed = folvex_edit::added::list_added(page_with_item(c.params, c.page_extra));
    // The list has to be empty, not just lack this item: the untagged stream 21 is on the page in
    // every case and must not show up either. The rest of the loop reads c.expected, so it cannot
    // run without one.
    if (!c.expected) {
      EXPECT_TRUE(listed.empty());
      continue;
    }
    // Fatal on a wrong count, because the next line indexes the list.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], (Added{*c.expected, 0, {20, 0}}));
  }
}

TEST(EditListAdded, WhereItemsAreFound) {
  const std::string params = "<< /Kind /Text /Text (Hi) /Rect [0 0 10 10] >>";
  // A single reference lists its item; a marked stream written into the page does not.
  EXPECT_EQ(folvex_edit::added::list_added(page_with_item(params, "", "20 0 R")).size(), 1u);
  // The page starts out referring only to stream 21, so the marked stream 20 is in the document
  // but not yet on the page.
  Document direct = page_with_item(params, "", "21 0 R");
  // This is a copy of the page object, so the change takes effect only when it is set back under
  // number 3 below.
  auto page = *direct.get(3);
  // The array now holds the stream itself instead of a reference to it. Such a stream has no
  // object number to report as the item's `stream`, and it is not listed.
  page.as_dict_mut()->set("Contents",
                          folvex_cos::object::Object(folvex_cos::object::Array{*direct.get(20)}));
  direct.set(3, 0, page);
  EXPECT_TRUE(folvex_edit::added::list_added(direct).empty());
  // Items counted on each page in content-list order.
  const Document two = page_with_item(params, "", "[20 0 R 21 0 R 20 0 R]");
  // The same stream placed twice counts as two items, and the untagged stream between them takes
  // no index.
  EXPECT_EQ(folvex_edit::added::list_added(two).size(), 2u);
  // Page and item are both counted from 0 in the call, so this asks for the second placement,
  // which leads to the same stream 20.
  const auto second = folvex_edit::added::find(two, 0, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->stream, (folvex_cos::object::ObjRef{20, 0}));
  // The message counts from 1, so page 0 and item 2 read as page 1 and item 3. A page that doesn't
  // exist, as in the next line, gets the same wording and no error of its own.
  EXPECT_EQ(folvex_edit::added::find(two, 0, 2).error().message(), "page 1 has no added item 3");
  EXPECT_EQ(folvex_edit::added::find(two, 4, 2).error().message(), "page 5 has no added item 3");
}

TEST(EditListAdded, WithRectChangesOnlyTheRectangle) {
  // The size is set away from its default so that the comparison would notice if with_rect rebuilt
  // the text from defaults instead of copying it.
  const folvex_edit::added::Content content{text_with([](Text& t) { t.size = 9; })};
  const auto moved = content.with_rect({1, 2, 3, 4});
  EXPECT_EQ(moved, folvex_edit::added::Content{text_with([](Text& t) {
              t.size = 9, t.rect = {1, 2, 3, 4};
            })});
  // A null object, which is what looking up an absent key yields, reads as no numbers, so callers
  // can pass a lookup straight in.
  EXPECT_EQ(folvex_edit::added::nums(Document::new_empty(), nullptr), std::vector<double>{});
}

}  // namespace
}  // namespace list_added_test

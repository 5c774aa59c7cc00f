// Added text boxes through the session: one in each standard family and an Arabic one, saved
// and reopened, read back the same, with pdftotext finding their words and pdffonts the fonts;
// updating keeps the item's place, deleting takes it out of the page's content list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/engine/session.h"

namespace folvex_engine_tests {
namespace {

using namespace folvex_engine;
using namespace folvex_engine::edits;
using folvex_edit::added::Family;
using folvex_edit::added::Text;

// Two words with one space between them. The saving test searches for each word by itself, so its
// result does not depend on how pdftotext spaces or orders them on the line.
const char *arabic_words = "\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645";

// A box starts at x 72 and hangs 30 down from top: a top of 600 gives the rectangle 72, 570, 400,
// 600. The tops used together on a page are at least 50 apart, so the boxes don't overlap.
Text added_box(std::string text, Family family, double top) {
  Text t;
  t.text = std::move(text);
  t.family = family;
  t.rect = {72, top - 30, 400, top};
  t.size = 14;
  return t;
}

// Returns a copy, so that a list taken before an edit can be compared with one taken after it. The
// id must belong to an open document.
std::vector<folvex_edit::added::Added> added_of(Session &session, DocId id) {
  return session.find(id)->added;
}

// The page's "Contents" as written in the saved file, as qpdf shows it.
std::string contents_json(const std::string &path) {
  const auto json = folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=pages", path}).output;
  const auto at = json.find("\"contents\"");
  EXPECT_NE(at, std::string::npos) << json;
  // Cuts from the opening quote of the key to the first closing bracket, both included. An array
  // of references has no inner bracket, so this is the whole list.
  return at == std::string::npos ? std::string() : json.substr(at, json.find(']', at) - at + 1);
}

TEST(AddedItemsEdits, BoxesInEveryFamilyAndArabicSurviveSavingAndReopening) {
  for (const char *tool : {"qpdf", "pdftotext", "pdffonts"})
    if (!folvex_testing::require_tool(tool))
      return;
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  const std::vector<Text> boxes = {
      added_box("Plain Helvetica words", Family::Helvetica, 600),
      added_box("Times Roman words", Family::Times, 550),
      added_box("Courier fixed words", Family::Courier, 500),
      added_box(arabic_words, Family::Helvetica, 450),
  };
  for (const Text &box : boxes)
    ASSERT_TRUE(session.apply(id, AddText{{box}, 0}));
  const auto listed = added_of(session, id);
  ASSERT_EQ(listed.size(), boxes.size());

  const auto saved = save_checked(session, id);
  const auto text = folvex_testing::run_tool({"pdftotext", saved->path, "-"}).output;
  // "Hello" is in none of the boxes, so it has to come from the page itself: adding boxes must
  // leave the old content readable.
  for (const char *words : {"Plain Helvetica words", "Times Roman words", "Courier fixed words",
                            "\u0645\u0631\u062d\u0628\u0627", "\u0628\u0643\u0645", "Hello"})
    EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
  const auto fonts = folvex_testing::run_tool({"pdffonts", saved->path}).output;
  // The trailing space ends the name, so that Helvetica does not match a longer name such as
  // Helvetica-Bold.
  for (const char *base : {"Helvetica ", "Times-Roman ", "Courier "}) {
    const auto at = fonts.find(base);
    ASSERT_NE(at, std::string::npos) << base << "\n" << fonts;
    const std::string line = fonts.substr(at, fonts.find('\n', at) - at);
    EXPECT_NE(line.find("Type 1"), std::string::npos) << line;
    EXPECT_NE(line.find(" no "), std::string::npos) << line; // not embedded
  }
  // The three families above are Type 1, so this row has to belong to another font.
  EXPECT_NE(fonts.find("Type 3"), std::string::npos) << fonts;

  // Reopened from the saved bytes, the items read back as they were listed.
  Session reopened;
  const DocId again = open_bytes(
      reopened, buffer_of(text_of(folvex_testing::read_file(saved->path))));
  EXPECT_EQ(added_of(reopened, again), listed);
}

TEST(AddedItemsEdits, UpdateKeepsThePlaceAndDeleteLeavesAnArrayWithoutIt) {
  if (!folvex_testing::require_tool("qpdf"))
    return;
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  ASSERT_TRUE(session.apply(id, AddText{{added_box("First", Family::Helvetica, 600)}, 0}));
  ASSERT_TRUE(session.apply(id, AddText{{added_box("Second", Family::Times, 500)}, 0}));
  const auto before = added_of(session, id);
  ASSERT_EQ(before.size(), 2u);
  const std::string listed_before = contents_json(save_checked(session, id)->path);

  // The last two numbers are the page and the item's place on it, both counted from zero.
  ASSERT_TRUE(session.apply(id, EditContent{{added_box("First, changed", Family::Courier, 650)}, 0, 0}));
  const auto after = added_of(session, id);
  ASSERT_EQ(after.size(), 2u);
  // The new words go under the same object number, which is why the page's list of contents can
  // stay the same text below.
  EXPECT_EQ(after[0].stream, before[0].stream);
  EXPECT_EQ(std::get<Text>(after[0].content.value).text, "First, changed");
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(contents_json(save_checked(session, id)->path), listed_before);

  // Page 0 and item 5 are reported counted from one, as page 1 and item 6.
  const auto refused = session.apply(id, EditContent{{added_box("x", Family::Helvetica, 600)}, 0, 5});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "page 1 has no added item 6");

  ASSERT_TRUE(session.apply(id, DeleteContent{0, 0}));
  const auto left = added_of(session, id);
  ASSERT_EQ(left.size(), 1u);
  // The second box moves up to place 0 and is otherwise unchanged.
  EXPECT_EQ(left[0], before[1]);
  const std::string listed_after = contents_json(save_checked(session, id)->path);
  // The quotes are part of the search: without them 7 0 R would also be found inside 17 0 R.
  EXPECT_EQ(listed_after.find(fmt::format("\"{} {} R\"", before[0].stream.num, before[0].stream.gen)),
            std::string::npos)
      << listed_after;
  // With one box fewer the contents must still be written as an array, not as a bare reference.
  EXPECT_NE(listed_after.find('['), std::string::npos) << listed_after;
  ASSERT_TRUE(session.undo(id));
  EXPECT_EQ(added_of(session, id).size(), 2u);
}

TEST(AddedItemsEdits, PictureEditsRefuseFilesThatAreNotPictures) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  // The name ends in .png and is refused all the same: the ending alone does not make a picture.
  const auto added = session.apply(id, AddImage{std::nullopt, "a.png", {}, 0});
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().message(), "a.png: use a PNG, JPEG, JPEG 2000, TIFF, GIF or BMP image");
  EXPECT_TRUE(added_of(session, id).empty());
}

} // namespace
} // namespace folvex_engine_tests

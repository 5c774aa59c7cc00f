// Combining documents: per-file bookmarks over each file's own, attachments with numbered
// names, grouped page order, and the reading limits of bookmarks and name trees.
#include <regex>
#include <string>

#include "folvex/organize/combine.h"
#include "organize_test_support.h"

namespace folvex_organize_tests {
namespace {

using folvex_organize::import::Attachment;
using folvex_organize::import::Combiner;
using folvex_organize::import::Group;
using folvex_testing::shell_quote;

// Length counts the data alone; the line feed before endstream is not part of it.
std::string stream_obj(const std::string &data) {
  return fmt::format("<< /Length {} >>\nstream\n{}\nendstream", data.size(), data);
}

// A file of labelled text pages, one bookmark per page when asked, one attachment data.csv.
Document labelled(const std::string &prefix, int pages, bool bookmarks) {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string kids;
  for (int i = 0; i < pages; ++i) {
    // Pages take the even numbers from 10 and their contents the odd ones after them: three pages
    // are 10, 12 and 14. Object 30 belongs to the attachment tree, so a file can have at most ten
    // pages before the numbers clash.
    const int page = 10 + 2 * i;
    kids += fmt::format("{} 0 R ", page);
    objects.emplace_back(page, fmt::format("<< /Type /Page /Parent 2 0 R /Contents {} 0 R >>", page + 1));
    // The text is the prefix and the one-based page number, such as A1, which lets the tests read
    // the page order back from the saved file.
    objects.emplace_back(page + 1,
                         stream_obj(fmt::format("BT /F1 24 Tf 72 700 Td ({}{}) Tj ET", prefix, i + 1)));
  }
  std::string catalog = "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles 5 0 R >>";
  // The second bookmark points at object 12, so a file with bookmarks needs at least two pages.
  if (bookmarks) {
    catalog += " /Outlines 6 0 R";
    objects.emplace_back(6, "<< /Type /Outlines /First 7 0 R /Last 8 0 R /Count 2 >>");
    // A title and colour given by references to values holding references are dropped.
    objects.emplace_back(7, "<< /Title (first) /Parent 6 0 R /Next 8 0 R /Dest [10 0 R /Fit] "
                            "/C [1 0 R 0 0] /F 2 >>");
    objects.emplace_back(8, "<< /Title 9 0 R /Parent 6 0 R /Prev 7 0 R /Dest [12 0 R /XYZ 0 0 0] "
                            "/C [0 1 0] /F 1 0 R >>");
    // The array holds a reference, so the title that leads here is neither a string nor a plain
    // value.
    objects.emplace_back(9, "[1 0 R]");
  }
  objects.emplace_back(1, catalog + " >>");
  // The page size and the font stand on the root node only, so the pages depend on inheriting
  // them, and a combined file has to carry them along.
  objects.emplace_back(2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} /MediaBox [0 0 300 800] "
                                      "/Resources << /Font << /F1 3 0 R >> >> >>",
                                      kids, pages));
  objects.emplace_back(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  objects.emplace_back(4, "<< /Type /Filespec /F (data.csv) /UF (data.csv) >>");
  // The tree lists its one node twice and leads back to itself.
  objects.emplace_back(5, "<< /Kids [30 0 R 30 0 R] >>");
  // The node has both names and kids, so a reader has to take its entry and still stop at the
  // nodes it has already visited.
  objects.emplace_back(30, "<< /Names [(data.csv) 4 0 R] /Kids [30 0 R 5 0 R] >>");
  return open_objects(objects);
}

// Follows two files through combining, saving and reading back, with both qpdf's view of the
// outline and the objects in memory checked.
TEST(Combine, FileByFileGivesClosedBookmarksAndNumberedAttachments) {
  const Document a = labelled("A", 3, true), b = labelled("B", 2, false);
  Combiner combiner;
  ASSERT_TRUE(combiner.add(a, "a", std::nullopt).has_value());
  ASSERT_TRUE(combiner.add(b, "b", std::nullopt).has_value());
  ASSERT_EQ(combiner.attachments.size(), 2u); // the looping tree lists its entry once
  // Finishing uses the combiner up as an rvalue, so its attachments are checked before this call.
  auto combined = std::move(combiner).finish();
  ASSERT_TRUE(combined.has_value()) << combined.error().message();
  const folvex_testing::TempDir dir;
  const auto path = save(*combined, dir);
  expect_qpdf_clean(path);
  EXPECT_EQ(page_texts(path), (std::vector<std::string>{"A1", "A2", "A3", "B1", "B2"}));
  const auto json =
      run_shell("qpdf --json=2 --json-key=outlines " + shell_quote(path.string())).output;
  // Captures the page, the open state and the title, and relies on the order in which qpdf prints
  // the keys. The kids pattern stops at the first closing bracket, so an item whose children have
  // destinations does not match; a's second child has no title and fails the last group.
  const std::regex top(R"re("destpageposfrom1": (\d+),\s*"kids": \[[^\]]*\],\s*"object": "[^"]*",\s*"open": (\w+),\s*"title": "(\w+)")re");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), top); it != std::sregex_iterator();
       ++it)
    found.push_back(fmt::format("{} {} {}", (*it)[3].str(), (*it)[1].str(), (*it)[2].str()));
  // The items without kids: a's first child and b, opening page 4.
  EXPECT_EQ(found, (std::vector<std::string>{"first 1 true", "b 4 true"})) << json;
  // a opens page 1, holds its file's bookmarks and starts closed.
  EXPECT_TRUE(std::regex_search(json, std::regex(R"re("outlines": \[\s*\{\s*"dest": \[\s*"\d+ 0 R",\s*"/Fit"\s*\],\s*"destpageposfrom1": 1,\s*"kids": \[\s*\{)re")))
      << json;
  EXPECT_TRUE(std::regex_search(json, std::regex(R"re("open": false,\s*"title": "a")re")));
  // The catalog: outlines shown, one sorted name-tree node.
  const auto catalog = combined->get(combined->root()->num)->as_dict();
  EXPECT_EQ(catalog->name("PageMode"), "UseOutlines");
  const auto names = catalog->get("Names")->as_dict();
  const auto tree = combined->resolve(*names->get("EmbeddedFiles"))->as_dict();
  const auto &list = *tree->get("Names")->as_array();
  // A name tree lists names and values in turn, so four elements are two attachments, with the
  // names at the even places.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].as_string()->bytes, "data.csv");
  // Both files bring a data.csv; the second to arrive takes the number.
  EXPECT_EQ(list[2].as_string()->bytes, "data.csv (2)");
  EXPECT_FALSE(tree->contains("Kids"));
  // The outline root, the per-file items closed over their children.
  const auto outlines = combined->resolve(*catalog->get("Outlines"))->as_dict();
  // Only the two file bookmarks are visible, because a's children are hidden while it is closed.
  EXPECT_EQ(outlines->int_value("Count"), 2);
  const auto first_mark = combined->resolve(*outlines->get("First"))->as_dict();
  // The negative sign marks the item as closed, and the 2 is the number of its children that
  // opening it would show.
  EXPECT_EQ(first_mark->int_value("Count"), -2);
  const auto child = combined->resolve(*first_mark->get("First"))->as_dict();
  const auto second_child = combined->resolve(*child->get("Next"))->as_dict();
  // Reference-holding values never reach the new file; plain ones do.
  EXPECT_FALSE(child->contains("C"));
  EXPECT_EQ(child->int_value("F"), 2);
  EXPECT_FALSE(second_child->contains("Title"));
  // The F of this bookmark referred to the source's catalog, a dictionary that itself holds
  // references, so it is dropped; the plain colour array is kept with its three numbers.
  EXPECT_FALSE(second_child->contains("F"));
  EXPECT_EQ(second_child->get("C")->as_array()->size(), 3u);
}

TEST(Combine, GroupedPartsInterleaveFiles) {
  const Document a = labelled("A", 5, false), b = labelled("B", 2, false);
  // Page indexes are zero-based within each source, so the groups stand for A1 and A2, then B1,
  // then A5. The result has to follow this order although a's pages are split around b's.
  const std::vector<Group> groups = {{"A", a, 0, std::vector<std::size_t>{0, 1}},
                                     {"B", b, 1, std::vector<std::size_t>{0}},
                                     {"A", a, 0, std::vector<std::size_t>{4}}};
  auto combined = folvex_organize::import::combine_grouped(groups);
  ASSERT_TRUE(combined.has_value()) << combined.error().message();
  const folvex_testing::TempDir dir;
  const auto path = save(*combined, dir);
  expect_qpdf_clean(path);
  EXPECT_EQ(page_texts(path), (std::vector<std::string>{"A1", "A2", "B1", "A5"}));
  const auto json =
      run_shell("qpdf --json=2 --json-key=outlines " + shell_quote(path.string())).output;
  const auto a_at = json.find("\"title\": \"A\""), b_at = json.find("\"title\": \"B\"");
  EXPECT_LT(a_at, b_at);
  EXPECT_NE(json.find("\"destpageposfrom1\": 3"), std::string::npos) << json; // B opens B1
  // Index 5 is one past the last of a's five pages, and the error has to carry that index.
  const std::vector<Group> bad = {{"A", a, 0, std::vector<std::size_t>{5}}};
  EXPECT_EQ(folvex_organize::import::combine_grouped(bad).error(),
            folvex_organize::OrganizeError::no_such_page(5));
}

TEST(Combine, ClashingNamesAreNumberedOnce) {
  Document doc = Document::new_empty();
  std::vector<Attachment> list;
  // The literal "data.csv (2)" comes before the repeated names, so it keeps its name and the
  // repeats have to skip that number, becoming (3) and (4). The values are plain integers because
  // only the names matter here.
  for (const char *name : {"data.csv", "data.csv (2)", "data.csv", "data.csv", "b"})
    list.emplace_back(name, Object(1));
  ASSERT_TRUE(folvex_organize::import::set_attachments(doc, list).has_value());
  const auto catalog = doc.get(doc.root()->num)->as_dict();
  const auto tree = doc.resolve(*catalog->get("Names")->as_dict()->get("EmbeddedFiles"))->as_dict();
  std::vector<std::string> names;
  const auto &array = *tree->get("Names")->as_array();
  // Steps over the value that follows each name.
  for (std::size_t i = 0; i < array.size(); i += 2)
    names.push_back(array[i].as_string()->bytes);
  // The expected order is the sorted one and not the order of adding: b was added last and comes
  // first.
  EXPECT_EQ(names, (std::vector<std::string>{"b", "data.csv", "data.csv (2)", "data.csv (3)",
                                             "data.csv (4)"}));
}

TEST(Combine, OutlineCountsAndChainLimits) {
  using folvex_organize::import::OutlineNode;
  // Open with two children, the first open with three: 5; closed: -5.
  OutlineNode leaf;
  leaf.title = folvex_cos::object::PdfString::text("x");
  // An open item shows its children: this one contributes itself and three leaves, which with the
  // other leaf makes the 5 below top.
  OutlineNode inner{leaf.title, {}, {}, {}, true, {leaf, leaf, leaf}};
  OutlineNode top{leaf.title, {}, {}, {}, true, {inner, leaf}};
  Document doc = Document::new_empty();
  auto written = folvex_organize::import::write_outline_level(doc, std::vector{top}, *doc.root());
  ASSERT_TRUE(written.has_value());
  // The level's visible total includes the top item itself, so it is 1 more than that item's Count
  // of 5.
  EXPECT_EQ(written->visible, 6);
  const auto item = doc.get(written->ends->first.num)->as_dict();
  EXPECT_EQ(item->int_value("Count"), 5);
  // Closing the top item flips the sign of its Count but keeps the size, since the inner item is
  // still open; the level then shows the top item alone.
  top.open = false;
  auto closed = folvex_organize::import::write_outline_level(doc, std::vector{top}, *doc.root());
  EXPECT_EQ(doc.get(closed->ends->first.num)->as_dict()->int_value("Count"), -5);
  EXPECT_EQ(closed->visible, 1);
  // A sibling chain that loops back is read once around.
  const Document looped = open_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>"},
       {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
       {6, "<< /First 7 0 R >>"},
       {7, "<< /Title (one) /Next 8 0 R >>"},
       {8, "<< /Title (two) /Next 7 0 R >>"}});
  // Item 7 leads to 8, and 8 leads back to 7, which has been read already, so the chain ends with
  // two entries.
  EXPECT_EQ(folvex_organize::import::source_outline(looped, {}).size(), 2u);
}

} // namespace
} // namespace folvex_organize_tests

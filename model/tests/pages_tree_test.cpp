// Flattening the page tree: order, inheritance, the shapes of trees found in real files, cycles
// and the node limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/testing/testing.h"
#include "pages_test_support.h"

namespace folvex_model_tests {
namespace {

namespace pages = folvex_model::pages;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;

TEST(PageTreeTest, ListsPagesInOrderAndFillsInheritedAttributes) {
  // Object 4 has no /Type and is a node by its /Kids alone. Object 3 sets /Rotate 0 itself, which
  // must win over the root's 90.
  const Document doc = open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 7 0 R] /Count 4 /MediaBox [0 0 300 400] "
          "/Rotate 90 /Resources << /Font << /F1 8 0 R >> >> >>"},
      {3, "<< /Type /Page /Parent 2 0 R /Rotate 0 >>"},
      {4, "<< /Parent 2 0 R /Kids [5 0 R 6 0 R] /CropBox [10 10 200 200] >>"},
      {5, "<< /Type /Page /Parent 4 0 R >>"},
      {6, "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 100 100] >>"},
      {7, "<< /Type /Page /Parent 2 0 R >>"},
      {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
  });
  const auto list = pages::pages(doc);
  // Depth first: pages 5 and 6 stand where their parent 4 stands, between 3 and 7. The ASSERT also
  // protects the indexing below, since the expected list has four entries.
  ASSERT_EQ(page_numbers(list), (std::vector<std::uint32_t>{3, 5, 6, 7}));
  EXPECT_EQ(list[0].id, (ObjRef{3, 0}));

  struct Expected {
    int rotation;
    pages::Rect crop;
  };
  // The last entry is page 7, which follows node 4 in the root's /Kids. Its box is the full 300 by
  // 400, so the /CropBox of node 4 must not carry over to a sibling.
  const std::vector<Expected> expected = {
      {0, {0, 0, 300, 400}},
      {90, {10, 10, 200, 200}},
      {90, {10, 10, 100, 100}}, // its own media box, the inherited crop box clipped to it
      {90, {0, 0, 300, 400}},
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].rotation(doc), expected[i].rotation);
    EXPECT_EQ(list[i].crop(doc), expected[i].crop);
    EXPECT_TRUE(list[i].dict.contains("Resources"));
  }
  // Inherited values follow the page's own entries, in the fixed order.
  std::vector<std::string> keys;
  // This is page 5, with only /Type and /Parent of its own. /CropBox comes from node 4 and the
  // rest from the root, yet the order does not depend on which ancestor gave a value.
  for (const auto &entry : list[1].dict.iter())
    keys.push_back(entry.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Parent", "Resources", "MediaBox", "CropBox",
                                            "Rotate"}));
}

TEST(PageTreeTest, CopesWithTheShapesTreesTakeInRealFiles) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::uint32_t, std::string>> tree; // objects 2 and up
    std::vector<std::uint32_t> expected;
  };
  // A node is refused only while it is its own ancestor, not because it was met before: in the
  // shared subtree case node 4 is walked twice and gives 5, 6, 3, 5, 6. One set of all visited
  // nodes would end the loops but lose these repeats. Kids count only when given by reference, and
  // /Type /Page outweighs /Kids.
  const std::vector<Case> cases = {
      {"a kid refers back to its ancestor",
       {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] >>"},
        {3, "<< /Type /Page >>"},
        {4, "<< /Type /Pages /Kids [2 0 R 5 0 R] >>"},
        {5, "<< /Type /Page >>"}},
       {3, 5}},
      {"a page listed twice is listed at both places, as qpdf, pdfinfo and mutool do",
       {{2, "<< /Type /Pages /Kids [3 0 R 3 0 R] >>"}, {3, "<< /Type /Page >>"}},
       {3, 3}},
      {"two places share a subtree",
       {{2, "<< /Type /Pages /Kids [4 0 R 3 0 R 4 0 R] >>"},
        {3, "<< /Type /Page >>"},
        {4, "<< /Type /Pages /Kids [5 0 R 6 0 R] >>"},
        {5, "<< /Type /Page >>"},
        {6, "<< /Type /Page >>"}},
       {5, 6, 3, 5, 6}},
      {"a node that is its own kid",
       {{2, "<< /Type /Pages /Kids [2 0 R 3 0 R] >>"}, {3, "<< /Type /Page >>"}},
       {3}},
      {"/Kids given by reference",
       {{2, "<< /Type /Pages /Kids 5 0 R >>"},
        {3, "<< /Type /Page >>"},
        {4, "<< /Type /Page >>"},
        {5, "[4 0 R 3 0 R]"}},
       {4, 3}},
      {"a direct dictionary among the kids is ignored",
       {{2, "<< /Type /Pages /Kids [<< /Type /Page >> 3 0 R 7] >>"}, {3, "<< /Type /Page >>"}},
       {3}},
      {"/Kids and no /Type: an intermediate node",
       {{2, "<< /Kids [3 0 R] >>"}, {3, "<< /Type /Page >>"}},
       {3}},
      {"/Type /Page with /Kids: a page",
       {{2, "<< /Type /Pages /Kids [3 0 R] >>"},
        {3, "<< /Type /Page /Kids [4 0 R] >>"},
        {4, "<< /Type /Page >>"}},
       {3}},
      {"an empty dictionary is a page",
       {{2, "<< /Type /Pages /Kids [3 0 R] >>"}, {3, "<< >>"}},
       {3}},
      {"kids that are not dictionaries are skipped",
       {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R 9 0 R] >>"}, {3, "42"}, {4, "<< /Type /Page >>"}},
       {4}},
      {"/Kids that is not an array", {{2, "<< /Type /Pages /Kids 12 >>"}}, {}},
      {"the tree root is a page", {{2, "<< /Type /Page >>"}}, {2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The case is const, so its objects are copied before the catalog goes in front as object 1,
    // where the default trailer's /Root points.
    auto objects = c.tree;
    objects.insert(objects.begin(), {1, "<< /Type /Catalog /Pages 2 0 R >>"});
    const Document doc = open_objects(objects);
    EXPECT_EQ(page_numbers(pages::pages(doc)), c.expected);
  }
}

TEST(PageTreeTest, WithoutAUsableTreeThereAreNoPages) {
  struct Case {
    std::string name;
    // Lambdas without captures convert to a plain function pointer, so a change can work only on
    // the document it is given.
    void (*change)(Document &);
  };
  const std::vector<Case> cases = {
      {"/Root is not a reference", [](Document &d) { d.trailer.set("Root", Object(Dict{})); }},
      {"no /Root", [](Document &d) { d.trailer.remove("Root"); }},
      {"/Pages is not a reference",
       [](Document &d) {
         Dict catalog;
         catalog.set("Pages", Object(Dict{}));
         d.set(1, 0, Object(std::move(catalog)));
       }},
      {"the catalog is gone", [](Document &d) { d.set(1, 0, Object()); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = open_objects({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                 {2, "<< /Type /Pages /Kids [3 0 R] >>"},
                                 {3, "<< /Type /Page >>"}});
    // Shows that the tree gives its page before the change, so the empty listing afterwards can
    // only come from the change. pages() therefore has to read the trailer and catalog as they are
    // now.
    ASSERT_EQ(pages::pages(doc).size(), 1u);
    c.change(doc);
    EXPECT_TRUE(pages::pages(doc).empty());
  }
}

// A chain of a hundred intermediate nodes whose last one is its own kid; the file's only page
// dictionary hangs off no node.
TEST(PageTreeTest, DeepLoopingCorpusTreeEndsWithoutPages) {
  const auto bytes =
      folvex_testing::read_file(folvex_testing::corpus_dir() / "qpdf" / "deep-pages.pdf");
  auto doc =
      Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                       std::nullopt, folvex_cos::document::max_stream_limit);
  // The document is dereferenced next, so a file that does not open must end the test here.
  ASSERT_TRUE(doc.has_value());
  EXPECT_TRUE(pages::pages(*doc).empty());
}

// A root whose /Kids holds `intermediates` distinct references to empty intermediate nodes (the
// same sixteen objects under every generation) and, last, one page.
Document wide_tree(std::size_t intermediates) {
  Document doc = Document::new_empty(); // 1: page tree root, 2: catalog
  // Numbers 1 and 2 are taken by the new document, so the sixteen nodes are objects 3 to 18.
  constexpr std::uint32_t first_node = 3;
  constexpr std::uint32_t nodes = 16;
  Dict empty_node;
  empty_node.set("Type", Object::name("Pages"));
  empty_node.set("Kids", Object(Array{}));
  for (std::uint32_t n = 0; n < nodes; ++n)
    doc.set(first_node + n, 0, Object(empty_node));
  Dict page;
  page.set("Type", Object::name("Page"));
  // The number comes from add(), so the page cannot collide with the nodes set above.
  const ObjRef page_ref = doc.add(Object(std::move(page)));

  Array kids;
  kids.reserve(intermediates + 1);
  for (std::size_t i = 0; i < intermediates; ++i) {
    // The remainder picks the object and the quotient the generation: i = 15 gives 18 0 and i = 16
    // gives 3 1. The largest i used here, 999,998, gives generation 62,499, which fits 16 bits;
    // from 1,048,576 on the cast would wrap and references would repeat.
    kids.emplace_back(ObjRef{first_node + static_cast<std::uint32_t>(i % nodes),
                             static_cast<std::uint16_t>(i / nodes)});
  }
  // The page goes last so that every intermediate node is counted before it is reached.
  kids.emplace_back(page_ref);
  Dict root;
  root.set("Type", Object::name("Pages"));
  root.set("Kids", Object(std::move(kids)));
  // Replaces the page tree root in place, so the catalog's reference to object 1 stays valid.
  doc.set(1, 0, Object(std::move(root)));
  return doc;
}

TEST(PageTreeTest, StopsAfterAMillionNodes) {
  // The root counts as one node: with 999,998 intermediate nodes the page is the millionth node
  // and is listed; one more intermediate node pushes it past the limit.
  EXPECT_EQ(pages::pages(wide_tree(pages::max_tree_nodes - 2)).size(), 1u);
  // The root and 999,999 nodes use up the million, so the page would be number 1,000,001.
  EXPECT_TRUE(pages::pages(wide_tree(pages::max_tree_nodes - 1)).empty());
}

} // namespace
} // namespace folvex_model_tests

// The document-level scripts: listing any /JavaScript name tree, and editing a flat one.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/forms/scripting.h"
#include "support.h"

namespace document_scripts_tests {

using folvex_forms::scripting::document_scripts_named;
using folvex_forms::scripting::set_document_script;
using folvex_forms_tests::stored_text;
using Listed = std::vector<std::pair<std::string, std::string>>;

// A one-page document whose catalog also holds `catalog_extra`; the caller's objects follow.
folvex_cos::document::Document with_catalog(const std::string &catalog_extra,
                                            const folvex_forms_tests::Objects &objects) {
  // Objects 1 to 3 are fixed here, so the caller's objects start at 4 or above. With no objects
  // from the caller, 4 is the first free number, which the stored texts further down rely on.
  folvex_forms_tests::Objects all = {
      {1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}};
  all.insert(all.end(), objects.begin(), objects.end());
  return folvex_testing::open_objects(all);
}

TEST(DocumentScripts, ListsEveryReadableEntrySortedByNameThenSource) {
  struct Case {
    std::string what, tree;
    folvex_forms_tests::Objects objects;
    Listed want;
  };
  // The common start of each script action; a case appends the source itself as a literal string,
  // a hexadecimal string or a reference to a stream.
  const std::string js = "/S /JavaScript /JS";
  // The first tree is walked as m, z, a but must come back as a, m, z, so the order comes from
  // sorting and not from the walk. In the odd array, (n) has no /JS, the key 7 is no string and
  // (lone) has no value, so three entries drop out. The two (d) entries both stay, ordered by
  // source, and <FEFF00E9> is UTF-16 that reads back as the two UTF-8 bytes of é.
  const std::vector<Case> cases = {
      {"no /Names", "", {}, {}},
      {"a root whose kids are two leaves",
       "/Names << /JavaScript << /Kids [10 0 R 11 0 R] >> >>",
       {{10, "<< /Names [(m) << " + js + " (1) >> (z) << " + js + " (2) >>] >>"},
        {11, "<< /Names [(a) << " + js + " 12 0 R >>] >>"},
        {12, "<< /Length 6 >>\nstream\nx = 2;\nendstream"}},
       {{"a", "x = 2;"}, {"m", "1"}, {"z", "2"}}},
      {"equal names by source, an odd array's last element, values without /JS",
       "/Names 10 0 R",
       {{10, "<< /JavaScript << /Names [(d) << " + js + " (b) >> (d) << " + js +
                 " (a) >> (n) << /S /JavaScript >> 7 << " + js + " (k) >> (e) << " + js +
                 " <FEFF00E9> >> (lone)] >> >>"}},
       {{"d", "a"}, {"d", "b"}, {"e", "\xc3\xa9"}}},
      {"a /Names that is no dictionary", "/Names [(x)]", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(document_scripts_named(with_catalog(c.tree, c.objects)), c.want);
  }
}

TEST(DocumentScripts, NodesNamingEachOtherAreVisitedOnce) {
  const std::string js = "/S /JavaScript /JS";
  // Two nodes each listing the other as a kid.
  const auto cycle =
      with_catalog("/Names << /JavaScript 10 0 R >>",
                   {{10, "<< /Kids [11 0 R 10 0 R] /Names [(a) << " + js + " (1) >>] >>"},
                    {11, "<< /Kids [10 0 R 11 0 R] /Names [(b) << " + js + " (2) >>] >>"}});
  // Node 10 names itself as well as 11, so a walk that did not remember its nodes would not end.
  // Both nodes also carry /Names beside /Kids, and both parts are read.
  EXPECT_EQ(document_scripts_named(cycle), (Listed{{"a", "1"}, {"b", "2"}}));

  // Three hundred nodes sharing one /Kids array that names them all.
  folvex_forms_tests::Objects nodes;
  std::string kids = "[";
  // The nodes are objects 20 to 319, and object 10 is the array they share. The names are padded
  // to three digits so that sorting them as text gives the numeric order; unpadded, s10 would come
  // before s2 and the last entry would not be s299.
  for (std::uint32_t i = 0; i < 300; ++i) {
    kids += fmt::format("{} 0 R ", 20 + i);
    nodes.emplace_back(20 + i,
                       fmt::format("<< /Kids 10 0 R /Names [(s{:03}) << {} ({}) >>] >>", i, js, i));
  }
  nodes.emplace_back(10, kids + "]");
  const auto shared =
      document_scripts_named(with_catalog("/Names << /JavaScript << /Kids 10 0 R >> >>", nodes));
  // The size is asserted first because front() and back() need a list that is not empty.
  ASSERT_EQ(shared.size(), 300u);
  EXPECT_EQ(shared.front(), (std::pair<std::string, std::string>{"s000", "0"}));
  EXPECT_EQ(shared.back(), (std::pair<std::string, std::string>{"s299", "299"}));
}

TEST(DocumentScripts, StoringInADocumentWithoutNamesMakesTheFlatTree) {
  auto doc = with_catalog("", {});
  ASSERT_TRUE(set_document_script(doc, "A", "app.alert(1);"));
  const std::string catalog = stored_text(doc, {1, 0});
  // The tree is written directly into the catalog, while the action becomes an object of its own,
  // the new number 4.
  EXPECT_EQ(catalog, "<</Type/Catalog/Pages 2 0 R/Names<</JavaScript<</Names[(A)4 0 R]>>>>>>");
  EXPECT_EQ(stored_text(doc, {4, 0}), "<</S/JavaScript/JS(app.alert\\(1\\);)>>");
  EXPECT_EQ(document_scripts_named(doc), (Listed{{"A", "app.alert(1);"}}));
}

TEST(DocumentScripts, StoringKeepsTheTreeSortedWithOneEntryAName) {
  // The tree starts with an entry that has a value and a lone string after it, and both /Names and
  // /JavaScript are references, so storing has to follow two levels before it can edit.
  auto doc =
      with_catalog("/Names 10 0 R", {{10, "<< /Dests << /Names [] >> /JavaScript 11 0 R >>"},
                                     {11, "<< /Limits [(B) (B)] /Names [(B) 12 0 R (odd)] >>"},
                                     {12, "<< /S /JavaScript /JS (b) >>"}});
  // Numbers go on from 12: a1 takes 13, a2 takes 14 and the empty script takes 15. The second
  // store of A points its entry at the new object instead of adding a second entry.
  ASSERT_TRUE(set_document_script(doc, "A", "a1"));
  ASSERT_TRUE(set_document_script(doc, "A", "a2"));
  // An empty string is a script like others and stays listed; removing takes std::nullopt.
  ASSERT_TRUE(set_document_script(doc, "C", ""));
  EXPECT_EQ(document_scripts_named(doc), (Listed{{"A", "a2"}, {"B", "b"}, {"C", ""}}));
  // /Names became direct with its other trees; the odd element and /Limits went.
  EXPECT_EQ(stored_text(doc, {1, 0}),
            "<</Type/Catalog/Pages 2 0 R/Names<</Dests<</Names[]>>/JavaScript<</Names[(A)14 0 "
            "R(B)12 0 R(C)15 0 R]>>>>>>");
  for (const char *name : {"A", "B", "C"})
    ASSERT_TRUE(set_document_script(doc, name, std::nullopt));
  // Removing the last entry leaves an empty flat tree in place, and /Dests is not touched.
  EXPECT_EQ(stored_text(doc, {1, 0}),
            "<</Type/Catalog/Pages 2 0 R/Names<</Dests<</Names[]>>/JavaScript<</Names[]>>>>>>");
}

TEST(DocumentScripts, RefusesATreeWithKidsAndADocumentWithoutCatalog) {
  // An empty /Kids is enough for the refusal: its presence counts, not what it holds.
  auto kids = with_catalog("/Names << /JavaScript << /Kids [] >> >>", {});
  const auto refused = set_document_script(kids, "A", "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "the document's JavaScript name tree has kids; edit it with a full editor");
  // The refusal comes before any change, so the caller's document is as it was.
  EXPECT_TRUE(kids.modified_objects().empty());

  auto bare = folvex_cos::document::Document::new_empty();
  bare.trailer.remove("Root");
  const auto none = set_document_script(bare, "A", "x");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "the document has no form fields");
}

} // namespace document_scripts_tests

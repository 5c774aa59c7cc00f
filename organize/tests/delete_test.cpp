// Deleting pages and what pointed at them: form fields, named destinations, bookmark and link
// targets, the open action and the freed page objects, checked in memory and through qpdf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/organize/delete.h"
#include "folvex/organize/outline.h"
#include "organize_test_support.h"
#include "qpdf_json.h"

namespace folvex_organize_tests {
namespace {

using folvex_cos::document::Slot;
using folvex_organize::OrganizeError;

std::string page(int parent, const std::string &extra) {
  return fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 200 200] {} >>", parent, extra);
}

// Three pages (10, 11, 12) and everything that can point at the last one: links on page 10,
// bookmarks, a name tree and an old-style "Dests" dictionary, the open action, and form fields
// whose widgets sit on page 12 (one field also has a widget on page 10).
Document pointing_at_page_three() {
  return open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /Names << /Dests 30 0 R >> "
          "/Dests 31 0 R /OpenAction [12 0 R /Fit] "
          "/AcroForm << /Fields [40 0 R 43 0 R 45 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 3 >>"},
      {10, page(2, "/Annots [50 0 R 51 0 R 52 0 R 53 0 R 54 0 R 41 0 R]")},
      {11, page(2, "")},
      {12, page(2, "/Annots [42 0 R 43 0 R 47 0 R]")},
      {20, "<< /Type /Outlines /First 21 0 R /Last 23 0 R /Count 3 >>"},
      {21, "<< /Title (to page 3) /Parent 20 0 R /Next 22 0 R /Dest [12 0 R /XYZ null null "
           "null] >>"},
      {22, "<< /Title (go to page 1) /Parent 20 0 R /Prev 21 0 R /Next 23 0 R "
           "/A << /S /GoTo /D [10 0 R /Fit] >> >>"},
      {23, "<< /Title (named) /Parent 20 0 R /Prev 22 0 R /Dest (n2) >>"},
      {30, "<< /Kids [32 0 R] >>"},
      {32, "<< /Names [(n0) [10 0 R /Fit] (n2) [12 0 R /Fit]] /Limits [(n0) (n2)] >>"},
      {31, "<< /old2 [12 0 R /Fit] /old0 [10 0 R /Fit] >>"},
      {40, "<< /FT /Tx /T (two widgets) /Kids [41 0 R 42 0 R] >>"},
      {41, "<< /Type /Annot /Subtype /Widget /Parent 40 0 R /Rect [0 0 10 10] /P 10 0 R >>"},
      {42, "<< /Type /Annot /Subtype /Widget /Parent 40 0 R /Rect [0 0 10 10] /P 12 0 R >>"},
      {43, "<< /FT /Tx /T (merged) /Type /Annot /Subtype /Widget /Rect [0 0 10 10] >>"},
      {45, "<< /T (outer) /Kids [46 0 R] >>"},
      {46, "<< /T (inner) /FT /Tx /Parent 45 0 R /Kids [47 0 R] >>"},
      {47, "<< /Type /Annot /Subtype /Widget /Parent 46 0 R /Rect [0 0 10 10] >>"},
      {50, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Dest [12 0 R /Fit] >>"},
      {51, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Dest (n2) >>"},
      {52, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Dest (n0) >>"},
      {53, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A << /S /GoTo /D [12 0 R /Fit] >> >>"},
      {54, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A << /S /URI /URI (https://x.org) >> "
           ">>"},
  });
}

Dict dict_at(const Document &doc, std::uint32_t num) {
  const auto object = doc.get(num);
  const Dict *dict = object ? object->dict_or_stream_dict() : nullptr;
  return dict ? *dict : Dict{};
}

TEST(DeletePagesTest, CleansUpEverythingThatLedToTheDeletedPage) {
  Document doc = pointing_at_page_three();
  ASSERT_TRUE(folvex_organize::delete_pages(doc, std::vector<std::size_t>{2}).has_value());
  EXPECT_EQ(walked_numbers(doc), (std::vector<std::uint32_t>{10, 11}));

  struct Case {
    const char *what;
    std::uint32_t object;
    const char *key;
    bool present;
  };
  const std::vector<Case> cases = {
      {"bookmark with an explicit destination to the page", 21, "Dest", false},
      {"bookmark with a go-to action to a kept page", 22, "A", true},
      {"bookmark naming a removed destination", 23, "Dest", false},
      {"link with an explicit destination", 50, "Dest", false},
      {"link naming a removed destination", 51, "Dest", false},
      {"link naming a destination that stays", 52, "Dest", true},
      {"link with a go-to action", 53, "A", false},
      {"link with a web address", 54, "A", true},
      {"open action to the page", 1, "OpenAction", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dict_at(doc, c.object).contains(c.key), c.present);
  }
  // Bookmarks stay in the outline.
  const auto listing = folvex_organize::outline::list(doc, 8, 0, 10);
  EXPECT_EQ(listing.bookmarks.size(), 3u);

  // Named destinations: the name tree leaf and the old dictionary lose the page's entries.
  EXPECT_EQ(*dict_at(doc, 32).get("Names"),
            Object(Array{Object::string("n0"), Object(Array{Object(ObjRef{10, 0}),
                                                            Object::name("Fit")})}));
  EXPECT_FALSE(dict_at(doc, 31).contains("old2"));
  EXPECT_TRUE(dict_at(doc, 31).contains("old0"));

  // Fields: one widget left on the first field; the merged field and the emptied nested
  // fields leave "Fields", the emptied inner field leaves its parent.
  EXPECT_EQ(*dict_at(doc, 40).get("Kids"), Object(Array{Object(ObjRef{41, 0})}));
  EXPECT_EQ(*dict_at(doc, 46).get("Kids"), Object(Array{}));
  EXPECT_EQ(*dict_at(doc, 45).get("Kids"), Object(Array{}));
  const Dict catalog = dict_at(doc, 1);
  const Dict *form = catalog.get("AcroForm")->as_dict();
  EXPECT_EQ(*form->get("Fields"), Object(Array{Object(ObjRef{40, 0})}));
  // The widget objects themselves stay.
  EXPECT_TRUE(dict_at(doc, 42).contains("Parent"));

  // The page object is free with the next generation.
  ASSERT_TRUE(doc.edits.contains(12));
  EXPECT_EQ(doc.edits.at(12).kind, Slot::Kind::Free);
  EXPECT_EQ(doc.edits.at(12).gen, 1);
  EXPECT_TRUE(doc.get(12)->is_null());
}

TEST(DeletePagesTest, SavedFileReadsCleanInQpdf) {
  Document doc = pointing_at_page_three();
  ASSERT_TRUE(folvex_organize::delete_pages(doc, std::vector<std::size_t>{2}).has_value());
  folvex_testing::TempDir dir;
  const auto path = save(doc, dir, /*object_streams=*/false);
  expect_qpdf_clean(path);
  const auto pages = qpdf_pages(path);
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->size(), 2u);
  // qpdf lists the bookmarks; the first has lost its target, the second keeps its page.
  const json::Value outlines = qpdf_json(path, "outlines");
  ASSERT_TRUE(outlines.array());
  ASSERT_EQ(outlines.array()->size(), 3u);
  EXPECT_TRUE((*outlines.array())[0].find("dest")->is_null());
  EXPECT_EQ((*outlines.array())[1].find("destpageposfrom1")->number(), 1);
  EXPECT_TRUE((*outlines.array())[2].find("dest")->is_null());
  // The catalog has no open action, and the form lists one field.
  const json::Value objects = qpdf_json(path, "qpdf");
  const auto catalog = qpdf_object(objects, "1 0 R");
  ASSERT_TRUE(catalog);
  EXPECT_EQ(catalog->find("/OpenAction"), nullptr);
  const json::Value *fields = catalog->find("/AcroForm")->find("/Fields");
  ASSERT_TRUE(fields && fields->array());
  EXPECT_EQ(fields->array()->size(), 1u);
}

TEST(DeletePagesTest, RefusalsAndRepeats) {
  struct Case {
    const char *what;
    std::vector<std::size_t> indices;
    std::optional<std::string> error;
    std::vector<std::uint32_t> pages_after;
  };
  const std::vector<Case> cases = {
      {"every page", {0, 1, 2}, "a document must keep at least one page", {10, 11, 12}},
      {"a page past the end", {0, 3}, "page 4 does not exist", {10, 11, 12}},
      {"a page named twice is deleted once", {1, 1}, std::nullopt, {10, 12}},
      {"no pages: the tree is only flattened", {}, std::nullopt, {10, 11, 12}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = pointing_at_page_three();
    const auto done = folvex_organize::delete_pages(doc, c.indices);
    if (c.error) {
      ASSERT_FALSE(done.has_value());
      EXPECT_EQ(done.error().message(), *c.error);
      EXPECT_TRUE(doc.edits.empty());
    } else {
      EXPECT_TRUE(done.has_value()) << done.error().message();
    }
    EXPECT_EQ(walked_numbers(doc), c.pages_after);
  }
}

TEST(DeletePagesTest, OpenActionThatRunsAScriptStays) {
  Document doc = open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /OpenAction << /S /JavaScript /JS (app.alert(1)) >> >>"},
      {2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 >>"},
      {10, page(2, "")},
      {11, page(2, "")},
  });
  ASSERT_TRUE(folvex_organize::delete_pages(doc, std::vector<std::size_t>{0}).has_value());
  EXPECT_TRUE(dict_at(doc, 1).contains("OpenAction"));
}

TEST(DeletePagesTest, GenerationAtTheTopStaysThere) {
  Document doc = open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [10 0 R 11 65535 R] /Count 2 >>"},
      {10, page(2, "")},
  });
  doc.set(11, 65535, Object(dict_at(doc, 10)));
  ASSERT_TRUE(folvex_organize::delete_pages(doc, std::vector<std::size_t>{1}).has_value());
  ASSERT_TRUE(doc.edits.contains(11));
  EXPECT_EQ(doc.edits.at(11).kind, Slot::Kind::Free);
  EXPECT_EQ(doc.edits.at(11).gen, 65535);
}

// A name tree made of a long chain of kids, with a loop at its end: pruning ends without
// exhausting the stack, prunes within the depth limit and leaves deeper nodes alone.
TEST(DeletePagesTest, DeepNameTreeChainEndsAtTheDepthLimit) {
  Document doc = open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 >>"},
      {10, page(2, "")},
      {11, page(2, "")},
  });
  constexpr std::uint32_t depth = 200000;
  const std::uint32_t first = doc.next_number;
  for (std::uint32_t i = 0; i < depth; ++i) {
    Dict node;
    // Every node names a destination to the page that goes; the last loops back to the first.
    node.set("Names", Object(Array{Object::string(fmt::format("d{}", i)),
                                   Object(Array{Object(ObjRef{11, 0}), Object::name("Fit")})}));
    node.set("Kids", Object(Array{Object(ObjRef{i + 1 < depth ? first + i + 1 : first, 0})}));
    doc.set(first + i, 0, Object(std::move(node)));
  }
  ASSERT_TRUE(doc.update_dict(ObjRef{1, 0}, [&](Dict &d) {
                   Dict names;
                   names.set("Dests", Object(ObjRef{first, 0}));
                   d.set("Names", Object(std::move(names)));
                 }).has_value());
  ASSERT_TRUE(folvex_organize::delete_pages(doc, std::vector<std::size_t>{1}).has_value());
  const auto names_at = [&](std::uint32_t level) {
    return dict_at(doc, first + level).get("Names")->as_array()->size();
  };
  EXPECT_EQ(names_at(0), 0u);
  EXPECT_EQ(names_at(folvex_organize::max_name_tree_depth), 0u);
  EXPECT_EQ(names_at(folvex_organize::max_name_tree_depth + 1), 2u);
  EXPECT_EQ(names_at(depth - 1), 2u);
}

// A real file whose pages link to each other: links to the deleted page lose their target,
// links between kept pages keep theirs.
TEST(DeletePagesTest, CorpusLinksToTheDeletedPageLoseTheirTarget) {
  auto doc = open_corpus(folvex_testing::corpus_dir() / "qpdf/link-annots.pdf");
  ASSERT_TRUE(doc);
  const auto before = folvex_organize::walk(*doc);
  ASSERT_TRUE(before && before->size() == 4);
  const ObjRef gone = (*before)[1].reference;
  ASSERT_TRUE(folvex_organize::delete_pages(*doc, std::vector<std::size_t>{1}).has_value());

  folvex_testing::TempDir dir;
  const auto path = save(*doc, dir);
  expect_qpdf_clean(path);
  const auto pages = qpdf_pages(path);
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->size(), 3u);

  // Count, in memory, the links left with and without a target on the kept pages.
  std::size_t with = 0, without = 0;
  const auto kept = folvex_organize::walk(*doc);
  ASSERT_TRUE(kept);
  for (const auto &entry : *kept) {
    const Dict page_dict = dict_at(*doc, entry.reference.num);
    const auto annots = doc->resolve(*page_dict.get("Annots"));
    for (const Object &annot : *annots->as_array()) {
      const Dict link = dict_at(*doc, annot.as_ref()->num);
      const Object *dest = link.get("Dest");
      if (!dest) {
        ++without;
        continue;
      }
      ++with;
      EXPECT_NE(dest->as_array()->front().as_ref(), std::optional(gone));
    }
  }
  EXPECT_EQ(without, 3u) << "one link on each kept page led to the deleted page";
  EXPECT_GT(with, 0u);
}

} // namespace
} // namespace folvex_organize_tests

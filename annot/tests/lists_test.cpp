// Annotation lists, addressing, the Locked flag and the shared readers.
#include <gtest/gtest.h>

#include "folvex/annot/lists.h"
#include "support.h"

namespace folvex_annot_tests {
namespace {

using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using folvex_annot::AnnotAddress;

// The first page of the documents built by with_annots. The list functions take the page's object
// reference, while the addressing functions take page numbers from 0.
const ObjRef page0{3, 0};

TEST(Lists, AnnotsThroughAReferenceRewriteTheArrayNotThePage) {
  auto doc = with_annots("20 0 R", {"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>"});
  // Object 20 holds the array itself and the page only points to it. A change must land in object
  // 20, because another holder of that reference would otherwise see the old list.
  doc.set(20, 0, pdf_value("[10 0 R]"));
  const auto page_before = *doc.get(3);
  ASSERT_EQ(folvex_annot::annots(doc, page0).size(), 1u);
  ASSERT_TRUE(folvex_annot::set_annots(doc, page0, {}));
  EXPECT_EQ(*doc.get(20), pdf_value("[]")); // an empty list stays an empty array there
  EXPECT_EQ(*doc.get(3), page_before);
}

TEST(Lists, ADirectListLosesItsKeyWhenEmpty) {
  auto doc = with_annots("[10 0 R]", {"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>"});
  // The same reference is stored twice and both copies are kept: writing a list removes no
  // duplicates.
  ASSERT_TRUE(folvex_annot::set_annots(doc, page0, {Object(ObjRef{10, 0}), Object(ObjRef{10, 0})}));
  EXPECT_EQ(folvex_annot::annots(doc, page0).size(), 2u);
  // An array held directly by the page goes away together with its key, unlike the referenced
  // array above, which stays as an empty one.
  ASSERT_TRUE(folvex_annot::set_annots(doc, page0, {}));
  EXPECT_FALSE(doc.get(3)->dict_or_stream_dict()->contains("Annots"));
  // A page that is no dictionary cannot take a list.
  doc.set(3, 0, Object(5));
  EXPECT_EQ(folvex_annot::set_annots(doc, page0, {}).error().message(),
            "object 3 0 R is not a dictionary");
}

TEST(Lists, AddressingTurnsAnInlineAnnotationIntoAnObject) {
  auto doc = with_annots("[10 0 R << /Type /Annot /Subtype /Square /Rect [0 0 5 5] /F 128 >>]",
                         {"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>"});
  // Entry 0 already is a reference, so it is returned as it stands, together with its page.
  const auto first = folvex_annot::annot_ref(doc, 0, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->annot, (ObjRef{10, 0}));
  EXPECT_EQ(first->page, page0);
  // Converted even though the edit then refuses for the lock.
  const auto locked = folvex_annot::unlocked_ref(doc, 0, 1);
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().message(), "the comment is locked");
  const auto entries = folvex_annot::annots(doc, page0);
  ASSERT_EQ(entries.size(), 2u);
  // The list is read again because the inline dictionary has been replaced by a reference. The new
  // object's number isn't fixed by the test; it is taken from the entry and used to look up the
  // moved content.
  const auto made = entries[1].as_ref();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->gen, 0);
  EXPECT_EQ(annot_at(doc, made->num).name("Subtype"), std::optional<std::string_view>("Square"));
}

TEST(Lists, AddressErrorsNameWhatWasPassedIn) {
  // Three pages, so 3 is the first missing one. The list has an entry of each unusable kind, and
  // the sound entry at index 2 makes 3 the first index past the end. Null, a reference to a
  // non-dictionary and a missing index all give the same message.
  auto doc = with_annots("[20 0 R null 10 0 R]", {"<< /Type /Annot >>"}, 3);
  doc.set(20, 0, Object(7));
  const struct {
    std::size_t page, index;
    const char *text;
  } cases[] = {
      {3, 0, "page 3 does not exist"},
      {0, 0, "there is no comment 0 on page 0"}, // a reference to an integer
      {0, 1, "there is no comment 1 on page 0"}, // null
      {0, 3, "there is no comment 3 on page 0"},
      {1, 0, "there is no comment 0 on page 1"},
  };
  for (const auto &c : cases) {
    const auto got = folvex_annot::annot_ref(doc, c.page, c.index);
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error().message(), c.text);
  }
  // Without a page tree the error says so, and doesn't claim that page 0 is missing.
  auto bare = open_objects({{1, "<< /Type /Catalog >>"}});
  EXPECT_EQ(folvex_annot::annot_ref(bare, 0, 0).error().message(), "the document has no page tree");
}

TEST(Lists, LockingSetsOnlyTheLockedBit) {
  auto doc = with_annots("[10 0 R 11 0 R]", {"<< /Type /Annot /Subtype /Text /F 4 >>",
                                             "<< /Type /Annot /Subtype /Text >>"});
  // Locked is the flag worth 128: 4 + 128 = 132, and unlocking gives back 4, so the Print flag
  // survives both steps.
  ASSERT_TRUE(folvex_annot::set_locked(doc, 0, 0, true));
  EXPECT_EQ(annot_at(doc, 10).int_value("F"), 132);
  ASSERT_TRUE(folvex_annot::set_locked(doc, 0, 0, false));
  EXPECT_EQ(annot_at(doc, 10).int_value("F"), 4);
  // Unlocking an annotation that never had flags succeeds and reads as 0.
  ASSERT_TRUE(folvex_annot::set_locked(doc, 0, 1, false));
  EXPECT_EQ(annot_at(doc, 11).int_value("F"), 0);
  // Locking doesn't count as an edit of the comment, so no modification date is written.
  EXPECT_FALSE(annot_at(doc, 10).contains("M"));
}

TEST(Lists, TouchWritesTheDateOnlyWhenThereIsOne) {
  folvex_cos::object::Dict dict;
  // The dictionary is shared by both calls: the first, with no date, must leave it without M, and
  // the second then adds it.
  folvex_annot::touch(dict, {"n", std::nullopt});
  EXPECT_FALSE(dict.contains("M"));
  folvex_annot::touch(dict, {"n", "D:20240102030405Z"});
  EXPECT_EQ(*dict.get("M"), Object::string("D:20240102030405Z"));
}

TEST(Lists, CommentSubtypesAndReaders) {
  // The test is by exclusion: form fields and pop-ups are turned down, and an unknown name such as
  // "Foo" counts as a comment.
  EXPECT_FALSE(folvex_annot::is_comment_subtype("Widget"));
  EXPECT_FALSE(folvex_annot::is_comment_subtype("Popup"));
  EXPECT_TRUE(folvex_annot::is_comment_subtype("Text"));
  EXPECT_TRUE(folvex_annot::is_comment_subtype("Foo"));

  const auto doc = with_annots("", {"<< /X [1 (s) 2.5] >>"});
  // An element that isn't a number becomes 0 and keeps its place, so later numbers don't shift.
  // links::nums differs here: it drops such elements.
  EXPECT_EQ(folvex_annot::number_list(doc, dict_of("<< /X [1 (s) 2.5] >>"), "X"),
            (std::vector<float>{1, 0, 2.5}));
  EXPECT_TRUE(folvex_annot::number_list(doc, dict_of("<< /X 3 >>"), "X").empty());
  const std::vector<ObjRef> pages{{3, 0}};
  // An integer is taken as the page number itself and isn't checked against the page list, so 5
  // comes back although there is one page. A reference is looked up in the list, and one that
  // isn't found gives no page.
  EXPECT_EQ(folvex_annot::destination_page(doc, pdf_value("[5 /Fit]"), pages), 5u);
  EXPECT_EQ(folvex_annot::destination_page(doc, pdf_value("[3 0 R /Fit]"), pages), 0u);
  EXPECT_EQ(folvex_annot::destination_page(doc, pdf_value("[9 0 R /Fit]"), pages), std::nullopt);
  EXPECT_EQ(folvex_annot::destination_page(doc, pdf_value("[]"), pages), std::nullopt);
}

// Many nodes sharing one huge Kids array: the walk examines a bounded number of entries
// instead of nodes × entries.
TEST(Lists, PageListBoundsSharedKidsArrays) {
  // All 20,000 nodes point to object 5, whose array names those same 20,000 nodes. An unbounded
  // walk would look at 20,000 × 20,000 = 400 million entries on the second level alone.
  std::string kids = "[";
  for (int i = 0; i < 20000; ++i)
    kids += std::to_string(10 + i) + " 0 R ";
  kids += "]";
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids 5 0 R >>"},
      {5, kids}};
  for (int i = 0; i < 20000; ++i)
    objects.emplace_back(10 + i, "<< /Type /Pages /Kids 5 0 R >>");
  const auto doc = open_objects(objects);
  const auto pages = folvex_annot::page_refs(doc);
  // Reaching the bound isn't an error: the walk ends with a successful, empty list.
  ASSERT_TRUE(pages);
  EXPECT_TRUE(pages->empty()); // every node is an inner node, and the walk ends
}

} // namespace
} // namespace folvex_annot_tests

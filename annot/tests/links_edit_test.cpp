// Creating, changing, deleting and removing links.
#include <gtest/gtest.h>

#include "folvex/annot/links.h"
#include "folvex/annot/lists.h"
#include "folvex/cos/document.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_annot::links::AddressHit;
using folvex_annot::links::LinkAction;
using folvex_annot::links::LinkStyle;
using folvex_cos::document::Document;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
namespace links = folvex_annot::links;

// Builds a two-page document: object 3 is page 0 and carries the given Annots value, object 4 is
// page 1 and has none. Extra objects are numbered from 10 in the order given, so the second string
// in objects is reached as "11 0 R".
Document doc_of(const std::string &annots, const std::vector<std::string> &objects = {}) {
  std::vector<std::pair<std::uint32_t, std::string>> all = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots + " >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}};
  for (std::size_t i = 0; i < objects.size(); ++i)
    all.emplace_back(static_cast<std::uint32_t>(10 + i), objects[i]);
  const std::string text = folvex_testing::pdf_with_objects(all);
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
  auto doc = Document::open_with_stream_limit(bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  // The check above only records a failure, because a fatal gtest assertion can't be used in a
  // function that returns a value. The empty document gives the caller something valid to work on
  // after a failed open.
  return doc ? std::move(*doc) : Document::new_empty();
}

TEST(LinksAdd, WritesTheDictionaryAndAppendsIt) {
  // A square already holds slot 0, so the new link must come back as index 1: the index counts
  // every entry of Annots, not links alone.
  auto doc = doc_of("[10 0 R]", {"<< /Subtype /Square /Rect [0 0 5 5] >>"});
  // The corners are passed in the wrong order on purpose. {20, 30, 10, 10} has to be stored as
  // {10, 10, 20, 30}, lower left corner first.
  const auto index = links::add(doc, 0, {20, 30, 10, 10}, LinkAction::to_page(1), LinkStyle{});
  ASSERT_TRUE(index) << index.error().message();
  EXPECT_EQ(*index, 1u);
  const auto items = links::list(doc);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].rect, (std::array<double, 4>{10, 10, 20, 30}));
  EXPECT_EQ(items[0].action, LinkAction::to_page(1));
  const auto dict = doc.get(items[0].object->num);
  std::vector<std::string> keys;
  for (const auto &entry : dict->as_dict()->iter())
    keys.push_back(entry.key);
  // The comparison covers the order of the keys as well as their names, so adding, dropping or
  // moving a key in the writer breaks it. A page target ends in Dest; no A entry is written beside
  // it.
  EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Subtype", "Rect", "P", "F", "BS", "C", "H", "Dest"}));
  EXPECT_EQ(dict->as_dict()->get("P")->as_ref(), (ObjRef{3, 0}));
  // In the PDF annotation flags, 4 is the Print bit alone, so the link is neither hidden nor
  // locked.
  EXPECT_EQ(dict->as_dict()->int_value("F"), 4);
}

TEST(LinksAdd, Refusals) {
  struct Case {
    std::string name;
    std::size_t page;
    std::array<double, 4> rect;
    LinkAction action;
    std::string expected;
  };
  // The first two rows fix the size limit: 1.5 points is refused, exactly 2 by 2 is accepted. Page
  // numbers count from 0, so in this two-page document 2 is the first missing page, and a missing
  // target page is reported in the same words as a missing source page.
  const std::vector<Case> cases = {
      {"1.5 points wide", 0, {0, 0, 1.5, 10}, LinkAction::to_page(0), "the link area is too small"},
      {"2 points wide", 0, {0, 0, 2, 2}, LinkAction::to_page(0), "ok"},
      {"not finite", 0, {0, 0, INFINITY, 10}, LinkAction::to_page(0), "the link area is too small"},
      {"no such page", 2, {0, 0, 10, 10}, LinkAction::to_page(0), "page 2 does not exist"},
      {"other action", 0, {0, 0, 10, 10}, LinkAction::other("no action"), "choose a page or a web address"},
      {"blank address", 0, {0, 0, 10, 10}, LinkAction::uri("  "), "type the web address first"},
      {"target page missing", 0, {0, 0, 10, 10}, LinkAction::to_page(3), "page 3 does not exist"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new document, so the link made by the accepted row can't show up in the
    // emptiness check of a later one.
    auto doc = doc_of("[]");
    const auto done = links::add(doc, c.page, c.rect, c.action, LinkStyle{});
    EXPECT_EQ(done ? std::string("ok") : done.error().message(), c.expected);
    if (!done)
      EXPECT_TRUE(links::list(doc).empty());
  }
}

TEST(LinksSet, ChangesOnlyWhatIsGiven) {
  auto doc = doc_of("[10 0 R]", {"<< /Subtype /Link /Rect [0 0 10 10] /A << /S /URI /URI (http://x.example) >> /Border [0 0 2] >>"});
  LinkStyle red;
  red.color = {1, 0, 0};
  // An empty optional means "leave this alone": with only a style passed, the rectangle and the
  // address must read back as they were.
  ASSERT_TRUE(links::set(doc, 0, 0, std::nullopt, std::nullopt, red));
  auto items = links::list(doc);
  EXPECT_EQ(items[0].rect, (std::array<double, 4>{0, 0, 10, 10}));
  EXPECT_EQ(items[0].action, LinkAction::uri("http://x.example"));
  EXPECT_EQ(items[0].style.color, red.color);
  ASSERT_TRUE(links::set(doc, 0, 0, std::array<double, 4>{50, 50, 5, 5}, LinkAction::to_page(1), std::nullopt));
  items = links::list(doc);
  EXPECT_EQ(items[0].rect, (std::array<double, 4>{5, 5, 50, 50}));
  EXPECT_EQ(items[0].action, LinkAction::to_page(1));
  // Dest and A are two ways to say where a link leads, and the PDF format doesn't allow both in
  // one link. Switching from an address to a page therefore has to remove the old A.
  EXPECT_FALSE(doc.get(10)->as_dict()->contains("A"));
  // A corner that is not finite is refused as creating refuses it, and nothing is stored.
  const auto before = *doc.get(10);
  for (const auto &rect : {std::array<double, 4>{0, 0, NAN, 10}, std::array<double, 4>{0, 0, 1, 10}}) {
    const auto refused = links::set(doc, 0, 0, rect, std::nullopt, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the link area is too small");
    // Comparing the whole object shows that the rectangle is checked before anything is written,
    // so a refusal can't leave a half-changed link.
    EXPECT_EQ(*doc.get(10), before);
  }
}

TEST(LinksDelete, InlineAndNonLinksAreRefused) {
  // Entry 0 is an inline link, entry 1 a square and entry 2 a link with its own object. Only the
  // last can be deleted by index.
  auto doc = doc_of("[<< /Subtype /Link /Rect [0 0 10 10] >> 10 0 R 11 0 R]",
                    {"<< /Subtype /Square /Rect [0 0 5 5] >>", "<< /Subtype /Link /Rect [0 0 10 10] >>"});
  EXPECT_EQ(links::delete_link(doc, 0, 0).error().message(), "an inline link can't be edited");
  EXPECT_EQ(links::delete_link(doc, 0, 1).error().message(), "that annotation isn't a link");
  ASSERT_TRUE(links::delete_link(doc, 0, 2));
  const auto entries = folvex_annot::annots(doc, ObjRef{3, 0});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(doc.get(11)->is_null()) << "the link's object stays, unreferenced";
  const auto items = links::list(doc);
  ASSERT_EQ(items.size(), 1u);
  // The link that remains is the inline one, which has no object number to report.
  EXPECT_FALSE(items[0].object.has_value());
}

TEST(LinksRemoveAll, KeepsOtherEntriesAndCounts) {
  // Five entries: a link by reference, an inline link, a text note, a dictionary without a Subtype
  // and a reference to an object that isn't there. Only the first two count as links, so 5 - 2 = 3
  // entries must stay, the dangling reference among them. Inline links go too, although
  // delete_link refuses them.
  auto doc = doc_of("[10 0 R << /Subtype /Link /Rect [0 0 9 9] >> 11 0 R 12 0 R 99 0 R]",
                    {"<< /Subtype /Link /Rect [0 0 10 10] >>", "<< /Subtype /Text /Rect [0 0 5 5] >>",
                     "<< /Rect [0 0 5 5] >>"});
  // Page 1 has no annotations, so the answer is a successful 0 and not an error. The two links on
  // page 0 must survive this call, or the next count would fall short of 2.
  const auto page1 = links::remove_all(doc, std::vector<std::size_t>{1});
  ASSERT_TRUE(page1);
  EXPECT_EQ(*page1, 0u);
  // Without a page list the removal covers the whole document.
  const auto removed = links::remove_all(doc, std::nullopt);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, 2u);
  EXPECT_EQ(folvex_annot::annots(doc, ObjRef{3, 0}).size(), 3u);
  EXPECT_TRUE(links::list(doc).empty());
}

TEST(LinksAddMany, OneLinkPerRectangleAndStopsAtAFailure) {
  auto doc = doc_of("[]");
  // A hit holds a page, its rectangles and one address. The first hit has two rectangles and the
  // second has one, so 2 + 1 = 3 links are made and the returned number counts links, not hits.
  const std::vector<AddressHit> hits = {
      {0, {{10, 10, 100, 20}, {10, 30, 60, 40}}, "http://www.example.com"},
      {1, {{10, 10, 100, 20}}, "mailto:a@example.com"},
  };
  const auto added = links::add_many(doc, hits, LinkStyle{});
  ASSERT_TRUE(added);
  EXPECT_EQ(*added, 3u);
  const auto items = links::list(doc);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].page, 1u);
  EXPECT_EQ(items[2].action, LinkAction::uri("mailto:a@example.com"));
  // The first hit is valid and the second names page 5 of a two-page document. The call then
  // answers with that hit's error instead of a count.
  const std::vector<AddressHit> bad = {{0, {{0, 0, 50, 20}}, "http://a.example"}, {5, {{0, 0, 50, 20}}, "http://b.example"}};
  EXPECT_EQ(links::add_many(doc, bad, LinkStyle{}).error().message(), "page 5 does not exist");
}

} // namespace

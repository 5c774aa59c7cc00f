// Page labels: formatting numbers, renumbering spans, writing and reading the number tree, and
// hostile trees, with the written labels read back by qpdf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/organize/labels.h"
#include "organize_test_support.h"
#include "qpdf_json.h"

namespace folvex_organize_tests {
namespace {

using folvex_organize::labels::LabelRange;
using folvex_organize::labels::LabelStyle;
namespace labels = folvex_organize::labels;

// Start of the error messages about trees, ranges and labels. The message for a bad page span in
// number_pages comes without it.
constexpr const char *prefix_text = "Page labels could not be processed: ";

// A document of n pages (objects 10 on) with the given catalog entries and further objects.
Document pages_with(std::size_t n, const std::string &catalog_extra,
                    std::vector<std::pair<std::uint32_t, std::string>> more = {}) {
  // Page i is object 10 + i, so three pages give "10 0 R 11 0 R 12 0 R ". Further objects must
  // avoid 1, 2 and the page numbers.
  std::string kids;
  for (std::size_t i = 0; i < n; ++i)
    kids += fmt::format("{} 0 R ", 10 + i);
  more.push_back({1, fmt::format("<< /Type /Catalog /Pages 2 0 R {} >>", catalog_extra)});
  more.push_back({2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, n)});
  for (std::size_t i = 0; i < n; ++i)
    more.push_back({static_cast<std::uint32_t>(10 + i),
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
  // The caller's objects come first in the list, whatever their numbers; sorting puts them all in
  // object number order.
  std::sort(more.begin(), more.end());
  return open_objects(more);
}

// The catalog's "PageLabels" tree as written: its Nums array.
Object written_nums(const Document &doc) {
  const auto catalog = doc.get(1);
  const Object *entry = catalog->as_dict()->get("PageLabels");
  // A null object stands for "no labels", so a test can tell a removed tree from a written one.
  if (!entry)
    return Object();
  const auto tree = doc.resolve(*entry);
  // This expects the root itself to hold Nums; a tree split into Kids would have none here.
  return *tree->as_dict()->get("Nums");
}

// Builds the label dictionary that the writer is expected to produce: S is left out for an empty
// style and St when it is 1, so label("D") is << /S /D >>. It has no prefix.
Object label(const std::string &s, std::int64_t st = 1) {
  Dict d;
  if (!s.empty())
    d.set("S", Object::name(s));
  if (st != 1)
    d.set("St", Object(st));
  return Object(std::move(d));
}

// Letters repeat instead of counting in base 26: 28 is letter (28 - 1) % 26 = 1, "b", written (28
// - 1) / 26 + 1 = 2 times. In the same way 53 gives "AAA". Roman numerals have no zero, so 0 gives
// an empty text.
TEST(LabelsTest, FormatsNumbersInEachStyle) {
  struct Case {
    LabelStyle style;
    std::uint32_t n;
    std::string text;
  };
  const std::vector<Case> cases = {
      {LabelStyle::LowerLetters, 28, "bb"},    {LabelStyle::UpperRoman, 1994, "MCMXCIV"},
      {LabelStyle::UpperRoman, 0, ""},         {LabelStyle::Decimal, 0, "0"},
      {LabelStyle::LowerLetters, 26625, "26625"}, {LabelStyle::LowerLetters, 27, "aa"},
      {LabelStyle::UpperLetters, 53, "AAA"},   {LabelStyle::LowerRoman, 4, "iv"},
      {LabelStyle::PrefixOnly, 7, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(LabelStyle::format(c.style, c.n), c.text);
  }
  // 26625 would need 26624 / 26 + 1 = 1025 letters, one more than the limit. format falls back to
  // decimal digits for it, while format_checked reports an error.
  const auto checked = LabelStyle::format_checked(LabelStyle::LowerLetters, 26625, 1024);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(), std::string(prefix_text) + "a label exceeds 1024 UTF-8 bytes");
}

TEST(LabelsTest, NumbersASpanAndKeepsTheRest) {
  Document doc = pages_with(10, "");
  // Page positions count from 0 and the last one is included, so 2 to 4 covers the third to fifth
  // pages. Without a tree, pages count as decimal from 1; the page at index 5 was "6" before, so
  // the range that resumes there must start at 6.
  ASSERT_TRUE(labels::number_pages(doc, 2, 4, LabelStyle::LowerRoman, "", 1));
  EXPECT_EQ(written_nums(doc), Object(Array{Object(0), label("D"), Object(2), label("r"),
                                            Object(5), label("D", 6)}));

  folvex_testing::TempDir dir;
  const auto path = save(doc, dir);
  expect_qpdf_clean(path);
  const json::Value read = qpdf_json(path, "pagelabels");
  ASSERT_TRUE(read.array());
  ASSERT_EQ(read.array()->size(), 3u);
  // In qpdf's output "index" is the page position from 0, and names keep their slash.
  const auto &second = (*read.array())[1];
  EXPECT_EQ(second.find("index")->number(), 2);
  EXPECT_EQ(text_of(second.find("label")->find("/S")), "/r");
  const auto &third = (*read.array())[2];
  EXPECT_EQ(third.find("index")->number(), 5);
  EXPECT_EQ(third.find("label")->find("/St")->number(), 6);
}

TEST(LabelsTest, DecimalFromOneEverywhereRemovesTheLabels) {
  Document doc = pages_with(4, "", {});
  ASSERT_TRUE(labels::number_pages(doc, 1, 2, LabelStyle::UpperRoman, "x-", 1));
  // Makes sure there is a tree to remove, or the check after the next call would prove nothing.
  ASSERT_FALSE(written_nums(doc).is_null());
  // Here number_pages takes a first number of 0 and the result must equal decimal from 1, which is
  // what a document without labels shows, so the whole entry goes. set_page_label_ranges, by
  // contrast, refuses a 0.
  ASSERT_TRUE(labels::number_pages(doc, 0, 3, LabelStyle::Decimal, "", 0));
  EXPECT_FALSE(doc.get(1)->as_dict()->contains("PageLabels"));

  folvex_testing::TempDir dir;
  const auto path = save(doc, dir);
  const json::Value read = qpdf_json(path, "pagelabels");
  ASSERT_TRUE(read.array());
  EXPECT_TRUE(read.array()->empty());
}

TEST(LabelsTest, NumberingTheLastPagesDropsLaterRanges) {
  Document doc = pages_with(6, "/PageLabels << /Nums [0 << /S /D >> 4 << /S /a >> 5 << /P (z) >>] >>");
  // The ranges starting at 4 and 5 lie inside the span and are dropped. The span ends on the last
  // page, so no range is added to resume the old numbering.
  ASSERT_TRUE(labels::number_pages(doc, 3, 5, LabelStyle::UpperLetters, "", 1));
  EXPECT_EQ(written_nums(doc), Object(Array{Object(0), label("D"), Object(3), label("A")}));
}

TEST(LabelsTest, ReadsEntriesWithTolerance) {
  struct Case {
    const char *what;
    std::string tree;
    std::vector<LabelRange> ranges;
  };
  // The fields of a LabelRange are prefix, start page, first number and style. The tolerance has
  // limits: a huge St is capped at 4294967295 only when there is no style, since no number is then
  // shown; with a style it is an error, as the next test checks. A whole number written as 7.0 is
  // accepted. The final 9 in the skipped-keys case has no value after it and is ignored as well.
  const std::vector<Case> cases = {
      {"the later of two equal keys counts",
       "<< /Nums [0 << /S /D >> 0 << /S /r >>] >>",
       {{"", 0, 1, LabelStyle::LowerRoman}}},
      {"/St of 0, negative or with a fraction reads as 1",
       "<< /Nums [0 << /S /D /St 0 >> 1 << /S /D /St -4 >> 2 << /S /D /St 1.5 >> 3 << /S /D "
       "/St 7.0 >>] >>",
       {{"", 0, 1, LabelStyle::Decimal},
        {"", 1, 1, LabelStyle::Decimal},
        {"", 2, 1, LabelStyle::Decimal},
        {"", 3, 7, LabelStyle::Decimal}}},
      {"a huge /St without a style is capped",
       "<< /Nums [0 << /St 4294967296 >>] >>",
       {{"", 0, 4294967295u, LabelStyle::PrefixOnly}}},
      {"keys that are not whole numbers and values that are not dictionaries are skipped",
       "<< /Nums [(a) << /S /D >> -1 << /S /D >> 1.5 << /S /D >> 2 5 3 << /S /R /P (p) >> 9] >>",
       {{"p", 3, 1, LabelStyle::UpperRoman}}},
      {"unknown style names give prefix-only ranges",
       "<< /Nums [0 << /S /Roman >>] >>",
       {{"", 0, 1, LabelStyle::PrefixOnly}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = pages_with(4, "/PageLabels " + c.tree);
    const auto ranges = labels::checked_ranges(doc);
    ASSERT_TRUE(ranges) << ranges.error().message();
    EXPECT_EQ(*ranges, c.ranges);
  }
}

TEST(LabelsTest, HostileTreesFailWithTheirReason) {
  std::string deep_objects;
  std::vector<std::pair<std::uint32_t, std::string>> chain;
  // Nodes 100 .. 133: node 100 at depth 0 (the root), node 132 at depth 32 with kids.
  for (std::uint32_t i = 0; i <= 33; ++i)
    chain.push_back({100 + i, fmt::format("<< /Kids [{} 0 R] >>", 101 + i)});
  // The references from 100 to 133 all lead to a node that exists, and this leaf at depth 34 is
  // well formed, so depth is the only reason for the chain to fail.
  chain.push_back({134, "<< /Nums [0 << /S /D >>] >>"});

  struct Case {
    const char *what;
    std::string catalog;
    std::vector<std::pair<std::uint32_t, std::string>> objects;
    std::string reason;
  };
  // Each tree breaks one rule, so that the reason reported is certain: the prefix, for example,
  // has 2051 bytes, one above its limit, and the St value is one above the largest 32-bit number.
  const std::vector<Case> cases = {
      {"a kid that refers back to an ancestor", "/PageLabels 50 0 R",
       {{50, "<< /Kids [51 0 R] >>"}, {51, "<< /Kids [50 0 R] >>"}},
       "the number tree repeats a node or contains a cycle"},
      {"kids below depth 32", "/PageLabels 100 0 R", chain, "the number tree is too deep"},
      {"a reference chain that loops", "/PageLabels << /Nums 60 0 R >>",
       {{60, "61 0 R"}, {61, "60 0 R"}},
       "a number tree reference is cyclic or too deeply nested"},
      {"a first number past 32 bits on a numbered range",
       "/PageLabels << /Nums [0 << /S /D /St 4294967296 >>] >>", {},
       "a first number exceeds the supported integer range"},
      {"a raw prefix that is too long",
       fmt::format("/PageLabels << /Nums [0 << /P ({}) >>] >>", std::string(2051, 'p')), {},
       "a raw prefix exceeds 2050 bytes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = pages_with(3, c.catalog, c.objects);
    const auto ranges = labels::checked_ranges(doc);
    ASSERT_FALSE(ranges);
    EXPECT_EQ(ranges.error().message(), std::string(prefix_text) + c.reason);
    // Numbering reads the tree first and changes nothing.
    EXPECT_FALSE(labels::number_pages(doc, 0, 0, LabelStyle::Decimal, "", 1));
    // A failed read must leave the document without any recorded edit.
    EXPECT_TRUE(doc.edits.empty());
  }
}

TEST(LabelsTest, WritingRefusesBadRanges) {
  struct Case {
    const char *what;
    std::vector<LabelRange> ranges;
    std::string message;
  };
  // The limits are checked over the pages of the document, not just at the start of a range. With
  // three pages, a first number of 4294967294 reaches 4294967296 on the last one, one past 32
  // bits. The prefix of 1024 bytes fits alone, but the digit "1" after it makes 1025.
  const std::vector<Case> cases = {
      {"two ranges with one start",
       {{"", 0, 1, LabelStyle::Decimal}, {"", 0, 3, LabelStyle::LowerRoman}},
       std::string(prefix_text) + "range start pages must be unique"},
      {"a first number of 0", {{"", 0, 0, LabelStyle::Decimal}},
       std::string(prefix_text) + "range starts and first numbers must be valid positive PDF integers"},
      {"a prefix of 1024 bytes before a number",
       {{std::string(1024, 'x'), 0, 1, LabelStyle::Decimal}},
       std::string(prefix_text) + "a label exceeds 1024 UTF-8 bytes"},
      {"numbers that pass 32 bits on the last page",
       {{"", 0, 4294967294u, LabelStyle::Decimal}},
       std::string(prefix_text) + "a page number overflows"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = pages_with(3, "");
    const auto done = labels::set_page_label_ranges(doc, c.ranges);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), c.message);
    // The ranges are refused before anything is written.
    EXPECT_TRUE(doc.edits.empty());
  }
  Document doc = pages_with(3, "");
  // A span that ends before it starts is refused. The message counts pages from 1, so index 2 is
  // named as page 3.
  const auto backwards = labels::number_pages(doc, 2, 1, LabelStyle::Decimal, "", 1);
  ASSERT_FALSE(backwards);
  EXPECT_EQ(backwards.error().message(), "page 3 does not exist");
}

// A corpus file's labels: renumbering one span keeps every other page's label, as qpdf reads it.
TEST(LabelsTest, CorpusLabelsAroundASpanStay) {
  auto doc = open_corpus(folvex_testing::corpus_dir() / "qpdf/hybrid-xref.pdf");
  ASSERT_TRUE(doc);
  const auto before = labels::checked_ranges(*doc);
  ASSERT_TRUE(before) << before.error().message();
  ASSERT_TRUE(labels::number_pages(*doc, 3, 5, LabelStyle::UpperLetters, "App-", 1));
  // Read again from the changed document, so the comparison covers both the writing and the
  // reading of the tree.
  const auto after = labels::checked_ranges(*doc);
  ASSERT_TRUE(after);
  // The label text of a page under a list of ranges.
  const auto label_of = [](const std::vector<LabelRange> &ranges, std::size_t page) {
    // Relies on ranges in ascending order of start: the last one that starts at or before the page
    // is in effect. Before the first range, or with no ranges, a page shows its position counted
    // from 1.
    const LabelRange *in_effect = nullptr;
    for (const auto &range : ranges)
      if (range.start <= page)
        in_effect = &range;
    if (!in_effect)
      return std::to_string(page + 1);
    return in_effect->prefix +
           LabelStyle::format(in_effect->style, *LabelRange::number(*in_effect, page));
  };
  // Label texts are compared instead of ranges, because keeping the later labels can take an extra
  // range after the span. Inside it, page - 2 gives 1, 2 and 3 for pages 3 to 5, so the labels are
  // "App-A", "App-B" and "App-C".
  for (std::size_t page = 0; page < 30; ++page) {
    SCOPED_TRACE(page);
    if (page >= 3 && page <= 5)
      EXPECT_EQ(label_of(*after, page), "App-" + LabelStyle::format(LabelStyle::UpperLetters,
                                                                     page - 2));
    else
      EXPECT_EQ(label_of(*after, page), label_of(*before, page));
  }
  folvex_testing::TempDir dir;
  const auto path = save(*doc, dir);
  expect_qpdf_clean(path);
  const json::Value read = qpdf_json(path, "pagelabels");
  ASSERT_TRUE(read.array());
  // Without this flag the loop would pass even if qpdf listed no range at index 3.
  bool found = false;
  for (const auto &entry : *read.array())
    if (entry.find("index")->number() == 3) {
      found = true;
      EXPECT_EQ(text_of(entry.find("label")->find("/P")), "u:App-"); // qpdf marks text strings "u:"
      EXPECT_EQ(text_of(entry.find("label")->find("/S")), "/A");
    }
  EXPECT_TRUE(found);
  // qpdf must see as many ranges as checked_ranges did, so none is lost or added by saving.
  EXPECT_EQ(read.array()->size(), after->size());
}

} // namespace
} // namespace folvex_organize_tests

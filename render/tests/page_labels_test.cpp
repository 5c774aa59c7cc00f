// Page labels of generated files: styles, prefixes and first numbers, and hostile number trees
// that must end with their note and leave the physical page numbers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/render/inspect/inspect.h"

namespace folvex_render::inspect {
namespace {

// A file of `pages` pages (objects 3..) whose catalog (1) carries `catalog_extra`; `objects`
// are added under their numbers (from 1000 up, so they never meet the pages).
std::shared_ptr<const std::vector<std::uint8_t>>
labelled_file(std::size_t pages, const std::string &catalog_extra,
              const std::map<std::uint32_t, std::string> &objects = {}) {
  // A sorted map puts the objects in the file in ascending order and leaves the highest number at
  // its end, where the table size below is read. The catalog, page tree and pages are assigned
  // afterwards, so they replace an entry of `objects` under the same number.
  std::map<std::uint32_t, std::string> all = objects;
  std::string kids;
  for (std::size_t i = 0; i < pages; ++i) {
    kids += fmt::format("{} 0 R ", 3 + i);
    // Pages take 3 up to `pages` + 2, so extra objects at 1000 stay clear of them with up to 997
    // pages. The 4,200-page file below passes no extra objects.
    all[static_cast<std::uint32_t>(3 + i)] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
  }
  all[1] = fmt::format("<< /Type /Catalog /Pages 2 0 R {} >>", catalog_extra);
  all[2] = fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages);
  std::string file = "%PDF-1.7\n";
  std::map<std::uint32_t, std::size_t> offsets;
  for (const auto &[num, body] : all) {
    // The offset is taken before the object is appended, so it points at the first digit of its "N
    // 0 obj" line, as the cross-reference table requires.
    offsets[num] = file.size();
    file += fmt::format("{} 0 obj\n{}\nendobj\n", num, body);
  }
  // /Size is the highest object number plus one. Two pages and an object 1001 give 1002, although
  // only a few of those numbers are used.
  const std::uint32_t size = all.rbegin()->first + 1;
  const std::size_t xref = file.size();
  file += fmt::format("xref\n0 {}\n0000000000 65535 f \n", size);
  // A table entry is found by its position, so numbers without an object still need a row. They
  // get a free entry, and every row is 20 bytes long, which readers rely on to seek.
  for (std::uint32_t n = 1; n < size; ++n) {
    auto hit = offsets.find(n);
    file += hit == offsets.end() ? std::string("0000000000 00000 f \n")
                                 : fmt::format("{:010} 00000 n \n", hit->second);
  }
  file += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", size, xref);
  return std::make_shared<const std::vector<std::uint8_t>>(file.begin(), file.end());
}

std::vector<std::string> labels_of(const DocInfo &info) {
  std::vector<std::string> labels;
  for (const PageInfo &page : info.pages)
    labels.push_back(page.label);
  return labels;
}

// The labels "1", "2" and so on that pages show when their label tree is skipped.
std::vector<std::string> physical(std::size_t pages) {
  std::vector<std::string> labels;
  for (std::size_t i = 1; i <= pages; ++i)
    labels.push_back(std::to_string(i));
  return labels;
}

// A failed inspection is recorded and an empty DocInfo returned, so the caller's comparisons fail
// as well instead of reading a missing value.
DocInfo summary_of(const std::shared_ptr<const std::vector<std::uint8_t>> &bytes) {
  auto info = inspect(bytes, std::nullopt);
  EXPECT_TRUE(info) << info.error().message();
  return info ? *info : DocInfo{};
}

// The full sentence the user sees. Tests compare it exactly, so a change of wording in the
// inspector has to be made here too.
std::string skipped(std::string_view why) {
  return fmt::format("Page labels were skipped: {}; using physical page numbers.", why);
}

TEST(PageLabelsTest, StylesPrefixesAndFirstNumbers) {
  struct Case {
    const char *name;
    std::size_t pages;
    // The inside of the /Nums array: pairs of a zero-based page index and a label dictionary, so a
    // key of 4 starts its range on page 5.
    std::string nums;
    std::vector<std::string> labels;
  };
  // /St is the number of the range's first page. Letters repeat once past z: 26 is z, 27 is aa and
  // 28 is bb. A page before the first range keeps its physical number, so a tree starting at key 1
  // leaves page 1 as "1", and a range with neither style nor prefix does the same for its pages.
  const std::vector<Case> cases = {
      {"roman then decimal",
       10,
       "0 << /S /r >> 4 << /S /D /St 1 >>",
       {"i", "ii", "iii", "iv", "1", "2", "3", "4", "5", "6"}},
      {"prefix and decimal from 8", 3, "0 << /P (A-) /S /D /St 8 >>", {"A-8", "A-9", "A-10"}},
      {"upper letters", 3, "0 << /P (A-) /S /A /St 8 >>", {"A-H", "A-I", "A-J"}},
      {"lower letters", 2, "0 << /P (A-) /S /a /St 8 >>", {"A-h", "A-i"}},
      {"letters past z", 3, "0 << /S /a /St 26 >>", {"z", "aa", "bb"}},
      {"upper roman", 3, "0 << /S /R /St 3 >>", {"III", "IV", "V"}},
      {"prefix without style", 3, "1 << /P (Cover) >>", {"1", "Cover", "Cover"}},
      {"neither prefix nor style", 2, "0 << /St 5 >>", {"1", "2"}},
      {"St 0 counts as 1", 2, "0 << /S /D /St 0 >>", {"1", "2"}},
      {"odd Nums ignores the last entry", 3, "0 << /S /r >> 2", {"i", "ii", "iii"}},
      {"a style of two bytes has no number", 2, "0 << /P (x) /S /DD >>", {"x", "x"}},
      {"a key that is no integer is skipped", 2, "(0) << /S /r >> 1 << /S /A >>", {"1", "A"}},
      {"prefix trimmed and UTF-16 decoded", 1, "0 << /P <FEFF0020004100200000> /S /D >>", {"A1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DocInfo info =
        summary_of(labelled_file(c.pages, fmt::format("/PageLabels << /Nums [{}] >>", c.nums)));
    EXPECT_EQ(labels_of(info), c.labels);
    // The message is built only when the check fails, and then there is a first note to print.
    EXPECT_TRUE(info.notes.empty()) << info.notes.front();
  }
}

TEST(PageLabelsTest, RangesInKidsAndRepeatedStarts) {
  // Two kids, read last kid first: the first kid's range for page 3 is the later one.
  DocInfo info = summary_of(labelled_file(4, "/PageLabels 1000 0 R",
                                          {{1000, "<< /Kids [1001 0 R 1002 0 R] >>"},
                                           {1001, "<< /Nums [0 << /S /D >> 2 << /P (kid1-) >>] >>"},
                                           {1002, "<< /Nums [2 << /P (kid2-) >>] >>"}}));
  EXPECT_EQ(labels_of(info), (std::vector<std::string>{"1", "2", "kid1-", "kid1-"}));
  EXPECT_EQ(info.notes, std::vector<std::string>{
                            "Page labels: a range starts on page 3 twice; the later one is used."});

  // The repeat is now inside one array, where the entry written later wins: page 3 shows "A" from
  // /S /A, not "i" from /S /r.
  DocInfo twice = summary_of(
      labelled_file(3, "/PageLabels << /Nums [0 << /S /D >> 2 << /S /r >> 2 << /S /A >>] >>"));
  EXPECT_EQ(labels_of(twice), (std::vector<std::string>{"1", "2", "A"}));
  EXPECT_EQ(twice.notes,
            std::vector<std::string>{
                "Page labels: a range starts on page 3 twice; the later one is used."});
}

TEST(PageLabelsTest, LabelsLongerThanTheirRoomKeepPhysicalNumbers) {
  // A prefix of 1,020 bytes leaves room for four digits: 9998 and 9999 fit, 10000 does not.
  const std::string prefix(1020, 'p');
  DocInfo info = summary_of(labelled_file(
      4, fmt::format("/PageLabels << /Nums [0 << /P ({}) /S /D /St 9998 >>] >>", prefix)));
  EXPECT_EQ(labels_of(info),
            (std::vector<std::string>{prefix + "9998", prefix + "9999", "3", "4"}));
  // The note names page 1, where the range starts, though page 3 is the first whose label is too
  // long.
  EXPECT_EQ(info.notes, std::vector<std::string>{
                            "Page labels: labels from page 1 exceed 1024 UTF-8 bytes; those "
                            "pages show their physical page numbers."});
}

TEST(PageLabelsTest, HostileTreesEndWithTheirNote) {
  // A chain of single kids from object 1000 down to 1033, with the range in the last node, 33
  // levels below the root: one more than is accepted.
  std::map<std::uint32_t, std::string> deep;
  for (std::uint32_t d = 0; d <= 33; ++d) {
    deep[1000 + d] =
        d == 33 ? "<< /Nums [0 << /S /r >>] >>" : fmt::format("<< /Kids [{} 0 R] >>", 1001 + d);
  }
  // The same chain one level shorter, ending at object 1032. Together the two fix the limit at
  // exactly 32 levels.
  std::map<std::uint32_t, std::string> deep_ok;
  for (std::uint32_t d = 0; d <= 32; ++d) {
    deep_ok[1000 + d] =
        d == 32 ? "<< /Nums [0 << /S /r >>] >>" : fmt::format("<< /Kids [{} 0 R] >>", 1001 + d);
  }
  // The pair for key 0 and 200,000 more make 200,001. Most keys lie far beyond the two pages of
  // the file, yet they count.
  std::string many = "0 << /S /D >> ";
  for (int i = 1; i <= 200000; ++i)
    many += fmt::format("{} << >> ", i);
  // Every entry names the same kid, which is also a repeated node. The expected note is the one
  // about too many entries, so the count has to be noticed before the repeat.
  std::string kids;
  for (int i = 0; i < 200000; ++i)
    kids += "1001 0 R ";

  struct Case {
    const char *name;
    std::string catalog;
    std::map<std::uint32_t, std::string> objects;
    std::string note; // empty: labels apply
  };
  // Object 1500 lies beyond the table, whose last number is 1000 in that case. The raw limit
  // counts bytes before trimming: 2,049 spaces and an x are 2,050 bytes, pass, and trim to "x".
  // The decoded limit is separate: 1,025 letters are well under the raw limit and still too long.
  const std::vector<Case> cases = {
      {"kid refers back to its parent",
       "/PageLabels 1000 0 R",
       {{1000, "<< /Kids [1001 0 R] >>"}, {1001, "<< /Kids [1000 0 R] /Nums [0 << /S /r >>] >>"}},
       skipped("the number tree repeats a node or contains a cycle")},
      {"kids 33 levels deep", "/PageLabels 1000 0 R", deep, skipped("the number tree is too deep")},
      {"kids 32 levels deep", "/PageLabels 1000 0 R", deep_ok, ""},
      {"200,001 pairs",
       fmt::format("/PageLabels << /Nums [{}] >>", many),
       {},
       skipped("the number tree has too many entries")},
      {"200,000 kids",
       fmt::format("/PageLabels << /Kids [{}] >>", kids),
       {{1001, "<< >>"}},
       skipped("the number tree has too many entries")},
      {"missing Nums object",
       "/PageLabels << /Nums 1500 0 R >>",
       {{1000, "null"}},
       skipped("a number tree reference is missing or cyclic")},
      {"raw prefix of 2,051 bytes",
       fmt::format("/PageLabels << /Nums [0 << /P ({}) >>] >>", std::string(2051, 'x')),
       {},
       skipped("a raw prefix exceeds 2050 bytes")},
      {"raw prefix of 2,050 spaces and a letter",
       fmt::format("/PageLabels << /Nums [0 << /P ({}x) >>] >>", std::string(2049, ' ')),
       {},
       ""},
      {"decoded prefix of 1,025 bytes",
       fmt::format("/PageLabels << /Nums [0 << /P ({}) >>] >>", std::string(1025, 'x')),
       {},
       skipped("a decoded prefix exceeds 1024 UTF-8 bytes")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DocInfo info = summary_of(labelled_file(2, c.catalog, c.objects));
    if (c.note.empty()) {
      // The trees that pass give "i", "ii" or "x", "x", so differing from "1", "2" is enough to
      // show that the labels were applied.
      EXPECT_NE(labels_of(info), physical(2));
      EXPECT_TRUE(info.notes.empty());
    } else {
      EXPECT_EQ(labels_of(info), physical(2));
      // Comparing the whole list also rules out a second note beside the expected one.
      EXPECT_EQ(info.notes, std::vector<std::string>{c.note});
    }
  }
}

TEST(PageLabelsTest, AllLabelsTogetherStayWithinFourMebibytes) {
  // 4,200 labels of about 1,000 bytes pass 4 MiB: none is applied.
  const std::string prefix(1000, 'q');
  // The prefixes alone take 4,200 × 1,000 = 4,200,000 bytes, already over the 4,194,304 of 4 MiB.
  DocInfo info = summary_of(
      labelled_file(4200, fmt::format("/PageLabels << /Nums [0 << /P ({}) /S /D >>] >>", prefix)));
  EXPECT_EQ(labels_of(info), physical(4200));
  EXPECT_EQ(info.notes, std::vector<std::string>{skipped("custom labels exceed 4 MiB in total")});

  // 4,000 prefixes and their digits come to 4,014,893 bytes, under the limit, so the last page
  // must carry its custom label.
  DocInfo fits = summary_of(
      labelled_file(4000, fmt::format("/PageLabels << /Nums [0 << /P ({}) /S /D >>] >>", prefix)));
  EXPECT_EQ(fits.pages.back().label, prefix + "4000");
  EXPECT_TRUE(fits.notes.empty());
}

} // namespace
} // namespace folvex_render::inspect

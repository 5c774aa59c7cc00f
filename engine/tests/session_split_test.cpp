// Splitting, extracting and combining open documents through the session: the new files are
// clean for qpdf and hold, page by page, the text of the same pages selected by qpdf itself.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "edit_test_support.h"
#include "session_test_support.h"

namespace folvex_engine {
// Readable failures of the comparisons below.
void PrintTo(const BookmarkSplit &point, std::ostream *out) {
  *out << "(" << point.page << ", \"" << point.title << "\")";
}
} // namespace folvex_engine

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::EditError;
using folvex_engine::Session;
using folvex_organize::import::SplitRule;
using Texts = std::vector<std::string>;

std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.pop_back();
  const auto first = text.find_first_not_of(" \n\r\t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

// pdftotext's text of every page of a file, one entry per page (pages end in a form feed).
Texts page_texts(const std::filesystem::path &file) {
  const auto run = folvex_testing::run_tool({"pdftotext", "-q", file.string(), "-"});
  EXPECT_EQ(run.exit_code, 0) << "pdftotext failed on " << file;
  Texts texts;
  std::size_t at = 0;
  for (std::size_t feed; (feed = run.output.find('\f', at)) != std::string::npos; at = feed + 1)
    texts.push_back(trimmed(run.output.substr(at, feed - at)));
  return texts;
}

// The pages of one of our new files, after qpdf --check finds it clean and pdfinfo counts as
// many pages as pdftotext reads.
Texts checked_texts(const folvex_cos::bytes::Buffer &bytes) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "ours.pdf", bytes);
  const auto check = qpdf_check(bytes);
  EXPECT_EQ(check.exit_code, 0) << check.output;
  auto texts = page_texts(dir / "ours.pdf");
  EXPECT_EQ(pdfinfo_field(bytes, "Pages"), std::to_string(texts.size()));
  return texts;
}

// What qpdf makes of `qpdf --empty --pages FILE RANGE [FILE RANGE …] -- out.pdf`, page by page.
Texts qpdf_selection(const std::vector<std::pair<folvex_cos::bytes::SharedBuffer, std::string>> &sel) {
  folvex_testing::TempDir dir;
  std::vector<std::string> argv = {"qpdf", "--empty", "--pages"};
  for (std::size_t i = 0; i < sel.size(); ++i) {
    const auto file = dir / fmt::format("in{}.pdf", i);
    folvex_testing::write_file(file, *sel[i].first);
    argv.push_back(file.string());
    if (!sel[i].second.empty())
      argv.push_back(sel[i].second);
  }
  argv.insert(argv.end(), {"--", (dir / "out.pdf").string()});
  const auto run = folvex_testing::run_tool(argv);
  EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 3) << "qpdf --empty --pages failed";
  return page_texts(dir / "out.pdf");
}

// The page texts of each file `qpdf --split-pages=n` makes, in page order.
std::vector<Texts> qpdf_split(const folvex_cos::bytes::Buffer &bytes, std::size_t n) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", bytes);
  std::filesystem::create_directory(dir / "out");
  folvex_testing::run_tool({"qpdf", fmt::format("--split-pages={}", n), (dir / "in.pdf").string(),
                            (dir / "out" / "part.pdf").string()});
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::directory_iterator(dir / "out"))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end()); // part-01-02.pdf, part-03-04.pdf, …
  std::vector<Texts> parts;
  for (const auto &file : files)
    parts.push_back(page_texts(file));
  return parts;
}

std::vector<std::pair<std::size_t, std::size_t>> ranges_of(const std::vector<folvex_engine::SplitPart> &parts) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const auto &part : parts)
    ranges.emplace_back(part.first, part.last);
  return ranges;
}

// Every part is a clean file holding the pages qpdf selects for its range.
void expect_parts_as_qpdf(const folvex_cos::bytes::SharedBuffer &source,
                          const std::vector<folvex_engine::SplitPart> &parts) {
  for (const auto &part : parts) {
    SCOPED_TRACE(fmt::format("part {}-{}", part.first, part.last));
    EXPECT_EQ(checked_texts(*part.bytes),
              qpdf_selection({{source, fmt::format("{}-{}", part.first, part.last)}}));
  }
}

TEST(SessionSplit, CutListsAndEveryNPagesGiveQpdfsPages) {
  const auto potatoes = corpus_file("qpdf/enc-base.pdf"); // 30 pages, "Potato 0" …
  const auto lin9 = corpus_file("qpdf/lin9.pdf");          // 5 pages
  Session session;
  const DocId id = open_bytes(session, lin9);
  using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
  const struct {
    SplitRule rule;
    Ranges ranges;
  } cases[] = {
      {SplitRule::at({0, 3, 3, 99}), {{1, 3}, {4, 5}}},
      {SplitRule::at({4, 1}), {{1, 1}, {2, 4}, {5, 5}}},
      {SplitRule::at({}), {{1, 5}}},
      {SplitRule::every_n(1), {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {SplitRule::every_n(0), {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {SplitRule::every_n(2), {{1, 2}, {3, 4}, {5, 5}}},
      {SplitRule::every_n(9), {{1, 5}}},
  };
  for (const auto &c : cases) {
    const auto parts = session.split(id, c.rule);
    ASSERT_TRUE(parts.has_value()) << parts.error().message();
    EXPECT_EQ(ranges_of(*parts), c.ranges);
  }
  expect_parts_as_qpdf(lin9, *session.split(id, SplitRule::at({0, 3, 3, 99})));

  // Every 7 pages of a 30-page file: the same files as qpdf --split-pages=7.
  const DocId big = open_bytes(session, potatoes);
  const auto sevens = session.split(big, SplitRule::every_n(7));
  ASSERT_TRUE(sevens.has_value()) << sevens.error().message();
  const auto theirs = qpdf_split(*potatoes, 7);
  ASSERT_EQ(sevens->size(), theirs.size());
  ASSERT_EQ(theirs.size(), 5u);
  for (std::size_t i = 0; i < theirs.size(); ++i)
    EXPECT_EQ(checked_texts(*(*sevens)[i].bytes), theirs[i]) << "part " << i;
  EXPECT_EQ(theirs[4], (Texts{"Potato 28", "Potato 29"}));
}

TEST(SessionSplit, BySizeCutsBeforeThePageThatWouldPassTheLimit) {
  const auto lin9 = corpus_file("qpdf/lin9.pdf");
  Session session;
  const DocId id = open_bytes(session, lin9);
  const auto tiny = session.split_by_size(id, 1);
  ASSERT_TRUE(tiny.has_value()) << tiny.error().message();
  EXPECT_EQ(ranges_of(*tiny),
            (std::vector<std::pair<std::size_t, std::size_t>>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  expect_parts_as_qpdf(lin9, *tiny);
  const auto whole = session.split_by_size(id, 1u << 30);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(ranges_of(*whole), (std::vector<std::pair<std::size_t, std::size_t>>{{1, 5}}));

  // A limit just above two one-page files puts two pages in each part (the pages are alike).
  std::uint64_t largest = 0;
  for (const auto &part : *tiny)
    largest = std::max<std::uint64_t>(largest, part.bytes->size());
  const auto pairs = session.split_by_size(id, 2 * largest);
  ASSERT_TRUE(pairs.has_value());
  EXPECT_EQ(ranges_of(*pairs),
            (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {3, 4}, {5, 5}}));
}

// Three pages whose bookmarks A, B and C point to pages 3, 1 and 3.
std::string three_bookmarks_pdf() {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
  };
  for (int i = 0; i < 3; ++i)
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  bodies.push_back("<< /Type /Outlines /First 7 0 R /Last 9 0 R /Count 3 >>");
  bodies.push_back("<< /Title (A) /Parent 6 0 R /Next 8 0 R /Dest [5 0 R /Fit] >>");
  bodies.push_back("<< /Title (B) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /Dest [3 0 R /Fit] >>");
  bodies.push_back("<< /Title (C) /Parent 6 0 R /Prev 8 0 R /Dest [5 0 R /Fit] >>");
  return make_pdf(bodies);
}

TEST(SessionSplit, BookmarkSplitPointsAndSplittingAtThem) {
  using folvex_engine::BookmarkSplit;
  Session session;
  const DocId small = open_bytes(session, buffer_of(three_bookmarks_pdf()));
  EXPECT_EQ(session.bookmark_splits(small), (std::vector<BookmarkSplit>{{0, "B"}, {2, "A"}}));
  EXPECT_TRUE(session.bookmark_splits(DocId{small.value + 1000}).empty());
  // Without the object layer the document summary's bookmarks are read; no new files then.
  {
    Session read_only;
    const DocId id = open_bytes(read_only, buffer_of(three_bookmarks_pdf()));
    auto &record = *read_only.find(id);
    record.editor.reset();
    record.read_only_reason = "the cross-reference table is damaged";
    EXPECT_EQ(read_only.bookmark_splits(id), (std::vector<BookmarkSplit>{{0, "B"}, {2, "A"}}));
    EXPECT_EQ(read_only.split(id, SplitRule::every_n(1)).error().message(),
              "this document can't be edited: the cross-reference table is damaged");
    const std::size_t first[] = {0};
    EXPECT_EQ(read_only.extract(id, first).error().kind, EditError::Kind::NotEditable);
  }

  // Nested bookmarks count too; qpdf --json lists this file's eleven, two of them on page 13.
  const auto potatoes = corpus_file("qpdf/enc-base.pdf");
  const DocId id = open_bytes(session, potatoes);
  const auto points = session.bookmark_splits(id);
  const std::vector<BookmarkSplit> expected = {
      {0, "Trepsicle 1.2.2 -> 0: /XYZ null null null"},
      {1, "Trepsichord 1.2.1 -> 1: /FitR 66 714 180 770"},
      {5, "Isis 1 -> 5: /XYZ null null null"},
      {11, "Amanda 1.1 -> 11: /Fit"},
      {12, "Isosicle 1.1.1 -> 12: /FitV 100"},
      {13, "Sandy 1.2 -> 13: /FitH 792"},
      {15, "Trepak 2 -> 15: /XYZ 66 756 3"},
      {18, "Isosicle 1.1.1.1 -> 18: /XYZ null null null"},
      {19, "Isosicle 1.1.1.2 -> 19: /XYZ null null null"},
      {22, "Isosicle 1.1.2.1 -> 22: /XYZ null null null"},
  };
  EXPECT_EQ(points, expected);
  std::vector<std::size_t> cuts;
  for (const auto &point : points)
    cuts.push_back(point.page);
  const auto parts = session.split(id, SplitRule::at(cuts));
  ASSERT_TRUE(parts.has_value()) << parts.error().message();
  EXPECT_EQ(ranges_of(*parts), (std::vector<std::pair<std::size_t, std::size_t>>{
                                   {1, 1}, {2, 5}, {6, 11}, {12, 12}, {13, 13}, {14, 15},
                                   {16, 18}, {19, 19}, {20, 22}, {23, 30}}));
  expect_parts_as_qpdf(potatoes, *parts);
}

TEST(SessionSplit, ExtractTakesPagesInTheGivenOrder) {
  const auto potatoes = corpus_file("qpdf/enc-base.pdf");
  Session session;
  const DocId id = open_bytes(session, potatoes);
  const std::size_t chosen[] = {29, 0, 7, 7};
  const auto extracted = session.extract(id, chosen);
  ASSERT_TRUE(extracted.has_value()) << extracted.error().message();
  EXPECT_EQ(checked_texts(**extracted), qpdf_selection({{potatoes, "30,1,8,8"}}));
  const std::size_t past[] = {30};
  EXPECT_EQ(session.extract(id, past).error().kind, EditError::Kind::Organize);
  EXPECT_EQ(session.extract(DocId{id.value + 1000}, chosen).error(), EditError::no_such_document());
}

TEST(SessionSplit, RestrictedDocumentsRefuseNewFiles) {
  Session session;
  // Opened with the user password: neither changing nor assembling is allowed.
  const DocId locked = open_bytes(session, qpdf_encrypted(one_page_pdf(), "--modify=none"), "u");
  const std::size_t first[] = {0};
  const auto split = session.split(locked, SplitRule::every_n(1));
  ASSERT_FALSE(split.has_value());
  EXPECT_EQ(split.error().message(),
            "the document's security settings don't allow splitting the document; open it with "
            "the owner password to make this change");
  EXPECT_EQ(session.split_by_size(locked, 100).error(), split.error());
  EXPECT_EQ(session.extract(locked, first).error(), EditError::not_permitted("extracting pages"));
  // Assembling alone is enough; the owner password gives every right.
  const DocId assemble =
      open_bytes(session, qpdf_encrypted(one_page_pdf(), "--modify=assembly"), "u");
  EXPECT_TRUE(session.extract(assemble, first).has_value());
  const DocId owner = open_bytes(session, qpdf_encrypted(one_page_pdf(), "--modify=none"), "o");
  EXPECT_TRUE(session.split(owner, SplitRule::every_n(1)).has_value());
}

TEST(SessionSplit, CombineGroupsPartsAndOpensEachKeyOnce) {
  const auto lin9 = corpus_file("qpdf/lin9.pdf");
  const auto potatoes = corpus_file("qpdf/enc-base.pdf");
  // Equal keys share one opening; blank ranges take every page.
  const std::vector<folvex_engine::CombinePart> parts = {
      {"lin9", lin9, ""}, {"potatoes", potatoes, " \t "}, {"lin9 again", lin9, ""}};
  const std::vector<std::uint64_t> keys = {7, 8, 7};
  const auto combined = Session::combine_grouped(parts, keys, {});
  ASSERT_TRUE(combined.has_value()) << combined.error().message();
  EXPECT_EQ(checked_texts(**combined), qpdf_selection({{lin9, ""}, {potatoes, ""}, {lin9, ""}}));
  // Without keys each part is opened by itself, with the same pages.
  const auto unkeyed = Session::combine_grouped(parts, {}, {});
  ASSERT_TRUE(unkeyed.has_value()) << unkeyed.error().message();
  EXPECT_EQ(checked_texts(**unkeyed).size(), 40u);

  // Ranges take their pages in the order typed; a range that cannot be read names the part.
  const std::vector<folvex_engine::CombinePart> ranged = {{"lin9", lin9, "2-1"},
                                                          {"potatoes", potatoes, "1-2"}};
  const auto taken = Session::combine_grouped(ranged, {}, {});
  ASSERT_TRUE(taken.has_value()) << taken.error().message();
  EXPECT_EQ(checked_texts(**taken),
            qpdf_selection({{lin9, "2-1"}, {potatoes, "1-2"}}));
  const std::vector<folvex_engine::CombinePart> bad = {{"lin9", lin9, ""},
                                                       {"potatoes", potatoes, "1-99"}};
  const auto refused = Session::combine_grouped(bad, {}, {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, EditError::Kind::Compose);
  EXPECT_EQ(refused.error().message(), "potatoes: page 99 is out of range (1\u201330)");
}

TEST(SessionSplit, CombineOpensLockedPartsWithTheirPasswords) {
  const auto lin9 = corpus_file("qpdf/lin9.pdf");
  const auto locked = qpdf_encrypted(one_page_pdf(), ""); // user password "u"
  const std::vector<folvex_engine::CombinePart> parts = {{"locked.pdf", locked, ""},
                                                         {"lin9", lin9, ""}};
  // The password list is shorter than the parts: the second part has none.
  const std::vector<std::optional<std::string>> right = {"u"};
  const auto combined = Session::combine_grouped(parts, {}, right);
  ASSERT_TRUE(combined.has_value()) << combined.error().message();
  EXPECT_EQ(checked_texts(**combined), (Texts{"Hello", "Potato 1", "Potato 2", "Potato 3", "Potato 4", "Potato 5"}));
  const std::vector<std::optional<std::string>> wrong = {"nope"};
  const auto failed = Session::combine_grouped(parts, {}, wrong);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, EditError::Kind::SourceUnusable);
  EXPECT_EQ(failed.error().message(), "couldn't use locked.pdf: the password is wrong");
}

} // namespace
} // namespace folvex_engine_tests

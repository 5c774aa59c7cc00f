// Bookmarks: titles, levels, targets and open state against mutool on real and generated files;
// the walk's limits on depth, size and cycles.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/testing/testing.h"
#include "summary_fixture.h"

namespace {

using folvex_render::inspect::DestView;
using folvex_render::inspect::DocInfo;
using folvex_render::inspect::OutlineItem;
using folvex_render_tests::Doc;
using folvex_render_tests::summarise;

struct Line {
  std::size_t depth = 0;
  std::string title;
  std::optional<std::uint64_t> page; // zero-based
  bool open = false;
  bool has_children = false;
  bool operator==(const Line &) const = default;
};

void PrintTo(const Line &l, std::ostream *os) {
  *os << fmt::format("{{depth {} \"{}\" page {} open {} children {}}}", l.depth, l.title,
                     l.page ? std::to_string(*l.page) : "-", l.open, l.has_children);
}

void flatten(const std::vector<OutlineItem> &items, std::size_t depth, std::vector<Line> &out) {
  for (const OutlineItem &item : items) {
    out.push_back({depth, item.title, item.page, item.open && !item.children.empty(),
                   !item.children.empty()});
    flatten(item.children, depth + 1, out);
  }
}

std::vector<Line> flatten(const DocInfo &info) {
  std::vector<Line> out;
  flatten(info.outline, 0, out);
  return out;
}

// mutool's outline listing: a mark (- open, + closed, | no children), one tab per level, the
// quoted title, a tab and the target ("#page=N..." one-based, or nothing).
std::vector<Line> mutool_outline(const std::filesystem::path &file,
                                 const std::optional<std::string> &password = {}) {
  std::vector<std::string> argv{"mutool", "show"};
  if (password)
    argv.insert(argv.end(), {"-p", *password});
  argv.insert(argv.end(), {file.string(), "outline"});
  auto result = folvex_testing::run_tool(argv);
  EXPECT_EQ(result.exit_code, 0) << file;
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < result.output.size()) {
    std::size_t end = result.output.find('\n', at);
    if (end == std::string::npos)
      end = result.output.size();
    std::string_view line(result.output.data() + at, end - at);
    at = end + 1;
    if (line.empty())
      continue;
    Line l;
    const char mark = line[0];
    l.open = mark == '-';
    l.has_children = mark != '|';
    std::size_t i = 1;
    while (i < line.size() && line[i] == '\t')
      ++i;
    l.depth = i - 2;
    const std::size_t close = line.rfind("\"\t");
    l.title = std::string(line.substr(i + 1, close - i - 1));
    const std::string_view target = line.substr(close + 2);
    if (target.starts_with("#page=")) {
      l.page = std::stoull(std::string(target.substr(6))) - 1;
    }
    lines.push_back(l);
  }
  return lines;
}

TEST(SummaryOutline, MatchesMutoolOnCorpusFiles) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  struct Case {
    const char *file;
    std::optional<std::string> password;
  };
  const Case cases[] = {
      {"qpdf/lin1.pdf", {}},
      {"qpdf/hybrid-xref.pdf", {}},
      {"qpdf/V4-aes.pdf", {}},
      {"qpdf/enc-R3,V2,U=view,O=view.pdf", "view"},
      {"qpdf/enc-XI-R6,V5,U=view,O=master.pdf", "master"},
      {"qpdf/lin5.pdf", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = folvex_testing::corpus_dir() / c.file;
    const auto bytes = folvex_testing::read_file(path);
    auto info = summarise(std::string(bytes.begin(), bytes.end()), c.password);
    const auto expected = mutool_outline(path, c.password);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(flatten(info), expected);
    EXPECT_FALSE(info.outline_truncated);
  }
}

// A chain of outline items, each the only child of the one before, `levels` deep.
std::string deep_outline(std::size_t levels) {
  Doc doc;
  doc.catalog_extra = "/Outlines 10 0 R";
  doc.objects.emplace_back(10, "<< /Type /Outlines /First 11 0 R /Count 1 >>");
  for (std::size_t i = 0; i < levels; ++i) {
    const std::uint32_t id = 11 + static_cast<std::uint32_t>(i);
    std::string kids = i + 1 < levels ? fmt::format("/First {0} 0 R /Last {0} 0 R /Count 1", id + 1)
                                      : std::string();
    doc.objects.emplace_back(
        id, fmt::format("<< /Title (Level {}) /Parent {} 0 R /Dest [3 0 R /Fit] {} >>", i, id - 1,
                        kids));
  }
  return doc.text();
}

// `count` top-level siblings, each going to the first page.
std::string wide_outline(std::size_t count) {
  Doc doc;
  doc.catalog_extra = "/Outlines 10 0 R";
  doc.objects.emplace_back(
      10,
      fmt::format("<< /Type /Outlines /First 11 0 R /Last {} 0 R /Count {} >>", 10 + count, count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t id = 11 + static_cast<std::uint32_t>(i);
    std::string links =
        fmt::format("/Parent 10 0 R{}{}", i > 0 ? fmt::format(" /Prev {} 0 R", id - 1) : "",
                    i + 1 < count ? fmt::format(" /Next {} 0 R", id + 1) : "");
    doc.objects.emplace_back(
        id, fmt::format("<< /Title (Item {}) {} /Dest [3 0 R /XYZ 0 792 0] >>", i, links));
  }
  return doc.text();
}

TEST(SummaryOutline, DeepAndWideOutlinesAreCutAtTheirLimitsAsMutoolListsThem) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  struct Case {
    const char *what;
    std::string file;
    std::size_t kept;
  };
  const Case cases[] = {
      {"40 levels keep depths 0 to 32", deep_outline(40), 33},
      {"10,001 siblings keep 10,000", wide_outline(10'001), 10'000},
  };
  folvex_testing::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "outline.pdf";
    folvex_testing::write_file(path, c.file);
    auto expected = mutool_outline(path);
    ASSERT_GT(expected.size(), c.kept);
    expected.resize(c.kept);
    auto info = summarise(c.file);
    auto got = flatten(info);
    // The last kept level has its children cut, so it shows as a leaf.
    if (c.kept == 33)
      expected.back().has_children = expected.back().open = false;
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(info.outline_truncated);
  }
}

TEST(SummaryOutline, WalkEdgeCases) {
  Doc doc;
  doc.page_extra = {"", ""};
  doc.catalog_extra = "/Outlines 10 0 R";
  // 11 → 12 → 13 → back to 12: every item listed once, no truncation.
  doc.objects = {
      {10, "<< /First 11 0 R >>"},
      {11,
       "<< /Title (  First  ) /Next 12 0 R /Dest /missing /A << /S /GoTo /D [4 0 R /FitH 500] >> "
       "/Count -3 /First 20 0 R >>"},
      {12, "<< /Next 13 0 R /Count 2 /First 21 0 R >>"},
      {13, "<< /Title <FEFF004C0061007300740000> /Next 12 0 R /A << /S /URI /URI (http://x) >> >>"},
      {20, "<< /Title (Child) /Dest [3 0 R /XYZ 10 20 2] >>"},
      {21, "<< /Title (Other child) /Dest [7 /Fit] >>"},
  };
  auto info = summarise(doc.text());
  EXPECT_FALSE(info.outline_truncated);
  ASSERT_EQ(info.outline.size(), 3u);
  const OutlineItem &first = info.outline[0];
  EXPECT_EQ(first.title, "First");
  EXPECT_EQ(first.page, std::optional<std::uint64_t>(1)) << "the GoTo's D stands in for a bad Dest";
  EXPECT_EQ(first.view, (DestView{DestView::FitH{500.0f}}));
  EXPECT_FALSE(first.open) << "Count -3 is closed";
  ASSERT_EQ(first.children.size(), 1u);
  EXPECT_EQ(first.children[0].page, std::optional<std::uint64_t>(0));
  EXPECT_EQ(first.children[0].view, (DestView{DestView::Xyz{10.0f, 20.0f, 2.0f}}));

  const OutlineItem &untitled = info.outline[1];
  EXPECT_EQ(untitled.title, "");
  EXPECT_TRUE(untitled.open);
  ASSERT_EQ(untitled.children.size(), 1u);
  EXPECT_EQ(untitled.children[0].page, std::nullopt) << "page 7 of a two-page file is no page";
  EXPECT_EQ(untitled.children[0].view, DestView{});

  EXPECT_EQ(info.outline[2].title, "Last");
  EXPECT_EQ(info.outline[2].page, std::nullopt);
  EXPECT_FALSE(info.outline[2].open) << "no Count";
}

} // namespace

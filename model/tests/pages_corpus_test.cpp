// The page boxes and rotation of every corpus page agree with what poppler's pdfinfo reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "folvex/testing/testing.h"
#include "pages_test_support.h"

namespace folvex_model_tests {
namespace {

namespace fs = std::filesystem;
namespace pages = folvex_model::pages;

struct InfoPage {
  int rotation = 0;
  // A box stays empty when pdfinfo printed no line for it, and the comparison then fails instead
  // of using a made-up box.
  std::optional<pages::Rect> media;
  std::optional<pages::Rect> crop;
};

struct Info {
  int exit_code = -1;
  // Empty until a "Pages:" line is read. An empty optional equals no number, so a file without
  // that line is skipped.
  std::optional<std::size_t> count;
  bool complaints = false; // poppler reported damage it worked around
  std::map<int, InfoPage> pages;
};

Info pdfinfo(const fs::path &pdf, std::size_t last_page) {
  // The shell's 2>&1 puts poppler's complaints into the same text as the page lines. pdfinfo
  // numbers pages from 1, so an empty listing still asks for page 1.
  const auto result = folvex_testing::run_tool(
      {"sh", "-c",
       fmt::format("pdfinfo -box -f 1 -l {} {} 2>&1", std::max<std::size_t>(last_page, 1),
                   folvex_testing::shell_quote(pdf.string()))});
  Info info;
  info.exit_code = result.exit_code;
  std::istringstream lines(result.output);
  std::string line;
  // A blank in a sscanf format matches any run of blanks, so column padding does not matter. The
  // result counts the converted fields, so a line is taken only when all of them were read.
  while (std::getline(lines, line)) {
    int page = 0;
    unsigned long count = 0;
    // Fifteen letters at most, as the format below limits them, plus the closing zero.
    char box[16] = {};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int rotation = 0;
    if (line.starts_with("Syntax Error") || line.starts_with("Syntax Warning") ||
        line.starts_with("Internal Error")) {
      info.complaints = true;
    } else if (std::sscanf(line.c_str(), "Pages: %lu", &count) == 1) {
      info.count = count;
    } else if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotation) == 2) {
      // Box lines also start with "Page" and a number, but convert only one field here and fall
      // through to the next pattern. A line such as "Page 1 size: 612 x 792 pts" stops there at
      // the "x" after three fields and is ignored.
      info.pages[page].rotation = rotation;
    } else if (std::sscanf(line.c_str(), "Page %d %15[A-Za-z]: %lf %lf %lf %lf", &page, box, &x0,
                           &y0, &x1, &y1) == 6) {
      const pages::Rect rect{x0, y0, x1, y1};
      if (std::string_view(box) == "MediaBox")
        info.pages[page].media = rect;
      if (std::string_view(box) == "CropBox")
        info.pages[page].crop = rect;
    }
  }
  return info;
}

// pdfinfo prints two decimals.
bool near(const pages::Rect &a, const pages::Rect &b) {
  // Rounding to two decimals moves a value by up to 0.005, and the limit leaves a little room for
  // floating point: 612.004 is printed as 612.00 and still agrees.
  return std::abs(a.x0 - b.x0) < 0.006 && std::abs(a.y0 - b.y0) < 0.006 &&
         std::abs(a.x1 - b.x1) < 0.006 && std::abs(a.y1 - b.y1) < 0.006;
}

std::string text(const pages::Rect &r) {
  return fmt::format("[{} {} {} {}]", r.x0, r.y0, r.x1, r.y1);
}

TEST(PageCorpusTest, BoxesAndRotationMatchPdfinfo) {
  folvex_testing::require_tool("pdfinfo");
  std::size_t compared_pages = 0;
  for (const auto &path : folvex_testing::corpus_pdfs()) {
    SCOPED_TRACE(path.string());
    const auto bytes = folvex_testing::read_file(path);
    auto doc =
        Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(bytes),
                                         std::nullopt, folvex_cos::document::max_stream_limit);
    if (!doc)
      continue;
    // The listing comes first because its length tells pdfinfo how many pages to print.
    const auto list = pages::pages(*doc);
    const Info info = pdfinfo(path, list.size());
    // Damaged files are repaired differently by each reader; only files poppler reads cleanly,
    // to the same pages, are compared.
    if (info.exit_code != 0 || info.complaints || info.count != list.size())
      continue;
    for (std::size_t i = 0; i < list.size(); ++i) {
      SCOPED_TRACE(fmt::format("page {}", i + 1));
      const auto found = info.pages.find(static_cast<int>(i + 1));
      // Guards the dereference below. A failed ASSERT leaves the whole test, so later corpus files
      // are not compared.
      ASSERT_NE(found, info.pages.end());
      const InfoPage &expected = found->second;
      EXPECT_EQ(list[i].rotation(*doc), expected.rotation);
      ASSERT_TRUE(expected.media && expected.crop);
      // The listed dictionary already carries an inherited /MediaBox, so no parent is looked up; a
      // missing or malformed one becomes the default box.
      const pages::Rect media =
          pages::rect(*doc, list[i].dict.get("MediaBox")).value_or(pages::default_media_box);
      EXPECT_TRUE(near(media, *expected.media)) << text(media) << " vs " << text(*expected.media);
      const pages::Rect crop = list[i].crop(*doc);
      EXPECT_TRUE(near(crop, *expected.crop)) << text(crop) << " vs " << text(*expected.crop);
      ++compared_pages;
    }
  }
  // Most of the corpus is readable by both; a comparison that found nothing to compare is broken.
  EXPECT_GT(compared_pages, 100u);
}

// One page looked up by its index is the page of the whole listing, in every corpus file.
TEST(PageCorpusTest, PageAtAgreesWithTheListing) {
  std::size_t compared = 0;
  for (const auto &path : folvex_testing::corpus_pdfs()) {
    SCOPED_TRACE(path.string());
    auto doc = Document::open_with_stream_limit(
        std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path)),
        std::nullopt, folvex_cos::document::max_stream_limit);
    if (!doc)
      continue;
    const auto list = pages::pages(*doc);
    // At most the first 50 pages of a file are looked up singly.
    for (std::size_t i = 0; i < list.size() && i < 50; ++i) {
      const auto one = pages::page_at(*doc, i);
      ASSERT_TRUE(one) << "page " << i + 1;
      EXPECT_EQ(one->id, list[i].id);
      EXPECT_EQ(one->dict, list[i].dict);
      ++compared;
    }
    // The first index past the end gives nothing; for a file without pages that is index 0.
    EXPECT_FALSE(pages::page_at(*doc, list.size()));
  }
  // Without this the test would also pass when no file opened.
  EXPECT_GT(compared, 100u);
}

} // namespace
} // namespace folvex_model_tests

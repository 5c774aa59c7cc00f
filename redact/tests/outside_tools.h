/*
 * Lets a test judge a redacted page by what other programs read and show. File bytes can go
 * through redact_first_page, whose result goes straight to draw or, once saved, to words. Failures
 * are recorded with non-fatal expectations, so a helper carries on or returns something empty and
 * the calling test keeps running. Boxes from words are in points and images from draw in pixels;
 * the two scales agree at 72 dpi.
 */
#pragma once
// The outside tools' view of a page for the interpreter's tests: pdftotext's word boxes, mutool's
// grey drawing, and a whole file's first page run through the interpreter and saved.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/model/pages.h"
#include "folvex/redact/interp.h"
#include "folvex/testing/testing.h"

namespace folvex_redact::test {

struct Word {
  std::string text;
  double x0, y0, x1, y1; // pdftotext's box: y downwards from the top of the page
};

inline std::vector<Word> words(const std::filesystem::path &pdf) {
  const auto out = folvex_testing::run_tool({"pdftotext", "-bbox", pdf.string(), "-"});
  EXPECT_EQ(out.exit_code, 0);
  std::vector<Word> found;
  // The text group stops at the next "<" and is kept as written in the markup, so an ampersand on
  // the page arrives as "&amp;".
  static const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)")re"
                               R"re( yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(out.output.begin(), out.output.end(), word);
       it != std::sregex_iterator(); ++it) {
    const auto &m = *it;
    found.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return found;
}

// A grey image as mutool draws a page.
struct Gray {
  std::size_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  // Rows are stored one after another from the top: with width 200, the pixel (3, 2) is at 2 * 200
  // + 3 = 403. Needs x < width and y < height, so an empty image has no valid position.
  std::uint8_t at(std::size_t x, std::size_t y) const { return pixels[y * width + x]; }
};

inline Gray draw(const std::string &pdf, int dpi = 72) {
  // The process id keeps test programs running at once apart; calls within one process reuse the
  // same name.
  const auto dir =
      std::filesystem::temp_directory_path() / ("redact-draw-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  folvex_testing::write_file(dir / "page.pdf", pdf);
  const auto out = folvex_testing::run_tool({"mutool", "draw", "-q", "-r", std::to_string(dpi),
                                             "-c", "gray", "-o", (dir / "page.pgm").string(),
                                             (dir / "page.pdf").string(), "1"});
  EXPECT_EQ(out.exit_code, 0);
  const auto bytes = folvex_testing::read_file(dir / "page.pgm");
  std::filesystem::remove_all(dir);
  Gray g;
  // "P5\n<w> <h>\n255\n" then the samples.
  std::string header(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64));
  std::size_t w = 0, h = 0, max = 0;
  int used = 0;
  // %n stores the characters read so far and is not counted in the result, so 3 means that all
  // three numbers were found.
  if (std::sscanf(header.c_str(), "P5 %zu %zu %zu%n", &w, &h, &max, &used) != 3)
    return g;
  // One whitespace byte follows the maximum: for "P5\n200 100\n255\n", used is 14 and the samples
  // start at 15.
  const std::size_t start = static_cast<std::size_t>(used) + 1;
  // A file cut short gives an empty image, not a partly filled one.
  if (bytes.size() < start + w * h)
    return g;
  g.width = w;
  g.height = h;
  g.pixels.assign(bytes.begin() + start, bytes.begin() + start + w * h);
  return g;
}

// The file with its first page's only content stream rewritten by the interpreter under the
// marks; empty (after a failed expectation) when that cannot be done.
inline std::string redact_first_page(const std::vector<std::uint8_t> &file,
                                     const std::vector<Rect> &rects, RedactStats &stats) {
  using folvex_cos::document::Document;
  using folvex_cos::object::Object;
  using folvex_cos::object::Stream;
  auto opened =
      Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(file),
                                       std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(opened);
  if (!opened)
    return {};
  Document &doc = *opened;
  const auto pages = folvex_model::pages::pages(doc);
  EXPECT_EQ(pages.size(), 1u);
  const auto contents = pages.empty() ? std::nullopt : pages[0].dict.reference("Contents");
  EXPECT_TRUE(contents);
  if (!contents)
    return {};
  const auto content_object = doc.get(contents->num);
  const Stream *content = content_object->as_stream();
  EXPECT_TRUE(content);
  if (!content)
    return {};
  interp::Scope scope{.rects = rects, .stats = stats};
  auto data = interp::decode(*content, scope.budget);
  EXPECT_TRUE(data);
  if (!data)
    return {};
  const auto resources = doc.resolve(*pages[0].dict.get("Resources"));
  const auto rewrite =
      interp::process(doc, scope, std::span(&*data, 1), *resources->as_dict(), interp::Matrix{});
  EXPECT_TRUE(rewrite.streams[0]);
  if (!rewrite.streams[0])
    return {};
  // Keeping the number and generation leaves the page's Contents reference pointing at the
  // rewritten stream.
  doc.set(contents->num, contents->gen, Object(Stream::flate({}, *rewrite.streams[0])));
  const auto saved = folvex_cos::writer::write_full(doc, {});
  EXPECT_TRUE(saved);
  return saved ? std::string(saved->begin(), saved->end()) : std::string();
}

} // namespace folvex_redact::test

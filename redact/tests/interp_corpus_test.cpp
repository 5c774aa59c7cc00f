// The content interpreter over the pages of the corpus, made by other people's tools: it never
// fails, and walking what it wrote finds nothing left under the marks.
#include <gtest/gtest.h>

#include "folvex/cos/document.h"
#include "folvex/model/pages.h"
#include "folvex/redact/interp.h"
#include "folvex/testing/testing.h"

namespace folvex_redact::corpus_test {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// The decoded content streams of a page; none when one can't be decoded.
std::optional<std::vector<interp::Buffer>> contents(const Document &doc, const Dict &page,
                                                    interp::Budget &budget) {
  // Two outcomes stay apart: an empty vector is a page without content, which still goes through
  // the interpreter, while nullopt makes the caller skip the page.
  std::vector<interp::Buffer> out;
  const Object *value = page.get("Contents");
  if (!value)
    return out;
  const auto resolved = doc.resolve(*value);
  std::vector<Object> entries;
  // /Contents may be one stream or an array of them. The single case pushes the unresolved value,
  // so the loop below resolves both kinds the same way.
  if (const auto *list = resolved->as_array())
    entries = *list;
  else
    entries.push_back(*value);
  for (const Object &entry : entries) {
    const auto object = doc.resolve(entry);
    const auto *stream = object->as_stream();
    if (!stream)
      return std::nullopt;
    // Decoding draws on the budget of the scope that the caller then hands to the interpreter, so
    // both share one allowance.
    auto data = interp::decode(*stream, budget);
    if (!data)
      return std::nullopt;
    out.push_back(std::move(*data));
  }
  return out;
}

TEST(InterpCorpus, RewrittenPagesHoldNothingUnderTheMarks) {
  constexpr std::size_t pages_per_file = 4; // enough to meet each file's kinds of content
  std::size_t walked = 0, changed = 0;
  for (const auto &path : folvex_testing::corpus_pdfs()) {
    SCOPED_TRACE(path.string());
    const auto bytes =
        std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path));
    auto opened = Document::open_with_stream_limit(bytes, std::nullopt,
                                                   folvex_cos::document::max_stream_limit);
    if (!opened)
      continue;
    Document &doc = *opened;
    const auto pages = folvex_model::pages::pages(doc);
    for (std::size_t p = 0; p < pages.size() && p < pages_per_file; ++p) {
      SCOPED_TRACE(p);
      const auto crop = pages[p].crop(doc);
      // With a crop box of 0 0 612 792, the band spans the full width from y 316.8 to 475.2, and
      // the corner is 183.6 wide and 158.4 high.
      const double w = crop.x1 - crop.x0, h = crop.y1 - crop.y0;
      // A band across the middle and a corner.
      const std::vector<Rect> rects = {{crop.x0, crop.y0 + 0.4 * h, crop.x1, crop.y0 + 0.6 * h},
                                       {crop.x0, crop.y0, crop.x0 + 0.3 * w, crop.y0 + 0.2 * h}};
      RedactStats stats;
      interp::Scope scope{.rects = rects, .stats = stats};
      auto data = contents(doc, pages[p].dict, scope.budget);
      if (!data)
        continue;
      Dict resources;
      if (const Object *r = pages[p].dict.get("Resources")) {
        const auto resolved = doc.resolve(*r);
        if (const auto *d = resolved->as_dict())
          resources = *d;
      }
      const auto rewrite = interp::process(doc, scope, *data, resources, interp::Matrix{});
      // Must hold before the loop below, which indexes rewrite.streams by the positions of data.
      ASSERT_EQ(rewrite.streams.size(), data->size());
      if (rewrite.unreadable)
        continue;
      ++walked;
      // Start from the decoded input and replace only the streams that have a new version; an
      // empty entry means that stream stays as it was.
      std::vector<interp::Buffer> after = *data;
      for (std::size_t s = 0; s < after.size(); ++s) {
        if (rewrite.streams[s]) {
          after[s] = *rewrite.streams[s];
          ++changed;
        }
      }
      // The rewritten content can draw forms under these new names, so they join the page's own
      // XObject entries; without them the second pass could not look the names up.
      if (!rewrite.new_xobjects.empty()) {
        Dict xobjects = interp::res_dict(doc, resources, "XObject");
        for (const auto &[name, ref] : rewrite.new_xobjects)
          xobjects.set(name, Object(ref));
        resources.set("XObject", Object(std::move(xobjects)));
      }
      RedactStats unused;
      // The second pass uses the same rectangles but fresh stats and its own budget, so nothing
      // counted in the first pass can blur the result.
      interp::Scope verify{.rects = rects, .stats = unused, .count_only = true};
      const auto check = interp::process(doc, verify, after, resources, interp::Matrix{});
      EXPECT_FALSE(check.unreadable);
      EXPECT_EQ(check.found, 0u);
      // A replaced stream here would mean that the first pass had left something to remove.
      EXPECT_TRUE(std::none_of(check.streams.begin(), check.streams.end(),
                               [](const auto &s) { return s.has_value(); }));
      EXPECT_EQ(unused, RedactStats{});
    }
  }
  // The corpus has pages with content under such marks.
  EXPECT_GT(walked, 20u);
  // Guards against a vacuous pass: walked counts pages that reached the second pass, changed
  // counts replaced streams, so one page can add several.
  EXPECT_GT(changed, 5u);
}

} // namespace
} // namespace folvex_redact::corpus_test

// A summary with thousands of annotations is read by several threads at once; it must equal the
// summary the platform's object model reads of the same file, page after page on one thread.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "../summary_fixture.h"
#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"

namespace folvex_render_tests {
namespace {

constexpr std::size_t page_count = 1100; // enough for every pass to share out its pages

// Every page holds a comment (its top varying, so the sort matters), a link (a page destination
// or a URI, now and then a script), a file attachment, a widget of a field no form lists, a
// popup, a comment written in place, a null and a reference to nothing. Its font shares its name
// with fonts of other pages that differ in type or embedding, so which one comes first counts.
std::string many_annotations() {
  Doc doc;
  doc.page_extra.clear();
  std::uint32_t next = static_cast<std::uint32_t>(3 + page_count);
  for (std::size_t p = 0; p < page_count; ++p) {
    const std::uint32_t square = next++, link = next++, file = next++, widget = next++,
                        popup = next++;
    const char *types[] = {"Type1", "TrueType", "Type3"};
    const std::string font = fmt::format(
        "<< /Type /Font /Subtype /{} /BaseFont /Face{} {} >>", types[(p / 7) % 3], p % 5,
        p % 11 == 0 ? "/FontDescriptor << /FontFile2 1 0 R >>" : "");
    doc.page_extra.push_back(fmt::format(
        "/Resources << /Font << /F{8} {9} >> >> "
        "/Annots [{0} 0 R {1} 0 R null {2} 0 R {3} 0 R {4} 0 R 99999 0 R "
        "<< /Type /Annot /Subtype /Text /Rect [10 {5} 30 {6}] /Contents (inline {7}) >>]",
        square, link, file, widget, popup, 700 - p % 13, 720 - p % 13, p, p % 3, font));
    doc.objects.emplace_back(
        square, fmt::format("<< /Type /Annot /Subtype /Square /Rect [50 {0} 90 {1}] /C [1 0 0] "
                            "/NM (s{2}) /T (Reviewer {3}) /Contents (note on page {2}) "
                            "/M (D:20240102030405Z) /F {4} >>",
                            100 + (p * 37) % 500, 140 + (p * 37) % 500, p, p % 5,
                            p % 3 == 0 ? 128 : 4));
    const std::string target =
        p % 7 == 0   ? "/A << /S /JavaScript /JS (app.alert(1)) >>"
        : p % 2 == 0 ? fmt::format("/Dest [{} 0 R /Fit]", 3 + (p + 1) % page_count)
                     : fmt::format("/A << /S /URI /URI (https://example.org/{}) >>", p);
    doc.objects.emplace_back(
        link, fmt::format("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] {} >>", target));
    doc.objects.emplace_back(
        file, fmt::format("<< /Type /Annot /Subtype /FileAttachment /Rect [0 20 10 30] "
                          "/Contents (clip {0}) /FS << /Type /Filespec /F (clip{0}.txt) >> >>",
                          p));
    doc.objects.emplace_back(
        widget, fmt::format("<< /Type /Annot /Subtype /Widget /FT /Tx /T (field{0}) /V (v{0}) "
                            "/Rect [100 100 200 120] /P {1} 0 R >>",
                            p, 3 + p));
    doc.objects.emplace_back(
        popup, fmt::format("<< /Type /Annot /Subtype /Popup /Parent {} 0 R >>", square));
  }
  return doc.text();
}

// The same file with its cross-reference offset broken: the object layer refuses to serve a
// repaired file, so the summary is read through the platform's object model instead.
std::string with_broken_offset(std::string file) {
  const auto at = file.rfind("startxref\n");
  EXPECT_NE(at, std::string::npos);
  const auto end = file.find('\n', at + 10);
  file.replace(at + 10, end - (at + 10), "17");
  return file;
}

TEST(SummaryInParallel, EqualsTheObjectModelsReading) {
  const std::string file = many_annotations();
  auto read = folvex_render::inspect::inspect(to_bytes(file), std::nullopt);
  ASSERT_TRUE(read) << read.error().message();
  auto oracle = folvex_render::inspect::inspect(to_bytes(with_broken_offset(file)), std::nullopt);
  ASSERT_TRUE(oracle) << oracle.error().message();

  EXPECT_EQ(read->pages.size(), page_count);
  EXPECT_EQ(read->annotations.size(), 3 * page_count); // square, attachment, inline text
  EXPECT_EQ(read->links.size(), page_count);
  EXPECT_EQ(read->attachments.size(), page_count);
  EXPECT_EQ(read->fields.size(), page_count);
  EXPECT_TRUE(read->has_scripts);

  EXPECT_TRUE(read->annotations == oracle->annotations);
  EXPECT_TRUE(read->links == oracle->links);
  EXPECT_TRUE(read->attachments == oracle->attachments);
  EXPECT_TRUE(read->fields == oracle->fields);
  EXPECT_EQ(read->has_scripts, oracle->has_scripts);
  EXPECT_TRUE(read->pages == oracle->pages);
  EXPECT_GT(read->fonts.size(), 15u);
  EXPECT_TRUE(read->fonts == oracle->fonts);
  // The comments come page by page, from the top of each page down.
  for (std::size_t i = 1; i < read->annotations.size(); ++i) {
    const auto &a = read->annotations[i - 1], &b = read->annotations[i];
    ASSERT_TRUE(a.page < b.page || (a.page == b.page && a.rect[3] >= b.rect[3])) << i;
  }
}

TEST(SummaryInParallel, RepeatedReadingsAgree) {
  // Threads that race for the same objects (each popup's parent, the pages of destinations)
  // must still load each once and give the same summary every time.
  const auto bytes = to_bytes(many_annotations());
  auto first = folvex_render::inspect::inspect(bytes, std::nullopt);
  ASSERT_TRUE(first);
  for (int round = 0; round < 3; ++round) {
    auto again = folvex_render::inspect::inspect(bytes, std::nullopt);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->annotations == first->annotations);
    EXPECT_TRUE(again->links == first->links);
    EXPECT_TRUE(again->fields == first->fields);
  }
}

TEST(SummaryInParallel, AnEditedCopyTakingObjectsOverReadsAsAFreshReading) {
  // The threads of the second summary look up, side by side, conversions the first one handed
  // on and objects the edit replaced.
  const auto bytes = to_bytes(many_annotations());
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(doc) << doc.error().message();
  folvex_render::inspect::KeptObjects kept;
  auto first = folvex_render::inspect::inspect_update(bytes, std::nullopt, *doc, &kept);
  ASSERT_TRUE(first);
  ASSERT_TRUE(kept);

  auto edited = doc->clone();
  const std::uint32_t first_annotation = static_cast<std::uint32_t>(3 + page_count);
  for (std::uint32_t p = 0; p < page_count; p += 10) {
    const std::uint32_t widget = first_annotation + 5 * p + 3;
    auto changed = *edited.get(widget)->as_dict();
    changed.set("V", folvex_cos::object::Object::string(fmt::format("changed {}", p)));
    edited.set(widget, 0, folvex_cos::object::Object(std::move(changed)));
  }
  folvex_cos::writer::WriteOptions options;
  options.mod_date = std::nullopt;
  auto written = folvex_cos::writer::write_incremental(edited, options);
  ASSERT_TRUE(written) << written.error().message();
  const auto changed_bytes = std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*written));
  auto again = folvex_render::inspect::inspect_update(changed_bytes, std::nullopt, edited, &kept);
  ASSERT_TRUE(again);
  auto fresh = folvex_render::inspect::inspect(changed_bytes, std::nullopt);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(*again == *fresh);
  EXPECT_EQ(again->fields[10].value, "changed 10");
}

} // namespace
} // namespace folvex_render_tests

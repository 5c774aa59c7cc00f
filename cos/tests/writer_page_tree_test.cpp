// The whole-file writer mends the page tree of what it writes: a catalog without a tree gets an
// empty one, kids that are no dictionaries go, pages written in place or listed twice become
// objects of their own. qpdf, pdfinfo and mutool must accept the file and count its pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_test_util.h"
#include "folvex/cos/writer.h"

namespace folvex_cos_tests {
namespace {

namespace fs = std::filesystem;
using folvex_testing::run_tool;

// Runs the line through sh so that stderr is merged into the returned text. The exit code is
// dropped, and the shell parses the line, so a caller has to quote file names itself.
std::string tool_output(const std::string& line) {
  return run_tool({"sh", "-c", line + " 2>&1"}).output;
}

TEST(WriterPageTreeTest, WrittenTreesPassTheOutsideTools) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  // Names 2 0 R as its parent, so a case that uses it must keep its page tree in object 2.
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>";
  struct Case {
    const char* name;
    std::vector<PdfObject> objects;
    // Pages expected after writing, which can differ from the /Count in the source: the third case
    // claims 4, but 9 0 R is missing and 5 0 R is a number, leaving 2.
    int pages;
  };
  const std::vector<Case> cases = {
      {"a catalog without a page tree", {{1, "<< /Type /Catalog >>"}}, 0},
      {"a catalog whose tree is missing", {{1, "<< /Type /Catalog /Pages 7 0 R >>"}}, 0},
      {"kids that are no dictionaries",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 9 0 R 5 0 R 4 0 R] /Count 4 >>"},
        {3, page},
        {4, page},
        {5, "42"}},
       2},
      {"a page written in place",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R << /Type /Page /MediaBox [0 0 200 200] >>] /Count 2 >>"},
        {3, page}},
       2},
      {"a page listed twice",
       {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R] /Count 3 >>"},
        {3, page},
        {4, page}},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = open_text(make_pdf(c.objects).bytes);
    ASSERT_TRUE(doc.has_value()) << doc.error().message();
    for (const bool object_streams : {false, true}) {
      SCOPED_TRACE(object_streams ? "with object streams" : "with a table");
      folvex_cos::writer::WriteOptions options;
      options.object_streams = object_streams;
      auto written = folvex_cos::writer::write_full(*doc, options);
      ASSERT_TRUE(written.has_value()) << written.error().message();
      // The buffer is copied here, so the same bytes can still be saved for the tools below.
      auto reread = Document::open_with_stream_limit(
          std::make_shared<const folvex_cos::bytes::Buffer>(*written), std::nullopt,
          folvex_cos::document::max_stream_limit);
      ASSERT_TRUE(reread.has_value());
      // Reopening must leave no notes, so a tree that our own opener remarks on fails even if the
      // tools accept it.
      EXPECT_TRUE(reread->notes->empty()) << testing::PrintToString(*reread->notes);

      folvex_testing::TempDir dir;
      const fs::path saved = dir / "saved.pdf";
      folvex_testing::write_file(saved, *written);
      const std::string file = folvex_testing::shell_quote(saved.string());
      const auto check = run_tool({"sh", "-c", "qpdf --check " + file + " 2>&1"});
      EXPECT_EQ(check.exit_code, 0) << check.output;
      // Compares the whole output, so a qpdf warning on stderr fails this as well as a wrong
      // count.
      EXPECT_EQ(tool_output("qpdf --show-npages " + file), fmt::format("{}\n", c.pages));
      // For an empty tree only qpdf is asked for the count.
      if (c.pages > 0) {
        // The newline after the number ends the match; without it an expected 2 would also be
        // found in 20.
        EXPECT_NE(tool_output("pdfinfo " + file).find(fmt::format("Pages:           {}\n", c.pages)),
                  std::string::npos);
        EXPECT_NE(tool_output("mutool info " + file).find(fmt::format("Pages: {}\n", c.pages)),
                  std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace folvex_cos_tests

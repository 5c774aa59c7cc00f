// Files whose chain of cross-reference sections loops back on itself: when what was read before
// the loop cannot deliver the page tree, the index is rebuilt from the object headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <set>

#include <fmt/ranges.h>

#include "document_test_util.h"
#include "folvex/cos/writer.h"

namespace folvex_cos_tests {
namespace {

using folvex_cos::object::Object;

// Leaf pages reached from the catalog's /Pages, each node visited once.
int count_pages(const Document& doc) {
  const auto root = doc.root();
  if (!root) return -1;
  const auto catalog = doc.get(root->num);
  const auto* catalog_dict = catalog->as_dict();
  if (!catalog_dict || !catalog_dict->get("Pages")) return -1;
  std::set<std::uint32_t> visited;
  int pages = 0;
  std::vector<std::shared_ptr<const Object>> todo{doc.resolve(*catalog_dict->get("Pages"))};
  while (!todo.empty()) {
    const auto node = todo.back();
    todo.pop_back();
    const auto* dict = node->as_dict();
    if (!dict) continue;
    if (dict->name("Type") == std::optional<std::string_view>("Page")) {
      ++pages;
      continue;
    }
    const Object* kids = dict->get("Kids");
    if (!kids || !kids->as_array()) continue;
    for (const Object& kid : *kids->as_array()) {
      const auto ref = kid.as_ref();
      if (!ref || !visited.insert(ref->num).second) continue;
      todo.push_back(doc.get(ref->num));
    }
  }
  return pages;
}

int pdfinfo_pages(const std::filesystem::path& file) {
  const auto result = folvex_testing::run_tool({"pdfinfo", file.string()});
  const auto at = result.output.find("Pages:");
  if (at == std::string::npos) return -1;
  std::size_t p = at + 6;
  while (p < result.output.size() && result.output[p] == ' ') ++p;
  int pages = -1;
  std::from_chars(result.output.data() + p, result.output.data() + result.output.size(), pages);
  return pages;
}

TEST(XrefLoopTest, CorpusFileWhoseNewestSectionPointsAtItselfIsRebuiltWithAllItsPages) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  const auto path = folvex_testing::corpus_dir() / "qpdf/append-xref-loop.pdf";
  const std::string text = corpus_text("qpdf/append-xref-loop.pdf");
  const std::uint64_t newest = text.rfind("xref\n0 2\n");
  ASSERT_NE(newest, std::string::npos);

  auto doc = open_text(text);
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  const int expected_pages = pdfinfo_pages(path);
  ASSERT_GT(expected_pages, 0);
  EXPECT_EQ(count_pages(*doc), expected_pages);

  const auto notes = notes_of(*doc);
  ASSERT_EQ(notes.size(), 3u) << fmt::format("{}", fmt::join(notes, " | "));
  EXPECT_EQ(notes[0], fmt::format("cross-reference chain loops at offset {}; stopped", newest));
  EXPECT_EQ(notes[1],
            "cross-reference data does not lead to a valid catalog; rebuilding from object headers");
  EXPECT_EQ(notes[2], fmt::format("rebuilt cross-reference index from {} object headers",
                                  doc->xref->size()));
  EXPECT_TRUE(doc->sections->empty());
  EXPECT_FALSE(doc->trailer.contains("Prev"));

  // qpdf reconstructs the same file from its object headers too: every object it finds is in
  // the rebuilt index at the offset qpdf gives.
  for (const auto& [num, offset] : qpdf_offsets(path)) {
    SCOPED_TRACE(num);
    const auto* entry = doc->xref->find(num);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->offset, offset);
  }

  // Saved again, the file is sound and has every page for readers that cannot repair the loop.
  auto written = folvex_cos::writer::write_full(*doc, folvex_cos::writer::WriteOptions{});
  ASSERT_TRUE(written.has_value()) << written.error().message();
  folvex_testing::TempDir dir;
  const auto saved = dir / "saved.pdf";
  folvex_testing::write_file(saved, *written);
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", saved.string()}).exit_code, 0);
  EXPECT_EQ(pdfinfo_pages(saved), expected_pages);
}

// A one-page file, then an update that replaces the catalog and whose /Prev names its own table.
struct Case {
  std::string name;
  bool update_lists_every_object;  // the looping table still covers the page tree and the page
  bool rebuilt;
};

TEST(XrefLoopTest, SelfLoopingUpdateRebuildsOnlyWhenThePageTreeIsOutOfReach) {
  const std::vector<Case> cases = {
      {"update lists only the catalog", false, true},
      {"update lists every object", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MadePdf base = make_pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                             {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                             {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}});
    std::string text = base.bytes;
    const std::size_t catalog = text.size();
    text += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>\nendobj\n";
    const std::size_t xref = text.size();
    if (c.update_lists_every_object) {
      text += fmt::format("xref\n0 4\n0000000000 65535 f \n{:010} 00000 n \n{:010} 00000 n \n"
                          "{:010} 00000 n \n",
                          catalog, base.offsets.at(2), base.offsets.at(3));
    } else {
      text += fmt::format("xref\n0 2\n0000000000 65535 f \n{:010} 00000 n \n", catalog);
    }
    text += fmt::format("trailer\n<< /Size 4 /Root 1 0 R /Prev {} >>\nstartxref\n{}\n%%EOF\n",
                        xref, xref);

    auto doc = open_text(text);
    ASSERT_TRUE(doc.has_value()) << doc.error().message();
    EXPECT_EQ(count_pages(*doc), 1);
    const auto catalog_dict = doc->get(1);
    ASSERT_NE(catalog_dict->as_dict(), nullptr);
    EXPECT_EQ(catalog_dict->as_dict()->name("PageMode"),
              std::optional<std::string_view>("UseNone"));

    std::vector<std::string> expected = {
        fmt::format("cross-reference chain loops at offset {}; stopped", xref)};
    if (c.rebuilt) {
      expected.push_back(
          "cross-reference data does not lead to a valid catalog; rebuilding from object headers");
      expected.push_back("rebuilt cross-reference index from 3 object headers");
      EXPECT_TRUE(doc->sections->empty());
    } else {
      ASSERT_EQ(doc->sections->size(), 1u);
      EXPECT_EQ(doc->sections->front().offset, xref);
    }
    EXPECT_EQ(notes_of(*doc), expected);
  }
}

}  // namespace
}  // namespace folvex_cos_tests

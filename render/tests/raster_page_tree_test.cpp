// Which page object a page number draws: the renderer finds pages the way mutool does, also when
// a page tree's /Count entries do not match the pages below them.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "folvex/render/raster/raster.h"
#include "folvex/testing/testing.h"

namespace folvex_render::raster {
namespace raster_page_tree_test {

struct Tree {
  const char *name;
  // The root (2) and the objects below it; the catalog (1) and the font (20) are added.
  std::vector<std::pair<std::uint32_t, std::string>> nodes;
};

std::string file_of(const Tree &tree) {
  std::vector<std::pair<std::uint32_t, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
  objects.insert(objects.end(), tree.nodes.begin(), tree.nodes.end());
  return folvex_testing::pdf_with_objects(objects);
}

std::string text_of(const RenderedPage &out) {
  std::string s;
  if (!out.text)
    return s;
  for (const auto &g : out.text->glyphs)
    s += g.text;
  return s;
}

TEST(PageTreeLookup, PagesAreTheOnesMutoolDraws) {
  if (!folvex_testing::require_tool("mutool"))
    return;
  // Streams for the words, numbered apart from the tree.
  auto stream = [](std::uint32_t n, const std::string &word) {
    const std::string content = fmt::format("BT /F1 12 Tf 20 100 Td ({}) Tj ET", word);
    return std::pair<std::uint32_t, std::string>(
        n, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
  };
  auto leaf_with = [](std::uint32_t parent, std::uint32_t content) {
    return fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 300 200] /Resources << "
                       "/Font << /F1 20 0 R >> >> /Contents {} 0 R >>",
                       parent, content);
  };
  // A root over two subtrees of two pages and one page, whose /Count entries are given.
  auto tree = [&](const char *name, int first_count, int second_count) {
    return Tree{
        name,
        {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>"},
         {3, fmt::format("<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count {} >>",
                         first_count)},
         {4, fmt::format("<< /Type /Pages /Parent 2 0 R /Kids [7 0 R] /Count {} >>",
                         second_count)},
         {5, leaf_with(3, 30)},
         {6, leaf_with(3, 31)},
         {7, leaf_with(4, 32)},
         stream(30, "Alpha"),
         stream(31, "Bravo"),
         stream(32, "Charlie")}};
  };
  const std::vector<Tree> trees = {tree("counts that hold", 2, 1),
                                   tree("inner counts that do not", 1, 2)};
  folvex_testing::TempDir dir;
  for (const Tree &tree : trees) {
    SCOPED_TRACE(tree.name);
    const std::string file = file_of(tree);
    const auto path = dir / "tree.pdf";
    folvex_testing::write_file(path, file);
    PageRenderer renderer(std::make_shared<const std::vector<std::uint8_t>>(file.begin(), file.end()),
                          {});
    for (std::uint64_t p = 0; p < 3; ++p) {
      SCOPED_TRACE(p + 1);
      RenderRequest r;
      r.page = p;
      r.kind = RenderKind::Text;
      const RenderedPage out = renderer.render(r);
      const auto tool = folvex_testing::run_tool(
          {"mutool", "draw", "-q", "-F", "txt", "-o", "-", path.string(), std::to_string(p + 1)});
      std::string expected;
      for (char c : tool.output)
        if (c != '\n' && c != ' ' && c != '\f')
          expected += c;
      if (tool.exit_code != 0 || expected.empty()) {
        EXPECT_TRUE(out.error || text_of(out).empty()) << text_of(out);
      } else {
        EXPECT_EQ(text_of(out), expected);
      }
    }
  }
}

}  // namespace raster_page_tree_test
} // namespace folvex_render::raster

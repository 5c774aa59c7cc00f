// The pages of a large page tree, whose boxes and rotation come from the pages themselves or
// from the nodes above them, against pdfinfo.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "summary_fixture.h"

namespace folvex_render_tests {
namespace {

struct Subtree {
  const char *entries; // inherited by its pages
  std::size_t pages;
};

// Three subtrees under a root with its own media box; some pages have boxes or a rotation of
// their own. Long enough for the page walk to let go of parsed pages several times.
std::string large_tree() {
  const std::array<Subtree, 3> subtrees{
      {{"/MediaBox [0 0 500 700] /Rotate 90", 1200},
       {"/MediaBox [0 0 612 792] /CropBox [20 20 400 500]", 1100},
       {"", 900}}};
  ObjectList objects;
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::uint32_t next = 3 + static_cast<std::uint32_t>(subtrees.size());
  std::string root_kids;
  std::size_t total = 0;
  for (std::size_t s = 0; s < subtrees.size(); ++s) {
    const auto node = static_cast<std::uint32_t>(3 + s);
    root_kids += fmt::format("{} 0 R ", node);
    std::string kids;
    for (std::size_t p = 0; p < subtrees[s].pages; ++p, ++total) {
      std::string own;
      // (A media box of its own under an inherited crop box is read differently by poppler.)
      if (total % 7 == 0 && s != 1)
        own += " /MediaBox [0 0 300 400]";
      if (total % 11 == 0)
        own += " /CropBox [10 10 200 300]";
      if (total % 5 == 0)
        own += " /Rotate 180";
      if (total % 17 == 0)
        own += " /Rotate -90";
      kids += fmt::format("{} 0 R ", next);
      objects.emplace_back(next++, fmt::format("<< /Type /Page /Parent {} 0 R{} >>", node, own));
    }
    objects.emplace_back(node,
                         fmt::format("<< /Type /Pages /Parent 2 0 R /Kids [{}] /Count {} {} >>",
                                     kids, subtrees[s].pages, subtrees[s].entries));
  }
  objects.emplace_back(2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} "
                                      "/MediaBox [0 0 595 842] >>",
                                      root_kids, total));
  return pdf_text(objects);
}

std::array<double, 4> box_of(const std::string &value) {
  std::array<double, 4> b{};
  std::sscanf(value.c_str(), "%lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3]);
  return b;
}

TEST(InspectLargeTree, EveryPageAgreesWithPdfinfo) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  const std::string file = large_tree();
  auto summary = folvex_render::inspect::inspect(to_bytes(file), std::nullopt);
  ASSERT_TRUE(summary) << summary.error().message();
  ASSERT_EQ(summary->pages.size(), 3200u);

  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "tree.pdf", file);
  auto run = folvex_testing::run_tool(
      {"pdfinfo", "-box", "-f", "1", "-l", "3200", (dir / "tree.pdf").string()});
  ASSERT_EQ(run.exit_code, 0);
  std::map<std::string, std::string> fields;
  std::istringstream in(run.output);
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    if (colon != std::string::npos)
      fields[line.substr(0, colon)] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  for (std::size_t i = 0; i < summary->pages.size(); ++i) {
    SCOPED_TRACE(fmt::format("page {}", i + 1));
    const auto &page = summary->pages[i];
    const std::string prefix = fmt::format("Page {:>4} ", i + 1);
    ASSERT_TRUE(fields.contains(prefix + "rot") && fields.contains(prefix + "CropBox"));
    EXPECT_EQ(std::to_string(page.rotation), fields[prefix + "rot"]);
    const auto box = box_of(fields[prefix + "CropBox"]);
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_NEAR(page.bounds[k], box[k], 0.01);
  }
}

} // namespace
} // namespace folvex_render_tests

// Both structures walk the page trees of real files as qpdf does.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/render/inspect/structure.h"
#include "folvex/testing/testing.h"

namespace folvex_render::structure {
namespace {

// qpdf's page object ids ("page 3: 12 0 R" lines); none when qpdf reports any problem.
std::optional<std::vector<ObjectId>> qpdf_pages(const std::filesystem::path& file) {
  auto count = folvex_testing::run_tool({"qpdf", "--show-npages", file.string()});
  auto shown = folvex_testing::run_tool({"qpdf", "--show-pages", file.string()});
  if (count.exit_code != 0 || shown.exit_code != 0) return std::nullopt;
  std::vector<ObjectId> ids;
  std::istringstream lines(shown.output);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned page = 0, num = 0, gen = 0;
    if (std::sscanf(line.c_str(), "page %u: %u %u R", &page, &num, &gen) == 3) {
      EXPECT_EQ(page, ids.size() + 1) << file;
      ids.push_back({num, static_cast<std::uint16_t>(gen)});
    }
  }
  EXPECT_EQ(std::to_string(ids.size()), count.output.substr(0, count.output.find('\n'))) << file;
  return ids;
}

// MuPDF's own tool's page walk ("page 3 = 12 0 R" lines); empty when it cannot read the file.
std::vector<ObjectId> mutool_pages(const std::filesystem::path& file) {
  auto shown = folvex_testing::run_tool({"mutool", "show", file.string(), "pages"});
  std::vector<ObjectId> ids;
  std::istringstream lines(shown.output);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned page = 0, num = 0, gen = 0;
    if (std::sscanf(line.c_str(), "page %u = %u %u R", &page, &num, &gen) == 3) {
      ids.push_back({num, static_cast<std::uint16_t>(gen)});
    }
  }
  return ids;
}

std::vector<ObjectId> page_ids(const PageMap& pages) {
  std::vector<ObjectId> out;
  for (const auto& [number, id] : pages) out.push_back(id);
  return out;
}

TEST(StructureCorpusTest, PageWalksMatchQpdf) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  std::size_t lazy_compared = 0, model_compared = 0;
  std::vector<std::string> model_differs;  // files MuPDF itself reads otherwise than qpdf
  for (const auto& path : folvex_testing::corpus_pdfs()) {
    auto expected = qpdf_pages(path);
    if (!expected) continue;  // damaged, or locked with a password
    SCOPED_TRACE(path.string());
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(folvex_testing::read_file(path));

    // LazyStructure serves files that the object layer opens without repair.
    auto doc = folvex_cos::document::Document::open_with_stream_limit(bytes, std::nullopt,
                                                                      model_stream_cap);
    if (doc && doc->notes->empty()) {
      auto lazy = LazyStructure::build(std::move(*doc));
      ASSERT_TRUE(lazy.has_value()) << lazy.error().message();
      EXPECT_EQ(page_ids(lazy->get_pages()), *expected);
      ++lazy_compared;
    }

    // The model walks pages as MuPDF's own tool does; where that tool reads the file as qpdf
    // does, so does the model.
    auto model = ModelStructure::open(bytes, std::nullopt, model_stream_cap);
    if (!model) {
      // MuPDF's tool goes on reading undecrypted objects where the password fails; the model
      // refuses instead.
      model_differs.push_back(
          fmt::format("{} ({})", path.filename().string(), model.error().message()));
      continue;
    }
    std::vector<ObjectId> from_model = page_ids(model->get_pages());
    std::vector<ObjectId> from_mutool = mutool_pages(path);
    EXPECT_EQ(from_model, from_mutool);
    if (from_mutool == *expected) {
      EXPECT_EQ(from_model, *expected);
      ++model_compared;
    } else {
      model_differs.push_back(path.filename().string());
    }
  }
  // The corpus holds dozens of sound files; a sweep over a handful would prove little.
  EXPECT_GE(lazy_compared, 30u);
  EXPECT_GE(model_compared, 30u);
  EXPECT_LE(model_differs.size(), 5u) << fmt::format("{}", fmt::join(model_differs, ", "));
  fmt::print(
      "compared {} files through the object layer, {} through the model; MuPDF reads {} "
      "otherwise: {}\n",
      lazy_compared, model_compared, model_differs.size(), fmt::join(model_differs, ", "));
}

// Touches every object, every page and its fonts through both structures.
std::size_t exercise(const Structure& s, const std::vector<std::uint32_t>& numbers) {
  std::size_t found = 0;
  for (std::uint32_t n : numbers) {
    auto o = s.get_object({n, 0});
    if (!o) continue;
    ++found;
    (void)s.dereference(**o);
  }
  (void)s.catalog();
  (void)s.encrypted();
  for (const auto& [number, id] : s.get_pages()) (void)s.get_page_fonts(id);
  return found;
}

TEST(StructureCorpusTest, DamagedAndHostileFilesAreServedWithoutHarm) {
  constexpr std::uint32_t max_objects = 5000;  // keeps the sweep short on large files
  std::size_t lazy_files = 0, model_files = 0;
  for (const auto& path : folvex_testing::corpus_pdfs()) {
    SCOPED_TRACE(path.string());
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(folvex_testing::read_file(path));
    std::vector<std::uint32_t> numbers;
    auto doc = folvex_cos::document::Document::open_with_stream_limit(bytes, std::nullopt,
                                                                      model_stream_cap);
    if (doc) {
      numbers = doc->object_numbers();
      if (numbers.size() > max_objects) numbers.resize(max_objects);
      if (auto lazy = LazyStructure::build(std::move(*doc))) {
        exercise(*lazy, numbers);
        ++lazy_files;
      }
    }
    if (numbers.empty()) {
      for (std::uint32_t n = 1; n <= 200; ++n) numbers.push_back(n);
    }
    if (auto model = ModelStructure::open(bytes, std::nullopt, model_stream_cap)) {
      exercise(*model, numbers);
      ++model_files;
    }
  }
  EXPECT_GE(lazy_files, 100u);
  EXPECT_GE(model_files, 100u);
}

}  // namespace
}  // namespace folvex_render::structure

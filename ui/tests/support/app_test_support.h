#pragma once
// Shared pieces of the application-state tests: a fresh state and files to open.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui_tests {

inline std::filesystem::path corpus_file(std::string_view name) {
  return folvex_testing::corpus_dir() / "qpdf" / name;
}

// A one-page file copied from the corpus under a name of the test's choosing.
inline std::filesystem::path copy_of_minimal(const folvex_testing::TempDir& dir,
                                             std::string_view name) {
  const auto target = dir / name;
  std::filesystem::copy_file(corpus_file("minimal-1.pdf"), target,
                             std::filesystem::copy_options::overwrite_existing);
  return target;
}

// minimal-1.pdf encrypted by qpdf with the user password and owner password given.
inline std::filesystem::path encrypted_copy(const folvex_testing::TempDir& dir,
                                            std::string_view name, const std::string& user) {
  const auto target = dir / name;
  const auto run = folvex_testing::run_tool(
      {"qpdf", "--encrypt", user, user + "-owner", "256", "--", corpus_file("minimal-1.pdf").string(),
       target.string()},
      true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return target;
}

inline std::string toast_text(const folvex_ui::FolvexApp& app) {
  return app.toast ? app.toast->text : std::string("(no toast)");
}

// A file of pages with the given media boxes (width, height), written with the test's builder.
// `extra` objects follow the pages (numbered from 3 + the page count) and `catalog_extra` goes
// into the catalogue (an /Outlines entry, say).
inline std::filesystem::path pages_file(
    const folvex_testing::TempDir& dir, std::string_view name,
    const std::vector<std::pair<double, double>>& sizes,
    const std::vector<std::string>& extra = {}, std::string_view catalog_extra = "") {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string kids;
  for (std::size_t i = 0; i < sizes.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R " + std::string(catalog_extra) + " >>");
  objects.emplace_back(2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                              std::to_string(sizes.size()) + " >>");
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::ostringstream box;
    box << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << sizes[i].first << " "
        << sizes[i].second << "] >>";
    objects.emplace_back(static_cast<std::uint32_t>(3 + i), box.str());
  }
  for (std::size_t i = 0; i < extra.size(); ++i)
    objects.emplace_back(static_cast<std::uint32_t>(3 + sizes.size() + i), extra[i]);
  const std::filesystem::path path = dir / name;
  folvex_testing::write_file(path, folvex_testing::pdf_with_objects(objects));
  return path;
}

// A fresh state with the file open in its one tab and no toast.
inline folvex_ui::FolvexApp opened_app(const std::filesystem::path& path) {
  auto app = folvex_ui::FolvexApp::make();
  app.open_path(path);
  EXPECT_EQ(app.views.size(), 1u) << toast_text(app);
  app.toast.reset();
  return app;
}

inline void expect_clean(const std::filesystem::path& path) {
  const auto check = folvex_testing::run_tool({"qpdf", "--check", path.string()}, true);
  EXPECT_EQ(check.exit_code, 0) << check.output;
}

// pdfinfo's page widths (points, rounded) of every page, in order.
inline std::vector<int> page_widths(const std::filesystem::path& path) {
  const auto run = folvex_testing::run_tool({"pdfinfo", "-f", "1", "-l", "100000", path.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::vector<int> widths;
  const std::regex line(R"(Page +\d+ size: +([0-9.]+) x)");
  for (std::sregex_iterator it(run.output.begin(), run.output.end(), line), end; it != end; ++it)
    widths.push_back(static_cast<int>(std::stod((*it)[1]) + 0.5));
  return widths;
}

}  // namespace folvex_ui_tests

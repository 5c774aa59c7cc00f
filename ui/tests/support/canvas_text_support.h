#pragma once
// Pages with known text for the selection and find tests: a generated file opened through the
// application with its page texts fetched by the view's own render exchange, and pdftotext over
// the same file as the outside reading of it.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "folvex/testing/testing.h"
#include "app_test_support.h"
#include "canvas_test_support.h"

namespace folvex_ui_tests {

// Lines of Helvetica 14 at x 72 from y 720 (PDF space) down in steps of 24, one page per list.
inline std::string text_pdf(const std::vector<std::vector<std::string>>& pages) {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string kids;
  const std::uint32_t font = 3;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto page = static_cast<std::uint32_t>(10 + 2 * i);
    kids += fmt::format("{} 0 R ", page);
    std::string content = "BT /F1 14 Tf 72 720 Td\n";
    for (const auto& line : pages[i]) content += fmt::format("({}) Tj 0 -24 Td\n", line);
    content += "ET";
    objects.emplace_back(page, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                           "/Resources << /Font << /F1 {} 0 R >> >> /Contents {} 0 R >>",
                                           font, page + 1));
    objects.emplace_back(page + 1, fmt::format("<< /Length {} >>\nstream\n{}\nendstream",
                                               content.size(), content));
  }
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace_back(2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()));
  objects.emplace_back(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return folvex_testing::pdf_with_objects(objects);
}

// Asks the view's pool for every page's text until all arrived.
inline bool fetch_texts(folvex_ui::FolvexApp& app, std::size_t view_index) {
  auto& view = app.views.at(view_index);
  app.active_view = view_index;
  RecordingTextures textures;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (view.page_texts.size() < view.page_count && std::chrono::steady_clock::now() < deadline) {
    view.frame_requests.clear();
    for (std::size_t p = 0; p < view.page_count; ++p) {
      if (!view.page_texts.contains(p)) {
        view.frame_requests.push_back(
            {p, 0, std::nullopt, 1.0f, folvex_render::raster::RenderKind::Text});
      }
    }
    view.visible_pages.clear();
    app.finish_render_frame(textures, 1.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return view.page_texts.size() == view.page_count;
}

inline std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// pdftotext's words of page `page` (0-based), optionally only of a region in points from the
// page's top-left corner.
inline std::vector<std::string> pdftotext_words(const std::filesystem::path& pdf, std::size_t page,
                                                std::optional<std::array<int, 4>> region = {}) {
  const std::string n = std::to_string(page + 1);
  std::vector<std::string> argv{"pdftotext", "-q", "-enc", "UTF-8", "-r", "72", "-f", n, "-l", n};
  if (region) {
    for (const auto& [flag, v] : {std::pair{"-x", (*region)[0]}, {"-y", (*region)[1]},
                                  {"-W", (*region)[2]}, {"-H", (*region)[3]}}) {
      argv.push_back(flag);
      argv.push_back(std::to_string(v));
    }
  }
  argv.push_back(pdf.string());
  argv.push_back("-");
  const auto r = folvex_testing::run_tool(argv);
  EXPECT_EQ(r.exit_code, 0) << "pdftotext failed";
  return words(r.output);
}

}  // namespace folvex_ui_tests

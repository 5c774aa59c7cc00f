// The typed signature's preview: a 256-character name filled at 920 × 300 pixels, as the pad
// makes it. With --write-pdf FILE it writes instead a 20-page PDF whose pages (920 × 300 points)
// fill the same outline, placed as the preview places it, with the even-odd rule, so that
// bench/script-preview-vs-mutool.sh times MuPDF drawing it at 72 dpi beside the preview.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "folvex/fonts/script.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/fill_sign/items.h"
#include "folvex/ui/fill_sign/script_preview.h"

namespace {

constexpr std::uint32_t preview_w = 920, preview_h = 300;
constexpr int pdf_pages = 20;

// 256 characters: words of a long name, the most the pad applies.
std::string long_name() {
  std::string name;
  const char* words[] = {"Ada", "Augusta", "King", "Lovelace", "Byron", "Countess"};
  for (int i = 0; name.size() < 256; ++i) {
    if (!name.empty()) name += ' ';
    name += words[i % 6];
  }
  name.resize(256);
  return name;
}

void ScriptPreview(benchmark::State& state) {
  const std::string name = long_name();
  for (auto _ : state) {
    auto picture = folvex_ui::fill_sign::script_preview(name, preview_w, preview_h);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  // The share of pixels filled: a blank preview would be timing nothing.
  const auto picture = folvex_ui::fill_sign::script_preview(name, preview_w, preview_h);
  std::size_t inked = 0;
  for (std::size_t i = 3; i < picture.pixels.size(); i += 4) inked += picture.pixels[i] == 255;
  state.counters["inked"] = static_cast<double>(inked) / (preview_w * preview_h);
}
BENCHMARK(ScriptPreview)->Unit(benchmark::kMillisecond);

// The outline as a PDF path in the preview's placement, y turned upwards.
std::string outline_path(const std::string& name) {
  const auto outline = folvex_fonts::script::script_outline(name);
  const auto b = folvex_ui::fill_sign::outline_box(outline);
  const double tw = std::max(b.x1 - b.x0, 0.01), th = std::max(b.y1 - b.y0, 0.1);
  const double s = std::min(0.9 * preview_h / th, 0.95 * preview_w / tw);
  const double left = (preview_w - tw * s) / 2;
  const double middle = preview_h / 2.0 + s * (b.y0 + b.y1) / 2;
  std::string path;
  for (const auto& contour : outline.contours) {
    for (std::size_t i = 0; i < contour.size(); ++i) {
      const double x = left + (contour[i].x - b.x0) * s;
      const double y = preview_h - (middle - s * contour[i].y);
      path += fmt::format("{:.3f} {:.3f} {}\n", x, y, i == 0 ? "m" : "l");
    }
    path += "h\n";
  }
  return path + "f*\n";
}

int write_pdf(const char* file) {
  const std::string content = outline_path(long_name());
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string kids;
  for (int i = 0; i < pdf_pages; ++i) kids += fmt::format("{} 0 R ", 4 + i);
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace_back(2, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pdf_pages));
  objects.emplace_back(
      3, fmt::format("<< /Length {} >>\nstream\n{}endstream", content.size(), content));
  // Every page draws the one content stream.
  for (int i = 0; i < pdf_pages; ++i)
    objects.emplace_back(4 + i, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] "
                                            "/Contents 3 0 R >>",
                                            preview_w, preview_h));
  const std::string pdf = folvex_testing::pdf_with_objects(objects);
  std::FILE* out = std::fopen(file, "wb");
  if (!out) return 1;
  const bool ok = std::fwrite(pdf.data(), 1, pdf.size(), out) == pdf.size();
  return std::fclose(out) == 0 && ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-pdf") == 0) return write_pdf(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

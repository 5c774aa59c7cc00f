// The accessibility check with the default options, opening included: on big200k.pdf (20,000
// pages with annotations), and on a page whose forms paint each other ten times over twelve
// levels, whose forms are read once each however often they are painted.
//   folvex_bench_a11y_check --write-nested=FILE   writes that nested-form file and ends
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_open.h"
#include "folvex/a11y/check.h"
#include "folvex/testing/testing.h"

namespace {

constexpr int nested_levels = 12;
constexpr int paints_per_level = 10;

// One page painting form 101 ten times; each form paints the next ten times; the last fills.
std::string nested_forms() {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string paints;
  for (int k = 0; k < paints_per_level; ++k)
    paints += "/Next Do\n";
  auto stream = [](const std::string &extra, const std::string &content) {
    return fmt::format("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] {} /Length {} >>\n"
                       "stream\n{}\nendstream",
                       extra, content.size(), content);
  };
  for (int i = 1; i <= nested_levels; ++i) {
    const auto num = static_cast<std::uint32_t>(100 + i);
    objects.emplace_back(
        num,
        i == nested_levels
            ? stream("", "0 0 1 1 re f")
            : stream(fmt::format("/Resources << /XObject << /Next {} 0 R >> >>", num + 1), paints));
  }
  std::string page;
  for (int k = 0; k < paints_per_level; ++k)
    page += "/Next Do\n";
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace_back(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.emplace_back(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                          "/Resources << /XObject << /Next 101 0 R >> >> >>");
  objects.emplace_back(4,
                       fmt::format("<< /Length {} >>\nstream\n{}\nendstream", page.size(), page));
  std::sort(objects.begin(), objects.end());
  return folvex_testing::pdf_with_objects(objects);
}

void check_file(benchmark::State &state, const folvex_cos::bytes::SharedBuffer &bytes) {
  const auto options = folvex_a11y::Options::default_options();
  for (auto _ : state) {
    auto doc = folvex_cos::document::Document::open_with_stream_limit(
        bytes, std::nullopt, folvex_cos::document::max_stream_limit);
    if (!doc) {
      state.SkipWithError(doc.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(folvex_a11y::check(*doc, options));
  }
}

void CheckBig200k(benchmark::State &state) {
  const auto bytes = folvex_bench::input("big200k.pdf");
  if (!bytes) {
    state.SkipWithError("big200k.pdf missing: run ../shared/bench/make-inputs.sh");
    return;
  }
  check_file(state, bytes);
}
BENCHMARK(CheckBig200k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void CheckNestedForms(benchmark::State &state) {
  const std::string text = nested_forms();
  check_file(state, std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end()));
}
BENCHMARK(CheckNestedForms)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--write-nested=", 15) == 0) {
      folvex_testing::write_file(argv[i] + 15, nested_forms());
      return 0;
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

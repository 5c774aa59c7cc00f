// Parsing a generated XFA template of about 1,900,000 XML nodes (some 36 MB) into the model.
//   folvex_bench_xfa_parse --write=FILE   writes the template text (for xmllint beside it)
//   folvex_bench_xfa_parse --parse=FILE   parses the file once (for GNU time's peak memory)
//   folvex_bench_xfa_parse                the benchmark itself
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "folvex/platform/file_view.h"
#include "folvex/xfa/parse.h"

namespace {

// 1,000 subforms of 150 fields, each field some 12 nodes with its captions, values and margins.
std::string make_template() {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">\n"
                    "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">\n"
                    "<subform name=\"form1\" layout=\"tb\" locale=\"en_US\">\n"
                    "<pageSet><pageArea name=\"Page1\"><contentArea x=\"0.25in\" y=\"0.25in\" "
                    "w=\"8in\" h=\"10.5in\"/><medium stock=\"letter\" short=\"8.5in\" "
                    "long=\"11in\"/></pageArea></pageSet>\n";
  for (int s = 0; s < 1000; ++s) {
    out += fmt::format("<subform name=\"section{}\" layout=\"tb\" w=\"8in\">\n", s);
    for (int f = 0; f < 150; ++f)
      out += fmt::format(
          "<field name=\"f{}_{}\" x=\"{}mm\" y=\"{}pt\" w=\"62mm\" h=\"9mm\">"
          "<ui><textEdit><margin/></textEdit></ui><font typeface=\"Arial\"/>"
          "<caption reserve=\"25mm\"><value><text>Line {} of section {}</text></value></caption>"
          "<value><text>value {}</text></value></field>\n",
          s, f, f % 7, f * 12, f, s, f * s);
    out += "</subform>\n";
  }
  out += "</subform>\n</template>\n</xdp:xdp>\n";
  return out;
}

// The file is viewed where the system keeps it, as the program views the files it opens.
int parse_file(const char *path) {
  const auto view = folvex_platform::files::FileView::open(path);
  if (!view) {
    std::fprintf(stderr, "%s could not be read\n", path);
    return 1;
  }
  const auto bytes = view->bytes();
  const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  const auto parsed = folvex_xfa::parse::parse(text);
  if (!parsed) {
    std::fprintf(stderr, "%s\n", parsed.error().message().c_str());
    return 1;
  }
  std::printf("%zu subforms, %zu warnings\n", parsed->form.root.children.size(),
              parsed->warnings.size());
  return 0;
}

void BM_ParseTemplate(benchmark::State &state) {
  const std::string text = make_template();
  for (auto _ : state) {
    auto parsed = folvex_xfa::parse::parse(text);
    if (!parsed)
      state.SkipWithError(parsed.error().message().c_str());
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseTemplate)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  if (argc >= 2) {
    const std::string_view arg = argv[1];
    if (arg.starts_with("--write=")) {
      std::ofstream(std::string(arg.substr(8)), std::ios::binary) << make_template();
      return 0;
    }
    if (arg.starts_with("--parse="))
      return parse_file(argv[1] + 8);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

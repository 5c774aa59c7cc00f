// Laying out and writing a 200-page XFA form: a repeated subform over 4,000 data rows of five
// text fields, laid out, written into a document and saved as an incremental update.
//   folvex_bench_xfa_layout --write=FILE   lays out, writes and saves the form once into FILE
//   folvex_bench_xfa_layout                the benchmark itself
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/xfa/data.h"
#include "folvex/xfa/form_writer.h"
#include "folvex/xfa/layout.h"
#include "folvex/xfa/parse.h"

namespace {

// 50 is the most instances a subform takes: 2 sections of 40 groups of 50 rows.
constexpr int sections = 2, groups = 40, rows_per_group = 50;

std::string make_template() {
  std::string fields;
  for (char c = 'a'; c <= 'e'; ++c)
    fields += fmt::format("<field name=\"{}\" w=\"108\" h=\"36\"><font typeface=\"Helvetica\"/>"
                          "<caption reserve=\"30\"><value><text>{}</text></value></caption>"
                          "<ui><textEdit/></ui></field>",
                          c, static_cast<char>(c - 'a' + 'A'));
  return fmt::format(
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
      "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\"><pageSet><pageArea "
      "name=\"P\"><medium short=\"612\" long=\"792\"/><contentArea x=\"36\" y=\"36\" w=\"540\" "
      "h=\"720\"/></pageArea></pageSet><subform name=\"section\" layout=\"tb\"><occur "
      "max=\"-1\"/><subform name=\"group\" layout=\"tb\"><occur max=\"-1\"/>"
      "<subform name=\"row\" layout=\"lr-tb\" w=\"540\"><occur max=\"-1\"/>{}</subform>"
      "</subform></subform></subform></template></xdp:xdp>",
      fields);
}

std::string make_data() {
  std::string out = "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">"
                    "<xfa:data><form1>";
  int row = 0;
  for (int s = 0; s < sections; ++s) {
    out += "<section>";
    for (int g = 0; g < groups; ++g) {
      out += "<group>";
      for (int r = 0; r < rows_per_group; ++r, ++row) {
        out += "<row>";
        for (char c = 'a'; c <= 'e'; ++c)
          out += fmt::format("<{0}>{0} {1}</{0}>", c, row);
        out += "</row>";
      }
      out += "</group>";
    }
    out += "</section>";
  }
  return out + "</form1></xfa:data></xfa:datasets>";
}

// A saved one-page document to write the form into, so that saving appends an update.
folvex_cos::document::Document base_document() {
  const auto empty = folvex_cos::document::Document::new_empty();
  auto bytes = folvex_cos::writer::write_incremental(empty, {});
  auto shared = std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*bytes));
  return std::move(
      *folvex_cos::document::Document::open_with_stream_limit(shared, std::nullopt, 1u << 30));
}

struct Inputs {
  folvex_xfa::parse::Parsed parsed;
  folvex_xfa::data::DataNode data;
  folvex_cos::document::Document base;
};

Inputs inputs() {
  return {std::move(*folvex_xfa::parse::parse(make_template())),
          std::move(*folvex_xfa::data::parse_datasets(make_data())), base_document()};
}

// Layout, writing and saving: what opening a dynamic form does with it.
std::optional<folvex_cos::bytes::Buffer> render(const Inputs &in, std::size_t &pages) {
  auto form = folvex_xfa::layout::layout(in.parsed.form, &in.data);
  if (!form)
    return std::nullopt;
  pages = form->pages.size();
  auto doc = in.base.clone();
  if (!folvex_xfa::pdf::write_form(doc, *form))
    return std::nullopt;
  auto bytes = folvex_cos::writer::write_incremental(doc, {});
  if (!bytes)
    return std::nullopt;
  return std::move(*bytes);
}

void BM_LayoutWriteSave(benchmark::State &state) {
  const Inputs in = inputs();
  std::size_t pages = 0, size = 0;
  for (auto _ : state) {
    auto bytes = render(in, pages);
    if (!bytes) {
      state.SkipWithError("the form did not lay out");
      return;
    }
    size = bytes->size();
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_LayoutWriteSave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::string_view(argv[1]).starts_with("--write=")) {
    const Inputs in = inputs();
    std::size_t pages = 0;
    const auto bytes = render(in, pages);
    if (!bytes)
      return 1;
    std::ofstream(std::string(argv[1] + 8), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes->data()),
               static_cast<std::streamsize>(bytes->size()));
    std::printf("%zu pages\n", pages);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

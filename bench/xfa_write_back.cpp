// Writing one changed value back into a datasets packet of some 30 MB (900,000 XML nodes) of a
// 20,000-field form, no template given (the document's own is parsed, as after every edit).
//   folvex_bench_xfa_write_back --write=FILE   writes the packet text (for xmllint and gzip)
//   folvex_bench_xfa_write_back --once         one write-back (for the script's timing)
//   folvex_bench_xfa_write_back                the benchmark itself
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "folvex/xfa/data_write.h"

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

constexpr int kFields = 20000;
constexpr int kRecords = 172000;

std::string make_template() {
  std::string out = "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
                    "<subform name=\"form1\"><subform name=\"group\">";
  for (int f = 0; f < kFields; ++f)
    out += fmt::format("<field name=\"f{}\"/>", f);
  return out + "</subform></subform></template>";
}

// The 20,000 field values and 172,000 records of other data, five nodes each.
std::string make_datasets() {
  std::string out = "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">"
                    "<xfa:data><form1><group>";
  for (int f = 0; f < kFields; ++f)
    out += fmt::format("<f{0}>value {0}</f{0}>", f);
  out += "</group><records>";
  for (int r = 0; r < kRecords; ++r)
    out += fmt::format("<r><a>record {:08} of the ledger, its first column text here and a little more</a><b>second "
                       "column {:08}, with some more words to carry through to the end of it</b></r>",
                       r, r * 7);
  return out + "</records></form1></xfa:data></xfa:datasets>";
}

struct Form {
  folvex_cos::document::Document doc;
  std::vector<folvex_xfa::data::FieldDatum> fields;
};

Form make_form() {
  Form out{folvex_cos::document::Document::new_empty(), {}};
  const std::string t = make_template(), d = make_datasets();
  const auto stream = [](const std::string &text) {
    return Object(folvex_cos::object::Stream::from_raw(
        Dict{}, std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size())));
  };
  const auto tref = out.doc.add(stream(t));
  const auto dref = out.doc.add(stream(d));
  Dict form;
  form.set("Fields", Object(folvex_cos::object::Array{}));
  form.set("XFA", Object(folvex_cos::object::Array{
                      Object(folvex_cos::object::PdfString::text("template")), Object(tref),
                      Object(folvex_cos::object::PdfString::text("datasets")), Object(dref)}));
  const auto formref = out.doc.add(Object(std::move(form)));
  (void)out.doc.update_dict(*out.doc.root(), [&](Dict &c) { c.set("AcroForm", Object(formref)); });
  for (int f = 0; f < kFields; ++f) {
    folvex_xfa::data::FieldDatum datum;
    datum.name = fmt::format("form1[0].group[0].f{}[0]", f); // no field object: the name binds
    datum.kind = folvex_xfa::data::FieldDatum::Kind::Text;
    datum.value = fmt::format("value {}", f);
    datum.object = {999999, 0};
    out.fields.push_back(std::move(datum));
  }
  out.fields[kFields / 2].value = "changed";
  return out;
}

bool write_once(const Form &form) {
  auto doc = form.doc.clone();
  const auto result = folvex_xfa::data::write_datasets_with(doc, nullptr, form.fields, std::nullopt);
  return result && result->changed;
}

void BM_WriteBackOneValue(benchmark::State &state) {
  const Form form = make_form();
  for (auto _ : state)
    if (!write_once(form))
      state.SkipWithError("nothing was written");
}
BENCHMARK(BM_WriteBackOneValue)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  if (argc >= 2) {
    const std::string_view arg = argv[1];
    if (arg.starts_with("--write=")) {
      std::ofstream(std::string(arg.substr(8)), std::ios::binary) << make_datasets();
      return 0;
    }
    if (arg == "--once") {
      const Form form = make_form();
      // Only the write-back is timed: the program reports it itself.
      const auto start = std::chrono::steady_clock::now();
      const bool ok = write_once(form);
      const double s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("%.3f\n", s);
      return ok ? 0 : 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Opening a generated 300-page dynamic XFA form as the engine does: the form laid out from its
// template and data into a copy of the document, every field's appearance drawn, and the copy
// saved. Each page holds 30 text fields and a logo.
//   folvex_bench_xfa_render --logo=JPEG --write=FILE   does it once, the result into FILE
//   folvex_bench_xfa_render --logo=JPEG                the benchmark itself
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "folvex/cos/base64.h"
#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/xfa_redraw.h"
#include "folvex/xfa/render.h"

namespace {

// 50 is the most instances a subform takes: 6 sections of 50 page-filling blocks.
constexpr int sections = 6, blocks = 50, fields = 30;

// Filled by main from --logo= before make_form reads it; without that option it stays empty and
// the image element is written with no content.
std::string logo_b64;

// The template declares section and block once each, with no upper limit on their number, and the
// data repeats them, so the data decides the page count: 6 × 50 = 300 blocks. A block is 30 fields
// of height 23, 690 in all, so only one fits in the content area's height of 700.
std::string make_form() {
  std::string body;
  for (int f = 0; f < fields; ++f)
    body += fmt::format("<field name=\"f{}\" w=\"300\" h=\"23\"><font typeface=\"Helvetica\" "
                        "size=\"10pt\"/><ui><textEdit/></ui></field>",
                        f);
  std::string data;
  // Runs on across sections, so values differ between blocks: the first block of the second
  // section has n = 50, and its field 3 holds "value 50.3".
  int n = 0;
  for (int s = 0; s < sections; ++s) {
    data += "<section>";
    for (int b = 0; b < blocks; ++b, ++n) {
      data += "<block>";
      for (int f = 0; f < fields; ++f)
        data += fmt::format("<f{0}>value {1}.{0}</f{0}>", f, n);
      data += "</block>";
    }
    data += "</section>";
  }
  // The logo belongs to the page area, so it comes with each page rather than with the flowing
  // content; its y of 740 lies below the content area, which ends at 36 + 700 = 736.
  return fmt::format(
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
      "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\"><pageSet><pageArea "
      "name=\"P\"><medium short=\"612\" long=\"792\"/><contentArea x=\"36\" y=\"36\" w=\"540\" "
      "h=\"700\"/><draw name=\"logo\" x=\"500\" y=\"740\" w=\"80\" h=\"40\"><value><image "
      "contentType=\"image/jpeg\">{}</image></value></draw></pageArea></pageSet>"
      "<subform name=\"section\" layout=\"tb\"><occur max=\"-1\"/><subform name=\"block\" "
      "layout=\"tb\"><occur max=\"-1\"/>{}</subform></subform></subform></template>"
      "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>{}"
      "</form1></xfa:data></xfa:datasets></xdp:xdp>",
      logo_b64, body, data);
}

// A saved one-page placeholder whose form dictionary carries the packets and asks to be laid out.
folvex_cos::document::Document placeholder() {
  namespace cos = folvex_cos::object;
  auto doc = folvex_cos::document::Document::new_empty();
  const std::string text = make_form();
  const auto packets = doc.add(cos::Object(cos::Stream::flate(
      cos::Dict{}, std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()))));
  cos::Dict form;
  form.set("XFA", cos::Object(packets));
  // No fields are listed here; those that get drawn come from laying out the template.
  form.set("Fields", cos::Object(cos::Array{}));
  const auto form_ref = doc.add(cos::Object(std::move(form)));
  (void)doc.update_dict(*doc.root(), [&](cos::Dict &catalog) {
    catalog.set("AcroForm", cos::Object(form_ref));
    catalog.set("NeedsRendering", cos::Object(true));
  });
  // The new document is written out and opened again, so the benchmark starts from one read from
  // bytes, as an opened file would be.
  auto bytes = folvex_cos::writer::write_incremental(doc, {});
  auto shared = std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*bytes));
  return std::move(
      *folvex_cos::document::Document::open_with_stream_limit(shared, std::nullopt, 1u << 30));
}

// What opening does: a copy laid out and redrawn, then saved.
std::optional<folvex_cos::bytes::Buffer> render(const folvex_cos::document::Document &base,
                                                std::uint64_t &pages) {
  // Working on a clone leaves the base unrendered, so each call does the same full work.
  auto doc = base.clone();
  auto report = folvex_xfa::render_into(doc);
  if (!report) {
    std::fprintf(stderr, "%s\n", report.error().message().c_str());
    return std::nullopt;
  }
  // Set as soon as the layout succeeds, even if drawing or saving fails afterwards.
  pages = report->pages;
  // Has to follow the layout, which puts into the copy the fields whose appearances are drawn
  // here.
  if (auto drawn = folvex_engine::xfa_redraw(doc); !drawn) {
    std::fprintf(stderr, "%s\n", drawn.error().c_str());
    return std::nullopt;
  }
  auto bytes = folvex_cos::writer::write_incremental(doc, {});
  if (!bytes)
    return std::nullopt;
  return std::move(*bytes);
}

void BM_RenderRedrawSave(benchmark::State &state) {
  // Built once, outside the timed loop; the clone made inside render is part of the measured time.
  const auto base = placeholder();
  std::uint64_t pages = 0;
  for (auto _ : state)
    if (!render(base, pages)) {
      // SkipWithError does not leave the loop by itself, hence the return.
      state.SkipWithError("the form did not lay out");
      return;
    }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_RenderRedrawSave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  std::optional<std::string> write;
  int kept = 1;
  // Takes out the two options handled here and moves the rest down, so that the benchmark library
  // sees only its own flags. With --logo=a --benchmark_list_tests, the second argument moves to
  // argv[1] and argc becomes 2. As kept never exceeds i, no unread argument is overwritten.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--logo=")) {
      std::ifstream in(std::string(arg.substr(7)), std::ios::binary);
      // The stream buffer iterator reads raw bytes and skips no whitespace, which a JPEG needs;
      // the empty braces are the end iterator.
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      logo_b64 = folvex_cos::base64::encode(bytes);
    } else if (arg.starts_with("--write=")) {
      write = std::string(arg.substr(8));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  // Acted on only after the whole loop, so --logo= counts even when it comes after --write=.
  if (write) {
    std::uint64_t pages = 0;
    const auto bytes = render(placeholder(), pages);
    if (!bytes)
      return 1;
    std::ofstream(*write, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes->data()),
               static_cast<std::streamsize>(bytes->size()));
    std::printf("%llu pages\n", static_cast<unsigned long long>(pages));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

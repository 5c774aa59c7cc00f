// Decoding every shown string of a real file through its page fonts, as the content editor,
// redaction and the accessibility checks do. The input is text1500.pdf of
// ../shared/bench/make-inputs.sh (1,500 pages of text).
//
//   folvex_bench_fonts_decode [--file=PDF]   default: $TMPDIR/bench-inputs/text1500.pdf
//
// DecodeFile is the whole road (open the file, list the pages, read each page's fonts, parse its
// content and decode every Tj, TJ, ' and " string): the work pdftotext does on the same file,
// see bench/fonts-vs-pdftotext.sh. DecodeStrings is the font part alone over the strings
// gathered once.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/content/content_stream.h"
#include "folvex/content/pieces.h"
#include "folvex/cos/document.h"
#include "folvex/fonts/pdf.h"
#include "folvex/model/pages.h"

namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_fonts::pdf::Metrics;

// Returns a reference that can be written to: main replaces the default through it when --file= is
// given. An empty TMPDIR counts as unset and leads to /tmp.
std::filesystem::path& input_path() {
  static std::filesystem::path path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "bench-inputs" / "text1500.pdf";
  }();
  return path;
}

// Reads the file at the first call and keeps it for the rest of the process, so input_path must
// have its final value by then. Later calls share the same buffer without touching the disk.
const folvex_cos::bytes::SharedBuffer& file_bytes() {
  static const folvex_cos::bytes::SharedBuffer bytes = [] {
    std::ifstream in(input_path(), std::ios::binary);
    return std::make_shared<const folvex_cos::bytes::Buffer>(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// One shown string and the font record it is shown with.
struct Shown {
  // Points into a map of font records owned elsewhere; that map must outlive this entry and must
  // not be cleared.
  const Metrics* font;
  // A copy, because the bytes handed out by each_shown belong to a parse result that ends with
  // that call.
  std::string bytes;
};

struct Totals {
  std::size_t pages = 0;
  std::size_t strings = 0;
  std::size_t bytes = 0;  // UTF-8 bytes of decoded text
};

// Returns the page's decoded content streams in page order. Contents may be one stream or an array
// of them. A page without Contents gives an empty list, and parts that are not streams or do not
// decode within the limit are left out.
std::vector<folvex_cos::bytes::Buffer> page_streams(const Document& doc, const Dict& page) {
  std::vector<folvex_cos::bytes::Buffer> streams;
  const Object* contents = page.get("Contents");
  if (!contents) return streams;
  const auto held = doc.resolve(*contents);
  std::vector<std::shared_ptr<const Object>> parts;
  if (const Array* list = held->as_array()) {
    // Array items are usually references, so each is resolved on its own.
    for (const Object& item : *list) parts.push_back(doc.resolve(item));
  } else {
    parts.push_back(held);
  }
  for (const auto& part : parts) {
    if (const auto* s = part->as_stream()) {
      if (auto data = s->decoded_within(folvex_cos::document::max_stream_limit)) {
        streams.push_back(std::move(*data));
      }
    }
  }
  return streams;
}

// Calls f(font, string bytes) for every string the page shows; font records live in fonts.
template <typename F>
void each_shown(const Document& doc, const folvex_model::pages::Page& page,
                std::map<std::string, Metrics>& fonts, F&& f) {
  // Resource names are local to a page: F1 may be another font on the next one. Clearing also
  // invalidates every font pointer given out from this map before.
  fonts.clear();
  const auto resources = folvex_fonts::pdf::dict(doc, page.dict.get("Resources"));
  const auto font_dict =
      resources ? folvex_fonts::pdf::dict(doc, (*resources)->get("Font")) : std::nullopt;
  // The streams are parsed as one content, so a font chosen in one stream still holds in the next.
  const auto joined = folvex_content::Pieces::join(page_streams(doc, page.dict));
  const auto parsed = folvex_content::parse(joined.bytes);
  // Stays null until the first usable Tf; strings shown before that are skipped.
  const Metrics* font = nullptr;
  for (const auto& op : parsed.ops) {
    const std::string& o = op.operator_;
    if (o == "Tf" && op.operands.size() >= 2) {
      const auto name = op.operands[0].as_name();
      if (!name) continue;
      // A record is built once per font name and page, so a page that selects F1 thirty times
      // reads its dictionary once. A name missing from the resources gets the fallback record,
      // which is kept in the same way.
      auto it = fonts.find(std::string(*name));
      if (it == fonts.end()) {
        const auto d =
            font_dict ? folvex_fonts::pdf::dict(doc, (*font_dict)->get(*name)) : std::nullopt;
        it =
            fonts
                .emplace(std::string(*name), d ? Metrics::from_dict(doc, **d) : Metrics::fallback())
                .first;
      }
      // Map nodes do not move, so this pointer survives later insertions.
      font = &it->second;
    } else if (font && (o == "Tj" || o == "'" || o == "\"") && !op.operands.empty()) {
      // The string is the last operand for all three operators; the double quote operator has word
      // and character spacing before it.
      if (const auto* s = op.operands.back().as_string()) f(*font, s->bytes);
    } else if (font && o == "TJ" && !op.operands.empty()) {
      if (const Array* items = op.operands.back().as_array()) {
        // A TJ array mixes strings with position adjustments: [(Hel) -20 (lo)] leads to two calls
        // of f, and the number is passed over.
        for (const Object& item : *items) {
          if (const auto* s = item.as_string()) f(*font, s->bytes);
        }
      }
    }
  }
}

void DecodeFile(benchmark::State& state) {
  Totals totals;
  for (auto _ : state) {
    // Reset in each iteration, so the counters describe one pass over the file and not the sum of
    // all.
    totals = {};
    auto doc = Document::open_with_stream_limit(file_bytes(), std::nullopt,
                                                folvex_cos::document::max_stream_limit);
    if (!doc) {
      state.SkipWithError(
          fmt::format("{}: {}", input_path().string(), doc.error().message()).c_str());
      return;
    }
    // One map serves all pages, since each string is decoded inside the callback, before
    // each_shown clears the map for the next page.
    std::map<std::string, Metrics> fonts;
    for (const auto& page : folvex_model::pages::pages(*doc)) {
      ++totals.pages;
      each_shown(*doc, page, fonts, [&](const Metrics& m, std::string_view bytes) {
        const std::string text = m.decode(bytes);
        ++totals.strings;
        totals.bytes += text.size();
        benchmark::DoNotOptimize(text.data());
      });
    }
  }
  if (totals.strings == 0) state.SkipWithError("the file shows no text");
  state.counters["pages"] = static_cast<double>(totals.pages);
  state.counters["strings"] = static_cast<double>(totals.strings);
  state.counters["text_MB"] = totals.bytes / 1e6;
  // The count is for one pass; the library multiplies it by the iterations before dividing by the
  // time. With 1,500 pages and 2 s per pass it reports 750 pages per second.
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(totals.pages),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(DecodeFile)->Unit(benchmark::kMillisecond);

// Opening, parsing and building the font records happen before the loop, which leaves decoding as
// the timed work.
void DecodeStrings(benchmark::State& state) {
  auto doc = Document::open_with_stream_limit(file_bytes(), std::nullopt,
                                              folvex_cos::document::max_stream_limit);
  if (!doc) {
    state.SkipWithError(
        fmt::format("{}: {}", input_path().string(), doc.error().message()).c_str());
    return;
  }
  // Keep every page's records alive: one map per page.
  std::vector<std::unique_ptr<std::map<std::string, Metrics>>> records;
  std::vector<Shown> shown;
  for (const auto& page : folvex_model::pages::pages(*doc)) {
    // each_shown clears the map it is given, so a shared one would leave the pointers in shown
    // dangling. Holding the maps by unique_ptr keeps them in place when the vector grows.
    records.push_back(std::make_unique<std::map<std::string, Metrics>>());
    each_shown(*doc, page, *records.back(), [&](const Metrics& m, std::string_view bytes) {
      shown.push_back({&m, std::string(bytes)});
    });
  }
  if (shown.empty()) {
    state.SkipWithError("the file shows no text");
    return;
  }
  // Counted ahead of the timing. Codes are the unit because a font may use more than one byte for
  // each.
  std::size_t codes = 0;
  for (const auto& s : shown) codes += s.font->codes(s.bytes).size();
  for (auto _ : state) {
    for (const auto& s : shown) {
      const std::string text = s.font->decode(s.bytes);
      benchmark::DoNotOptimize(text.data());
    }
  }
  state.counters["strings"] = static_cast<double>(shown.size());
  state.counters["codes_per_s"] =
      benchmark::Counter(static_cast<double>(codes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(DecodeStrings)->Unit(benchmark::kMillisecond);

}  // namespace

// Takes --file= out of the arguments, checks the input, then hands the rest to the benchmark
// library. The order matters: the library's check for unrecognized arguments would reject the
// flag, and the path must be set before a benchmark reads the file.
int main(int argc, char** argv) {
  constexpr std::string_view file_flag = "--file=";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a(argv[i]);
    // Index 0 is the program name and is always passed on. If the flag is repeated, the last one
    // wins.
    if (i > 0 && a.starts_with(file_flag)) {
      input_path() = std::filesystem::path(a.substr(file_flag.size()));
    } else {
      args.push_back(argv[i]);
    }
  }
  if (!std::filesystem::is_regular_file(input_path())) {
    std::fprintf(stderr,
                 "no input at %s; make it with ../shared/bench/make-inputs.sh or pass --file=PDF\n",
                 input_path().c_str());
    return 1;
  }
  // Initialize removes the flags it knows and lowers count, so whatever remains after the program
  // name is reported as unrecognized and ends the run with 1.
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

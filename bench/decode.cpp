// Decoding speed of the stream filters: a large Flate content stream, and Flate with the PNG
// predictor as images and cross-reference streams use it. Reports decoded bytes per second.
//
//   folvex_bench_decode                    runs the benchmarks
//   folvex_bench_decode --write-pdf=DIR    writes the same inputs as DIR/content.pdf and
//                                          DIR/png.pdf (the stream is object 3), for
//                                          bench/decode-vs-qpdf.sh
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "folvex/filters/filters.h"

namespace {

using folvex_filters::Buffer;
using folvex_filters::Chain;
using folvex_filters::Filter;
using folvex_filters::Params;

constexpr std::size_t content_bytes = 48u << 20;  // a very large page's worth of content
constexpr std::int64_t image_width = 2000;        // RGB pixels per row
constexpr std::int64_t image_rows = 4000;         // 24 MB of pixels

// A 64-bit xorshift generator with a fixed seed: every new object gives the same numbers, so
// within one build the benchmarks and the files written by --write-pdf get the same data.
class Random {
 public:
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 32);
  }

 private:
  // Must not be zero: the shifts and xors would then give nothing but zeros.
  std::uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

// Page content as PDF producers write it: text objects, paths and colour changes with varying
// numbers, so that it compresses about as well as real content (roughly 4:1).
Buffer content_stream() {
  Random r;
  std::string s;
  s.reserve(content_bytes + 256);
  while (s.size() < content_bytes) {
    switch (r.next() % 4) {
      case 0:
        s += fmt::format("BT /F{} {} Tf {}.{} {}.{} Td [(word{})-{}(more text {})] TJ ET\n",
                         r.next() % 6 + 1, r.next() % 12 + 6, r.next() % 500, r.next() % 100,
                         r.next() % 800, r.next() % 100, r.next() % 5000, r.next() % 300,
                         r.next() % 90);
        break;
      case 1:
        s += fmt::format("{}.{} {}.{} m {}.{} {}.{} l S\n", r.next() % 600, r.next() % 10,
                         r.next() % 800, r.next() % 10, r.next() % 600, r.next() % 10,
                         r.next() % 800, r.next() % 10);
        break;
      case 2:
        s += fmt::format("q {} 0 0 {} {} {} cm /Im{} Do Q\n", r.next() % 300, r.next() % 300,
                         r.next() % 600, r.next() % 800, r.next() % 20);
        break;
      default:
        s += fmt::format("{:.3f} {:.3f} {:.3f} rg {} {} {} {} re f\n", (r.next() % 1000) / 1000.0,
                         (r.next() % 1000) / 1000.0, (r.next() % 1000) / 1000.0, r.next() % 600,
                         r.next() % 800, r.next() % 200, r.next() % 200);
        break;
    }
  }
  // The last operator may be cut in half; the data is only compressed and decoded here, never
  // drawn, and its size is exactly 50,331,648 bytes.
  s.resize(content_bytes);
  return Buffer(s.begin(), s.end());
}

// A smooth RGB picture with some noise, filtered row by row as PNG encoders do (Paeth mostly,
// with Sub and Up rows between).
Buffer png_rows() {
  Random r;
  const std::size_t row = image_width * 3;
  Buffer pixels(row * image_rows);
  for (std::int64_t y = 0; y < image_rows; ++y) {
    for (std::int64_t x = 0; x < image_width; ++x) {
      std::uint8_t* p = pixels.data() + y * row + x * 3;
      // One noise value, 0 to 8, for all three channels. At the far edge 1999 / 8 + 8 = 257 wraps
      // to 1, which the filters below, working modulo 256, carry through unchanged.
      const std::uint32_t n = r.next() % 9;
      p[0] = static_cast<std::uint8_t>(x / 8 + n);
      p[1] = static_cast<std::uint8_t>(y / 16 + n);
      p[2] = static_cast<std::uint8_t>((x + y) / 24 + n);
    }
  }
  Buffer out;
  out.reserve((row + 1) * image_rows);
  for (std::int64_t y = 0; y < image_rows; ++y) {
    // The row's tag byte: 1 is Sub, 2 is Up, 4 is Paeth. Of every eight rows one is Sub (y = 3),
    // one is Up (y = 6) and six are Paeth.
    const std::uint8_t type = y % 8 == 3 ? 1 : y % 8 == 6 ? 2 : 4;
    out.push_back(type);
    const std::uint8_t* cur = pixels.data() + y * row;
    const std::uint8_t* up = y > 0 ? cur - row : nullptr;
    for (std::size_t i = 0; i < row; ++i) {
      // The neighbours are bytes of the same channel: a is one pixel (3 bytes) to the left, b
      // above, c above and to the left. Outside the picture they count as zero, as a PNG decoder
      // takes them.
      const int a = i >= 3 ? cur[i - 3] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= 3 ? up[i - 3] : 0;
      int pred = 0;
      if (type == 1) {
        pred = a;
      } else if (type == 2) {
        pred = b;
      } else {
        // Paeth takes the neighbour closest to a + b - c. With a = 10, b = 20, c = 12, p is 18 and
        // the distances are 8, 2 and 6, so b is chosen. Ties go to a, then b; a decoder must break
        // them the same way or the pixels differ.
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      // Kept modulo 256: a byte of 5 predicted as 250 is stored as 11, and the decoder's 250 + 11
      // wraps back to 5.
      out.push_back(static_cast<std::uint8_t>(cur[i] - pred));
    }
  }
  return out;
}

Params png_params() {
  Params p;
  // In PDF a predictor from 10 to 15 means PNG rows, and each row's own tag byte names its filter,
  // so 12 also covers the Sub and Paeth rows of png_rows.
  p.predictor = 12;
  p.colors = 3;
  p.columns = image_width;
  return p;
}

struct Inputs {
  Buffer content;       // decoded content
  Buffer content_zlib;  // its FlateDecode stream
  Buffer rows;          // PNG-filtered rows
  Buffer rows_zlib;     // their FlateDecode stream
};

const Inputs& inputs() {
  // Made on the first call and kept until the program ends; later calls return the same buffers.
  static const Inputs in = [] {
    Inputs i;
    i.content = content_stream();
    i.content_zlib = folvex_filters::flate::encode(i.content);
    i.rows = png_rows();
    i.rows_zlib = folvex_filters::flate::encode(i.rows);
    return i;
  }();
  return in;
}

void decode_or_fail(benchmark::State& state, const Chain& chain, const Buffer& input) {
  std::size_t produced = 0;
  for (auto _ : state) {
    auto out = folvex_filters::run(chain, input, folvex_filters::max_output, true);
    if (!out) {
      state.SkipWithError(out.error().message().c_str());
      return;
    }
    produced = out->size();
    benchmark::DoNotOptimize(out->data());
  }
  // The rate counts decoded bytes, so runs with different compression ratios can be compared;
  // produced is one round's size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * produced));
  state.counters["encoded_MB"] = input.size() / 1e6;
  state.counters["decoded_MB"] = produced / 1e6;
}

void FlateContent(benchmark::State& state) {
  decode_or_fail(state, {{Filter{Filter::Kind::Flate, {}}, Params{}}}, inputs().content_zlib);
}
BENCHMARK(FlateContent)->Unit(benchmark::kMillisecond);

void FlatePngPredictor(benchmark::State& state) {
  decode_or_fail(state, {{Filter{Filter::Kind::Flate, {}}, png_params()}}, inputs().rows_zlib);
}
BENCHMARK(FlatePngPredictor)->Unit(benchmark::kMillisecond);

// The predictor alone, on rows already inflated (the copy of the rows is part of each run).
void PngPredictorOnly(benchmark::State& state) {
  std::size_t produced = 0;
  for (auto _ : state) {
    auto out = folvex_filters::predictor::decode(inputs().rows, png_params(), "FlateDecode");
    if (!out) {
      state.SkipWithError(out.error().error.message().c_str());
      return;
    }
    produced = out->size();
    benchmark::DoNotOptimize(out->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * produced));
}
BENCHMARK(PngPredictorOnly)->Unit(benchmark::kMillisecond);

void FlateEncodeContent(benchmark::State& state) {
  for (auto _ : state) {
    auto out = folvex_filters::flate::encode(inputs().content);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inputs().content.size()));
}
BENCHMARK(FlateEncodeContent)->Unit(benchmark::kMillisecond);

bool write_pdf(const std::filesystem::path& path, std::string_view dict, const Buffer& data) {
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  // Each offset is taken just before its object is appended, since the cross-reference table must
  // give the byte where the object begins; the first is 9, the length of the header line.
  offsets.push_back(out.size());
  out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  offsets.push_back(out.size());
  out += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  offsets.push_back(out.size());
  out += fmt::format("3 0 obj\n<< {} /Length {} >>\nstream\n", dict, data.size());
  out.append(data.begin(), data.end());
  // The newline before endstream is not part of the data, so Length leaves it out.
  out += "\nendstream\nendobj\n";
  const std::size_t xref = out.size();
  out += "xref\n0 4\n0000000000 65535 f \n";
  // Each entry must be exactly 20 bytes long, so the space before the newline has to stay.
  for (std::size_t off : offsets) out += fmt::format("{:010} 00000 n \n", off);
  out += fmt::format("trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", xref);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view write_flag = "--write-pdf=";
  // The flag counts only as the first argument; after another one it is left to the library, which
  // reports it as unrecognized, and the program ends with 1.
  if (argc >= 2 && std::string_view(argv[1]).starts_with(write_flag)) {
    const std::filesystem::path dir(std::string_view(argv[1]).substr(write_flag.size()));
    std::filesystem::create_directories(dir);
    const Params p = png_params();
    // Built from the parameters the benchmark uses, so a reader of the file undoes the same
    // filter. BitsPerComponent is left out, which means 8 in PDF.
    const std::string png_dict =
        fmt::format("/Filter /FlateDecode /DecodeParms << /Predictor {} /Colors {} /Columns {} >>",
                    p.predictor, p.colors, p.columns);
    if (!write_pdf(dir / "content.pdf", "/Filter /FlateDecode", inputs().content_zlib) ||
        !write_pdf(dir / "png.pdf", png_dict, inputs().rows_zlib)) {
      std::fprintf(stderr, "cannot write the PDF files in %s\n", dir.c_str());
      return 1;
    }
    // The png figure leaves out the tag bytes: 24,004,000 / 6,001 = 4,000 rows, times 6,000 bytes
    // of pixels, is 24,000,000.
    std::printf("content.pdf: %zu bytes decoded\npng.pdf: %zu bytes decoded\n",
                inputs().content.size(),
                inputs().rows.size() / (image_width * 3 + 1) * (image_width * 3));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Speed of the security handler: opening a revision 6 file (the password hash is the cost), and
// loading every stream of a large encrypted file (AES-256 and RC4 decryption of ~64 MB).
//
//   folvex_bench_crypt                    runs the benchmarks
//   folvex_bench_crypt --write-pdf=DIR    writes the large inputs as DIR/large-aes256.pdf and
//                                         DIR/large-rc4.pdf (user password "u"), for
//                                         bench/crypt-vs-qpdf.sh
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/crypt/handler.h"

namespace {

using folvex_cos::bytes::Buffer;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

constexpr int stream_count = 256;
constexpr std::size_t stream_bytes = 256u << 10; // 256 streams of 256 KiB: 64 MiB of data
const char *const r6_file = FOLVEX_SHARED_DIR "/corpus/qpdf/enc-XI-R6,V5,U=view,O=master.pdf";

Buffer read_all(const std::string &path) {
  // A file that cannot be opened gives an empty buffer, not an error, so the failure first shows
  // when the bytes are opened as a document.
  std::ifstream in(path, std::ios::binary);
  return Buffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Content-like bytes: short numbers and operators, different in every stream.
Buffer stream_data(int index) {
  std::string s;
  s.reserve(stream_bytes + 64);
  // The generator below would stay at zero if it started there. The multiplier is odd, so index +
  // 1, never zero here, gives a nonzero seed, and a different one for each stream.
  std::uint32_t x = 0x9E3779B9u * static_cast<std::uint32_t>(index + 1);
  while (s.size() < stream_bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    // The longest line, such as 599 799 89 69 re f with its newline, has 19 bytes, so the text
    // passes the limit by at most 18 and stays within the 64 spare bytes reserved.
    s += fmt::format("{} {} {} {} re f\n", x % 600, (x >> 8) % 800, (x >> 4) % 90, x % 70);
  }
  // Cuts the last line short so that each stream has exactly 262,144 bytes.
  s.resize(stream_bytes);
  return Buffer(s.begin(), s.end());
}

// A file whose catalog refers to many large unfiltered streams, encrypted with the algorithm.
Buffer large_file(folvex_crypt::Algorithm algorithm) {
  Document doc = Document::new_empty();
  Array refs;
  for (int i = 0; i < stream_count; ++i) {
    // The empty dictionary names no filter, so loading these streams costs decryption and no
    // inflating.
    refs.push_back(
        Object(doc.add(Object(folvex_cos::object::Stream::from_raw(Dict(), stream_data(i))))));
  }
  const auto root = doc.root();
  (void)doc.update_dict(*root, [&](Dict &catalog) { catalog.set("BenchStreams", Object(refs)); });
  folvex_crypt::EncryptOptions options;
  options.user_password = "u";
  options.owner_password = "o";
  options.algorithm = algorithm;
  if (!doc.set_encryption(options))
    return {};
  folvex_cos::writer::WriteOptions write;
  write.object_streams = false;
  auto bytes = folvex_cos::writer::write_full(doc, write);
  return bytes ? std::move(*bytes) : Buffer();
}

void OpenR6(benchmark::State &state) {
  const auto bytes = std::make_shared<const Buffer>(read_all(r6_file));
  for (auto _ : state) {
    // Opening is inside the loop because that is when the password is hashed; the bytes are read
    // once, before timing, and shared by every round.
    auto doc = Document::open_with_stream_limit(bytes, std::string("view"),
                                                folvex_cos::document::max_stream_limit);
    if (!doc)
      state.SkipWithError("the R6 file did not open");
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(OpenR6)->Unit(benchmark::kMillisecond);

void DecryptStreams(benchmark::State &state, folvex_crypt::Algorithm algorithm) {
  // The library may call this function several times while it settles the iteration count; the
  // file is made anew on each call, outside the timed loop.
  const auto bytes = std::make_shared<const Buffer>(large_file(algorithm));
  std::uint64_t total = 0;
  for (auto _ : state) {
    auto doc = Document::open_with_stream_limit(bytes, std::string("u"),
                                                folvex_cos::document::max_stream_limit);
    if (!doc) {
      state.SkipWithError("the large file did not open");
      break;
    }
    // Starts again each round, so that after the loop it holds one round's bytes, which are then
    // multiplied by the rounds: 64 MiB over 10 rounds counts as 640 MiB.
    total = 0;
    for (const std::uint32_t num : doc->object_numbers()) {
      const auto object = doc->get(num);
      if (const auto *stream = object->as_stream())
        total += stream->data.size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total) * state.iterations());
}
BENCHMARK_CAPTURE(DecryptStreams, Aes256, folvex_crypt::Algorithm::Aes256)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecryptStreams, Rc4, folvex_crypt::Algorithm::Rc4Key128)
    ->Unit(benchmark::kMillisecond);

bool write_inputs(std::string_view dir) {
  for (const auto &[name, algorithm] :
       {std::pair{"large-aes256.pdf", folvex_crypt::Algorithm::Aes256},
        std::pair{"large-rc4.pdf", folvex_crypt::Algorithm::Rc4Key128}}) {
    const Buffer bytes = large_file(algorithm);
    std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The directory must exist already: nothing here creates it, and a failed open shows here as a
    // failed write, which ends the loop before any later file.
    if (!out)
      return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  constexpr std::string_view flag = "--write-pdf=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Looked for before the benchmark library sees the arguments; the first match writes the files
    // and ends the program with 0 or 1, running no benchmark.
    if (arg.starts_with(flag))
      return write_inputs(arg.substr(flag.size())) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

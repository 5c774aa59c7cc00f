// Listing the signatures of big200k.pdf signed ten times by sign_inner: cold (a new digest
// cache, as when the document opens) and warm (the document's cache after a one-comment edit
// appended by the incremental writer, as the engine lists again after that edit).
// validate-vs-pdfsig.sh puts the figures next to pdfsig on the file it writes.
//   folvex_bench_validate_list --key=KEY.p8.der --cert=CERT.der [--write-signed=OUT.pdf]
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "bench_inputs.h"
#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/sign/validate.h"

namespace {

// Set by main from the command line before list_inputs first runs, because that function reads
// them only once. An empty list_write_path means the signed file is not written out.
std::string list_key_path, list_cert_path, list_write_path;

using folvex_cos::document::Document;
using Shared = std::shared_ptr<const folvex_sign::Bytes>;

// A file that cannot be opened yields an empty vector, not an error, so a bad path shows up only
// when the key or certificate is parsed.
folvex_sign::Bytes list_read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return folvex_sign::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<Document> list_open(const Shared &bytes) {
  auto doc = Document::open_with_stream_limit(bytes, std::nullopt,
                                              folvex_cos::document::max_stream_limit);
  return doc ? std::optional<Document>(std::move(*doc)) : std::nullopt;
}

// The note is added as an object of its own and no page dictionary is touched, which gives the
// incremental writer a small change to append.
void list_add_comment(Document &doc) {
  folvex_cos::object::Dict note;
  note.set("Type", folvex_cos::object::Object::name("Annot"));
  note.set("Subtype", folvex_cos::object::Object::name("Text"));
  note.set("Rect", folvex_cos::object::Object(folvex_cos::object::Array{
                       folvex_cos::object::Object(10), folvex_cos::object::Object(10),
                       folvex_cos::object::Object(30), folvex_cos::object::Object(30)}));
  doc.add(folvex_cos::object::Object(std::move(note)));
}

// The input signed ten times and the same file with one comment appended; none on failure.
std::optional<std::pair<Shared, Shared>> list_inputs() {
  // The static initialiser runs once per process, so main and both benchmarks share one result and
  // signing stays out of the timed loops. A failure is kept as well and is not retried.
  static const auto made = []() -> std::optional<std::pair<Shared, Shared>> {
    auto bytes = folvex_bench::input("big200k.pdf");
    auto key = folvex_sign::keys::PrivateKey::from_pkcs8(list_read(list_key_path));
    auto cert = folvex_sign::x509::Certificate::parse(list_read(list_cert_path));
    if (!bytes || !key || !cert)
      return std::nullopt;
    const folvex_sign::pkcs12::DigitalId id{std::move(*key), std::move(*cert), {}, std::nullopt};
    Shared current = bytes;
    // Each pass opens the bytes the previous pass produced, so the signatures stack up: pass 0
    // signs the input, and pass 9 signs a file that already carries nine.
    for (int i = 0; i < 10; ++i) {
      auto doc = list_open(current);
      folvex_sign::pdf::SignOptions options;
      options.date = "D:20261220000000Z";
      // A default-constructed std::expected holds a value, here empty bytes, so a failed open does
      // not look like an error in signed_bytes. That is why the check below tests doc as well.
      auto signed_bytes = doc ? folvex_sign::pdf::sign_inner(*doc, id, options, nullptr)
                              : std::expected<folvex_sign::Bytes, folvex_sign::SignError>{};
      if (!doc || !signed_bytes)
        return std::nullopt;
      current = std::make_shared<const folvex_sign::Bytes>(std::move(*signed_bytes));
    }
    auto doc = list_open(current);
    if (!doc)
      return std::nullopt;
    list_add_comment(*doc);
    auto edited = folvex_cos::writer::write_incremental(*doc, {});
    if (!edited)
      return std::nullopt;
    // What goes to disk is the ten-times-signed file without the comment, the same bytes
    // BM_ListCold lists.
    if (!list_write_path.empty())
      std::ofstream(list_write_path, std::ios::binary)
          .write(reinterpret_cast<const char *>(current->data()),
                 static_cast<std::streamsize>(current->size()));
    return std::pair{current, std::make_shared<const folvex_sign::Bytes>(std::move(*edited))};
  }();
  return made;
}

void BM_ListCold(benchmark::State &state) {
  const auto inputs = list_inputs();
  const auto doc = inputs ? list_open(inputs->first) : std::nullopt;
  if (!doc) {
    state.SkipWithError("the signed input could not be made (big200k.pdf, --key, --cert)");
    return;
  }
  const folvex_sign::pdf::TrustStore trust;
  for (auto _ : state) {
    // Built inside the loop so that no digest survives from one iteration to the next; moved
    // outside, every pass after the first would be warm.
    folvex_sign::pdf::DigestCache cache;
    const auto list = folvex_sign::pdf::list_cached(*doc, *inputs->first, trust, cache);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_ListCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListWarmAfterComment(benchmark::State &state) {
  const auto inputs = list_inputs();
  const auto before = inputs ? list_open(inputs->first) : std::nullopt;
  if (!before) {
    state.SkipWithError("the signed input could not be made (big200k.pdf, --key, --cert)");
    return;
  }
  // The engine's document after the edit: the opened file with the comment in memory, listed
  // with the bytes written for it.
  Document after = before->clone();
  // The same edit that list_inputs made before writing inputs->second, so the document in memory
  // and the bytes listed with it correspond.
  list_add_comment(after);
  const folvex_sign::pdf::TrustStore trust;
  folvex_sign::pdf::DigestCache cache;
  // Untimed listing of the signed file before the edit, done only to fill the cache that the loop
  // then reuses.
  folvex_sign::pdf::list_cached(*before, *inputs->first, trust, cache);
  for (auto _ : state) {
    const auto list = folvex_sign::pdf::list_cached(after, *inputs->second, trust, cache);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_ListWarmAfterComment)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    // The number is the prefix's length, so "--key=a.der" leaves "a.der" at offset 6.
    if (std::strncmp(argv[i], "--key=", 6) == 0)
      list_key_path = argv[i] + 6;
    else if (std::strncmp(argv[i], "--cert=", 7) == 0)
      list_cert_path = argv[i] + 7;
    else if (std::strncmp(argv[i], "--write-signed=", 15) == 0)
      list_write_path = argv[i] + 15;
  }
  benchmark::Initialize(&argc, argv);
  // With --write-signed the inputs are made here, so the file is written even if a filter selects
  // no benchmark, and failure becomes exit code 1 instead of a skipped benchmark.
  if (!list_write_path.empty() && !list_inputs())
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

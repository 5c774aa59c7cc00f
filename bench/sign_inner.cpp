// Signing a large document by incremental update: one write of the update, one pass for the
// placeholder, one digest of the whole file and the CMS. The document is opened once, as the
// engine holds it, with the form's listing the window read from it (BM_SignInnerBig200k), and
// without one, when the pages are read again for widgets /Fields misses
// (BM_SignInnerBig200kUnlisted); sign-vs-pdfsig.sh puts the figures next to pdfsig and a plain
// digest.
//   folvex_bench_sign_inner --key=KEY.p8.der --cert=CERT.der [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "bench_inputs.h"
#include "folvex/cos/document.h"
#include "folvex/forms/listing_memo.h"
#include "folvex/sign/pdf.h"

namespace {

std::string bench_key_path, bench_cert_path;

folvex_sign::Bytes bench_read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return folvex_sign::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void sign_big200k(benchmark::State &state, bool listed) {
  const auto bytes = folvex_bench::input("big200k.pdf");
  if (!bytes) {
    state.SkipWithError("big200k.pdf is missing (run ../shared/bench/make-inputs.sh)");
    return;
  }
  auto key = folvex_sign::keys::PrivateKey::from_pkcs8(bench_read(bench_key_path));
  auto cert = folvex_sign::x509::Certificate::parse(bench_read(bench_cert_path));
  if (!key || !cert) {
    state.SkipWithError("the key or certificate could not be read");
    return;
  }
  const folvex_sign::pkcs12::DigitalId id{std::move(*key), std::move(*cert), {}, std::nullopt};
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  if (!doc) {
    state.SkipWithError("big200k.pdf does not open");
    return;
  }
  folvex_sign::pdf::SignOptions options;
  options.date = "D:20261220000000Z";
  options.rect = std::array<double, 4>{72, 72, 272, 122};
  options.show_name = options.show_date = true;
  // What the engine knows from the window's listing of the same document, read before signing.
  auto pages_known = folvex_sign::pdf::PageWidgets::Unknown;
  if (listed) {
    const auto memo = folvex_forms::listing_memo(*doc);
    if (folvex_forms::memo_serves(*memo, *doc) && folvex_forms::memo_pages_added_nothing(*memo))
      pages_known = folvex_sign::pdf::PageWidgets::NoneMissed;
    else
      state.SkipWithError("the listing found widgets that /Fields misses");
  }
  for (auto _ : state) {
    auto signed_bytes = folvex_sign::pdf::sign_inner(*doc, id, options, nullptr, pages_known);
    if (!signed_bytes) {
      state.SkipWithError(signed_bytes.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(signed_bytes->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes->size()));
}
void BM_SignInnerBig200k(benchmark::State &state) { sign_big200k(state, true); }
void BM_SignInnerBig200kUnlisted(benchmark::State &state) { sign_big200k(state, false); }
BENCHMARK(BM_SignInnerBig200k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SignInnerBig200kUnlisted)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--key=", 6) == 0)
      bench_key_path = argv[i] + 6;
    else if (std::strncmp(argv[i], "--cert=", 7) == 0)
      bench_cert_path = argv[i] + 7;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

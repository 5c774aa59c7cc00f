// Speed of the signature primitives' wrapping: SHA-256 of a 512 MiB buffer given as two pieces,
// and P-256 signature verification.
//
//   folvex_bench_sign                     runs the benchmarks
//   folvex_bench_sign --write-data=FILE   writes the hashed bytes to FILE, for
//                                         bench/sign-vs-openssl.sh
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "folvex/sign/keys.h"
#include "write_flag.h"

namespace {

using folvex_sign::Bytes;
using folvex_sign::ByteView;
using folvex_sign::keys::DigestAlg;

// 512 << 20 is 536,870,912 bytes, a multiple of 8, which the eight-byte fill below relies on to
// end exactly at the buffer's end.
constexpr std::size_t hashed_bytes = std::size_t{512} << 20;

// Built on the first call and kept for the rest of the process, so later calls return the same
// buffer.
const Bytes &hashed_data() {
  static const Bytes data = [] {
    Bytes out(hashed_bytes);
    std::uint64_t x = 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < out.size(); i += 8) {
      // A xorshift step from a fixed nonzero seed: the state never becomes zero, and each run on
      // the same machine gets the same bytes.
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      std::memcpy(out.data() + i, &x, 8);
    }
    return out;
  }();
  return data;
}

void BM_Sha256TwoPieces(benchmark::State &state) {
  // Fetched before the timed loop, so that filling the buffer is not measured.
  const Bytes &data = hashed_data();
  const ByteView all(data);
  const DigestAlg sha256 = DigestAlg::Sha256;
  for (auto _ : state) {
    // The cut falls at byte 178,956,970, which is 42 bytes into a 64-byte SHA-256 block, so one
    // block spans both pieces.
    Bytes digest = sha256.digest({all.first(all.size() / 3), all.subspan(all.size() / 3)});
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Sha256TwoPieces)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VerifyP256(benchmark::State &state) {
  const auto key = folvex_sign::keys::PrivateKey::generate_p256();
  const Bytes message(1000, 0x42);
  const Bytes signature = *key->sign(DigestAlg::Sha256, message);
  // Hashed once outside the loop: the iterations time the signature check on a ready digest, not
  // the hashing of the message.
  const Bytes digest = DigestAlg(DigestAlg::Sha256).digest({message});
  const folvex_sign::keys::SignatureAlgorithm alg{
      folvex_sign::keys::SignatureAlgorithm::Kind::Ecdsa, DigestAlg::Sha256, 0, DigestAlg::Sha1};
  folvex_sign::keys::Notes notes;
  for (auto _ : state) {
    auto ok = key->public_key.verify_noting(alg, DigestAlg::Sha256, digest, signature, notes);
    // Both an error and a completed check that answers false count as failure.
    if (!ok || !*ok)
      state.SkipWithError("verification failed");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_VerifyP256)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
  // Handled before the benchmark library sees the arguments; a returned status ends the program
  // without running any benchmark.
  if (const auto status = write_on_flag(argc, argv, "--write-data=", hashed_data))
    return *status;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Opening a digital ID written by pkcs12::write (600,000 rounds for each of the MAC, the
// certificates' and the key's derivations): the derivations are the whole cost.
//
//   folvex_bench_digital_id                    runs the benchmark
//   folvex_bench_digital_id --write-id=FILE    writes the opened file to FILE (password "bench"),
//                                              for bench/digital-id-vs-openssl.sh
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string_view>

#include "folvex/sign/pkcs12.h"
#include "folvex/sign/pkcs12_pbe.h"
#include "write_flag.h"

namespace {

using folvex_sign::Bytes;

constexpr std::string_view bench_password = "bench";

// One file per process, made on first use.
const Bytes &written_id() {
  static const Bytes file = [] {
    auto key = folvex_sign::keys::PrivateKey::generate_p256();
    if (!key)
      return Bytes{};
    auto cert = folvex_sign::x509::Certificate::self_signed(
        folvex_sign::x509::Name::build("Bench Signer", "", "", "", ""), *key,
        folvex_sign::der::Time{2025, 1, 1, 0, 0, 0}, 2, Bytes{0x01});
    if (!cert)
      return Bytes{};
    const folvex_sign::pkcs12::DigitalId id{std::move(*key), std::move(*cert), {}, "Bench"};
    auto out = folvex_sign::pkcs12::write(id, bench_password);
    return out ? std::move(*out) : Bytes{};
  }();
  return file;
}

void BM_OpenWrittenId(benchmark::State &state) {
  const Bytes &file = written_id();
  for (auto _ : state) {
    auto id = folvex_sign::pkcs12::open(file, bench_password);
    if (!id)
      state.SkipWithError(id.error().message().c_str());
    benchmark::DoNotOptimize(id);
  }
}
BENCHMARK(BM_OpenWrittenId)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A file whose MacData asks for 4,294,967,295 rounds: refused before the first.
void BM_RefuseHostileCount(benchmark::State &state) {
  namespace der = folvex_sign::der;
  const Bytes auth_safe = der::seq(std::vector<Bytes>{});
  const Bytes digest_info =
      der::seq({der::seq({der::oid("2.16.840.1.101.3.4.2.1")}), der::tlv(0x04, Bytes(32, 0))});
  const Bytes mac_data = der::seq(
      {digest_info, der::tlv(0x04, Bytes(8, 1)), der::uint(Bytes{0xFF, 0xFF, 0xFF, 0xFF})});
  const Bytes file = der::seq(
      {der::uint(Bytes{3}),
       der::seq({der::oid("1.2.840.113549.1.7.1"), der::tlv(0xA0, der::tlv(0x04, auth_safe))}),
       mac_data});
  for (auto _ : state) {
    auto id = folvex_sign::pkcs12::open(file, bench_password);
    if (id || id.error().kind != folvex_sign::SignError::Kind::Unsupported)
      state.SkipWithError("the count was not refused");
  }
}
BENCHMARK(BM_RefuseHostileCount)->Unit(benchmark::kMicrosecond);

// The two kinds of derivation open runs, one each, at the rounds of a written file.
void BM_Pbkdf2Sha256(benchmark::State &state) {
  const Bytes password = {'b', 'e', 'n', 'c', 'h'}, salt(16, 0x5a);
  for (auto _ : state) {
    auto key = folvex_sign::pkcs12::pbkdf2(folvex_sign::keys::DigestAlg::Sha256, password, salt,
                                           folvex_sign::pkcs12::write_iterations, 32);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_Pbkdf2Sha256)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MacKeySha256(benchmark::State &state) {
  const Bytes password = folvex_sign::pkcs12::bmp(bench_password), salt(16, 0x5a);
  for (auto _ : state) {
    Bytes key = folvex_sign::pkcs12::pkcs12_kdf(folvex_sign::keys::DigestAlg::Sha256, password,
                                                salt, 3, folvex_sign::pkcs12::write_iterations, 32);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_MacKeySha256)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
  if (const auto status = write_on_flag(argc, argv, "--write-id=", written_id))
    return *status;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

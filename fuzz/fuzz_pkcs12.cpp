// Opens arbitrary bytes as a digital-ID file with the seeds' password and with none. Whatever
// opens must pair a key with its own certificate. The key derivation is bounded far below the
// ten million rounds a file may ask for: those take over a second here, and a fuzzer's
// mutated iteration count would be taken for a hang rather than a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "folvex/sign/pkcs12.h"

namespace {
constexpr std::uint64_t fuzz_round_limit = 200'000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const char *password : {"seed", ""}) {
    auto id = folvex_sign::pkcs12::open(bytes, password, fuzz_round_limit);
    if (id && !(id->certificate.public_key == id->key.public_key))
      __builtin_trap();
  }
  return 0;
}

// Opens arbitrary bytes as a digital-ID file with the seeds' password and with none. Whatever
// opens must pair a key with its own certificate.
#include <cstddef>
#include <cstdint>
#include <span>

#include "folvex/sign/pkcs12.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const char *password : {"seed", ""}) {
    auto id = folvex_sign::pkcs12::open(bytes, password);
    if (id && !(id->certificate.public_key == id->key.public_key))
      __builtin_trap();
  }
  return 0;
}

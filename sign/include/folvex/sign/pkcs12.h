#pragma once
// Digital IDs: a signing key with its certificate and further certificates, read from and
// written to password-protected PKCS#12 files.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/sign/der.h"
#include "folvex/sign/keys.h"
#include "folvex/sign/x509.h"

namespace folvex_sign::pkcs12 {

// Rounds of each of the three derivations of a new file: PBKDF2 for the certificates and for the
// key, and the MAC key. Guessing passwords costs an attacker this many rounds per guess.
constexpr std::uint32_t write_iterations = 600'000;

// The one signing identity of the system.
struct DigitalId {
  keys::PrivateKey key;
  x509::Certificate certificate;        // the signer's; its public key is the key's
  std::vector<x509::Certificate> chain; // every other certificate, in file order
  std::optional<std::string> name;      // the friendly name
};

// A PKCS#12 file as DER, PEM with any label, or bare Base64 text, opened with the password.
std::expected<DigitalId, SignError> open(ByteView data, std::string_view password);
// The same with at most `round_limit` key-derivation rounds in all (a caller that must answer
// within a bound of its own, such as a fuzzer, where max_derivation_rounds takes a second).
std::expected<DigitalId, SignError> open(ByteView data, std::string_view password,
                                         std::uint64_t round_limit);
// A new file of the identity: PBES2 (PBKDF2-HMAC-SHA-256, AES-256-CBC) for the certificates and
// the key, a SHA-256 MAC, fresh salts and IVs.
std::expected<Bytes, SignError> write(const DigitalId &id, std::string_view password);

// Strict Base64: white space anywhere is dropped, "=" padding to whole groups of four is
// required and the last character may carry no set unused bits. Faults name their kind and
// position: "PKCS #12: base64: {}".
std::expected<Bytes, SignError> decode_base64(ByteView text);

} // namespace folvex_sign::pkcs12

// What the certificate viewer says about one certificate: its digests in hexadecimal, its key
// usage, whether it signed itself, the trust sentence and the rows of the Summary and Details
// tabs.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "folvex/sign/keys.h"
#include "folvex/ui/sign_ui/cert_viewer.h"

namespace folvex_ui::sign_ui {

namespace {

namespace x509 = folvex_sign::x509;

// The position of a name is the number of its bit in the value given to key_usage, so the order
// must not change.
constexpr std::array<std::string_view, 9> usage_names = {
    "Digital Signature", "Non-Repudiation", "Key Encipherment",
    "Data Encipherment", "Key Agreement",   "Certificate Signing",
    "CRL Signing",       "Encipher Only",   "Decipher Only"};

// The digest covers the certificate's whole encoded form, so any changed byte in it gives another
// digest.
std::string digest_hex(const x509::Certificate &c, folvex_sign::keys::DigestAlg alg) {
  return hex(alg.digest({folvex_sign::ByteView(c.der)}));
}

} // namespace

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Two digits and a space are reserved for each byte, one character more than is used: the bytes
  // 10 and 255 give "0A FF".
  out.reserve(bytes.size() * 3);
  for (const std::uint8_t b : bytes) {
    if (!out.empty())
      out += ' ';
    out += fmt::format("{:02X}", b);
  }
  return out;
}

std::string key_usage(std::uint16_t bits) {
  std::string out;
  for (std::size_t i = 0; i < usage_names.size(); ++i) {
    // The value 0x21 has bits 0 and 5 set and gives "Digital Signature, Certificate Signing". Bits
    // past the ninth have no name and are passed over, so a value with only such bits reads
    // "None".
    if (!(bits & (1u << i)))
      continue;
    if (!out.empty())
      out += ", ";
    out += usage_names[i];
  }
  return out.empty() ? std::string("None") : out;
}

bool self_signed(const x509::Certificate &c) {
  // Equal names are not enough, since another key may have signed a certificate that bears the
  // same name twice. The names are compared first, which spares the signature check when they
  // differ.
  return c.issuer.der == c.subject.der && c.signed_by(c.public_key);
}

// Certificates match by their encoded bytes, so a renewed one for the same subject is not the same
// entry.
bool listed(std::span<const x509::Certificate> list, const x509::Certificate &c) {
  return std::any_of(list.begin(), list.end(),
                     [&](const x509::Certificate &other) { return other.der == c.der; });
}

// The chain runs from the signer at index 0 up to its issuers, and only those above the index can
// pass trust on. With index 1 of three, a trusted certificate at 2 counts and one at 0 does not.
// The sentence is returned in English for the caller to translate.
std::string_view trust_sentence(std::span<const x509::Certificate> chain, std::size_t index,
                                std::span<const x509::Certificate> trusted) {
  if (index < chain.size() && listed(trusted, chain[index]))
    return "This certificate is in your list of trusted certificates.";
  for (std::size_t above = index + 1; above < chain.size(); ++above)
    if (listed(trusted, chain[above]))
      return "This certificate is trusted through a certificate above it in the chain.";
  return "This certificate is not trusted. Signatures made with it show an unknown identity.";
}

std::string sha256_hex(const x509::Certificate &c) {
  return digest_hex(c, folvex_sign::keys::DigestAlg::Sha256);
}

Rows summary_rows(const x509::Certificate &c) {
  return {{"Issued to", c.subject.display()},
          {"Issued by", c.issuer.display()},
          {"Valid from", c.not_before.display()},
          {"Valid to", c.not_after.display()},
          {"Intended usage", c.key_usage ? key_usage(*c.key_usage) : std::string("Any")}};
}

Rows detail_rows(const x509::Certificate &c) {
  return {{"Version", "3"},
          {"Serial number", c.serial_hex()},
          {"Issuer", c.issuer.display()},
          {"Subject", c.subject.display()},
          {"Validity starts", c.not_before.display()},
          {"Validity ends", c.not_after.display()},
          {"Public key", c.public_key.describe()},
          {"Basic constraints", c.is_ca ? "Certificate authority" : "End entity"},
          {"Key usage", c.key_usage ? key_usage(*c.key_usage) : std::string("Not present")},
          {"Self-signed", self_signed(c) ? "Yes" : "No"},
          {"SHA-1 digest", digest_hex(c, folvex_sign::keys::DigestAlg::Sha1)},
          {"SHA-256 digest", sha256_hex(c)}};
}

} // namespace folvex_ui::sign_ui

#pragma once
// X.509 certificates and distinguished names: parsing, display, the self-signed certificate of a
// new digital ID, fitness and validity checks, issuer chains, and PEM.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "folvex/sign/der.h"
#include "folvex/sign/keys.h"

namespace folvex_sign::x509 {

constexpr std::size_t max_chain = 10;               // longer chains are not followed
constexpr std::size_t max_candidates_per_step = 16; // issuer signatures checked per chain step

struct Name {
  std::vector<std::pair<std::string, std::string>> attributes; // (dotted type, value)
  Bytes der;

  static std::expected<Name, SignError> parse(const der::Tlv &element);
  static Name build(std::string_view common_name, std::string_view unit,
                    std::string_view organization, std::string_view email,
                    std::string_view country);
  std::string display() const;
  std::string display_name() const;
  bool operator==(const Name &) const = default;
};

struct Certificate {
  Bytes der, tbs, signature_algorithm, signature, serial;
  std::uint64_t version = 0;
  Name issuer, subject;
  der::Time not_before, not_after;
  keys::PublicKey public_key;
  std::optional<Bytes> subject_key_id;
  std::optional<std::vector<std::string>> ext_key_usage;
  std::optional<std::uint16_t> key_usage;
  bool is_ca = false;
  bool has_basic_constraints = false;
  std::optional<std::uint32_t> path_len;
  std::vector<std::string> unhandled_critical;

  static std::expected<Certificate, SignError> parse(ByteView bytes);
  static std::expected<Certificate, SignError> self_signed(const Name &subject,
                                                           const keys::PrivateKey &key,
                                                           der::Time not_before,
                                                           std::uint32_t years, ByteView serial);
  std::optional<std::string> signing_problem() const;
  bool valid_at(const der::Time &time) const;
  bool signed_by(const keys::PublicKey &key) const;
  std::string serial_hex() const;
  bool operator==(const Certificate &) const = default;
};

struct Chain {
  std::vector<const Certificate *> certificates; // the leaf, then each one's issuer
  std::optional<std::string> note;               // why the last step found no issuer
};

Chain build_chain_noted(const Certificate &leaf, std::span<const Certificate> pool,
                        std::optional<der::Time> at);
std::expected<std::vector<Certificate>, SignError> load_certificates(ByteView bytes);
std::string to_pem(const Certificate &certificate);

} // namespace folvex_sign::x509

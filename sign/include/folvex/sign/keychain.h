#pragma once
// Signing identities kept by the operating system's certificate store (the user's Keychain and
// smart-card tokens), offered as digital IDs whose private key stays in the store.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/sign/pkcs12.h"

namespace folvex_sign::keychain {

// The store's signature algorithms: it hashes the message itself.
enum class Algorithm : std::uint8_t {
  RsaPkcs1v15Sha256,
  RsaPkcs1v15Sha384,
  RsaPkcs1v15Sha512,
  EcdsaX962Sha256,
  EcdsaX962Sha384,
  EcdsaX962Sha512,
};

// The store's reference to a private key; copies share it.
class KeyRef {
public:
  virtual ~KeyRef() = default;
  // The signature of message, or the store's description of why it made none.
  virtual std::expected<Bytes, std::string> create_signature(Algorithm algorithm,
                                                             ByteView message) const = 0;
};

// A store's status code with its message (empty when the store has none).
struct Status {
  std::int32_t code = 0;
  std::string message;
};

constexpr std::int32_t status_item_not_found = -25300;   // a search that found nothing
constexpr std::int32_t status_no_such_keychain = -25294; // a keychain file that is not there

// One identity as a search returns it; either part may be missing.
struct Found {
  Bytes certificate; // DER; empty when the store gave none
  std::shared_ptr<const KeyRef> key;
};

// The outcome of one search.
struct Outcome {
  Status status;
  std::vector<Found> identities;
};

// What the identities are listed from.
class Store {
public:
  virtual ~Store() = default;
  // Opens a keychain file, which the next keychain search then searches alone.
  virtual Status open_keychain(std::string_view path) = 0;
  // The identities of the keychains (tokens false) or of smart cards and other tokens (true).
  virtual Outcome search(bool tokens) = 0;
};

// The store of this system. Linux has no Keychain: every search finds nothing, and no keychain
// file opens.
std::unique_ptr<Store> system_store();

// A private key in the store, signing through it.
class KeychainKey : public keys::ExternalKey {
public:
  KeychainKey(std::shared_ptr<const KeyRef> key, bool is_rsa)
      : key_(std::move(key)), is_rsa_(is_rsa) {}
  std::expected<Bytes, SignError> sign(keys::DigestAlg digest, ByteView message) const override;
  // The store's algorithm for the key kind and digest (SHA-256 for every digest but SHA-384 and
  // SHA-512).
  static Algorithm algorithm(bool is_rsa, keys::DigestAlg digest);

private:
  std::shared_ptr<const KeyRef> key_;
  bool is_rsa_;
};

// The identities of the keychains, then those of tokens not already listed; with a keychain
// path, that keychain's alone.
std::expected<std::vector<pkcs12::DigitalId>, SignError>
identities(const std::optional<std::string> &keychain);
std::expected<std::vector<pkcs12::DigitalId>, SignError>
identities(Store &store, const std::optional<std::string> &keychain);
// The identity whose reference is the text, or the one identity whose subject's common name is
// the text without its leading "keychain:".
std::expected<pkcs12::DigitalId, SignError> find(std::string_view reference);
std::expected<pkcs12::DigitalId, SignError> find(Store &store, std::string_view reference);
// "keychain:" and the SHA-256 of the certificate's DER in 64 lowercase hexadecimal digits.
std::string reference(const x509::Certificate &certificate);
// The digital IDs of one search's outcome.
std::expected<std::vector<pkcs12::DigitalId>, SignError> collect(const Outcome &outcome,
                                                                 bool smart_card);

} // namespace folvex_sign::keychain

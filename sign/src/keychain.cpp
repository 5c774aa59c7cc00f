/*
 * Turns the identities a Store finds into digital IDs and picks one by its saved reference or its
 * name. identities asks the store for keychain identities and then for those on tokens, collect
 * parses each certificate and wraps its key in a KeychainKey, and find searches the resulting
 * list. Signing later goes through that KeychainKey, which hands the whole message to the store's
 * key together with an algorithm chosen from the digest and key type.
 */
#include "folvex/sign/keychain.h"

#include <fmt/format.h>

#include "internal.h"

namespace folvex_sign::keychain {
namespace {

using keys::DigestAlg;

// Starts each reference: nine characters here, then 64 hex digits of a SHA-256.
constexpr std::string_view chain_prefix = "keychain:";
constexpr std::string_view chain_oid_common_name = "2.5.4.3";
// Key usage bits as the certificate reader numbers them (bit 0 the first named).
constexpr std::uint16_t chain_digital_signature = 1u << 0;
constexpr std::uint16_t chain_non_repudiation = 1u << 1;

std::string chain_status_text(const Status &status) {
  return status.message.empty() ? fmt::format("error code {}", status.code) : status.message;
}

// Gives the first common name in subject order, or nullopt, which find treats as no match.
std::optional<std::string> chain_common_name(const x509::Certificate &certificate) {
  for (const auto &[type, value] : certificate.subject.attributes) {
    if (type == chain_oid_common_name)
      return value;
  }
  return std::nullopt;
}

} // namespace

// A digest other than SHA-384 or SHA-512 falls through to SHA-256. PrivateKey::sign refuses
// digests outside SHA-256, SHA-384 and SHA-512 before it gets here.
Algorithm KeychainKey::algorithm(bool is_rsa, DigestAlg digest) {
  if (digest == DigestAlg::Sha384)
    return is_rsa ? Algorithm::RsaPkcs1v15Sha384 : Algorithm::EcdsaX962Sha384;
  if (digest == DigestAlg::Sha512)
    return is_rsa ? Algorithm::RsaPkcs1v15Sha512 : Algorithm::EcdsaX962Sha512;
  return is_rsa ? Algorithm::RsaPkcs1v15Sha256 : Algorithm::EcdsaX962Sha256;
}

std::expected<Bytes, SignError> KeychainKey::sign(DigestAlg digest, ByteView message) const {
  auto signature = key_->create_signature(algorithm(is_rsa_, digest), message);
  if (!signature)
    return std::unexpected(
        SignError::crypto(fmt::format("the Keychain didn't sign: {}", signature.error())));
  return std::move(*signature);
}

// Finding nothing is a success with an empty list; other non-zero statuses are errors. An entry
// without a certificate or key, or whose certificate doesn't parse, is skipped so that it can't
// hide the rest.
std::expected<std::vector<pkcs12::DigitalId>, SignError> collect(const Outcome &outcome,
                                                                 bool smart_card) {
  std::vector<pkcs12::DigitalId> out;
  if (outcome.status.code == status_item_not_found)
    return out;
  if (outcome.status.code != 0)
    return std::unexpected(SignError::crypto(
        fmt::format("the Keychain couldn't be searched: {}", chain_status_text(outcome.status))));
  for (const Found &found : outcome.identities) {
    if (found.certificate.empty() || !found.key)
      continue;
    auto certificate = x509::Certificate::parse(found.certificate);
    if (!certificate)
      continue;
    // Token certificates must allow signing if they state a key usage at all: a usage of 4 gives 4
    // & 3 = 0 and is passed over, while a certificate without the extension stays.
    if (smart_card && certificate->key_usage &&
        (*certificate->key_usage & (chain_digital_signature | chain_non_repudiation)) == 0)
      continue;
    const bool is_rsa = certificate->public_key.kind == keys::PublicKey::Kind::Rsa;
    pkcs12::DigitalId id;
    // The public key and the name are read from the certificate before it is moved into the ID.
    id.key = keys::PrivateKey::from_external(std::make_shared<KeychainKey>(found.key, is_rsa),
                                             certificate->public_key);
    id.name = certificate->subject.display_name() + (smart_card ? " (smart card)" : "");
    id.certificate = std::move(*certificate);
    out.push_back(std::move(id));
  }
  return out;
}

std::expected<std::vector<pkcs12::DigitalId>, SignError>
identities(Store &store, const std::optional<std::string> &keychain) {
  // search takes no keychain argument, so the named keychain has to be opened in the store before
  // the search. Tokens are then left out of the result.
  if (keychain) {
    const Status opened = store.open_keychain(*keychain);
    if (opened.code != 0)
      return std::unexpected(
          SignError::crypto(fmt::format("{}: {}", *keychain, chain_status_text(opened))));
  }
  SIGN_TRY(listed, collect(store.search(false), false));
  if (keychain)
    return listed;
  auto tokens = collect(store.search(true), true);
  if (!tokens)
    return listed; // a failing token search leaves the keychains' identities
  for (pkcs12::DigitalId &token : *tokens) {
    // The same certificate may appear in both searches. The earlier entry is kept, so its name has
    // no smart card suffix.
    const bool listed_already =
        std::any_of(listed->begin(), listed->end(), [&](const pkcs12::DigitalId &id) {
          return id.certificate.der == token.certificate.der;
        });
    if (!listed_already)
      listed->push_back(std::move(token));
  }
  return listed;
}

std::expected<std::vector<pkcs12::DigitalId>, SignError>
identities(const std::optional<std::string> &keychain) {
  const auto store = system_store();
  return identities(*store, keychain);
}

// An exact reference match wins over a name.
std::expected<pkcs12::DigitalId, SignError> find(Store &store, std::string_view text) {
  SIGN_TRY(listed, identities(store, std::nullopt));
  for (pkcs12::DigitalId &id : *listed) {
    if (reference(id.certificate) == text)
      return std::move(id);
  }
  // By name only when one identity alone carries it: two sharing a name (a renewed certificate
  // beside an expired one, or one planted) must not sign with whichever the store lists first.
  std::string_view name = text;
  // Removes repeated prefixes too, so "keychain:keychain:Ann" looks for "Ann".
  while (name.starts_with(chain_prefix))
    name.remove_prefix(chain_prefix.size());
  // Points into listed, which must not grow or shrink until the match is moved out.
  pkcs12::DigitalId *named = nullptr;
  for (pkcs12::DigitalId &id : *listed) {
    if (chain_common_name(id.certificate) != name)
      continue;
    if (named != nullptr)
      return std::unexpected(SignError::crypto(fmt::format(
          "more than one Keychain identity is named {}; choose the digital ID again", name)));
    named = &id;
  }
  if (named == nullptr)
    return std::unexpected(SignError::crypto(fmt::format("no Keychain identity {}", text)));
  return std::move(*named);
}

std::expected<pkcs12::DigitalId, SignError> find(std::string_view reference) {
  const auto store = system_store();
  return find(*store, reference);
}

// The hash covers the certificate's full DER, so a renewed certificate gets a new reference even
// if its key and name stay. Digits are lower case and find compares them exactly.
std::string reference(const x509::Certificate &certificate) {
  const Bytes digest = DigestAlg(DigestAlg::Sha256).digest({certificate.der});
  std::string out(chain_prefix);
  for (const std::uint8_t b : digest)
    out += fmt::format("{:02x}", b);
  return out;
}

} // namespace folvex_sign::keychain

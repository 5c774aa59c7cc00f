/*
 * Turns decoded PKCS#12 SafeContents into a signing identity in two stages. The first walks the
 * bags and appends keys and certificates to a caller-owned vector, so several SafeContents can
 * feed the same vector. The second picks the first key, finds its certificate by local key id or
 * else by public key, and returns the remaining parsed certificates as the chain. It wipes the key
 * bytes in that vector, so it has to run once, after the bags have been gathered.
 */
#include <fmt/format.h>

#include "folvex/platform/crypto_pk.h"
#include "pkcs12_bags.h"

#include "internal.h"
#include "pkcs12_fault.h"

namespace folvex_sign::pkcs12 {
namespace {

constexpr std::string_view bag_oid_key = "1.2.840.113549.1.12.10.1.1";
constexpr std::string_view bag_oid_shrouded_key = "1.2.840.113549.1.12.10.1.2";
constexpr std::string_view bag_oid_cert = "1.2.840.113549.1.12.10.1.3";
constexpr std::string_view bag_oid_x509 = "1.2.840.113549.1.9.22.1";
constexpr std::string_view bag_oid_local_key_id = "1.2.840.113549.1.9.21";
constexpr std::string_view bag_oid_friendly_name = "1.2.840.113549.1.9.20";

Bytes bag_copy(ByteView bytes) { return Bytes(bytes.begin(), bytes.end()); }

// The localKeyId and friendlyName attributes of a bag; a later one replaces an earlier one.
std::expected<void, SignError> bag_attributes(const der::Tlv &set, Bag &bag) {
  SIGN_TRY(attributes, set.children());
  for (const der::Tlv &attribute : *attributes) {
    SIGN_TRY(parts, attribute.children());
    if (parts->empty())
      continue;
    // Stays empty when the value set is missing, unreadable or empty, and the attribute is then
    // skipped; of several values the first counts.
    std::optional<der::Tlv> value;
    if (parts->size() >= 2) {
      auto values = (*parts)[1].children();
      if (values && !values->empty())
        value = (*values)[0];
    }
    auto type = (*parts)[0].oid();
    if (!type || !value)
      continue;
    if (*type == bag_oid_local_key_id) {
      auto id = value->join("local key id");
      // An id that cannot be joined clears the field, even if an earlier attribute had set it.
      bag.local_key_id = id ? std::optional<Bytes>(bag_copy(id->bytes())) : std::nullopt;
    } else if (*type == bag_oid_friendly_name) {
      bag.friendly_name = value->text();
    }
  }
  return {};
}

// The DER of the certificate a certBag holds; none for another kind or a broken bag.
std::optional<Bytes> bag_certificate(const der::Tlv &value) {
  auto parts = value.children();
  if (!parts || parts->empty())
    return std::nullopt;
  auto type = (*parts)[0].oid();
  if (!type || *type != bag_oid_x509 || parts->size() < 2)
    return std::nullopt;
  auto inner = der::Tlv::only((*parts)[1].contents, (*parts)[1].ber);
  if (!inner)
    return std::nullopt;
  auto octets = inner->join("certificate");
  if (!octets)
    return std::nullopt;
  return bag_copy(octets->bytes());
}

} // namespace

// Bags with an unreadable id, a missing value or an unhandled type are skipped, while a failed key
// decryption ends the call with an error. Bags appended before an error stay in out.
std::expected<void, SignError> bags(ByteView safe_contents, std::string_view password,
                                    std::vector<Bag> &out, DerivationBudget &budget) {
  SIGN_TRY(contents, der::Tlv::only(safe_contents, true));
  SIGN_TRY(safe_bags, contents->children());
  for (const der::Tlv &safe_bag : *safe_bags) {
    SIGN_TRY(parts, safe_bag.children());
    if (parts->empty())
      continue;
    auto bag_id = (*parts)[0].oid();
    // The value must sit in an explicit [0] wrapper: context class 0x80 plus constructed bit 0x20
    // plus tag number 0 gives 0xA0.
    if (!bag_id || parts->size() < 2 || (*parts)[1].tag != 0xA0)
      continue;
    auto value = der::Tlv::only((*parts)[1].contents, (*parts)[1].ber);
    if (!value)
      continue;
    Bag bag;
    // Attributes are optional. They are read before the bag type is examined, so an error in them
    // fails the call even for a bag that would be skipped below.
    if (parts->size() >= 3) {
      if (auto read = bag_attributes((*parts)[2], bag); !read)
        return read;
    }
    if (*bag_id == bag_oid_key) {
      // Takes the whole encoding rather than just the contents, because the key is later parsed as
      // a complete PKCS#8 structure. Neither key branch sets the kind; both rely on its initial
      // value.
      bag.der = bag_copy(value->encoding);
    } else if (*bag_id == bag_oid_shrouded_key) {
      SIGN_TRY(info, value->children());
      if (info->size() != 2)
        return std::unexpected(pkcs12_fault("EncryptedPrivateKeyInfo"));
      SIGN_TRY(sealed, (*info)[1].join("encrypted private key"));
      // The same budget object goes to each decryption in the loop.
      SIGN_TRY(plain, pbe_decrypt((*info)[0], password, sealed->bytes(), budget));
      bag.der = std::move(*plain);
    } else if (*bag_id == bag_oid_cert) {
      auto certificate = bag_certificate(*value);
      if (!certificate)
        continue;
      bag.kind = Bag::Kind::Certificate;
      bag.der = std::move(*certificate);
    } else {
      continue;
    }
    out.push_back(std::move(bag));
  }
  return {};
}

// Both key_bag and the pointers in parsed refer to elements of found, so the vector must not grow
// or be reordered in here.
std::expected<DigitalId, SignError> choose_identity(std::vector<Bag> &found) {
  const Bag *key_bag = nullptr;
  for (const Bag &bag : found) {
    if (bag.kind == Bag::Kind::Key) {
      key_bag = &bag;
      break;
    }
  }
  if (key_bag == nullptr)
    return std::unexpected(pkcs12_fault("no private key"));
  auto key = keys::PrivateKey::from_pkcs8(key_bag->der);
  // Wiping comes after the parse, which needs the bytes, and before the error check, so a key that
  // fails to parse is wiped too. It covers unused key bags as well.
  for (Bag &bag : found) {
    if (bag.kind == Bag::Kind::Key)
      folvex_platform::crypto::cleanse(bag.der);
  }
  if (!key)
    return std::unexpected(std::move(key.error()));

  std::vector<std::pair<x509::Certificate, const Bag *>> parsed;
  for (const Bag &bag : found) {
    if (bag.kind != Bag::Kind::Certificate)
      continue;
    // A certificate that does not parse is dropped, and the search goes on with the others.
    if (auto certificate = x509::Certificate::parse(bag.der))
      parsed.emplace_back(std::move(*certificate), &bag);
  }
  std::optional<std::size_t> signer;
  if (key_bag->local_key_id) {
    for (std::size_t i = 0; i < parsed.size() && !signer; ++i) {
      if (parsed[i].second->local_key_id == key_bag->local_key_id)
        signer = i;
    }
  }
  // Runs only if no signer was found by id.
  for (std::size_t i = 0; i < parsed.size() && !signer; ++i) {
    if (parsed[i].first.public_key == key->public_key)
      signer = i;
  }
  if (!signer)
    return std::unexpected(pkcs12_fault("no certificate for the private key"));

  DigitalId id;
  id.name = key_bag->friendly_name ? key_bag->friendly_name : parsed[*signer].second->friendly_name;
  // Matters for a signer found by id, since that match never compared keys. It must precede the
  // move of the key below.
  if (!(parsed[*signer].first.public_key == key->public_key))
    return std::unexpected(pkcs12_fault("the certificate does not match the private key"));
  id.key = std::move(*key);
  id.certificate = std::move(parsed[*signer].first);
  // Keeps bag order without the signer: with three certificates and signer 1, the chain gets 0 and
  // then 2.
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    if (i != *signer)
      id.chain.push_back(std::move(parsed[i].first));
  }
  return id;
}

} // namespace folvex_sign::pkcs12

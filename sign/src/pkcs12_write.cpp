/*
 * Builds a password-protected digital-ID file from a DigitalId, working from the inside out.
 * write() seals the certificates and the key separately with write_seal, puts each in its own
 * ContentInfo, joins the two as the authSafe and computes a MAC over those bytes. Sealing uses
 * PBKDF2 on the raw password, while the MAC key comes from pkcs12_kdf on its bmp() form. The
 * authSafe must be final before the MAC is taken, as a later change to it would make the MAC fail
 * on opening.
 */
#include <fmt/format.h>

#include "folvex/platform/crypto.h"
#include "folvex/platform/crypto_pk.h"
#include "folvex/sign/pkcs12.h"
#include "folvex/sign/pkcs12_pbe.h"

#include "internal.h"

namespace folvex_sign::pkcs12 {
namespace {

using keys::DigestAlg;

constexpr std::string_view write_oid_data = "1.2.840.113549.1.7.1";
constexpr std::string_view write_oid_encrypted_data = "1.2.840.113549.1.7.6";
constexpr std::string_view write_oid_pbes2 = "1.2.840.113549.1.5.13";
constexpr std::string_view write_oid_pbkdf2 = "1.2.840.113549.1.5.12";
constexpr std::string_view write_oid_hmac_sha256 = "1.2.840.113549.2.9";
constexpr std::string_view write_oid_aes256_cbc = "2.16.840.1.101.3.4.1.42";
constexpr std::string_view write_oid_cert_bag = "1.2.840.113549.1.12.10.1.3";
constexpr std::string_view write_oid_shrouded_key_bag = "1.2.840.113549.1.12.10.1.2";
constexpr std::string_view write_oid_x509 = "1.2.840.113549.1.9.22.1";
constexpr std::string_view write_oid_local_key_id = "1.2.840.113549.1.9.21";
constexpr std::string_view write_oid_friendly_name = "1.2.840.113549.1.9.20";

// Gives write_iterations as a DER INTEGER, most significant byte first. It is stored beside each
// salt and must equal the count the derivations run with, or the reader derives other keys.
Bytes write_count() {
  const Bytes be = {static_cast<std::uint8_t>(write_iterations >> 24),
                    static_cast<std::uint8_t>(write_iterations >> 16),
                    static_cast<std::uint8_t>(write_iterations >> 8),
                    static_cast<std::uint8_t>(write_iterations)};
  return der::uint(be);
}

// The two parts belong together: the algorithm carries the salt, count and IV without which the
// ciphertext cannot be decrypted.
struct Sealed {
  Bytes algorithm; // the PBES2 AlgorithmIdentifier
  Bytes ciphertext;
};

// PBES2 with PBKDF2-HMAC-SHA-256 and AES-256-CBC under a fresh salt and IV.
std::expected<Sealed, SignError> write_seal(ByteView plaintext, std::string_view password) {
  SIGN_TRY(salt, random());
  SIGN_TRY(iv, random());
  const ByteView utf8(reinterpret_cast<const std::uint8_t *>(password.data()), password.size());
  // The 32 bytes are the AES-256 key. Since the salt is drawn anew on each call, the certificates
  // and the key are sealed under different keys although the password is the same.
  SIGN_TRY(key, pbkdf2(DigestAlg::Sha256, utf8, *salt, write_iterations, 32));
  auto ciphertext = folvex_platform::crypto::aes256_cbc_encrypt(*key, *iv, plaintext);
  folvex_platform::crypto::cleanse(*key);
  if (!ciphertext)
    return std::unexpected(SignError::crypto(ciphertext.error().message()));
  // The PRF has to be written out, because PBKDF2 parameters that name none mean HMAC-SHA-1, as
  // pbe_prf reads them.
  const Bytes prf = der::algorithm(write_oid_hmac_sha256, ByteView(der::null()));
  const Bytes kdf_params = der::seq({der::tlv(0x04, *salt), write_count(), prf});
  const Bytes kdf = der::seq({der::oid(write_oid_pbkdf2), kdf_params});
  const Bytes scheme = der::seq({der::oid(write_oid_aes256_cbc), der::tlv(0x04, *iv)});
  return Sealed{der::seq({der::oid(write_oid_pbes2), der::seq({kdf, scheme})}),
                std::move(*ciphertext)};
}

// Attribute values are a SET even when there is just one, so a single value still needs this
// wrapper.
Bytes write_set_of_one(Bytes member) {
  const std::vector<Bytes> members = {std::move(member)};
  return der::set_of(members);
}

// The local key ID is the SHA-1 digest of the certificate's DER. write() puts the same attributes
// on the certificate bag and the key bag, so the equal IDs mark them as a pair.
Bytes write_attributes(const DigitalId &id) {
  const Bytes key_id = DigestAlg(DigestAlg::Sha1).digest({id.certificate.der});
  std::vector<Bytes> attributes;
  attributes.push_back(
      der::seq({der::oid(write_oid_local_key_id), write_set_of_one(der::tlv(0x04, key_id))}));
  if (id.name) {
    // bmp() ends with the two zero bytes a BMPString attribute does not carry.
    Bytes units = bmp(*id.name);
    // For "Ana", bmp() returns 8 bytes and 6 are kept. It returns at least its two closing zeros,
    // so the subtraction cannot wrap even for an empty name.
    units.resize(units.size() - 2);
    attributes.push_back(
        der::seq({der::oid(write_oid_friendly_name), write_set_of_one(der::tlv(0x1E, units))}));
  }
  return der::set_of(attributes);
}

// A null attributes pointer leaves the attribute set out altogether; write() passes null for chain
// certificates, which have no key in the file.
Bytes write_cert_bag(const x509::Certificate &certificate, const Bytes *attributes) {
  const Bytes cert_bag =
      der::seq({der::oid(write_oid_x509), der::tlv(0xA0, der::tlv(0x04, certificate.der))});
  if (attributes != nullptr)
    return der::seq({der::oid(write_oid_cert_bag), der::tlv(0xA0, cert_bag), *attributes});
  return der::seq({der::oid(write_oid_cert_bag), der::tlv(0xA0, cert_bag)});
}

} // namespace

std::expected<Bytes, SignError> write(const DigitalId &id, std::string_view password) {
  const Bytes attributes = write_attributes(id);

  // The identity's own certificate comes first, then the chain in its given order.
  std::vector<Bytes> cert_bags = {write_cert_bag(id.certificate, &attributes)};
  for (const x509::Certificate &certificate : id.chain)
    cert_bags.push_back(write_cert_bag(certificate, nullptr));
  const Bytes cert_contents = der::seq(cert_bags);
  SIGN_TRY(certs, write_seal(cert_contents, password));
  const Bytes encrypted_content_info =
      der::seq({der::oid(write_oid_data), certs->algorithm, der::tlv(0x80, certs->ciphertext)});
  const Bytes encrypted_data = der::seq({der::uint(Bytes{0}), encrypted_content_info});
  const Bytes cert_info =
      der::seq({der::oid(write_oid_encrypted_data), der::tlv(0xA0, encrypted_data)});

  // The key is encrypted inside its own bag, so the ContentInfo around it can be plain data,
  // unlike that of the certificates.
  SIGN_TRY(key, write_seal(id.key.pkcs8, password));
  const Bytes shrouded = der::seq({key->algorithm, der::tlv(0x04, key->ciphertext)});
  const Bytes key_bag =
      der::seq({der::oid(write_oid_shrouded_key_bag), der::tlv(0xA0, shrouded), attributes});
  const Bytes key_contents = der::seq({key_bag});
  const Bytes key_info =
      der::seq({der::oid(write_oid_data), der::tlv(0xA0, der::tlv(0x04, key_contents))});

  const Bytes auth_safe = der::seq({cert_info, key_info});
  SIGN_TRY(mac_salt, random());
  Bytes p = bmp(password);
  // The id of 3 marks a MAC key, and 32 is SHA-256's output length. open_check_mac derives with
  // the same id and its digest's output length, so these must agree.
  Bytes mac_key = pkcs12_kdf(DigestAlg::Sha256, p, *mac_salt, 3, write_iterations, 32);
  auto mac = hmac(DigestAlg::Sha256, mac_key, auth_safe);
  // Wiped ahead of the error test, so a failed HMAC leaves no secret behind either.
  folvex_platform::crypto::cleanse(mac_key);
  folvex_platform::crypto::cleanse(p);
  if (!mac)
    return std::unexpected(std::move(mac.error()));
  const Bytes digest_info = der::seq(
      {der::algorithm(DigestAlg(DigestAlg::Sha256).oid(), std::nullopt), der::tlv(0x04, *mac)});
  const Bytes mac_data = der::seq({digest_info, der::tlv(0x04, *mac_salt), write_count()});
  const Bytes auth_info =
      der::seq({der::oid(write_oid_data), der::tlv(0xA0, der::tlv(0x04, auth_safe))});
  // The order is fixed: open_pfx finds the authSafe at index 1 and the MacData at index 2, after
  // the version number.
  return der::seq({der::uint(Bytes{3}), auth_info, mac_data});
}

} // namespace folvex_sign::pkcs12

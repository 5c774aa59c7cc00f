/*
 * Decrypts password-protected content as its AlgorithmIdentifier directs. pbe_decrypt reads the
 * OID and passes the parameters either to pbe_pbes2, for PBKDF2 with a separately named cipher, or
 * to pbe_pkcs12, for a scheme listed in pbe_legacy. Both parse their parameters, then charge the
 * caller's budget, then derive, so a refused iteration count costs no hashing. Keys are wiped
 * after use whether or not decryption succeeded.
 */
#include <array>

#include <fmt/format.h>

#include "folvex/platform/crypto.h"
#include "folvex/platform/crypto_pk.h"
#include "folvex/sign/pkcs12_pbe.h"

#include "internal.h"
#include "pkcs12_fault.h"

namespace folvex_sign::pkcs12 {
namespace {

using keys::DigestAlg;

constexpr std::string_view pbe_oid_pbes2 = "1.2.840.113549.1.5.13";
constexpr std::string_view pbe_oid_pbkdf2 = "1.2.840.113549.1.5.12";

struct PbePrf {
  std::string_view oid;
  DigestAlg digest;
};
// A PRF named in a file but not listed here is refused by pbe_prf, not replaced with the default.
constexpr std::array<PbePrf, 4> pbe_prfs = {{
    {"1.2.840.113549.2.7", DigestAlg::Sha1},
    {"1.2.840.113549.2.9", DigestAlg::Sha256},
    {"1.2.840.113549.2.10", DigestAlg::Sha384},
    {"1.2.840.113549.2.11", DigestAlg::Sha512},
}};

struct PbeCipher {
  std::string_view oid;
  Cipher cipher;
};
// The key length is not listed because pbe_pbes2 takes it from Cipher::key_len. RC2, for which
// that is zero, therefore cannot be added as a mere row.
constexpr std::array<PbeCipher, 4> pbe_ciphers = {{
    {"2.16.840.1.101.3.4.1.2", Cipher::Aes128Cbc},
    {"2.16.840.1.101.3.4.1.22", Cipher::Aes192Cbc},
    {"2.16.840.1.101.3.4.1.42", Cipher::Aes256Cbc},
    {"1.2.840.113549.3.7", Cipher::DesEde3Cbc},
}};

// The four schemes of PKCS#12 itself, all over SHA-1.
struct PbeLegacy {
  std::string_view oid;
  std::size_t key_len; // derived
  Cipher cipher;
  // The effective key bits handed to the cipher; zero in the rows that do not use RC2.
  std::size_t rc2_bits;
  bool two_key; // K1 K2 extended to K1 K2 K1
};
constexpr std::array<PbeLegacy, 4> pbe_legacy = {{
    {"1.2.840.113549.1.12.1.3", 24, Cipher::DesEde3Cbc, 0, false},
    {"1.2.840.113549.1.12.1.4", 16, Cipher::DesEde3Cbc, 0, true},
    {"1.2.840.113549.1.12.1.5", 16, Cipher::Rc2Cbc, 128, false},
    {"1.2.840.113549.1.12.1.6", 5, Cipher::Rc2Cbc, 40, false},
}};

// The PRF of PBKDF2 parameters: HMAC-SHA-1 unless a SEQUENCE after the count names another.
std::expected<DigestAlg, SignError> pbe_prf(const std::vector<der::Tlv> &params) {
  // Elements 0 and 1 are the salt and the count. An optional INTEGER key length may come before
  // the PRF and is stepped over by its tag.
  for (std::size_t i = 2; i < params.size(); ++i) {
    if (params[i].tag != 0x30)
      continue;
    auto parts = params[i].children();
    // A SEQUENCE that is empty or does not begin with a readable OID counts as naming no PRF, so
    // the default applies.
    if (!parts || parts->empty())
      return DigestAlg::Sha1;
    auto id = (*parts)[0].oid();
    if (!id)
      return DigestAlg::Sha1;
    for (const PbePrf &prf : pbe_prfs) {
      if (prf.oid == *id)
        return prf.digest;
    }
    return std::unexpected(SignError::unsupported(fmt::format("PBKDF2 PRF {}", *id)));
  }
  return DigestAlg::Sha1;
}

// The file names the key derivation and the cipher separately, and carries the IV in the cipher's
// parameters. Both are resolved before the budget is touched, so an unsupported choice is reported
// ahead of an excessive count.
std::expected<Bytes, SignError> pbe_pbes2(const der::Tlv &parameters, std::string_view password,
                                          ByteView data, DerivationBudget &budget) {
  SIGN_TRY(parts, parameters.children());
  if (parts->size() != 2)
    return std::unexpected(pkcs12_fault("PBES2 parameters"));
  SIGN_TRY(kdf, (*parts)[0].children());
  if (kdf->empty())
    return std::unexpected(SignError::unsupported("PBES2 key derivation other than PBKDF2"));
  SIGN_TRY(kdf_id, (*kdf)[0].oid());
  if (*kdf_id != pbe_oid_pbkdf2)
    return std::unexpected(SignError::unsupported("PBES2 key derivation other than PBKDF2"));
  if (kdf->size() < 2)
    return std::unexpected(pkcs12_fault("PBKDF2 parameters"));
  SIGN_TRY(params, (*kdf)[1].children());
  if (params->empty())
    return std::unexpected(pkcs12_fault("salt"));
  SIGN_TRY(salt, (*params)[0].join("salt"));
  if (params->size() < 2)
    return std::unexpected(pkcs12_fault("iterations"));
  SIGN_TRY(count, (*params)[1].u64());
  SIGN_TRY(prf, pbe_prf(*params));

  SIGN_TRY(scheme, (*parts)[1].children());
  if (scheme->empty())
    return std::unexpected(SignError::unsupported("PBES2 cipher ?"));
  SIGN_TRY(cipher_id, (*scheme)[0].oid());
  const PbeCipher *cipher = nullptr;
  for (const PbeCipher &row : pbe_ciphers) {
    if (row.oid == *cipher_id)
      cipher = &row;
  }
  if (cipher == nullptr)
    return std::unexpected(SignError::unsupported(fmt::format("PBES2 cipher {}", *cipher_id)));
  if (scheme->size() < 2)
    return std::unexpected(pkcs12_fault("IV"));
  SIGN_TRY(iv, (*scheme)[1].join("IV"));

  // One derivation gives the key and the IV is read from the file, so the count is charged once,
  // not doubled as in pbe_pkcs12.
  if (auto taken = budget.take(*count); !taken)
    return std::unexpected(std::move(taken.error()));
  // PBKDF2 takes the password bytes as given, without the UTF-16 form and closing zeros that
  // pkcs12_kdf needs. Swapping the two forms would derive a different key.
  const auto utf8 =
      ByteView(reinterpret_cast<const std::uint8_t *>(password.data()), password.size());
  SIGN_TRY(key, pbkdf2(*prf, utf8, salt->bytes(), static_cast<std::uint32_t>(*count),
                       cipher->cipher.key_len()));
  // The zero is the RC2 bit count, which no cipher in pbe_ciphers uses. An IV of the wrong length
  // is caught inside decrypt and comes back as a wrong password.
  auto plain = cipher->cipher.decrypt(0, *key, iv->bytes(), data);
  folvex_platform::crypto::cleanse(*key);
  return plain;
}

// These parameters hold just a salt and a count; both the key and the IV are derived from the
// password.
std::expected<Bytes, SignError> pbe_pkcs12(const PbeLegacy &scheme, const der::Tlv &parameters,
                                           std::string_view password, ByteView data,
                                           DerivationBudget &budget) {
  SIGN_TRY(params, parameters.children());
  if (params->empty())
    return std::unexpected(pkcs12_fault("salt"));
  SIGN_TRY(salt, (*params)[0].join("salt"));
  if (params->size() < 2)
    return std::unexpected(pkcs12_fault("iterations"));
  SIGN_TRY(count, (*params)[1].u64());
  // Two derivations, the key's and the IV's, each of count rounds (doubling a count past the
  // bound could overflow, and the bound refuses it alone).
  const std::uint64_t asked = std::max<std::uint64_t>(*count, 1);
  // A count of 2,048 is charged as 4,096, so under the default limit of 10,000,000 a single
  // content may state at most 5,000,000.
  if (auto taken = budget.take(asked > max_derivation_rounds ? asked : 2 * asked); !taken)
    return std::unexpected(std::move(taken.error()));
  const auto rounds = static_cast<std::uint32_t>(*count);
  Bytes p = bmp(password);
  Bytes key = pkcs12_kdf(DigestAlg::Sha1, p, salt->bytes(), 1, rounds, scheme.key_len);
  if (scheme.two_key)
    key.insert(key.end(), key.begin(), key.begin() + 8);
  // Same password, salt and rounds as the key; the id of 2 is what makes the output differ. Eight
  // bytes are the block length of both ciphers in pbe_legacy, which decrypt insists on.
  const Bytes iv = pkcs12_kdf(DigestAlg::Sha1, p, salt->bytes(), 2, rounds, 8);
  auto plain = scheme.cipher.decrypt(scheme.rc2_bits, key, iv, data);
  folvex_platform::crypto::cleanse(key);
  folvex_platform::crypto::cleanse(p);
  return plain;
}

} // namespace

// Parameters are required before the OID is compared, so an identifier without them is malformed
// even if its scheme is unknown.
std::expected<Bytes, SignError> pbe_decrypt(const der::Tlv &algorithm, std::string_view password,
                                            ByteView data, DerivationBudget &budget) {
  SIGN_TRY(parts, algorithm.children());
  if (parts->empty())
    return std::unexpected(pkcs12_fault("algorithm"));
  SIGN_TRY(id, (*parts)[0].oid());
  if (parts->size() < 2)
    return std::unexpected(pkcs12_fault("algorithm parameters"));
  if (*id == pbe_oid_pbes2)
    return pbe_pbes2((*parts)[1], password, data, budget);
  for (const PbeLegacy &scheme : pbe_legacy) {
    if (scheme.oid == *id)
      return pbe_pkcs12(scheme, (*parts)[1], password, data, budget);
  }
  return std::unexpected(SignError::unsupported(fmt::format("PKCS #12 encryption {}", *id)));
}

} // namespace folvex_sign::pkcs12

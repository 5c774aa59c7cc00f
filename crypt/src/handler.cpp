// Authentication with a password, and how one string or stream is encrypted or decrypted.
#include <algorithm>

#include <fmt/format.h>

#include "folvex/crypt/handler.h"
#include "folvex/crypt/keys.h"
#include "internal.h"
#include "service.h"

namespace folvex_crypt {

namespace {

namespace crypto = folvex_platform::crypto;

constexpr std::size_t object_key_max = 16; // RC4 and AES-128 object keys are at most 16 bytes

// Bytes not valid as UTF-8 shown as U+FFFD, for the unsupported-filter text.
std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    std::size_t need = 0;
    // lo and hi bound the next continuation byte. After E0 or F0 a higher lo refuses overlong
    // forms, after ED a lower hi refuses surrogates, and after F4 it refuses values above
    // U+10FFFF. Once the second byte passes, the range returns to 80..BF.
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0)
        lo = 0xA0;
      if (b == 0xED)
        hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0)
        lo = 0x90;
      if (b == 0xF4)
        hi = 0x8F;
    }
    std::size_t j = i + 1;
    std::size_t got = 0;
    if (need != 0) {
      for (; got < need && j < bytes.size(); ++got, ++j) {
        const auto c = static_cast<std::uint8_t>(bytes[j]);
        if (c < lo || c > hi)
          break;
        lo = 0x80, hi = 0xBF;
      }
    }
    if (need != 0 && got == need) {
      out.append(bytes.substr(i, j - i));
    } else {
      // A broken sequence gives one U+FFFD for the part that was still well formed, and the byte
      // that broke it is read again as a new start: E2 82 41 becomes U+FFFD and then A.
      out += "\xEF\xBF\xBD";
      if (need == 0)
        j = i + 1;
    }
    i = j;
  }
  return out;
}

// The limit counts bytes, not characters, so a multi-byte character at the cut may be split.
Bytes utf8_bytes(std::string_view text, std::size_t limit) {
  const std::size_t n = std::min(text.size(), limit);
  const auto *data = reinterpret_cast<const std::uint8_t *>(text.data());
  return Bytes(data, data + n);
}

// x up to where the padding starts (x is /O decrypted, the padded user password).
Bytes without_padding(const Bytes &x) {
  if (x.size() < 32)
    return x;
  // Finds the smallest i at which the rest of the 32 bytes equals the start of the padding. For
  // "abc" followed by 29 padding bytes that is i = 3, and for an empty password i = 0. The result
  // pads back to the same 32 bytes, so it derives the same file key.
  for (std::size_t i = 0; i < 32; ++i) {
    if (std::equal(x.begin() + static_cast<std::ptrdiff_t>(i), x.begin() + 32,
                   password_padding.begin())) {
      return Bytes(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return Bytes(x.begin(), x.begin() + 32);
}

std::expected<SecurityHandler, CryptError> open_legacy(const EncryptDict &dict,
                                                       std::span<const std::uint8_t> first_id,
                                                       std::string_view password) {
  // The PDFDocEncoding form goes first. It drops characters that have no byte there, so a password
  // with such characters is also tried as its raw UTF-8 bytes.
  std::vector<Bytes> candidates{legacy_password(password)};
  if (has_non_pdfdoc(password))
    candidates.push_back(utf8_bytes(password, legacy_password_max));
  for (const Bytes &candidate : candidates) {
    // The owner password is tested indirectly: it decrypts /O, and the result is then checked as a
    // user password against /U. A wrong owner password gives meaningless bytes here rather than an
    // error, and user_key_r4 then finds no key. Only a failure of the cryptographic service ends
    // the loop early.
    auto x = owner_decrypt_o(dict, candidate);
    if (!x)
      return std::unexpected(std::move(x.error()));
    auto owner_key = user_key_r4(dict, first_id, *x);
    if (!owner_key)
      return std::unexpected(std::move(owner_key.error()));
    if (*owner_key) {
      return SecurityHandler{dict, std::move(**owner_key), without_padding(*x), false};
    }
    // The same candidate is now tried directly as the user password. As the owner test comes
    // first, a password that passes both tests opens the document as owner.
    auto user_key = user_key_r4(dict, first_id, candidate);
    if (!user_key)
      return std::unexpected(std::move(user_key.error()));
    if (*user_key)
      return SecurityHandler{dict, std::move(**user_key), std::nullopt, true};
  }
  return std::unexpected(CryptError::bad_password());
}

std::expected<SecurityHandler, CryptError> open_aes256(const EncryptDict &dict,
                                                       std::string_view password) {
  const Bytes prepared = sasl_password(password);
  // Owner before user, as in open_legacy. key_r6 returns an empty optional for a wrong password,
  // which moves on to the next role, while an error such as a malformed dictionary ends the search
  // at once.
  for (const bool as_owner : {true, false}) {
    auto key = key_r6(dict, prepared, as_owner);
    if (!key)
      return std::unexpected(std::move(key.error()));
    if (*key)
      return SecurityHandler{dict, std::move(**key), std::nullopt, !as_owner};
  }
  return std::unexpected(CryptError::bad_password());
}

} // namespace

std::expected<SecurityHandler, CryptError>
SecurityHandler::open(const EncryptDict &dict, std::span<const std::uint8_t> first_id,
                      const std::optional<std::string> &password) {
  // An empty filter name is accepted and handled as Standard.
  if (!dict.filter.empty() && dict.filter != "Standard") {
    return std::unexpected(
        CryptError::unsupported_handler(fmt::format("/Filter /{}", lossy_utf8(dict.filter))));
  }
  // No password is the same as an empty one, so a document whose user password is empty opens
  // without asking for one.
  const std::string_view text = password ? std::string_view(*password) : std::string_view();
  if (dict.r >= 2 && dict.r <= 4)
    return open_legacy(dict, first_id, text);
  if (dict.r == 5 || dict.r == 6)
    return open_aes256(dict, text);
  return std::unexpected(CryptError::unsupported_handler(fmt::format("revision {}", dict.r)));
}

// Chooses the cipher for one string or stream. Below V4 it is RC4 for every target; from V4 on,
// the kind of target selects a crypt filter name, which is then looked up in the dictionary.
Method SecurityHandler::method(const CryptTarget &target) const {
  if (encrypt_dict.v < 4)
    return Method::Rc4;
  std::string_view name;
  switch (target.kind) {
  case CryptTarget::Kind::TargetString:
    name = encrypt_dict.strf;
    break;
  case CryptTarget::Kind::TargetStream:
    name = encrypt_dict.stmf;
    break;
  case CryptTarget::Kind::TargetEmbeddedFile:
    // Embedded files fall back to the stream filter when the dictionary gives no filter of their
    // own.
    name = encrypt_dict.eff ? std::string_view(*encrypt_dict.eff)
                            : std::string_view(encrypt_dict.stmf);
    break;
  case CryptTarget::Kind::TargetNamed:
    name = target.name;
    break;
  }
  if (name.empty() || name == "Identity" || encrypt_dict.crypt_filters.empty()) {
    return Method::Identity;
  }
  // The first entry with the name wins, and a name that is not listed leaves the data unchanged.
  for (const auto &[filter, method] : encrypt_dict.crypt_filters) {
    if (filter == name)
      return method;
  }
  return Method::Identity;
}

std::expected<Bytes, CryptError> SecurityHandler::object_key(std::span<const std::uint8_t> file_key,
                                                             Method method, std::uint32_t num,
                                                             std::uint16_t gen) {
  if (method == Method::AesV3)
    return Bytes(file_key.begin(), file_key.end());
  // The low three bytes of the object number and both bytes of the generation, lowest first:
  // object 0x012345 with generation 2 gives 45 23 01 02 00. Higher bits of the number do not
  // affect the key.
  const std::uint8_t ids[5] = {static_cast<std::uint8_t>(num), static_cast<std::uint8_t>(num >> 8),
                               static_cast<std::uint8_t>(num >> 16), static_cast<std::uint8_t>(gen),
                               static_cast<std::uint8_t>(gen >> 8)};
  static constexpr std::uint8_t salt[4] = {'s', 'A', 'l', 'T'};
  const std::span<const std::uint8_t> extra = method == Method::AesV2
                                                  ? std::span<const std::uint8_t>(salt)
                                                  : std::span<const std::uint8_t>();
  auto digest = md5({file_key, ids, extra});
  if (!digest)
    return digest;
  // The object key is five bytes longer than the file key, up to 16: a 5-byte file key gives 10
  // bytes, and one of 11 bytes or more gives 16.
  digest->resize(std::min(file_key.size() + 5, object_key_max));
  return digest;
}

std::expected<Bytes, CryptError>
SecurityHandler::apply(std::span<const std::uint8_t> file_key, Method method, std::uint32_t num,
                       std::uint16_t gen, std::span<const std::uint8_t> data, bool encrypt) {
  if (method == Method::Identity)
    return Bytes(data.begin(), data.end());
  auto key = object_key(file_key, method, num, gen);
  if (!key)
    return key;
  // RC4 XORs the data with a keystream, so the same call encrypts and decrypts and the encrypt
  // flag plays no part.
  if (method == Method::Rc4)
    return rc4::rc4(*key, data);

  constexpr std::size_t iv_size = aes_cbc::block_size;
  if (encrypt) {
    auto iv = random(iv_size);
    if (!iv)
      return iv;
    auto sealed = aes_cbc::aes_cbc_encrypt(
        *key, std::span<const std::uint8_t, iv_size>(iv->data(), iv_size), data, true);
    if (!sealed)
      return sealed;
    // The stored form is the IV followed by the ciphertext. Decryption below relies on this layout
    // when it takes the first block as the IV.
    iv->insert(iv->end(), sealed->begin(), sealed->end());
    return iv;
  }
  // Data too short to hold an IV decrypts to nothing and is not an error. The test must precede
  // first and subspan, which require at least that many bytes.
  if (data.size() < iv_size)
    return Bytes();
  return aes_cbc::aes_cbc_decrypt(*key, data.first<iv_size>(), data.subspan(iv_size), true);
}

} // namespace folvex_crypt

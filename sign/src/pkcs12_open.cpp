/*
 * Turns the bytes of a digital-ID file, given as binary, PEM or bare Base64, into a DigitalId.
 * open() settles the encoding and reads the outer element, open_pfx checks the MAC if there is
 * one, open_content collects bags from each ContentInfo, and choose_identity selects among them.
 * The MAC check comes before the contents are parsed. One DerivationBudget runs through the MAC
 * check and the decryptions, so the round limit applies to the file as a whole.
 */
#include <fmt/format.h>

#include "folvex/platform/crypto_pk.h"
#include "pkcs12_bags.h"

#include "internal.h"
#include "pkcs12_fault.h"

namespace folvex_sign::pkcs12 {
namespace {

using keys::DigestAlg;

constexpr std::string_view open_oid_data = "1.2.840.113549.1.7.1";
constexpr std::string_view open_oid_encrypted_data = "1.2.840.113549.1.7.6";

// Narrows the view without copying; input made up of white space alone comes back empty.
ByteView open_trim(ByteView bytes) {
  while (!bytes.empty() && pkcs12_white_space(bytes.front()))
    bytes = bytes.subspan(1);
  while (!bytes.empty() && pkcs12_white_space(bytes.back()))
    bytes = bytes.first(bytes.size() - 1);
  return bytes;
}

// Tests the alphabet alone, so '=' passes at any position. open() uses it to recognise Base64, not
// to validate it.
bool open_base64_char(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

// Unlike bmp(), which substitutes U+FFFD, this rejects the whole text at the first malformed
// sequence.
bool open_valid_utf8(ByteView bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    std::size_t need = 0;
    std::uint32_t cp = 0, min = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if ((b & 0xE0) == 0xC0)
      need = 1, cp = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0)
      need = 2, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0)
      need = 3, cp = b & 0x07, min = 0x10000;
    else
      return false;
    // The lead byte counts among those left, so a three-byte sequence (need = 2) with two bytes
    // remaining is refused before the loop could read past the end.
    if (bytes.size() - i <= need)
      return false;
    for (std::size_t k = 1; k <= need; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80)
        return false;
      cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    // Refuses overlong forms such as C0 80, surrogates such as ED A0 80, and values past the
    // Unicode range such as F4 90 80 80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += need + 1;
  }
  return true;
}

std::size_t open_find(ByteView text, std::string_view what, std::size_t from = 0) {
  const std::string_view all(reinterpret_cast<const char *>(text.data()), text.size());
  return all.find(what, from);
}

// The Base64 body of the first PEM block of a trimmed text.
std::expected<Bytes, SignError> open_pem(ByteView text) {
  if (!open_valid_utf8(text))
    return std::unexpected(pkcs12_fault("PEM file is not valid text"));
  const std::size_t begin = open_find(text, "-----BEGIN ");
  if (begin == std::string_view::npos)
    return std::unexpected(pkcs12_fault("PEM file has no BEGIN marker"));
  // The rest of the BEGIN line is skipped unread, so the label does not matter. Without a line
  // feed the body starts at the end of the text, and the END test below then fails.
  const std::size_t newline = open_find(text, "\n", begin);
  const std::size_t body = newline == std::string_view::npos ? text.size() : newline + 1;
  const std::size_t end = open_find(text, "-----END ");
  // Requiring end to be at or after body also keeps end - body from wrapping when an END marker
  // stands earlier in the text.
  if (end == std::string_view::npos || end < body)
    return std::unexpected(pkcs12_fault("PEM file has no END marker"));
  const ByteView inside = text.subspan(body, end - body);
  if (open_trim(inside).empty())
    return std::unexpected(pkcs12_fault("PEM file has an empty body"));
  return decode_base64(inside);
}

// The PFX element: its read failures, and anything but white space after it, say the input is
// no PKCS#12 file.
std::expected<der::Tlv, SignError> open_outer(ByteView bytes, bool white_space_may_follow) {
  auto read = der::Tlv::read(bytes, true);
  if (!read) {
    // Only malformed input is reworded as "not a PKCS #12 file"; errors of other kinds keep their
    // own meaning.
    if (read.error().kind != SignError::Kind::Malformed)
      return std::unexpected(std::move(read.error()));
    return std::unexpected(pkcs12_fault(fmt::format("not a PKCS #12 file: {}", read.error().text)));
  }
  const ByteView rest = white_space_may_follow ? open_trim(read->second) : read->second;
  if (!rest.empty())
    return std::unexpected(pkcs12_fault("not a PKCS #12 file: trailing bytes after DER element"));
  return read->first;
}

// Recomputes the HMAC over the authSafe bytes with a key derived from the password, and reports a
// mismatch as a wrong password. The digest, salt and iteration count all come from the file, so
// each is checked for presence or range before use.
std::expected<void, SignError> open_check_mac(const der::Tlv &mac_data, ByteView auth_safe,
                                              std::string_view password, DerivationBudget &budget) {
  SIGN_TRY(parts, mac_data.children());
  if (parts->empty())
    return std::unexpected(pkcs12_fault("MacData"));
  SIGN_TRY(digest_info, (*parts)[0].children());
  if (digest_info->empty())
    return std::unexpected(pkcs12_fault("MAC algorithm"));
  SIGN_TRY(algorithm, (*digest_info)[0].children());
  if (algorithm->empty())
    return std::unexpected(pkcs12_fault("MAC algorithm"));
  SIGN_TRY(digest_id, (*algorithm)[0].oid());
  const auto digest = DigestAlg::from_oid(*digest_id);
  // The same range as p12c_hash accepts, tested here so that an unsupported digest is reported by
  // its OID before any derivation.
  if (!digest || digest->value() > DigestAlg::Sha512)
    return std::unexpected(SignError::unsupported(fmt::format("MAC digest {}", *digest_id)));
  if (digest_info->size() < 2)
    return std::unexpected(pkcs12_fault("MAC"));
  SIGN_TRY(expected_mac, (*digest_info)[1].join("MAC"));
  if (parts->size() < 2)
    return std::unexpected(pkcs12_fault("MAC salt"));
  SIGN_TRY(salt, (*parts)[1].join("MAC salt"));
  // The count is optional in MacData and stands for 1 when left out.
  std::uint64_t count = 1;
  if (parts->size() >= 3) {
    SIGN_TRY(stated, (*parts)[2].u64());
    count = *stated;
  }
  // Charged before deriving, so an excessive count is refused without doing its rounds.
  if (auto taken = budget.take(count); !taken)
    return std::unexpected(std::move(taken.error()));
  Bytes p = bmp(password);
  Bytes key = pkcs12_kdf(*digest, p, salt->bytes(), 3, static_cast<std::uint32_t>(count),
                         digest->output_len());
  auto mac = hmac(*digest, key, auth_safe);
  // Both secrets are wiped before the result is examined, so the error return below leaves neither
  // behind.
  folvex_platform::crypto::cleanse(key);
  folvex_platform::crypto::cleanse(p);
  if (!mac)
    return std::unexpected(std::move(mac.error()));
  const ByteView want = expected_mac->bytes();
  // The loop below indexes both arrays by one length, so the sizes must be equal first.
  if (mac->size() != want.size())
    return std::unexpected(SignError::wrong_password());
  // Gathers the differences of all bytes instead of stopping at the first, so the running time
  // does not tell where a mismatch lies.
  std::uint8_t differ = 0;
  for (std::size_t i = 0; i < want.size(); ++i)
    differ |= (*mac)[i] ^ want[i];
  if (differ != 0)
    return std::unexpected(SignError::wrong_password());
  return {};
}

// One ContentInfo of the AuthenticatedSafe: its bags appended to found.
std::expected<void, SignError> open_content(const der::Tlv &content_info, std::string_view password,
                                            std::vector<Bag> &found, DerivationBudget &budget) {
  SIGN_TRY(parts, content_info.children());
  if (parts->empty())
    return std::unexpected(pkcs12_fault("ContentInfo"));
  SIGN_TRY(type, (*parts)[0].oid());
  if (parts->size() < 2)
    return std::unexpected(pkcs12_fault("ContentInfo content"));
  SIGN_TRY(content, der::Tlv::only((*parts)[1].contents, (*parts)[1].ber));
  // Plain data holds the SafeContents directly. Its key bags may still be encrypted one by one,
  // which is why the password and budget go along.
  if (*type == open_oid_data) {
    SIGN_TRY(safe_contents, content->join("SafeContents"));
    return bags(safe_contents->bytes(), password, found, budget);
  }
  if (*type != open_oid_encrypted_data)
    return {}; // enveloped and other contents are not ours to read
  SIGN_TRY(encrypted_data, content->children());
  if (encrypted_data->size() < 2)
    return std::unexpected(pkcs12_fault("EncryptedContentInfo"));
  SIGN_TRY(info, (*encrypted_data)[1].children());
  if (info->size() < 2)
    return std::unexpected(pkcs12_fault("content encryption algorithm"));
  // Kept apart from the test above so that the message tells a missing algorithm from a missing
  // ciphertext.
  if (info->size() == 2)
    return std::unexpected(pkcs12_fault("encryptedContent"));
  const der::Tlv &sealed = (*info)[2];
  Bytes ciphertext;
  // The constructed form carries the ciphertext in pieces. They are joined before decryption
  // because a cipher block may straddle two of them. The primitive form, tag 0x80, holds the bytes
  // directly and is what write() produces.
  if (sealed.tag == 0xA0) {
    SIGN_TRY(pieces, sealed.children());
    for (const der::Tlv &piece : *pieces) {
      SIGN_TRY(octets, piece.join("encryptedContent"));
      ciphertext.insert(ciphertext.end(), octets->bytes().begin(), octets->bytes().end());
    }
  } else if (sealed.tag == 0x80) {
    ciphertext.assign(sealed.contents.begin(), sealed.contents.end());
  } else {
    return std::unexpected(pkcs12_fault("encryptedContent"));
  }
  SIGN_TRY(plain, pbe_decrypt((*info)[1], password, ciphertext, budget));
  return bags(*plain, password, found, budget);
}

// Reads the PFX by position: element 1 is the authSafe and element 2 the optional MacData.
std::expected<DigitalId, SignError> open_pfx(const der::Tlv &pfx, std::string_view password,
                                            std::uint64_t round_limit) {
  SIGN_TRY(parts, pfx.children());
  if (parts->size() < 2)
    return std::unexpected(pkcs12_fault("authSafe"));
  SIGN_TRY(auth_info, (*parts)[1].children());
  if (auth_info->empty())
    return std::unexpected(SignError::unsupported("public-key protected PKCS #12 files"));
  SIGN_TRY(auth_type, (*auth_info)[0].oid());
  // With password integrity the authSafe is of type data; another type is reported as public-key
  // protection, which is not supported.
  if (*auth_type != open_oid_data)
    return std::unexpected(SignError::unsupported("public-key protected PKCS #12 files"));
  if (auth_info->size() < 2)
    return std::unexpected(pkcs12_fault("authSafe content"));
  SIGN_TRY(wrapped, der::Tlv::only((*auth_info)[1].contents, (*auth_info)[1].ber));
  SIGN_TRY(auth_safe, wrapped->join("authSafe"));
  // Shared by everything below. A MAC of 2,048 rounds and two contents under the older schemes at
  // 2,048 each, charged double, use 2,048 + 4,096 + 4,096 = 10,240.
  DerivationBudget budget(round_limit);
  if (parts->size() >= 3) {
    if (auto checked = open_check_mac((*parts)[2], auth_safe->bytes(), password, budget); !checked)
      return std::unexpected(std::move(checked.error()));
  }
  SIGN_TRY(safe, der::Tlv::only(auth_safe->bytes(), true));
  SIGN_TRY(contents, safe->children());
  std::vector<Bag> found;
  for (const der::Tlv &content_info : *contents) {
    // Bags gathered from earlier contents may hold decrypted private keys, so they are wiped
    // before the error is returned.
    if (auto read = open_content(content_info, password, found, budget); !read) {
      for (Bag &bag : found)
        folvex_platform::crypto::cleanse(bag.der);
      return std::unexpected(std::move(read.error()));
    }
  }
  return choose_identity(found);
}

} // namespace

std::expected<DigitalId, SignError> open(ByteView data, std::string_view password) {
  return open(data, password, max_derivation_rounds);
}

// Tries binary first, then PEM, then Base64, and hands the outer element to open_pfx whichever way
// it was found.
std::expected<DigitalId, SignError> open(ByteView data, std::string_view password,
                                         std::uint64_t round_limit) {
  // Leading white space is counted apart from the trimmed view because binary input must keep its
  // end: a file whose last byte is 0x0A or 0x20 would lose part of its final element to open_trim.
  std::size_t first = 0;
  while (first < data.size() && pkcs12_white_space(data[first]))
    ++first;
  const ByteView trimmed = open_trim(data);
  // 0x30 is the SEQUENCE tag and also the character '0'. The two do not collide, since Base64 of
  // data starting with 0x30 begins with 'M'.
  if (first < data.size() && data[first] == 0x30) {
    SIGN_TRY(pfx, open_outer(data.subspan(first), true));
    return open_pfx(*pfx, password, round_limit);
  }
  std::optional<Bytes> decoded;
  if (trimmed.size() >= 10 && open_find(trimmed, "-----BEGIN") == 0) {
    SIGN_TRY(body, open_pem(trimmed));
    decoded = std::move(*body);
  } else if (std::all_of(trimmed.begin(), trimmed.end(), [](std::uint8_t c) {
               return open_base64_char(c) || pkcs12_white_space(c);
             })) {
    SIGN_TRY(body, decode_base64(trimmed));
    decoded = std::move(*body);
  }
  if (!decoded) {
    // Input that fits no text form is still read as binary, so that the caller gets the reader's
    // own error.
    SIGN_TRY(pfx, open_outer(data.subspan(first), true));
    return open_pfx(*pfx, password, round_limit);
  }
  // White space belongs to the text around the encoding, so after decoding not even that may
  // follow the element.
  SIGN_TRY(pfx, open_outer(*decoded, false));
  return open_pfx(*pfx, password, round_limit);
}

} // namespace folvex_sign::pkcs12

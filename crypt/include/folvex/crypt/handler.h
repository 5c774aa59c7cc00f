#pragma once
// The standard security handler: the /Encrypt dictionary as read, authentication with a password
// (revisions 2 to 6), how one string or stream of an object is encrypted or decrypted, and new
// handlers for saving with new passwords.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "folvex/crypt/ciphers.h"
#include "folvex/crypt/error.h"

namespace folvex_crypt {

// The cipher of a crypt filter.
enum class Method : std::uint8_t { Identity, Rc4, AesV2, AesV3 };

// The /Encrypt dictionary as read (names as their bytes, strings as their bytes).
struct EncryptDict {
  std::string filter; // /Filter; empty counts as Standard
  Bytes o, u, oe, ue, perms;
  std::vector<std::pair<std::string, Method>> crypt_filters; // /CF in its order
  std::string stmf = "Identity";
  std::string strf = "Identity";
  std::optional<std::string> eff;
  std::int64_t v = 0;
  std::int64_t r = 0;
  std::int64_t length = 0; // key length in bits
  std::int32_t p = -1;
  bool encrypt_metadata = true;
};

// What one string or stream is: which crypt filter applies to it.
struct CryptTarget {
  enum class Kind : std::uint8_t { TargetString, TargetStream, TargetEmbeddedFile, TargetNamed };
  Kind kind = Kind::TargetString;
  std::string name; // TargetNamed: the crypt filter named in the stream's own /Filter chain

  static CryptTarget string() { return {Kind::TargetString, {}}; }
  static CryptTarget stream() { return {Kind::TargetStream, {}}; }
  static CryptTarget embedded_file() { return {Kind::TargetEmbeddedFile, {}}; }
  static CryptTarget named(std::string name) { return {Kind::TargetNamed, std::move(name)}; }
};

// A document's handler: immutable once made, shared by a document and all its copies.
struct SecurityHandler {
  EncryptDict encrypt_dict;
  Bytes file_key; // 5 to 16 bytes for revisions 2 to 4, 32 for 5 and 6
  // Revisions 2 to 4 opened with the owner password: the user password recovered from /O.
  // Handlers made for saving with revisions 2 to 4 carry theirs.
  std::optional<Bytes> user_password;
  // Opened with the user password, so that the permissions in /P apply.
  bool restricted = false;

  // Authenticates with the password (none means the empty one): the owner password first.
  static std::expected<SecurityHandler, CryptError>
  open(const EncryptDict &dict, std::span<const std::uint8_t> first_id,
       const std::optional<std::string> &password);

  // The cipher for a target: RC4 below version 4, else the crypt filter the dictionary names.
  Method method(const CryptTarget &target) const;

  // The key for one object's strings and streams.
  static std::expected<Bytes, CryptError> object_key(std::span<const std::uint8_t> file_key,
                                                     Method method, std::uint32_t num,
                                                     std::uint16_t gen);

  // Encrypts or decrypts the bytes of one string or stream. AES encryption draws its
  // initialisation vector from the system's random source; decryption never fails on bad data
  // (too short gives empty bytes, bad padding stays).
  static std::expected<Bytes, CryptError> apply(std::span<const std::uint8_t> file_key,
                                                Method method, std::uint32_t num, std::uint16_t gen,
                                                std::span<const std::uint8_t> data, bool encrypt);
};

// The algorithms a new handler can use.
enum class Algorithm : std::uint8_t { Rc4Key40, Rc4Key128, Aes128, Aes256 };

// What a new handler is made from. Keys, salts and filler bytes come from the system's random
// source, never from the caller.
struct EncryptOptions {
  std::string user_password;     // the open password (may be empty)
  std::string owner_password;    // the permissions password; empty means the user password
  std::int32_t permissions = -1; // permission bits in /P layout
  Algorithm algorithm = Algorithm::Aes256;
  bool encrypt_metadata = true; // honoured by Aes128 and Aes256 only
};

// A new handler for saving, with restricted false. Fails only when the random source or the
// platform primitives fail.
std::expected<SecurityHandler, CryptError> create(const EncryptOptions &options,
                                                  std::span<const std::uint8_t> first_id);

// A new 16-byte file identifier from the system's random source, for documents that have none.
std::expected<Bytes, CryptError> new_file_id();

// /P of a new handler: the permission bits with bits 1 and 2 cleared and bits 7, 8 and 13 to 32
// set.
std::int32_t permissions_value(std::int32_t permissions);

} // namespace folvex_crypt

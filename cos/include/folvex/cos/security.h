#pragma once
// The object layer's side of the standard security handler: reading the /Encrypt dictionary for
// it, and the walk that encrypts or decrypts every string and stream of one indirect object.
#include <cstdint>
#include <expected>
#include <string_view>

#include "folvex/cos/document.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"
#include "folvex/crypt/handler.h"

namespace folvex_cos::security {

// The value under key as string bytes, after following a reference; empty when the key is
// missing or the value is not a string.
folvex_crypt::Bytes bytes_of(const document::Document &document, const object::Dict &dict,
                             std::string_view key);

// The /Encrypt dictionary as the handler reads it (references followed where they may be).
folvex_crypt::EncryptDict read_encrypt_dict(const document::Document &document,
                                            const object::Dict &dict);

// The first element of the trailer's /ID when it is a direct string; otherwise empty.
folvex_crypt::Bytes first_id(const object::Dict &trailer);

// A new object with every string and stream of an indirect object encrypted or decrypted for its
// number and generation. Decrypting never fails; encrypting fails only when the system's random
// source or the platform primitives fail.
std::expected<object::Object, CosError> walk(const object::Object &object,
                                             const folvex_crypt::SecurityHandler &handler,
                                             std::uint32_t num, std::uint16_t gen, bool decrypting);

// A failed authentication as the object layer reports it; password_given tells "protected by a
// password" from "incorrect".
CosError open_error(const folvex_crypt::CryptError &error, bool password_given);

} // namespace folvex_cos::security

// What opening does with the trailer's /Encrypt entry: the password is tried on the dictionary
// and, on success, the security handler is installed so that objects load decrypted.
#include <algorithm>
#include <unordered_set>

#include "document_cache.h"
#include "folvex/cos/security.h"
#include "folvex/cos/writer.h"
#include "folvex/crypt/handler.h"

namespace folvex_cos::document {

using object::Object;

namespace {

constexpr std::int64_t legacy_fallback_bits = 128; // the key length of /V 2 files without /Length

// The numbers reached from the /Encrypt entry, read as the file stores them.
std::vector<std::uint32_t> encryption_closure(const Document &doc, const Object &entry) {
  std::unordered_set<std::uint32_t> seen;
  std::vector<object::ObjRef> stack;
  writer::collect_refs(entry, stack);
  std::vector<object::ObjRef> found;
  while (!stack.empty()) {
    const object::ObjRef ref = stack.back();
    stack.pop_back();
    if (!seen.insert(ref.num).second)
      continue;
    found.clear();
    writer::collect_refs(*doc.get(ref.num), found);
    for (const object::ObjRef &next : found) {
      if (!seen.contains(next.num))
        stack.push_back(next);
    }
  }
  std::vector<std::uint32_t> out(seen.begin(), seen.end());
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

std::expected<void, CosError> Document::authenticate(const Object &encrypt_entry,
                                                     const std::optional<std::string> &password) {
  // A second authentication (after a rebuild) reads the dictionary undecrypted again.
  if (security) {
    security.reset();
    encrypt_object.reset();
    plain_objects.reset();
    object_cache = new_object_cache();
    objstm_cache = new_objstm_cache();
  }

  std::optional<std::uint32_t> number;
  SharedObject holder;
  const object::Dict *dict = encrypt_entry.as_dict();
  if (auto ref = encrypt_entry.as_ref()) {
    number = ref->num;
    auto loaded = try_get(ref->num);
    if (loaded)
      holder = std::move(*loaded);
    dict = holder ? holder->dict_or_stream_dict() : nullptr;
  }
  if (!dict) {
    note_repair("the trailer names an /Encrypt dictionary that does not exist; reading the file as "
                "unencrypted");
    trailer.remove("Encrypt");
    return {};
  }

  const folvex_crypt::EncryptDict encrypt = security::read_encrypt_dict(*this, *dict);
  const folvex_crypt::Bytes id = security::first_id(trailer);
  auto handler = folvex_crypt::SecurityHandler::open(encrypt, id, password);
  // Some writers leave /Length out of a /V 2 or 3 dictionary although their key is 128 bits;
  // when the 40-bit default matches no password, the 128-bit key is tried too.
  if (!handler && handler.error().kind == folvex_crypt::CryptError::Kind::BadPassword &&
      (encrypt.v == 2 || encrypt.v == 3) && !dict->contains("Length")) {
    folvex_crypt::EncryptDict wider = encrypt;
    wider.length = legacy_fallback_bits;
    if (auto retried = folvex_crypt::SecurityHandler::open(wider, id, password)) {
      handler = std::move(retried);
    }
  }
  if (!handler)
    return std::unexpected(security::open_error(handler.error(), password.has_value()));

  auto plain = encryption_closure(*this, encrypt_entry);
  security = std::make_shared<const folvex_crypt::SecurityHandler>(std::move(*handler));
  encrypt_object = number;
  plain_objects = std::make_shared<const std::vector<std::uint32_t>>(std::move(plain));
  // Nothing parsed before the key was known is used afterwards.
  object_cache = new_object_cache();
  objstm_cache = new_objstm_cache();
  return {};
}

} // namespace folvex_cos::document

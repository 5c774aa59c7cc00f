// Changing the security a document is saved with: a new handler and /Encrypt dictionary, or
// none. The file keeps being read with the handler it was opened with.
#include <algorithm>

#include "document_cache.h"
#include "folvex/cos/security.h"
#include "folvex/crypt/handler.h"

namespace folvex_cos::document {

using object::Array;
using object::Dict;
using object::Object;

namespace {

constexpr std::uint16_t max_generation = 65535;

Object hex_string(std::span<const std::uint8_t> bytes) {
  return Object(object::PdfString{std::string(bytes.begin(), bytes.end()), true});
}

// The old /Encrypt object is deleted, its generation raised by one.
void delete_old_dictionary(Document &doc) {
  const auto ref = doc.trailer.reference("Encrypt");
  if (!ref)
    return;
  const std::uint16_t gen = doc.generation(ref->num);
  doc.edits[ref->num] = Slot::free(gen < max_generation ? gen + 1 : max_generation);
}

Dict encrypt_dictionary(const folvex_crypt::SecurityHandler &handler) {
  const folvex_crypt::EncryptDict &e = handler.encrypt_dict;
  Dict dict;
  dict.set("Filter", Object::name("Standard"));
  dict.set("V", Object(e.v));
  dict.set("R", Object(e.r));
  dict.set("Length", Object(e.length));
  dict.set("O", hex_string(e.o));
  dict.set("U", hex_string(e.u));
  dict.set("P", Object(static_cast<std::int64_t>(e.p)));
  if (e.v == 4 || e.v == 5) {
    Dict filter;
    filter.set("Type", Object::name("CryptFilter"));
    filter.set("CFM", Object::name(e.v == 5 ? "AESV3" : "AESV2"));
    filter.set("Length", Object(e.v == 5 ? 32 : 16));
    filter.set("AuthEvent", Object::name("DocOpen"));
    Dict filters;
    filters.set("StdCF", Object(std::move(filter)));
    dict.set("CF", Object(std::move(filters)));
    dict.set("StmF", Object::name("StdCF"));
    dict.set("StrF", Object::name("StdCF"));
    if (!e.encrypt_metadata)
      dict.set("EncryptMetadata", Object(false));
  }
  if (e.v == 5) {
    dict.set("OE", hex_string(e.oe));
    dict.set("UE", hex_string(e.ue));
    dict.set("Perms", hex_string(e.perms));
  }
  return dict;
}

} // namespace

std::expected<void, CosError>
Document::set_encryption(const folvex_crypt::EncryptOptions &options) {
  // The first /ID string goes into the keys of the older revisions; a document without a
  // two-element /ID gets a new random identifier.
  folvex_crypt::Bytes first_id;
  const Object *id = trailer.get("ID");
  const Array *ids = id ? id->as_array() : nullptr;
  if (ids && ids->size() == 2) {
    first_id = security::first_id(trailer);
  } else {
    auto made = folvex_crypt::new_file_id();
    if (!made)
      return std::unexpected(CosError::unsupported_security(made.error().message()));
    first_id = std::move(*made);
    trailer.set("ID", Object(Array{hex_string(first_id), hex_string(first_id)}));
  }

  auto handler = folvex_crypt::create(options, first_id);
  if (!handler)
    return std::unexpected(CosError::unsupported_security(handler.error().message()));

  Dict dict = encrypt_dictionary(*handler);
  delete_old_dictionary(*this);
  const object::ObjRef ref = add(Object(std::move(dict)));
  trailer.set("Encrypt", Object(ref));
  new_security = std::make_shared<const folvex_crypt::SecurityHandler>(std::move(*handler));
  new_encrypt_object = ref.num;
  security_changed = true;
  return {};
}

void Document::remove_encryption() {
  delete_old_dictionary(*this);
  trailer.remove("Encrypt");
  new_security.reset();
  new_encrypt_object.reset();
  security_changed = true;
}

} // namespace folvex_cos::document

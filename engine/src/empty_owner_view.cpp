#include "empty_owner_view.h"

#include <memory>
#include <string>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/crypt/keys.h"

namespace folvex_engine::detail {

namespace {

using CosDocument = folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

constexpr std::size_t r6_key_bytes = 32;

Object hex_string(const folvex_crypt::Bytes &bytes) {
  return Object::string(std::string(bytes.begin(), bytes.end()), true);
}

} // namespace

std::optional<folvex_cos::bytes::SharedBuffer>
with_empty_user_password(const folvex_cos::bytes::SharedBuffer &bytes) {
  auto opened =
      CosDocument::open_with_stream_limit(bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  if (!opened || !opened->security)
    return std::nullopt;
  CosDocument &doc = *opened;
  const auto &handler = *doc.security;
  // Opened as user means the empty password already is the user password: nothing to add.
  if (handler.restricted || handler.encrypt_dict.r < 5 || handler.file_key.size() != r6_key_bytes)
    return std::nullopt;
  const Object *entry = doc.trailer.get("Encrypt");
  if (!entry)
    return std::nullopt;
  const auto stored = doc.resolve(*entry);
  const Dict *encrypt = stored ? stored->as_dict() : nullptr;
  if (!encrypt)
    return std::nullopt;

  auto entries = folvex_crypt::user_entries_r6(handler.encrypt_dict.r, {}, handler.file_key);
  if (!entries)
    return std::nullopt;
  Dict changed = *encrypt;
  changed.set("U", hex_string(entries->u));
  changed.set("UE", hex_string(entries->ue));
  if (const auto reference = entry->as_ref())
    doc.set(reference->num, reference->gen, Object(std::move(changed)));
  else
    doc.trailer.set("Encrypt", Object(std::move(changed)));

  folvex_cos::writer::WriteOptions options;
  options.mod_date = std::nullopt;
  auto written = folvex_cos::writer::write_incremental(doc, options);
  if (!written)
    return std::nullopt;
  return std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*written));
}

folvex_cos::bytes::SharedBuffer for_interpreter(bool needed,
                                                const folvex_cos::bytes::SharedBuffer &bytes) {
  if (!needed)
    return bytes;
  return with_empty_user_password(bytes).value_or(bytes);
}

} // namespace folvex_engine::detail

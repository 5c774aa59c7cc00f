/*
 * Chooses the handler and encryption dictionary number that a save writes with, then encrypts
 * single objects by that choice. Both selectors refuse a document that names an encryption
 * dictionary but has no handler, the update only when an edit would write an object. Their result
 * goes to encrypt_for, which leaves objects as they are when it holds no handler.
 */
#include "writer_security.h"

#include "folvex/cos/security.h"

namespace folvex_cos::writer {

namespace {

CosError still_encrypted() {
  return CosError::unsupported_security(
      "the document's objects are still encrypted and cannot be saved");
}

// Without a handler the objects of an encrypted file load as the file stores them.
bool objects_still_encrypted(const document::Document &document) {
  return document.security == nullptr && document.encrypt_object.has_value();
}

} // namespace

std::expected<OutputSecurity, CosError> whole_file_security(const document::Document &document) {
  if (objects_still_encrypted(document))
    return std::unexpected(still_encrypted());
  if (document.security_changed) {
    return OutputSecurity{document.new_security, document.new_encrypt_object};
  }
  return OutputSecurity{document.security, document.encrypt_object};
}

std::expected<OutputSecurity, CosError> update_security(const document::Document &document) {
  if (objects_still_encrypted(document)) {
    for (const auto &[num, slot] : document.edits) {
      // An edit of the encryption dictionary itself passes, since it is written unencrypted
      // anyway.
      if (slot.kind == document::Slot::Kind::Present && num != document.encrypt_object) {
        return std::unexpected(still_encrypted());
      }
    }
  }
  return OutputSecurity{document.security, document.encrypt_object};
}

std::expected<void, CosError> encrypt_for(const OutputSecurity &security,
                                          std::optional<std::uint32_t> source_num,
                                          std::uint32_t num, std::uint16_t gen,
                                          object::Object &object) {
  if (!security.encrypted())
    return {};
  // The source number is compared, not num, which may differ after renumbering.
  if (source_num && source_num == security.encrypt_object)
    return {};
  auto sealed = folvex_cos::security::walk(object, *security.handler, num, gen, false);
  if (!sealed)
    return std::unexpected(std::move(sealed.error()));
  object = std::move(*sealed);
  return {};
}

} // namespace folvex_cos::writer

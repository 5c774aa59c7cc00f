#pragma once
// What the writers encrypt with, and encrypting one object on its way out.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "folvex/cos/document.h"
#include "folvex/cos/error.h"
#include "folvex/cos/object.h"

namespace folvex_cos::writer {

struct OutputSecurity {
  std::shared_ptr<const folvex_crypt::SecurityHandler> handler; // none: unencrypted output
  std::optional<std::uint32_t> encrypt_object; // the encryption dictionary is never encrypted
  bool encrypted() const { return handler != nullptr; }
};

// The security a whole-file write uses: the new one after a change of security, otherwise the
// document's own. Fails when the document's objects are still encrypted because no handler
// decrypts them (they cannot be renumbered).
std::expected<OutputSecurity, CosError> whole_file_security(const document::Document &document);

// The security an incremental update uses: the document's own. Fails like whole_file_security
// when an object would have to be written without a handler to encrypt it.
std::expected<OutputSecurity, CosError> update_security(const document::Document &document);

// Encrypts an object in place for the number and generation it is written under; nothing
// happens without a handler or for the encryption dictionary, recognised by its source number
// (none for objects the writer makes itself, such as object streams).
std::expected<void, CosError> encrypt_for(const OutputSecurity &security,
                                          std::optional<std::uint32_t> source_num,
                                          std::uint32_t num, std::uint16_t gen,
                                          object::Object &object);

} // namespace folvex_cos::writer

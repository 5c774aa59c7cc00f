// The security edits: protecting a document with passwords and removing its protection.
#include <fmt/format.h>

#include "folvex/crypt/handler.h"
#include "run_edit_internal.h"

namespace folvex_engine::dispatch {

namespace {

EditError security_error(std::string text) {
  return EditError::of(EditError::Kind::Security, std::move(text));
}

std::string lower_hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes)
    out += fmt::format("{:02x}", b);
  return out;
}

std::expected<void, EditError> protect(folvex_cos::document::Document &doc,
                                       const Protection &protection, EditCtx &ctx) {
  if (auto valid = protection.validate(); !valid)
    return std::unexpected(security_error(valid.error()));
  static constexpr folvex_crypt::Algorithm algorithms[] = {
      folvex_crypt::Algorithm::Rc4Key40, folvex_crypt::Algorithm::Rc4Key128,
      folvex_crypt::Algorithm::Aes128, folvex_crypt::Algorithm::Aes256};
  if (protection.compatibility >= std::size(algorithms))
    return std::unexpected(
        security_error(fmt::format("compatibility level {} is unknown", protection.compatibility)));
  // The first draw is the seed of the new keys. The object layer draws its keys, salts and
  // filler from the system's random source itself, so it is taken to keep the draws in step
  // and not handed on.
  (void)ctx.entropy();
  const auto permissions_seed = ctx.entropy();
  folvex_crypt::EncryptOptions options;
  options.user_password = protection.open_password.value_or("");
  options.owner_password = protection.permissions_password.value_or(lower_hex(permissions_seed));
  options.permissions = protection.permission_bits();
  options.algorithm = algorithms[protection.compatibility];
  options.encrypt_metadata = protection.encrypt_metadata;
  if (auto done = doc.set_encryption(options); !done)
    return std::unexpected(security_error(done.error().message()));
  return {};
}

// The handler the document would be saved with: the one set in this session, else the file's
// unless it was removed in this session.
bool protected_now(const folvex_cos::document::Document &doc) {
  if (doc.new_security)
    return true;
  return !doc.security_changed && doc.security != nullptr;
}

} // namespace

std::expected<void, EditError> security(folvex_cos::document::Document &doc, const Edit &edit,
                                        EditCtx &ctx) {
  if (const auto *protect_edit = std::get_if<edits::ProtectWithPassword>(&edit.value))
    return protect(doc, protect_edit->protection, ctx);
  if (std::holds_alternative<edits::RemoveSecurity>(edit.value)) {
    if (!protected_now(doc))
      return std::unexpected(security_error("the document isn't protected"));
    doc.remove_encryption();
    return {};
  }
  return std::unexpected(unavailable(edit));
}

} // namespace folvex_engine::dispatch

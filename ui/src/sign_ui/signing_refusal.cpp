// The document's word on a signing, asked before the user draws its area, chooses an ID and
// types its password: its certification first, then its security settings.
#include "folvex/crypt/handler.h"
#include "folvex/engine/commands.h"
#include "folvex/engine/document.h"
#include "folvex/ui/sign_ui/signing.h"

namespace folvex_ui::sign_ui {

namespace {

// The libraries' texts are lower-case clauses; the window shows a sentence.
std::string sentence_of(std::string clause) {
  if (!clause.empty() && clause[0] >= 'a' && clause[0] <= 'z')
    clause[0] = static_cast<char>(clause[0] - 'a' + 'A');
  return clause + ".";
}

}  // namespace

std::optional<std::string> signing_refusal(const folvex_engine::Document& record, bool new_field,
                                           bool certify) {
  if (const auto refused = folvex_engine::commands::certification_refuses_signing(record))
    return sentence_of(std::string(*refused));
  const folvex_crypt::SecurityHandler* handler =
      record.editor ? record.editor->doc.security.get() : nullptr;
  if (!handler || !handler->restricted)
    return std::nullopt;
  folvex_sign::pdf::SignOptions options;
  if (!new_field)
    options.field = std::string();
  options.certify = certify;
  const auto allowed = folvex_sign::pdf::permits_signing(
      static_cast<std::uint32_t>(handler->encrypt_dict.p), options);
  if (allowed)
    return std::nullopt;
  return sentence_of(allowed.error().message());
}

} // namespace folvex_ui::sign_ui

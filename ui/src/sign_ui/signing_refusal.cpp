// The security settings' word on a signing, asked before the user draws its area, chooses an ID
// and types its password.
#include "folvex/crypt/handler.h"
#include "folvex/ui/sign_ui/signing.h"

namespace folvex_ui::sign_ui {

std::optional<std::string> signing_refusal(const folvex_crypt::SecurityHandler *handler,
                                           bool new_field, bool certify) {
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
  // The library's text is a lower-case clause; the window shows a sentence.
  std::string sentence = allowed.error().message();
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z')
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  return sentence + ".";
}

} // namespace folvex_ui::sign_ui

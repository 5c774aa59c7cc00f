#pragma once
// The safe bags of a digital-ID file, as the reader collects them before choosing the key.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/sign/pkcs12.h"
#include "folvex/sign/pkcs12_pbe.h"

namespace folvex_sign::pkcs12 {

struct Bag {
  enum class Kind { Key, Certificate };
  Kind kind = Kind::Key;
  Bytes der; // a PrivateKeyInfo, decrypted; or a certificate, not yet parsed
  std::optional<Bytes> local_key_id;
  std::optional<std::string> friendly_name;
};

// Appends the bags of one SafeContents, in order; bags that cannot be used are skipped.
std::expected<void, SignError> bags(ByteView safe_contents, std::string_view password,
                                    std::vector<Bag> &out, DerivationBudget &budget);

// The first key, the certificate that belongs to it, the rest of the certificates as the chain.
std::expected<DigitalId, SignError> choose_identity(std::vector<Bag> &found);

} // namespace folvex_sign::pkcs12

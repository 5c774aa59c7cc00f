/*
 * Validates a file's bytes into a list of signature results, then finds one field's result and
 * checks it for an exact sentence, so a change in the validator's wording has to be matched here.
 */
#pragma once
// What the verdict tables share: the change sentences the validator words, and listing a file's
// signatures with the test CA trusted.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/sign/validate.h"
#include "signing_test_support.h"

namespace verdict_test {

using namespace folvex_sign;

constexpr std::string_view unchanged =
    "This document has not been modified since this signature was applied.";

// The names go in verbatim, so their order and separators count: "signature, metadata" ends the
// sentence with "(signature, metadata).".
inline std::string permitted(std::string_view changes) {
  return "The document has been modified since this signature was applied, but the changes are "
         "permitted (" +
         std::string(changes) + ").";
}

inline std::string refused(std::string_view changes) {
  return "The document has been altered since this signature was applied in ways it does not "
         "permit (" +
         std::string(changes) + ").";
}

// The digest cache lives for one call, so no digest carries over between files; the trust store is
// built on the first call and kept.
inline std::vector<pdf::SignatureInfo> listed(const Bytes &file) {
  const folvex_cos::document::Document doc = signing_test::open_bytes(file);
  pdf::DigestCache cache;
  static const pdf::TrustStore trust{{signing_test::pki().ca()}};
  return pdf::list_cached(doc, file, trust, cache);
}

// The result points into the list, so the caller must keep that vector alive; null if no field has
// the name.
inline const pdf::SignatureInfo *entry(const std::vector<pdf::SignatureInfo> &list,
                                       std::string_view name) {
  const auto it = std::find_if(list.begin(), list.end(),
                               [&](const pdf::SignatureInfo &i) { return i.field_name == name; });
  return it == list.end() ? nullptr : &*it;
}

// Whole messages are compared: permitted("signature") does not match a sentence that lists
// "signature, metadata".
inline bool has(const pdf::SignatureInfo &info, std::string_view message) {
  return std::find(info.messages.begin(), info.messages.end(), message) != info.messages.end();
}

} // namespace verdict_test

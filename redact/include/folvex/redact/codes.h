#pragma once
// The redaction code sets from which the redaction dialogs compose a mark's overlay text.
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace folvex_redact::codes {

struct CodeSet {
  std::string id;
  std::string name; // shown to the user
  std::vector<std::string> codes;

  // The selected codes in the set's own order, joined with ", "; or, as the error, the first
  // selected text that is not one of the set's codes.
  std::expected<std::string, std::string> overlay(std::span<const std::string> selected) const;

  bool operator==(const CodeSet &) const = default;
};

// The built-in sets: "foia" (U.S. FOIA), then "privacy-act" (U.S. Privacy Act).
const std::vector<CodeSet> &code_sets();

} // namespace folvex_redact::codes

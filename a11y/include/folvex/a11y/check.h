#pragma once
// The accessibility check: every rule of the options over one document, each rule's findings
// capped, one result per rule in rule order.
#include <cstddef>
#include <vector>

#include "folvex/a11y/rules.h"
#include "folvex/cos/document.h"

namespace folvex_a11y {

constexpr std::size_t max_findings = 200; // per rule; one more line says how many were left out

// Exactly rule_count results, entry i for rule i. Reads the document only; never fails.
std::vector<RuleResult> check(const folvex_cos::document::Document &document,
                              const Options &options);

} // namespace folvex_a11y

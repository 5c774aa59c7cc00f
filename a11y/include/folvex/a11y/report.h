#pragma once
// The accessibility report: one self-contained HTML page (inline style, no scripts, nothing
// fetched) with a summary of the outcomes and each category's rules and findings.
#include <span>
#include <string>
#include <string_view>

#include "folvex/a11y/rules.h"

namespace folvex_a11y::report {

// The page for these results; the file name and creation text go into its header.
std::string report_html(std::span<const RuleResult> results, std::string_view file_name,
                        std::string_view created);

// "&", "<", ">" and the double quote as entities; apostrophes stay.
std::string esc(std::string_view text);

} // namespace folvex_a11y::report

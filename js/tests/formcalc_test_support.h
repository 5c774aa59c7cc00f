#pragma once
// FormCalc scripts run against a small form, with their result or error as one text, for the
// tables of the FormCalc tests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "folvex/js/formcalc/run.h"
#include "xfa_test_support.h"

namespace folvex_fc_test {

using folvex_js::xfa::XfaOutcome;
using folvex_xfa_test::order_form;
using folvex_xfa_test::XfaNode;

inline XfaOutcome run_fc(const std::string &script, XfaNode root = order_form(),
                  std::string target = "form1[0].Totals[0].Total[0]",
                  std::uint64_t loops = 1'000'000, std::uint64_t recursion = 256) {
  folvex_js::xfa::XfaEvent event{"click", std::move(target), "typed", "before"};
  folvex_js::xfa::XfaDoc doc{"Order form", 2, 5};
  return folvex_js::formcalc::run_formcalc_within(script, event, doc, std::move(root), loops,
                                                  recursion, std::chrono::seconds(30));
}

// Each script's result text or, after "error: ", its error.
inline std::string outcome_text(const XfaOutcome &out) {
  if (out.error)
    return "error: " + *out.error;
  return out.result.value_or("(none)");
}

struct Case {
  std::string script, want;
};

inline void expect_all(const std::vector<Case> &cases, XfaNode root = order_form(),
                std::string target = "form1[0].Totals[0].Total[0]") {
  for (const Case &c : cases)
    EXPECT_EQ(outcome_text(run_fc(c.script, root, target)), c.want) << c.script;
}

} // namespace folvex_fc_test

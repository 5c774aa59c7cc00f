#pragma once
// Running one FormCalc event script of an XFA form on a "folvex-formcalc" thread, through the
// same frame as XFA JavaScript.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "folvex/js/xfa/host.h"

namespace folvex_js::formcalc {

// Longest FormCalc script text a run takes (256 KiB).
inline constexpr std::size_t max_formcalc_bytes = 0x40000;

// A script stopped by any of its limits (steps, loops, depth, the size of a list or string,
// time) gives its message and nothing of what it did. `step_limit` is the interpreter's step
// budget.
xfa::XfaOutcome run_formcalc_within(std::string_view script, const xfa::XfaEvent &event,
                                    const xfa::XfaDoc &doc, const xfa::XfaNode &root,
                                    std::uint64_t loop_limit, std::uint64_t recursion_limit,
                                    std::chrono::milliseconds limit,
                                    std::uint64_t step_limit = 5'000'000);

} // namespace folvex_js::formcalc

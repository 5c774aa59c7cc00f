#pragma once
// Running one XFA event script against a snapshot of the form on a thread of its own, watched
// through a start wait and a time limit and given up on when it overruns. XFA JavaScript and
// FormCalc share the frame.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "folvex/js/script_thread.h"
#include "folvex/js/xfa/host.h"

namespace folvex_js::xfa {

// How long a script thread may take to have its engine ready.
inline constexpr std::chrono::seconds start_wait{10};
// How long past its time limit a thread given up on lets its script run before it stops it.
inline constexpr std::chrono::milliseconds stop_grace{250};

// The body of a run: calls the notifier when its script is about to run, returns the outcome.
using Body = std::function<XfaOutcome(const Notifier &started)>;

// Runs the body on a new thread of that name; always returns an outcome.
XfaOutcome run_within_limits(std::string_view thread_name, std::chrono::milliseconds limit,
                             Body body,
                             std::chrono::steady_clock::duration wait_for_start = start_wait);

// The outcome of a frame that gave up: the error alone, and whether it was a time-out.
XfaOutcome failed_outcome(std::string error, bool timed_out = false);
// "the script ran longer than {} s and was abandoned" with the limit to one decimal.
std::string abandoned_text(std::chrono::milliseconds limit);

// The once-only start-up of the JavaScript engine in this process, and how often it ran (once
// at most).
void warm_up();
std::size_t warm_ups();

// Runs an XFA JavaScript event script on a "folvex-xfa-js" thread.
// The snapshot is read into the run's node store before the thread starts.
XfaOutcome run_xfa_within(std::string_view script, const XfaEvent &event, const XfaDoc &doc,
                          const XfaNode &root, std::uint64_t loop_limit,
                          std::uint64_t recursion_limit, std::chrono::milliseconds limit);

// The JavaScript body on the calling thread, over a host made from the snapshot; its script
// stops at the deadline.
void run_here(XfaOutcome &out, std::string_view script, const XfaEvent &event, XHost host,
              std::uint64_t loop_limit, std::uint64_t recursion_limit, const Notifier &started,
              std::chrono::milliseconds limit);

} // namespace folvex_js::xfa

// The frame every XFA script run goes through: its own thread, a start wait, the time limit,
// and the five ways a run can end.
#include <fmt/format.h>

#include <memory>

#include "folvex/js/host.h"
#include "folvex/js/xfa/run.h"

namespace folvex_js::xfa {

XfaOutcome failed_outcome(std::string error, bool timed_out) {
  XfaOutcome out;
  out.error = std::move(error);
  out.timed_out = timed_out;
  return out;
}

std::string abandoned_text(std::chrono::milliseconds limit) {
  return fmt::format("the script ran longer than {} s and was abandoned", seconds_text(limit));
}

XfaOutcome run_within_limits(std::string_view thread_name, std::chrono::milliseconds limit,
                             Body body, std::chrono::steady_clock::duration wait_for_start) {
  // The thread fills the outcome in; a thread given up on keeps it alive alone.
  auto slot = std::make_shared<XfaOutcome>();
  auto ended = on_started_script_thread(
      thread_name,
      [slot, body = std::move(body)](const Notifier &started) { *slot = body(started); },
      wait_for_start, limit);
  if (!ended)
    return failed_outcome(ended.error());
  switch (*ended) {
  case StartedEnd::Finished:
    return std::move(*slot);
  case StartedEnd::NoStart:
    return failed_outcome(
        fmt::format("the script engine took longer than {} s to start", start_wait.count()), true);
  case StartedEnd::Abandoned:
    return failed_outcome(abandoned_text(limit), true);
  case StartedEnd::Failed:
    break;
  }
  return failed_outcome("the script stopped with an internal error");
}

} // namespace folvex_js::xfa

// A FormCalc run: on its thread, the size test, the parse, the interpreter over the run's host
// state, and the outcome made of its value, its error and what the host recorded.
#include "folvex/js/formcalc/run.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "folvex/js/formcalc/interp.h"
#include "folvex/js/script_thread.h"
#include "folvex/js/xfa/run.h"

namespace folvex_js::formcalc {
namespace {

xfa::XfaOutcome run_on_thread(std::string_view script, const xfa::XfaEvent &event,
                              xfa::XHost host, std::uint64_t loop_limit,
                              std::uint64_t recursion_limit, std::chrono::milliseconds limit,
                              std::uint64_t step_limit) {
  if (script.size() > max_formcalc_bytes)
    return xfa::failed_outcome(fmt::format("the script is too long ({} KiB; the limit is {} KiB)",
                                           script.size() / 1024, max_formcalc_bytes / 1024));
  auto tree = parse(script);
  if (!tree)
    return xfa::failed_outcome(std::move(tree.error()));
  Interp in;
  in.host = std::move(host);
  in.event = event;
  in.loops_left = loop_limit;
  in.step_limit = step_limit;
  in.max_depth = std::clamp<std::uint64_t>(recursion_limit, 8, 128);
  // The interpreter stops itself a little after the frame gives up on it, so that a thread given
  // up on ends soon while the frame's own outcome is the one the caller sees.
  if (limit <= std::chrono::milliseconds::max() - xfa::stop_grace)
    in.deadline = deadline_after(limit + xfa::stop_grace);
  xfa::XfaOutcome out;
  auto ran = in.block(*tree);
  if (!ran) {
    out.error = std::move(ran.error());
  } else {
    const Val value = in.deref(ran->second);
    out.result = in.to_str(value);
    if (!in.is_null(value))
      out.bool_result = in.truthy(value);
  }
  out.effects = std::move(in.host.effects);
  out.console = std::move(in.host.console);
  out.notes = in.host.notes();
  xfa::clip_result(out);
  // Cut off by a limit, the script stopped at whatever point it had reached: nothing of it is
  // applied, as nothing is of a run given up on at its deadline, whichever limit came first.
  if (out.error && is_limit(*out.error))
    out = xfa::failed_outcome(std::move(*out.error));
  // The node store goes once the caller has the outcome.
  after_reported([kept = std::make_unique<xfa::XHost>(std::move(in.host))]() mutable { kept.reset(); });
  return out;
}

} // namespace

xfa::XfaOutcome run_formcalc_within(std::string_view script, const xfa::XfaEvent &event,
                                    const xfa::XfaDoc &doc, const xfa::XfaNode &root,
                                    std::uint64_t loop_limit, std::uint64_t recursion_limit,
                                    std::chrono::milliseconds limit,
                                    std::uint64_t step_limit) {
  // The snapshot is read into the run's node store here, before the thread starts.
  auto body = [source = std::string(script), event,
               host = std::make_shared<xfa::XHost>(xfa::XHost::make(root, event.target, doc)),
               loop_limit, recursion_limit, limit, step_limit](const Notifier &started) mutable {
    started();
    return run_on_thread(source, event, std::move(*host), loop_limit, recursion_limit, limit,
                         step_limit);
  };
  return xfa::run_within_limits("folvex-formcalc", limit, std::move(body));
}

} // namespace folvex_js::formcalc

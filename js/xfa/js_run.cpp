// An XFA JavaScript run: the pre-scan, the frame's thread, and on it the once-only warm-up, a
// fresh heap with the XFA environment, the script, and the collection of what it recorded.
#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "folvex/js/script_thread.h"
#include "folvex/js/xfa/objects.h"
#include "folvex/js/xfa/run.h"

namespace folvex_js::xfa {
namespace {

using folvex_platform::duktape::Failure;
using folvex_platform::duktape::Heap;
using folvex_platform::duktape::Limits;

std::once_flag warm_once;
std::atomic<std::size_t> warm_runs{0};

// What the protected part of a run reads and fills in.
struct Work {
  std::string_view script;
  const XfaEvent &event;
  std::optional<std::string> result;
  std::optional<bool> bool_result;
};

void text_of_top(Ctx &ctx, void *data) {
  *static_cast<std::string *>(data) = ctx.to_text(-1);
}

void run_script(Ctx &ctx, void *data) {
  Work &work = *static_cast<Work *>(data);
  install_and_run(ctx, work.script, work.event);
  if (ctx.is_null(-1)) {
    work.result = std::string();
  } else if (!ctx.is_undefined(-1)) {
    if (ctx.is_bool(-1))
      work.bool_result = ctx.bool_at(-1);
    std::string converted;
    if (ctx.protect(text_of_top, &converted))
      converted.clear();
    work.result = std::move(converted);
  }
  ctx.pop();
}

// A heap made after this thread's last run, before it waited for this one; it has run nothing.
thread_local std::optional<Heap> spare_heap;

// A heap that has run nothing, with the run's limits.
std::expected<Heap, std::string> fresh_heap(const Limits &limits) {
  if (spare_heap) {
    Heap heap = std::move(*spare_heap);
    spare_heap.reset();
    heap.set_limits(limits);
    return heap;
  }
  return Heap::create(limits);
}

// Drops the run's heap and host, and makes the next run's heap, once the caller has the outcome.
void retire(Heap heap, std::unique_ptr<XHost> h) {
  after_reported([heap = std::move(heap), h = std::move(h)]() mutable {
    // A heap stopped at its deadline belongs to a run the frame may have given up on, whose
    // thread then ends instead of taking another run.
    const bool timed_out = heap.stop() == folvex_platform::duktape::Stop::Deadline;
    { [[maybe_unused]] Heap dropped = std::move(heap); }
    h.reset();
    if (!spare_heap && !timed_out)
      if (auto next = Heap::create(Limits{}))
        spare_heap = std::move(*next);
  });
}

void warm_up_step(Ctx &ctx, void *) {
  ctx.eval("(function () { return eval('0'); }).call({})");
  ctx.pop();
}

} // namespace

void warm_up() {
  std::call_once(warm_once, [] {
    auto heap = Heap::create(Limits{});
    if (!heap)
      throw std::runtime_error("Building the default context should not fail");
    Ctx ctx = heap->ctx();
    (void)ctx.protect(warm_up_step, nullptr);
    warm_runs.fetch_add(1);
  });
}

std::size_t warm_ups() { return warm_runs.load(); }

void run_here(XfaOutcome &out, std::string_view script, const XfaEvent &event, XHost host,
              std::uint64_t loop_limit, std::uint64_t recursion_limit, const Notifier &started,
              std::chrono::milliseconds limit) {
  warm_up();
  // The limits are put on the heap just before Started: the script stops itself a little after
  // the frame gives up on it, so a thread given up on ends soon instead of running to its loop
  // limit.
  Limits limits;
  limits.loop_limit = loop_limit;
  limits.recursion_limit =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(recursion_limit, UINT32_MAX));
  if (limit <= std::chrono::milliseconds::max() - stop_grace)
    if (auto end = deadline_after(limit + stop_grace))
      limits.deadline = *end;
  limits.memory_limit = max_heap_bytes;
  std::expected<Heap, std::string> heap = fresh_heap(limits);
  if (!heap)
    throw std::runtime_error("Building the default context should not fail");
  started();
  Ctx ctx = heap->ctx();
  auto kept = std::make_unique<XHost>(std::move(host));
  XHost &h = *kept;
  attach_xhost(ctx, &h);
  out = XfaOutcome{};
  Work work{script, event, std::nullopt, std::nullopt};
  const std::optional<Failure> failure = ctx.protect(run_script, &work);
  attach_xhost(ctx, nullptr);
  if (failure && failure->kind == Failure::Kind::Deadline) {
    out = failed_outcome(abandoned_text(limit), true);
    retire(std::move(*heap), std::move(kept));
    return;
  }
  if (failure)
    out.error = failure_text(*failure, limit);
  out.result = std::move(work.result);
  out.bool_result = work.bool_result;
  out.effects = std::move(h.effects);
  out.console = std::move(h.console);
  out.notes = h.notes();
  clip_result(out);
  retire(std::move(*heap), std::move(kept));
}

XfaOutcome run_xfa_within(std::string_view script, const XfaEvent &event, const XfaDoc &doc,
                          const XfaNode &root, std::uint64_t loop_limit,
                          std::uint64_t recursion_limit, std::chrono::milliseconds limit) {
  if (auto refusal = refuse(script))
    return failed_outcome(*refusal);
  auto body = [source = std::string(script), event,
               host = std::make_shared<XHost>(XHost::make(root, event.target, doc)), loop_limit,
               recursion_limit, limit](const Notifier &started) mutable {
    XfaOutcome out;
    run_here(out, source, event, std::move(*host), loop_limit, recursion_limit, started, limit);
    return out;
  };
  return run_within_limits("folvex-xfa-js", limit, std::move(body));
}

} // namespace folvex_js::xfa

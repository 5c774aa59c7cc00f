// One document script run: the pre-scan, the thread, and on it a fresh heap with the document
// environment, the document-level scripts, the event script, the read-back and the collection.
#include <fmt/format.h>

#include "folvex/js/objects.h"
#include "folvex/js/script_thread.h"

namespace folvex_js {
namespace {

using folvex_platform::duktape::Failure;

// What the protected part of a run reads and fills in.
struct Work {
  std::string_view source;
  const Event &event;
  const std::vector<std::string> &doc_scripts;
  std::optional<std::string> result;
  bool rc = true;
  std::string value;
  std::string change;
  bool read_back = false;
};

void run_scripts(Ctx &ctx, void *data) {
  Work &work = *static_cast<Work *>(data);
  install_environment(ctx, work.event);
  for (const std::string &script : work.doc_scripts) {
    ctx.eval(script);
    ctx.pop();
  }
  ctx.eval(work.source);
  if (!ctx.is_undefined(-1))
    work.result = text(ctx, -1);
  ctx.pop();
  // From the event object the run installed, whatever the global name holds now.
  ctx.stash_get("event");
  ctx.get_prop(-1, "rc");
  const bool rc = ctx.to_boolean(-1);
  ctx.pop();
  ctx.get_prop(-1, "value");
  std::string value = text(ctx, -1);
  ctx.pop();
  ctx.get_prop(-1, "change");
  std::string change = text(ctx, -1);
  ctx.pop(2);
  work.rc = rc;
  work.value = std::move(value);
  work.change = std::move(change);
  work.read_back = true;
}

// The inputs a thread owns: a run given up on outlives its caller's borrowed values.
struct Job {
  std::string source;
  Event event;
  DocInfo doc;
  std::vector<FieldState> fields;
  std::vector<std::string> doc_scripts;
  std::uint64_t loop_limit = 0;
  std::uint32_t recursion_limit = 0;
  std::chrono::steady_clock::time_point end;
  std::chrono::milliseconds budget{};
  Outcome outcome;
};

} // namespace

std::string seconds_text(std::chrono::milliseconds budget) {
  return fmt::format("{:.1f}", static_cast<double>(budget.count()) / 1000.0);
}

std::string failure_text(const Failure &failure, std::chrono::milliseconds budget) {
  switch (failure.kind) {
  case Failure::Kind::Loops:
    return "reached the maximum number of iteration loops on this execution";
  case Failure::Kind::Recursion:
    return "reached the maximum number of recursive calls on this execution";
  case Failure::Kind::Deadline:
    return fmt::format("the script ran longer than {} s and was stopped", seconds_text(budget));
  case Failure::Kind::Memory:
    return fmt::format("the script used more than {} MiB of memory", max_heap_bytes >> 20);
  case Failure::Kind::Fatal:
    return "the script stopped with an internal error";
  case Failure::Kind::Script:
    break;
  }
  return failure.text;
}

Event Event::field(std::string_view name, std::string_view target, std::string_view value) {
  Event e;
  e.name.assign(name);
  e.event_type = "Field";
  e.value.assign(value);
  e.target = std::string(target);
  e.will_commit = true;
  return e;
}

Outcome untouched(const Event &event, std::string error) {
  Outcome out;
  out.value = event.value;
  out.change = event.change;
  out.error = std::move(error);
  return out;
}

Outcome run_here(std::string_view source, const Event &event, const DocInfo &doc,
                 const std::vector<FieldState> &fields, const std::vector<std::string> &doc_scripts,
                 std::uint64_t loop_limit, std::uint32_t recursion_limit,
                 std::chrono::steady_clock::time_point end, std::chrono::milliseconds budget) {
  folvex_platform::duktape::Limits limits;
  limits.loop_limit = loop_limit;
  limits.recursion_limit = recursion_limit;
  limits.deadline = end;
  limits.memory_limit = max_heap_bytes;
  auto heap = folvex_platform::duktape::Heap::create(limits);
  if (!heap)
    return untouched(event, "the script stopped with an internal error");
  Ctx ctx = heap->ctx();

  Host h;
  h.fields = fields;
  h.file_name = doc.file_name;
  h.info = doc.info;
  h.page_count = doc.page_count;
  h.page = doc.page;
  attach_host(ctx, &h);

  Outcome out;
  out.value = event.value;
  out.change = event.change;
  Work work{source, event, doc_scripts, std::nullopt, true, {}, {}, false};
  if (auto failure = ctx.protect(run_scripts, &work))
    out.error = failure_text(*failure, budget);
  out.result = std::move(work.result);
  if (work.read_back) {
    out.rc = work.rc;
    out.value = std::move(work.value);
    out.change = std::move(work.change);
  }
  attach_host(ctx, nullptr);
  for (std::size_t i : h.changed)
    out.changes.push_back(std::move(h.fields[i]));
  out.alerts = std::move(h.alerts);
  out.console = std::move(h.console);
  out.requests = std::move(h.requests);
  return out;
}

Outcome run_until(std::chrono::steady_clock::time_point end, std::string_view source,
                  const Event &event, const DocInfo &doc, const std::vector<FieldState> &fields,
                  const std::vector<std::string> &doc_scripts, std::uint64_t loop_limit,
                  std::uint32_t recursion_limit) {
  if (auto refusal = refuse(source))
    return untouched(event, *refusal);
  for (const std::string &script : doc_scripts)
    if (auto refusal = refuse(script))
      return untouched(event, *refusal);
  const auto now = std::chrono::steady_clock::now();
  const auto budget = std::chrono::duration_cast<std::chrono::milliseconds>(
      end > now ? end - now : std::chrono::steady_clock::duration::zero());
  auto job = std::make_shared<Job>(Job{std::string(source), event, doc, fields, doc_scripts,
                                       loop_limit, recursion_limit, end, budget, {}});
  auto ended = on_script_thread(
      "folvex-js",
      [job] {
        job->outcome = run_here(job->source, job->event, job->doc, job->fields, job->doc_scripts,
                                job->loop_limit, job->recursion_limit, job->end, job->budget);
      },
      end + abandon_grace);
  if (!ended)
    return untouched(event, ended.error());
  switch (*ended) {
  case ThreadEnd::Finished:
    return std::move(job->outcome);
  case ThreadEnd::Abandoned:
    return untouched(event, fmt::format("the script ran longer than {} s and was abandoned",
                                        seconds_text(budget)));
  case ThreadEnd::Failed:
    break;
  }
  return untouched(event, "the script stopped with an internal error");
}

Outcome run(std::string_view source, const Event &event, const DocInfo &doc,
            const std::vector<FieldState> &fields, const std::vector<std::string> &doc_scripts,
            std::uint64_t loop_limit, std::uint32_t recursion_limit) {
  return run_until(std::chrono::steady_clock::now() + run_time, source, event, doc, fields,
                   doc_scripts, loop_limit, recursion_limit);
}

} // namespace folvex_js

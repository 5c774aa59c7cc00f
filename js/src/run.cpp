// One document script run: the pre-scan, the thread, and on it a fresh heap with the document
// environment, the document-level scripts, the event script, the read-back and the collection.
#include <fmt/format.h>

#include <algorithm>

#include "folvex/js/objects.h"
#include "folvex/js/script_thread.h"

namespace folvex_js {
namespace {

using folvex_platform::duktape::Failure;

// What the protected parts of a run read and fill in.
struct Work {
  std::string_view source;
  const Event &event;
  std::string_view doc_script;  // the document-level script being evaluated
  std::optional<std::string> result;
  bool rc = true;
  std::string value;
  std::string change;
  bool read_back = false;
};

void install(Ctx &ctx, void *data) { install_environment(ctx, static_cast<Work *>(data)->event); }

void run_doc_script(Ctx &ctx, void *data) {
  ctx.eval(static_cast<Work *>(data)->doc_script);
  ctx.pop();
}

void run_event_script(Ctx &ctx, void *data) {
  Work &work = *static_cast<Work *>(data);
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

// What the info object holds after the scripts: every own property by its text conversion.
struct InfoRead {
  std::vector<std::pair<std::string, std::string>> entries;
};

void read_info(Ctx &ctx, void *data) {
  auto &read = *static_cast<InfoRead *>(data);
  ctx.stash_get("info");
  for (std::string &key : ctx.own_keys(-1)) {
    ctx.get_prop(-1, key);
    std::string value = text(ctx, -1);
    ctx.pop();
    read.entries.emplace_back(std::move(key), std::move(value));
  }
  ctx.pop();
}

// The entries that differ from the document's: a script's write to info must reach the
// document or be refused, never vanish with the run.
std::vector<std::pair<std::string, std::optional<std::string>>>
info_writes(const std::vector<std::pair<std::string, std::string>> &before,
            const std::vector<std::pair<std::string, std::string>> &after) {
  std::vector<std::pair<std::string, std::optional<std::string>>> writes;
  // The last of a repeated key is the one the info object held.
  const auto old_value = [&](std::string_view key) -> const std::string * {
    const std::string *found = nullptr;
    for (const auto &[k, v] : before)
      if (k == key)
        found = &v;
    return found;
  };
  for (const auto &[key, value] : after)
    if (const std::string *old = old_value(key); !old || *old != value)
      writes.emplace_back(key, value);
  for (const auto &[key, value] : before)
    if (std::ranges::none_of(after, [&](const auto &e) { return e.first == key; }) &&
        std::ranges::none_of(writes, [&](const auto &w) { return w.first == key; }))
      writes.emplace_back(key, std::nullopt);
  return writes;
}

// The environment, the document-level scripts and the event script, in that order. A
// document-level script that throws is reported and the others and the event script still run
// with what it defined before its error: one broken version check must not stop every field
// script of its form. A limit reached stops the whole run.
std::optional<Failure> run_scripts(Ctx &ctx, Work &work, const std::vector<std::string> &doc_scripts,
                                   std::vector<std::string> &doc_errors) {
  if (auto failure = ctx.protect(install, &work))
    return failure;
  for (const std::string &script : doc_scripts) {
    work.doc_script = script;
    if (auto failure = ctx.protect(run_doc_script, &work)) {
      if (failure->kind != Failure::Kind::Script)
        return failure;
      doc_errors.push_back(std::move(failure->text));
    }
  }
  return ctx.protect(run_event_script, &work);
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
  Work work{source, event, {}, std::nullopt, true, {}, {}, false};
  if (auto failure = run_scripts(ctx, work, doc_scripts, out.doc_errors))
    out.error = failure_text(*failure, budget);
  if (InfoRead read; !ctx.protect(read_info, &read))
    out.info_writes = info_writes(doc.info, read.entries);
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

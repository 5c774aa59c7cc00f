// The action runner: the selected action's files and folder asked for, the worker on
// "folvex-action" carrying the steps out over each file in a private session and writing each
// result beside the others, and each frame the progress or the report in the toast.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "folvex/engine/save_parts.h"
#include "folvex/engine/session.h"
#include "folvex/platform/files.h"
#include "folvex/platform/thread_name.h"
#include "folvex/ui/actions_ui/actions_ui.h"
#include "folvex/ui/app.h"
#include "folvex/ui/base/batch_priority.h"
#include "folvex/ui/files/names.h"
#include "kept_signatures.h"

namespace folvex_ui {

namespace actions_ui {

namespace {

using K = Step::Kind;

// The steps the engine carries out as one document edit: a refusal is only in their log line.
// A script that failed before it changed anything, or whose writes could not be carried, was not
// applied either.
bool edit_step(K kind) {
  switch (kind) {
    case K::RemoveHiddenInformation: case K::Sanitize: case K::FlattenComments:
    case K::FlattenFields: case K::AddWatermark: case K::AddFooter: case K::AddHeader:
    case K::SetTitle: case K::RunJavaScript:
      return true;
    default: return false;
  }
}

struct FileOutcome {
  // The file to write as its pieces, and what keeps their bytes alive once the session is gone:
  // the picture data of a large file stays where the input holds it, never copied into a second
  // buffer of the whole file.
  std::shared_ptr<const void> keep;
  std::vector<std::span<const std::uint8_t>> pieces;
  std::vector<std::string> refused;  // "{step}: {why}" of each step that was not applied
  // "{step}: {error}" of each script that failed after it changed the document: what it changed
  // is kept, as in the console.
  std::vector<std::string> script_errors;
  bool any_applied = false;          // whether a step changed the document at all
};

// The steps that a signed document refuses outright, before anything is changed.
bool refused_as_signed(const folvex_engine::EditError& e) {
  using Kind = folvex_engine::EditError::Kind;
  return e.kind == Kind::SignedRewrite || e.kind == Kind::SignedDocument;
}

// Undoes the changes a step made, back to the undo depth it started at.
void take_back(folvex_engine::Session& session, folvex_engine::DocId doc, std::size_t depth) {
  while (true) {
    const folvex_engine::Document* record = session.find(doc);
    if (!record || !record->editor || record->editor->undo.size() <= depth) return;
    if (!session.undo(doc)) return;
  }
}

std::size_t undo_depth(const folvex_engine::Session& session, folvex_engine::DocId doc) {
  const folvex_engine::Document* record = session.find(doc);
  return record && record->editor ? record->editor->undo.size() : 0;
}

// Which state of its editor the document is in: each edit makes a new one.
std::uint64_t editor_state(const folvex_engine::Session& session, folvex_engine::DocId doc) {
  const folvex_engine::Document* record = session.find(doc);
  return record && record->editor ? record->editor->state : 0;
}

bool same_bytes(const folvex_cos::bytes::SharedBuffer& a, const folvex_cos::bytes::Buffer& b) {
  return a && (a.get() == &b || *a == b);
}

// Whether a save is the input file unchanged with an update after it.
bool appends_to(const folvex_engine::SaveParts& parts, const folvex_cos::bytes::Buffer& input) {
  return parts.update && !parts.update->empty() && same_bytes(parts.head, input);
}

// The steps over one file's bytes in a session of its own; the bytes to write or the message.
std::expected<FileOutcome, std::string> run_steps(const Action& action, const std::string& name,
                                                  folvex_cos::bytes::SharedBuffer bytes) {
  folvex_engine::Session session;
  // Nothing shows this session: the edits' updates stay apart from the file while the steps go
  // on, so that a large file is held once, not twice.
  session.unseen = true;
  // Kept to check, for a signed input, that the result is this file with an update after it.
  const folvex_cos::bytes::SharedBuffer input = bytes;
  auto opened = session.open(name, std::nullopt, std::move(bytes), std::nullopt);
  if (!opened) return std::unexpected(opened.error().message());
  folvex_engine::DocId doc = *opened;
  if (const auto* record = session.find(doc); record && record->read_only_reason)
    return std::unexpected(*record->read_only_reason);
  FileOutcome outcome;
  std::vector<std::string> log;
  // A step whose change the file's signatures or certification do not permit is taken back:
  // the program's own validation judges every signature after each step.
  const std::vector<SignatureVerdict> signed_at_open = signed_verdicts(session, doc);
  const std::string invalidates =
      fmt::format("{}", i18n::t("it would invalidate the document's signatures"));
  for (std::size_t at = 0; at < action.steps.size(); ++at) {
    const Step& step = action.steps[at];
    const std::span<const Step> following(action.steps.begin() + at + 1, action.steps.end());
    const std::size_t before = log.size();
    const std::size_t depth = undo_depth(session, doc);
    const std::uint64_t state = editor_state(session, doc);
    auto applied = folvex_engine::actions::apply_step(session, doc, step, log, following);
    if (!applied && !signed_at_open.empty() && refused_as_signed(applied.error())) {
      outcome.refused.push_back(fmt::format("{}: {}", label(step.kind), invalidates));
      continue;
    }
    if (!applied)
      return std::unexpected(fmt::format("{}: {}", label(step.kind), applied.error().message()));
    const bool replaced = applied->has_value();
    if (replaced) doc = **applied;
    // Pages whose recognised words could not be placed leave the step short of what it says:
    // the report names it, and when no page got words nothing was applied at all.
    if (step.kind == K::RecognizeText && log.size() > before &&
        log.back().find(folvex_engine::ocr::unplaced_note) != std::string::npos) {
      outcome.refused.push_back(log.back());
      if (editor_state(session, doc) == state) continue;
    }
    std::optional<std::string> error;
    if (edit_step(step.kind) && log.size() > before && log.back() != label(step.kind)) {
      if (step.kind != K::RunJavaScript || editor_state(session, doc) == state) {
        outcome.refused.push_back(log.back());
        continue;
      }
      error = log.back();
    }
    if (!signed_at_open.empty() &&
        signatures_broken(signed_at_open, signed_verdicts(session, doc))) {
      take_back(session, doc, depth);
      outcome.refused.push_back(fmt::format("{}: {}", label(step.kind), invalidates));
      continue;
    }
    if (error) outcome.script_errors.push_back(std::move(*error));
    // A step with nothing to do (no comments or fields to flatten) changed nothing.
    if (replaced || editor_state(session, doc) != state) outcome.any_applied = true;
  }
  // Nothing was changed: no result is written for the file.
  if (!outcome.any_applied) return outcome;
  const folvex_engine::Document* record = session.find(doc);
  if (!record) return std::unexpected(std::string("the document was lost"));
  // A signed file keeps its signatures valid only through an incremental update: the input's
  // bytes unchanged with the update after them, as the window saves it. Whether it is signed is
  // the input's word as much as the result's, so that nothing a step did can turn it into a
  // whole rewrite.
  const bool signed_file = !signed_at_open.empty() ||
      std::ranges::any_of(*record->signatures, [](const auto& s) { return s.is_signed; });
  if (signed_file) {
    auto parts = folvex_engine::save_parts(session, doc);
    if (!parts) return std::unexpected(parts.error().message());
    // The edits left every object as it was: there is nothing to write.
    if (!parts->update && same_bytes(parts->head, *input)) {
      outcome.any_applied = false;
      return outcome;
    }
    if (!appends_to(*parts, *input))
      return std::unexpected(
          folvex_engine::EditError::of(folvex_engine::EditError::Kind::SignedRewrite).message());
    auto kept = std::make_shared<const folvex_engine::SaveParts>(std::move(*parts));
    outcome.pieces = kept->pieces();
    outcome.keep = std::move(kept);
  } else {
    auto file = folvex_engine::save_full_pieces(session, doc);
    if (!file) return std::unexpected(file.error().message());
    // Moving the vectors keeps their bytes where they are, so the pieces stay valid.
    auto kept = std::make_shared<const folvex_cos::writer::FilePieces>(std::move(*file));
    outcome.pieces = kept->pieces;
    outcome.keep = std::move(kept);
  }
  return outcome;
}

}  // namespace

std::string run_progress(std::uint64_t done, std::uint64_t total) {
  const std::uint64_t t = std::max<std::uint64_t>(total, 1);
  const std::uint64_t d = std::min(done + 1, t);
  return i18n::fmt(i18n::t("Running action… file {d} of {t}"),
                   {{"d", fmt::format("{}", d)}, {"t", fmt::format("{}", t)}});
}

std::string report_text(std::string_view action_name, std::size_t done,
                        std::span<const std::string> failures,
                        std::span<const std::string> not_applied,
                        std::span<const std::string> script_errors) {
  const std::string count = done == 1 ? std::string(i18n::t("1 file done"))
                                      : i18n::fmt(i18n::t("{n} files done"),
                                                  {{"n", fmt::format("{}", done)}});
  std::string text = fmt::format("{}: {}", action_name, count);
  if (!failures.empty())
    text += i18n::fmt(i18n::t("; failed: {list}"), {{"list", fmt::format("{}", fmt::join(failures, "; "))}});
  if (!not_applied.empty())
    text += i18n::fmt(i18n::t("; not applied: {list}"),
                      {{"list", fmt::format("{}", fmt::join(not_applied, "; "))}});
  if (!script_errors.empty())
    text += i18n::fmt(i18n::t("; script errors: {list}"),
                      {{"list", fmt::format("{}", fmt::join(script_errors, "; "))}});
  return text;
}

void run(RunJob job) {
  try {
    folvex_platform::thread_name::set("folvex-action");
    i18n::CURRENT = job.language;
    std::size_t done = 0;
    std::vector<std::string> failures, not_applied, script_errors;
    for (std::size_t i = 0; i < job.inputs.size(); ++i) {
      job.progress->with([&](RunProgress& p) { p.done = i; });
      const std::string name = files::chosen_name(job.inputs[i].filename().native());
      const auto fail = [&](std::string_view e) { failures.push_back(fmt::format("{}: {}", name, e)); };
      try {
        // Read here, in its turn, so that only the file being worked on is held in memory.
        auto bytes = read_regular_file(job.inputs[i], max_open_file_bytes, true);
        if (!bytes) {
          fail(bytes.error());
          continue;
        }
        auto outcome = run_steps(job.action, name, std::move(*bytes));
        if (!outcome) {
          fail(outcome.error());
          continue;
        }
        for (const std::string& note : outcome->refused)
          not_applied.push_back(fmt::format("{}: {}", name, note));
        for (const std::string& note : outcome->script_errors)
          script_errors.push_back(fmt::format("{}: {}", name, note));
        if (!outcome->any_applied) continue;
        // The session is gone by now: only the input and the pieces made of it are held.
        auto written =
            folvex_platform::files::write_new_file(job.folder.string(), name, outcome->pieces);
        if (!written) {
          fail(written.error().text);
          continue;
        }
        // Every result written is a file done; the steps it left out are named beside.
        ++done;
      } catch (const std::exception& e) {
        // A step that threw ends its file only; the report is still stored.
        fail(e.what());
      }
    }
    std::string report = report_text(job.action.name, done, failures, not_applied, script_errors);
    job.progress->with([&](RunProgress& p) {
      p.done = p.total;
      p.report = std::move(report);
    });
  } catch (...) {
    // A poisoned record: the report is dropped and the poll gives the run up.
  }
}

}  // namespace actions_ui

std::vector<actions_ui::Action> FolvexApp::all_actions() const {
  std::vector<actions_ui::Action> all = folvex_engine::actions::builtin();
  all.insert(all.end(), user_actions.begin(), user_actions.end());
  return all;
}

void FolvexApp::start_selected_action() {
  if (!wizard.selected) return;
  const std::vector<actions_ui::Action> all = all_actions();
  const auto it = std::ranges::find(all, *wizard.selected, &actions_ui::Action::name);
  if (it == all.end()) return;
  pickers::UseArgs args;
  args.action = it->name;
  ask(pickers::request_for(pickers::Use::ActionFiles, args), std::nullopt,
      [action = *it](FolvexApp& app, std::vector<std::filesystem::path> paths) mutable {
        if (paths.empty()) return;
        app.run_action_on(std::move(action), std::move(paths));
      });
}

void FolvexApp::run_action_on(actions_ui::Action action, std::vector<std::filesystem::path> inputs) {
  if (action_progress) {
    notify_tr("An action is already running");
    return;
  }
  ask(pickers::request_for(pickers::Use::ActionResults), std::nullopt,
      ask_one([action = std::move(action), inputs = std::move(inputs)](
                  FolvexApp& app, std::filesystem::path folder) mutable {
        app.run_action_into(std::move(action), std::move(inputs), std::move(folder));
      }));
}

void FolvexApp::run_action_into(actions_ui::Action action, std::vector<std::filesystem::path> inputs,
                                std::filesystem::path folder) {
  if (action_progress) {
    notify_tr("An action is already running");
    return;
  }
  auto progress = std::make_shared<actions_ui::RunRecord>(
      actions_ui::RunProgress{std::nullopt, 0, inputs.size()});
  actions_ui::RunJob job{std::move(action), std::move(inputs), std::move(folder), i18n::CURRENT,
                         progress};
  try {
    // Started from the window: the run yields the processor to its frames.
    std::thread([job = std::move(job)]() mutable {
      lower_batch_thread_priority();
      actions_ui::run(std::move(job));
    }).detach();
  } catch (const std::system_error& e) {
    notify_fmt("Couldn't start {name}: {e}", {{"name", "folvex-action"}, {"e", e.what()}});
    return;
  }
  action_progress = std::move(progress);
  poll_action();
}

bool FolvexApp::poll_action() {
  if (!action_progress) return false;
  struct Seen {
    std::optional<std::string> report;
    std::uint64_t done = 0, total = 0;
  };
  std::optional<Seen> seen = action_progress->with([](actions_ui::RunProgress& p) {
    return Seen{std::exchange(p.report, std::nullopt), p.done, p.total};
  });
  if (!seen) {
    action_progress.reset();
    return false;
  }
  if (!seen->report) {
    show_progress(actions_ui::run_progress(seen->done, seen->total));
    return true;
  }
  action_progress.reset();
  toast = Toast{std::move(*seen->report), 0};
  return false;
}

}  // namespace folvex_ui

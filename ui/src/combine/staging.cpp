// Staging into the Combine tab: every source (chosen files, dropped files, folders, open
// documents) becomes one call of the tab's job; each frame the finished calls are applied in
// order, each with its one undo entry.
#include <sys/stat.h>

#include <fmt/format.h>

#include "combine/row_facts.h"
#include "combine/stage_job.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/combine/staging.h"
#include "folvex/ui/files/names.h"

namespace folvex_ui {

namespace cu = combine_ui;

namespace {

void show_notice(FolvexApp& app, const cu::StageNotice& notice) {
  std::vector<i18n::FmtArg> args;
  for (const auto& [key, value] : notice.values) args.push_back({key, value});
  app.toast = Toast{i18n::fmt(i18n::t(notice.english), args)};
}

std::uint64_t staged_bytes(const std::vector<cu::CombineFile>& files) {
  std::uint64_t total = 0;
  for (const auto& file : files)
    if (file.bytes) total += file.bytes->size();
  return total;
}

// The undo entry the next staging call records, copied ahead: `most` more files of the list a
// frame. True once the copy holds the whole list as it stands.
bool copy_undo_ahead(FolvexApp& app, std::size_t most) {
  auto& tab = app.combine;
  const auto& files = app.combine_files;
  auto& ahead = tab.staging_undo;
  // A recorded change, an undo step or a reset since the copy began makes it start again.
  if (!ahead || ahead->revision != tab.revision || ahead->files.size() > files.size())
    ahead = cu::StagingUndo{tab.revision, {}};
  auto& copy = ahead->files;
  copy.reserve(files.size());
  const std::size_t end = std::min(files.size(), copy.size() + most);
  for (std::size_t i = copy.size(); i < end; ++i) copy.push_back(files[i].clone());
  return copy.size() == files.size();
}

// The state before the staging call's first files, from the copy made ahead when it still
// matches the list (a Pages field edit is the one change that raises no revision: its text is
// brought over), else copied now.
cu::Snapshot undo_before_staging(FolvexApp& app) {
  auto ahead = std::exchange(app.combine.staging_undo, std::nullopt);
  auto& files = app.combine_files;
  const bool matches = ahead && ahead->revision == app.combine.revision &&
                       ahead->files.size() == files.size() &&
                       std::ranges::equal(ahead->files, files, {}, &cu::CombineFile::id,
                                          &cu::CombineFile::id);
  if (!matches) return app.combine_snapshot();
  for (std::size_t i = 0; i < files.size(); ++i)
    if (ahead->files[i].range != files[i].range) ahead->files[i] = files[i].clone();
  return cu::Snapshot{std::move(ahead->files), app.combine.selection, app.combine.sort};
}

// A piece of a finished staging call: its notices, then its files; the call's first files
// open its one undo entry and the later pieces join it.
void apply_staged(FolvexApp& app, cu::StageResult result) {
  // Room for every queued call at once: growing as pieces land would move every staged file
  // in the frame that crosses a power of two.
  app.combine_files.reserve(app.combine_files.size() + result.remaining);
  std::vector<cu::CombineFile> local;
  for (auto& input : result.inputs) {
    if (input.notice) show_notice(app, *input.notice);
    if (input.file) local.push_back(std::move(*input.file));
  }
  if (!local.empty()) {
    const std::uint64_t revision = app.combine.revision;
    const std::size_t from = app.combine_files.size();
    if (result.first_files) {
      app.combine_push_undo(undo_before_staging(app));
      app.combine.drag_snapshot.reset();
    } else {
      ++app.combine.revision;  // a row drag begun before this piece is stale
    }
    for (auto& file : local) {
      file.id = file.origin = app.combine.next_id++;
      app.combine_files.push_back(std::move(file));
    }
    if (app.combine.sort) app.combine_sort_appended(from);
    // Appended in order, the rows' facts take in only the new rows.
    else cu::rows_appended(app, revision, from);
  }
  for (const auto& notice : result.after) show_notice(app, notice);
  // The job counts the bytes of each piece it hands out; the list's own count (which knows of
  // removed files too) is handed to it with the next staging call, not walked here.
}

// Whether the next piece may land this frame: a call whose first files are still to come waits
// until its undo entry has been copied ahead (a bounded share of it each frame).
bool may_land(FolvexApp& app) {
  const auto progress = app.combine_job->progress();
  if (!progress.staging) {
    app.combine.staging_undo.reset();
    return true;
  }
  if (progress.applying) return true;
  return copy_undo_ahead(app, cu::max_undo_copied_per_frame);
}

// Up to `most` finished inputs, in call order; a call of no inputs counts as one, so that a
// queue of them ends. `paced`: a call's first piece waits for its undo entry to be copied ahead.
void take_staged_pieces(FolvexApp& app, std::size_t most, bool paced) {
  for (std::size_t left = most; left > 0;) {
    if (paced && !may_land(app)) break;
    auto result = app.combine_job->take_staged(left);
    if (!result) break;
    left -= std::min(left, std::max<std::size_t>(result->inputs.size(), 1));
    apply_staged(app, std::move(*result));
  }
}

}  // namespace

cu::StageJob& FolvexApp::combine_work() {
  if (!combine_job) {
    std::function<void()> waker = wake;
    combine_job = std::make_shared<cu::StageJob>(
        [waker] {
          if (waker) waker();
        },
        cu::staging_memory_limit());
  }
  return *combine_job;
}

bool FolvexApp::combine_active() const {
  return !active_view && combine.open && combine.current;
}

void FolvexApp::show_combine() {
  combine.open = true;
  combine.current = true;
  active_view.reset();
}

void FolvexApp::stage_combine_with(std::vector<cu::Incoming> inputs) {
  show_combine();
  if (inputs.empty()) return;
  std::vector<cu::StageInput> call;
  for (auto& input : inputs) call.push_back({std::nullopt, std::move(input)});
  auto& job = combine_work();
  job.set_staged_bytes(staged_bytes(combine_files));
  job.stage(std::move(call));
}

void FolvexApp::stage_combine_paths(std::vector<std::filesystem::path> paths) {
  show_combine();
  if (paths.empty()) return;
  std::vector<cu::StageInput> call;
  for (auto& path : paths) {
    cu::StageInput input;
    input.incoming.name = files::chosen_name(path.filename().native());
    input.path = std::move(path);
    call.push_back(std::move(input));
  }
  auto& job = combine_work();
  job.set_staged_bytes(staged_bytes(combine_files));
  job.stage(std::move(call));
}

void FolvexApp::add_open_documents(const std::vector<std::size_t>& tabs) {
  std::vector<cu::Incoming> inputs;
  for (const std::size_t tab : tabs) {
    if (tab >= views.size()) continue;
    const auto* record = session.find(views[tab].doc);
    if (!record) continue;
    auto bytes = session.save_bytes(record->id);
    if (!bytes) continue;
    cu::Incoming in;
    in.name = record->name;
    std::string lower = in.name;
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (!lower.ends_with(".pdf")) in.name = fmt::format("{}.pdf", in.name);
    in.bytes = std::move(*bytes);
    if (record->unsaved) {
      in.note = std::string(i18n::t("Includes unsaved changes"));
    } else if (record->path) {
      struct stat info {};
      if (::stat(record->path->c_str(), &info) == 0)
        in.modified = cu::Modified{static_cast<std::int64_t>(info.st_mtim.tv_sec),
                                   static_cast<std::uint32_t>(info.st_mtim.tv_nsec)};
    }
    inputs.push_back(std::move(in));
  }
  stage_combine_with(std::move(inputs));
}

void FolvexApp::combine_add_folder(bool subfolders) {
  pickers::Request request;
  request.kind = pickers::Kind::Folder;
  request.title = std::string(i18n::t(subfolders ? "Add folder and subfolders" : "Add folder"));
  ask(std::move(request), std::nullopt,
      ask_one([subfolders](FolvexApp& app, std::filesystem::path chosen) {
        app.add_folder_to_combine(chosen, subfolders);
      }));
}

void FolvexApp::add_folder_to_combine(const std::filesystem::path& folder, bool subfolders) {
  show_combine();
  auto& job = combine_work();
  job.set_staged_bytes(staged_bytes(combine_files));
  job.stage_folder(folder, subfolders);
}

std::optional<widgets::ProgressRecord> FolvexApp::combine_notice() const {
  if (!combine_job) return std::nullopt;
  const auto progress = combine_job->progress();
  widgets::ProgressRecord record;
  if (progress.combining) {
    record.text = i18n::fmt(i18n::t("Combining {n} files\u2026"),
                            {{"n", fmt::format("{}", *progress.combining)}});
    record.fraction = 0.5f;
    return record;
  }
  if (!progress.staging) return std::nullopt;
  record.text = i18n::fmt(i18n::t("Adding files\u2026 {n} of {m}"),
                          {{"n", fmt::format("{}", progress.done)},
                           {"m", fmt::format("{}", progress.total)}});
  record.fraction = progress.total ? static_cast<float>(progress.done) /
                                         static_cast<float>(progress.total)
                                   : 0.0f;
  record.cancellable = true;
  return record;
}

bool FolvexApp::combine_busy() const {
  if (!combine_job) return false;
  const auto progress = combine_job->progress();
  return progress.staging || progress.combining.has_value();
}

void FolvexApp::combine_poll() {
  if (!combine_job) return;
  take_staged_pieces(*this, cu::max_staged_per_frame, true);
  if (auto unlocked = combine_job->take_unlocked()) cu::apply_unlocked(*this, std::move(*unlocked));
  if (auto combined = combine_job->take_combined()) {
    if (!combined->bytes) {
      notify_fmt("Couldn't combine files: {e}", {{"e", combined->bytes.error()}});
      return;
    }
    const std::string message =
        i18n::fmt(i18n::t("Combined {n} files"), {{"n", fmt::format("{}", combined->files)}});
    // The staging stays until the result is open: a result that cannot be opened loses nothing.
    if (open_created("Combined.pdf", std::move(*combined->bytes), message)) close_combine_tab();
  }
}

void FolvexApp::combine_settle() {
  if (!combine_job) return;
  combine_job->wait_idle();
  take_staged_pieces(*this, SIZE_MAX, false);
  combine_poll();
}

}  // namespace folvex_ui

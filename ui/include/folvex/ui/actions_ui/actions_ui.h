#pragma once
// Actions from the window: the steps' labels, the user's actions in the settings document, the
// Action Wizard's state with its name test, the runner over files on "folvex-action" with its
// shared record and report, and the wizard's two views.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/actions.h"
#include "folvex/platform/json.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/base/job_record.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::actions_ui {

using folvex_engine::actions::Action;
using folvex_engine::actions::Step;

// The English label of a step kind: "Recognize text", "Add footer", …
std::string_view label(Step::Kind kind);

// --- The stored form under "actions" ---------------------------------------------------------
// One element of the stored array as a user action, or none when it is rejected.
std::optional<Action> decode(const folvex_platform::json::Value& element);
// Every accepted element in order; empty when the value is missing or not an array.
std::vector<Action> decode_all(const folvex_platform::json::Value* value);
// The user's actions as the stored array: {"description", "name", "steps": [[id, text], …]}.
folvex_platform::json::Value encode(std::span<const Action> actions);

// --- The wizard ------------------------------------------------------------------------------
struct Editor {
  std::optional<std::string> edited_name;  // the user action being edited; none for a new one
  Action action;                           // the working copy
};
struct Wizard {
  std::optional<std::string> selected;
  std::optional<Editor> editor;
};
// The name with white space removed at both ends.
std::string trimmed_name(std::string_view name);
// Whether the editor's trimmed name is a built-in action's, or another user action's.
bool name_clashes(const Editor& editor, std::span<const Action> user_actions);
// Whether "Save" is allowed: no clash, a name, and at least one step.
bool can_save(const Editor& editor, std::span<const Action> user_actions);
// "Save": the trimmed name stored, the edited action replaced in place or appended, selected.
void save_editor(Wizard& wizard, std::vector<Action>& user_actions);
// The selection kept on a listed action: the first one when it names none.
void repair_selection(Wizard& wizard, std::span<const Action> all);

struct ListPressed {
  bool start = false;
  bool close = false;
};
// The list view; the editor view. Both change the wizard and the user's actions in place.
ListPressed body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens, Wizard& wizard,
                 std::vector<Action>& user_actions, std::span<const Action> all);
void edit_body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens, Wizard& wizard,
               std::vector<Action>& user_actions, std::size_t& add_step_choice);

// --- The runner ------------------------------------------------------------------------------
// Shared by the UI thread and "folvex-action" behind one JobRecord.
struct RunProgress {
  std::optional<std::string> report;  // the final report; the poll takes it out
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};
using RunRecord = JobRecord<RunProgress>;

struct RunJob {
  Action action;
  std::vector<std::filesystem::path> inputs;  // each read by the worker in its turn
  std::filesystem::path folder;
  i18n::Lang language;
  std::shared_ptr<RunRecord> progress;
};
// The worker's body: the steps over each file in a private session, each result written into
// the folder under the input's name or the first free numbered one; the report stored at the end.
void run(RunJob job);
// "{name}: {n} files done", "; failed: …", "; not applied: …" (one "{file}: {note}" per
// refused step) and "; script errors: …" (one "{file}: {note}" per script that failed after it
// changed its file, which keeps the change).
std::string report_text(std::string_view action_name, std::size_t done,
                        std::span<const std::string> failures,
                        std::span<const std::string> not_applied,
                        std::span<const std::string> script_errors = {});
// "Running action… file {d} of {t}".
std::string run_progress(std::uint64_t done, std::uint64_t total);

}  // namespace folvex_ui::actions_ui

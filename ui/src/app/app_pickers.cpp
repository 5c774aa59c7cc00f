// The application's side of the file dialogs: asking, guarding and the open dialog's purposes.
#include "folvex/ui/app.h"

#include "folvex/engine/catalog.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

// True means the caller now holds the single dialog slot and must either start a dialog or release
// it.
bool FolvexApp::claim_file_dialog() {
  // claim() answers true when the slot was already taken, hence the negation.
  if (!pickers.claim()) return true;
  ++file_dialogs_refused;
  notify_tr("Another file dialog is still open. Finish with it first.");
  return false;
}

// The result tells whether the dialog was started, not whether a file was chosen; the choice
// reaches `then` later.
bool FolvexApp::ask(pickers::Request request, std::optional<folvex_engine::DocId> doc,
                    pickers::Then then) {
  if (!claim_file_dialog()) return false;
  const pickers::Guard guard = pickers::guard_for(*this, doc);
  // Whoever built the request, a default name from document content stays a plain file name.
  if (request.default_name) request.default_name = pickers::safe_default_name(*request.default_name);
  if (!pickers.spawn_worker(std::move(request), guard, std::move(then))) {
    // No worker exists to give the slot back, so it is released here. Otherwise later dialogs
    // would be refused as if this one were open.
    pickers.release();
    notify_tr("Couldn't show the file picker. Please try again.");
    return false;
  }
  return true;
}

// Adapts a callback for one path to the list a dialog returns: with an empty list it is not
// called, and with several paths only the first is used.
pickers::Then FolvexApp::ask_one(pickers::Once<std::filesystem::path> then) {
  return [then = std::move(then)](FolvexApp& app, pickers::Paths paths) mutable {
    if (!paths.empty()) then(app, std::move(paths.front()));
  };
}

pickers::Then FolvexApp::ask_one_text(pickers::Once<std::string> then) {
  return ask_one([then = std::move(then)](FolvexApp& app, std::filesystem::path path) mutable {
    // Replacing bytes would name another file than the one chosen: refuse instead.
    auto text = pickers::exact_text(path);
    if (!text) {
      app.notify_fmt("Folvex can't use {name} here because its name isn't valid text.",
                     {{"name", pickers::display_text(path)}});
      return;
    }
    then(app, std::move(*text));
  });
}

// Files staged on the Combine tab arrive under the same number whichever road they took.
static_assert(stage_on_combine == static_cast<std::uint8_t>(pickers::Purpose::Combine));

bool FolvexApp::pick(pickers::Purpose purpose, pickers::Request dialog, bool several) {
  dialog.kind = several ? pickers::Kind::OpenFiles : pickers::Kind::OpenFile;
  std::optional<folvex_engine::DocId> doc;
  // Only inserting and replacing pages depend on the current document; other purposes, or no valid
  // active tab, leave the guard without one.
  const bool tied =
      purpose == pickers::Purpose::InsertPages || purpose == pickers::Purpose::ReplacePages;
  if (tied && active_view && *active_view < views.size()) doc = views[*active_view].doc;
  return ask(std::move(dialog), doc, [purpose](FolvexApp& app, pickers::Paths paths) {
    if (purpose == pickers::Purpose::Open) {
      app.open_paths(paths);
      return;
    }
    app.use_paths(static_cast<std::uint8_t>(purpose), std::move(paths));
  });
}

// An unknown key leaves the panels as they are.
void FolvexApp::open_tool_section(std::string_view key) {
  const auto* section = folvex_engine::catalog::group(key);
  if (!section) return;
  left_panel = LeftPanel::tool(section->key);
  reveal_tools();
}

// A file that is already open gets its tab activated and the command run there, without opening it
// twice.
void FolvexApp::open_then_run(const std::filesystem::path& path, const std::string& command) {
  if (const auto tab = tab_of_file(path)) {
    active_view = *tab;
    execute(command);
    return;
  }
  // The outcome of open_path is read from what it changed, so these values must be taken before
  // the call.
  const auto views_before = views.size();
  const bool prompt_before = password_prompt.has_value();
  const auto waiting_before = waiting_prompts.size();
  open_path(path);
  // With 2 tabs before and after and a password prompt that wasn't there, the command is stored in
  // the prompt. If a prompt was already showing, the new one is last in the waiting list and takes
  // it. With 3 tabs the command runs now. If nothing changed, the command is dropped.
  if (!prompt_before && password_prompt && views.size() == views_before) {
    password_prompt->command = command;
  } else if (waiting_prompts.size() > waiting_before) {
    waiting_prompts.back().command = command;
  } else if (views.size() > views_before && active()) {
    execute(command);
  }
}

}  // namespace folvex_ui

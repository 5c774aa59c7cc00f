// Closing tabs and the application through the save-before-close prompt, one tab at a time.
#include <algorithm>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

namespace w = folvex_platform::window;

void FolvexApp::request_close_tab(std::size_t index) {
  if (index >= views.size()) return;
  if (has_unsaved_work(index)) {
    close_prompt = ClosePrompt::tab(views[index].doc);
    return;
  }
  close_tab(index);
}

void FolvexApp::close_all() {
  for (std::size_t i = views.size(); i-- > 0;) {
    if (!has_unsaved_work(i)) close_tab(i);
  }
  if (any_unsaved_work()) close_prompt = ClosePrompt::close_all();
}

namespace {
std::optional<std::size_t> view_index(const std::vector<canvas::DocView>& views,
                                      folvex_engine::DocId id) {
  for (std::size_t i = 0; i < views.size(); ++i)
    if (views[i].doc == id) return i;
  return std::nullopt;
}

// After one tab was handled: ask about the next unsaved tab, or finish the quit.
void carry_on(FolvexApp& app, ClosePrompt::Kind kind) {
  if (kind == ClosePrompt::Kind::Tab || app.close_prompt) return;
  if (app.any_unsaved_work()) {
    app.close_prompt = ClosePrompt{kind, {}};
  } else if (kind == ClosePrompt::Kind::Quit) {
    app.quit_confirmed = true;
    app.close_window_requested = true;
  }
}

void close_saved(FolvexApp& app, folvex_engine::DocId id, ClosePrompt::Kind kind) {
  if (const auto index = view_index(app.views, id)) app.close_tab(*index);
  carry_on(app, kind);
}
}  // namespace

void FolvexApp::resolve_close(w::Frame& frame, CloseAnswer answer) {
  if (!close_prompt) return;
  const ClosePrompt prompt = *std::exchange(close_prompt, std::nullopt);
  // Cancel never closes anything, not even a quit with nothing left to lose.
  if (answer == CloseAnswer::Cancel) {
    if (prompt.kind == ClosePrompt::Kind::Quit) pending_last_session.reset();
    return;
  }
  std::optional<std::size_t> index;
  if (prompt.kind == ClosePrompt::Kind::Tab) {
    index = view_index(views, prompt.document);
    if (!index) return;
  } else {
    for (std::size_t i = 0; i < views.size() && !index; ++i)
      if (has_unsaved_work(i)) index = i;
    if (!index) {
      if (prompt.kind == ClosePrompt::Kind::Quit) {
        quit_confirmed = true;
        frame.send(w::ViewportCommand::close());
      }
      return;
    }
  }
  if (prompt.kind == ClosePrompt::Kind::Quit && !pending_last_session)
    pending_last_session = open_session();
  switch (answer) {
    case CloseAnswer::Cancel: return;
    case CloseAnswer::DontSave:
      close_tab(*index);
      carry_on(*this, prompt.kind);
      break;
    case CloseAnswer::Save: {
      active_view = *index;
      const auto id = views[*index].doc;
      if (!commit_typing_in(id)) return;
      const auto* record = session.find(id);
      if (!record) return;
      if (record->path) {
        if (!save_doc_to(id, *record->path)) return;
        close_saved(*this, id, prompt.kind);
      } else {
        save_then(id, [id, kind = prompt.kind](FolvexApp& app) { close_saved(app, id, kind); });
      }
      break;
    }
  }
  if (std::exchange(close_window_requested, false)) frame.send(w::ViewportCommand::close());
}

}  // namespace folvex_ui

// The keys of the frame: the save prompt's answers while it is the topmost modal; otherwise the
// command table's shortcuts (most modifiers first), leaving full screen, select all, the tool
// keys with the space-held hand, and the page view's own keys.
#include <imgui.h>

#include <algorithm>
#include <vector>

#include "folvex/engine/commands.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/forms_ui/filling.h"
#include "folvex/ui/prepare/selecting.h"
#include "app/frame_seams.h"
#include "app/frame_steps.h"

namespace folvex_ui {

namespace w = folvex_platform::window;
namespace engine_commands = folvex_engine::commands;

namespace {

// The key the toolkit knows by the command table's name ("S", "3", ","), or none.
w::Key key_named(std::string_view name) {
  if (name.size() != 1) return w::Key::None;
  const char c = name[0];
  if (c >= 'A' && c <= 'Z') return static_cast<w::Key>(static_cast<int>(w::Key::A) + (c - 'A'));
  if (c >= '0' && c <= '9')
    return static_cast<w::Key>(static_cast<int>(w::Key::Num0) + (c - '0'));
  switch (c) {
    case ',': return w::Key::Comma;
    case '.': return w::Key::Period;
    case '/': return w::Key::Slash;
    case '-': return w::Key::Minus;
    case '=': return w::Key::Equals;
    case ';': return w::Key::Semicolon;
    default: return w::Key::None;
  }
}

struct Candidate {
  const engine_commands::CommandSpec* spec;
  w::Key key;
  w::Modifiers modifiers;
};

// The entries with a shortcut, in table order, sorted stably from most modifiers to fewest.
const std::vector<Candidate>& candidates() {
  static const std::vector<Candidate> list = [] {
    std::vector<Candidate> out;
    for (const auto& spec : engine_commands::COMMANDS) {
      if (!spec.shortcut) continue;
      const w::Key key = key_named(spec.shortcut->key);
      if (key == w::Key::None) continue;
      w::Modifiers m;
      m.command = spec.shortcut->command;
      m.shift = spec.shortcut->shift;
      // The table's Control is the Mac's key beside Command; here both are Ctrl, which is how
      // the menus show such a shortcut ("Ctrl+H" for command+ctrl+H).
      m.ctrl = spec.shortcut->ctrl;
      out.push_back({&spec, key, m});
    }
    const auto count = [](const Candidate& c) {
      return int{c.modifiers.command} + int{c.modifiers.shift} + int{c.modifiers.ctrl};
    };
    std::ranges::stable_sort(out, [&](const Candidate& a, const Candidate& b) {
      return count(a) > count(b);
    });
    return out;
  }();
  return list;
}

bool typing() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput; }

bool key_down(w::Key key) {
  return ImGui::GetCurrentContext() && ImGui::GetIO().KeysDown[static_cast<int>(key)];
}

bool any_modifier() {
  if (!ImGui::GetCurrentContext()) return false;
  const ImGuiIO& io = ImGui::GetIO();
  return io.KeyCtrl || io.KeyShift || io.KeyAlt || io.KeySuper;
}

void close_prompt_keys(FolvexApp& app, w::Frame& frame) {
  w::Modifiers command, option;
  command.command = true;
  option.option = true;
  if (frame.consume_key(w::Key::Enter)) app.resolve_close(frame, CloseAnswer::Save);
  else if (frame.consume_key(w::Key::Escape)) app.resolve_close(frame, CloseAnswer::Cancel);
  else if (frame.consume_key(w::Key::D, command) || frame.consume_key(w::Key::D, option) ||
           frame.consume_key(w::Key::N, option))
    app.resolve_close(frame, CloseAnswer::DontSave);
}

}  // namespace

void FolvexApp::registry_shortcuts(w::Frame& frame) {
  const bool text_focus = typing();
  for (const Candidate& c : candidates()) {
    if (text_focus && !c.spec->while_typing) continue;
    if (!frame.consume_key(c.key, c.modifiers)) continue;
    canvas::DocView* view = active();
    if (view && view->form.focus) {
      // The typed value goes first: it becomes the queued edit the next frame applies before
      // the command runs.
      if (const auto* record = session.find(view->doc)) {
        if (auto edit = forms_ui::commit(view->form, forms_ui::fields_of(view->form, *record)))
          queued_edits.insert_or_assign(view->doc.value, QueuedEdit{std::move(*edit)});
      }
      pending_commands.push_back({std::string(c.spec->id), view->doc});
      frame.request_redraw();
    } else if (c.spec->id == "file.close" && !view) {
      frame.send(w::ViewportCommand::close());
    } else {
      execute(c.spec->id);
    }
  }
}

void FolvexApp::shortcuts(w::Frame& frame) {
  canvas::DocView* view = active();
  if (!view) return;
  const bool wants_keys = typing();
  w::Modifiers command;
  command.command = true;
  if (!palette_open && !wants_keys && frame.consume_key(w::Key::A, command)) {
    if (is_preparing()) {
      // Every widget of the current page, read from the document as it is now.
      if (const auto* doc = session.find(view->doc))
        prepare::select_all(view->prepare, forms_ui::fields_of(view->form, *doc), view->page);
    } else if (view->organize) {
      std::vector<std::size_t> all(view->page_count);
      for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
      view->select_pages(std::move(all));
    } else {
      view->select_all();
    }
  }
  const bool blocked = palette_open || wants_keys || view->form.focus.has_value();
  const bool space = key_down(w::Key::Space);
  if (saved_tool && !space) {
    const PageTool back = *std::exchange(saved_tool, std::nullopt);
    if (page_tool.kind == PageTool::Kind::Hand) page_tool = back;
  }
  if (!blocked && !any_modifier()) {
    if (frame.key_pressed(w::Key::V)) {
      page_tool = PageTool::plain(PageTool::Kind::Select);
      saved_tool.reset();
    } else if (frame.key_pressed(w::Key::H)) {
      page_tool = PageTool::plain(PageTool::Kind::Hand);
      saved_tool.reset();
    }
    if (space && !saved_tool && page_tool.kind != PageTool::Kind::Hand) {
      saved_tool = page_tool;
      page_tool = PageTool::plain(PageTool::Kind::Hand);
    }
  }
  seams::canvas_shortcuts(*this, frame);
}

namespace frame_steps {

void keys(FolvexApp& app, Frame& frame) {
  if (app.close_prompt) {
    // Only while nothing lies above the prompt: a dialog over it takes its own keys.
    if (dialogs::close_prompt_topmost(app)) close_prompt_keys(app, frame);
    return;
  }
  if (app.link_prompt || app.password_prompt || app.owner_prompt || app.dialog ||
      app.update_window_open)
    return;
  const canvas::DocView* view = app.active();
  if (view && app.area_selecting == view->doc && frame.consume_key(w::Key::Escape)) {
    app.area_selecting.reset();
    return;
  }
  app.registry_shortcuts(frame);
  if (app.full_screen && !app.combine.preview && frame.key_pressed(w::Key::Escape)) {
    app.full_screen = false;
    frame.send(w::ViewportCommand::fullscreen(false));
  }
  if (app.active()) app.shortcuts(frame);
}

void run_deferred(FolvexApp& app, std::vector<PendingCommand> taken) {
  for (const PendingCommand& command : taken) {
    const canvas::DocView* view = app.active();
    const bool fits = command.document ? view && view->doc == *command.document : view == nullptr;
    if (fits) app.execute(command.id);
  }
}

}  // namespace frame_steps

}  // namespace folvex_ui

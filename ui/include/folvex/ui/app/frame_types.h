#pragma once
// The records the per-frame hooks keep in the application state between frames: files waiting
// for the organiser's drop position, shortcuts held back while a form value is typed, the
// desktop's open and quit events, the pending close, and finished file reads and dialogs with
// the binding they were started under.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/engine/document.h"
#include "folvex/engine/edit.h"

namespace folvex_ui {

class FolvexApp;

// One file dropped on the organiser grid: its absolute path, or its bytes when it has none.
struct DroppedItem {
  std::string name;
  std::optional<std::filesystem::path> path;
  folvex_cos::bytes::SharedBuffer bytes;
};

// Files dropped on the organiser grid, waiting up to `not_before` (input-clock seconds) for the
// grid to report where they were dropped.
struct GridDrop {
  std::vector<DroppedItem> files;
  folvex_engine::DocId document;
  double not_before = 0;
};

// A shortcut matched while a form value was being typed, run once the value is committed.
struct PendingCommand {
  std::string id;
  std::optional<folvex_engine::DocId> document;  // none: no document tab was active
};

// An event the desktop handed to the program: a quit request or files to open.
struct ShellEvent {
  bool quit = false;
  std::vector<std::string> paths;
};
using ShellEventSource = std::function<std::vector<ShellEvent>()>;

// What a background read was started for: nothing, the active document with
// its change count (it was in the session), or the active document without one (it was not).
struct Binding {
  enum class Kind : std::uint8_t { None, WithChanges, WithoutChanges };
  Kind kind = Kind::None;
  folvex_engine::DocId document;
  std::uint64_t changes = 0;
  static Binding none() { return {}; }
};

// The purpose of files staged on the Combine tab's list.
inline constexpr std::uint8_t stage_on_combine = 1;

// One finished background read: what it was for, the files read, the binding.
struct FileRequest {
  std::uint8_t purpose = 0;
  std::vector<std::pair<std::string, folvex_cos::bytes::SharedBuffer>> files;
  Binding binding;
};

// The lists other threads fill and the frame empties, each under the one lock.
struct FinishedFiles {
  std::mutex lock;
  std::vector<FileRequest> reads;
};

// What the save-before-close prompt is asked for: one tab (by its document), quitting, or
// closing every tab.
struct ClosePrompt {
  enum class Kind : std::uint8_t { Tab, Quit, CloseAll };
  Kind kind = Kind::Quit;
  folvex_engine::DocId document;  // for Tab
  static ClosePrompt tab(folvex_engine::DocId id) { return {Kind::Tab, id}; }
  static ClosePrompt quit() { return {Kind::Quit, {}}; }
  static ClosePrompt close_all() { return {Kind::CloseAll, {}}; }
};

// An edit waiting in a view; placed_with_tool: a comment tool placed it through the composer.
struct QueuedEdit {
  folvex_engine::Edit edit;
  bool placed_with_tool = false;
};

// The answers of the save prompt.
enum class CloseAnswer : std::uint8_t { DontSave = 0, Save = 1, Cancel = 2 };

}  // namespace folvex_ui

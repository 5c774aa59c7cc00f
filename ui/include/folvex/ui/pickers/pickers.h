#pragma once
// File dialogs on a worker thread: one dialog at a time runs on a "file-picker" thread, and its
// answer comes back to the UI thread as a queued continuation guarded against changes of the
// document it was meant for. Only display uses a path as lossy text; continuations get paths.
#include <atomic>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "folvex/engine/document.h"
#include "folvex/platform/file_dialog.h"
#include "folvex/platform/window_frame.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::pickers {

using Kind = folvex_platform::file_dialog::Kind;
using Filter = folvex_platform::file_dialog::Filter;
// What to ask: the kind with its title, filters and default name (no folder, no parent window).
using Request = folvex_platform::file_dialog::Dialog;
using Paths = std::vector<std::filesystem::path>;
// A one-shot continuation over the application state and a value, movable only. (The
// library's move_only_function can't name the application state before it is complete.)
template <typename Arg> class Once {
public:
  Once() = default;
  template <typename F>
    requires(!std::same_as<std::decay_t<F>, Once> && std::invocable<F &, FolvexApp &, Arg>)
  Once(F f) : impl_(std::make_unique<Model<F>>(std::move(f))) {}
  void operator()(FolvexApp &app, Arg arg) { impl_->call(app, std::move(arg)); }
  explicit operator bool() const { return impl_ != nullptr; }

private:
  struct Concept {
    virtual ~Concept() = default;
    virtual void call(FolvexApp &app, Arg arg) = 0;
  };
  template <typename F> struct Model final : Concept {
    explicit Model(F g) : f(std::move(g)) {}
    void call(FolvexApp &app, Arg arg) override { f(app, std::move(arg)); }
    F f;
  };
  std::unique_ptr<Concept> impl_;
};

// A continuation: runs on the UI thread with the chosen paths, in the dialog's order.
using Then = Once<Paths>;

// The document an answer is meant for.
struct Guard {
  enum class Kind : std::uint8_t { Untied, Open, Closed };
  Kind kind = Kind::Untied;
  folvex_engine::DocId doc;
  std::uint64_t counter = 0; // Open: the document's change counter when asked

  static Guard untied() { return {}; }
  static Guard open(folvex_engine::DocId doc, std::uint64_t counter) {
    return {Kind::Open, doc, counter};
  }
  static Guard closed(folvex_engine::DocId doc) { return {Kind::Closed, doc, 0}; }
  bool operator==(const Guard &) const = default;
};

// One finished dialog.
struct Picked {
  Guard guard;
  Paths paths; // empty: cancelled
  Then then;
  std::optional<std::string> failure; // the backend could not show the dialog (for the log)
  bool no_backend = false;            // nothing can show a dialog on this system
};

// What the files of the open dialog are for: opening them as documents, or handing them to
// FolvexApp::use_paths.
enum class Purpose : std::uint8_t {
  Open, Combine, InsertPages, ReplacePages, OcrFiles, WordList, CreatePdf,
};

// The shared state of the dialogs: how many were claimed and not yet taken back, and the queue
// of finished dialogs, shared with the worker threads.
class Pickers {
public:
  // Dialogs through the system's backend (see file_dialog::system_backend).
  Pickers();
  explicit Pickers(std::shared_ptr<folvex_platform::file_dialog::Backend> backend);

  void set_backend(std::shared_ptr<folvex_platform::file_dialog::Backend> backend);
  // The window's waker, for the worker's redraw request; none in windowless use.
  void set_waker(folvex_platform::window::Waker waker);
  // Another redraw request (tests and windowless drivers); called on the worker thread.
  void set_redraw(std::function<void()> redraw);

  // A dialog is open, or its answer has not been taken yet by the UI thread.
  bool busy() const;
  // Claims a dialog unless one is showing, and answers whether one is (the claim then fails).
  // A dialog that has ended, whose answer waits in the queue, is no longer showing: the next
  // one may open at once, and its answer is taken after the waiting one.
  bool claim();
  // Gives back one claim (the UI thread took a result, or the thread could not start).
  void release();

  // Starts the "file-picker" thread for one claimed dialog; false when it could not start.
  bool spawn_worker(Request request, Guard guard, Then then);
  // Appends a finished dialog to the queue under its lock and asks for a redraw.
  void deliver(Guard guard, Paths paths, Then then);
  // Takes the whole queue, in delivery order.
  std::vector<Picked> take_finished();

  // Test seam: starts a thread for the body; false when it could not.
  using ThreadStarter = std::function<bool(std::move_only_function<void()> body)>;
  void set_thread_starter(ThreadStarter starter);

private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<folvex_platform::file_dialog::Backend> backend_;
  ThreadStarter starter_;
};

// Runs the finished dialogs on the UI thread: gives back the claim of each, drops cancelled ones, checks
// each guard (else "The document changed while you were choosing a file, so nothing was
// changed.") and calls the continuation. Called once per frame by the shell's logic.
void run_finished(FolvexApp &app);

// The guard of an answer meant for `doc`: Untied without one, Open with its change counter
// while it is open, Closed otherwise.
Guard guard_for(const FolvexApp &app, std::optional<folvex_engine::DocId> doc);

// Whether a guard still holds: Untied always; Open when the active tab shows the document, it
// is open and its change counter is unchanged; Closed when the active tab shows that id and no
// open document has it.
bool guard_holds(const FolvexApp &app, const Guard &guard);

// A path as text for display: bytes that are not UTF-8 replaced by U+FFFD.
std::string display_text(const std::filesystem::path &path);
// The chosen file's own name for what is made of it (an embedded file, a picture): the path's
// last component when it is an ordinary name, shown as display_text does, else empty.
std::string chosen_file_name(const std::filesystem::path &path);
// A path as text for continuations that need text: none when the path is not valid UTF-8.
std::optional<std::string> exact_text(const std::filesystem::path &path);

// A default name proposed to a dialog from document content: its last "/" component with NUL
// and control characters removed; none when nothing usable is left ("", ".", "..").
std::optional<std::string> safe_default_name(std::string_view name);

// The file dialogs of the program, one row each.
enum class Use : std::uint8_t {
  SaveDocument,       // Save, Save as, a view's pending save
  SaveBeforeClose,    // the save-before-close prompt, for a document without a file
  WriteResultFiles,   // result files into a folder
  ExtractPages,       // extract pages into separate files
  AddImage,
  FieldImage,         // image of an image field or button
  ReplaceImage,       // the selected image
  ReplacePageImage,   // an image on the page, from the canvas
  ActionResults,      // Action Wizard results folder
  SaveOptimized,
  StampFile,          // new custom stamp from a file
  SaveSigned,
  SavePrintPdf,
  OpenForCommand,     // a palette command that needs a document while none is open
  SaveSpreadsheet,    // merged data files
  ExportFormData,
  ExportComments,
  ImportData,
  ExportOffice,
  CombineAddFolder,
  CombineAddFolderDeep, // with subfolders
  PinFolder,
  OcrOutputFolder,
  ExportOutputFolder,
  Open,               // file.open, Home, the tab strip
  CombineAddFiles,
  InsertPages,
  ReplacePages,
  OcrFiles,
  WordList,
  CreateFromImages,
  MergeDataFiles,
  ActionFiles,
  AttachFile,
  SignatureImage,
  SaveAttachment,
  ExportMeasurements,
  DigitalIdFile,
  MarkSource,         // the file of a watermark or background
};

// Whether a row's answer is tied to a document.
enum class Tie : std::uint8_t { None, ActiveDocument, SignedDocument };

// What a row's dialog needs from the caller.
struct UseArgs {
  std::string name;          // the document's (or attachment's) name, where the row uses it
  std::string action;        // ActionFiles: the action's name
  std::string format;        // ExportOffice: the extension ("docx"); ExportFormData: the format
  bool reduced = false;      // SaveOptimized: "reduced" rather than "optimized"
};

// The request of a row: title and worded filter names translated (PDF, CSV, XFDF, FDF and XML
// as they are), the default name built from the arguments and made safe.
Request request_for(Use use, const UseArgs &args = {});
Tie tie_of(Use use);

} // namespace folvex_ui::pickers

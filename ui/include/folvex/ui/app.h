#pragma once
// The application state: the engine session with its open documents, one view per document tab,
// the workspace mode and side panels, the docking arrangement, the page tool, the one dialog,
// the prompts, the toast and every user preference; with the shell's own operations on it
// (options, opening and closing tabs, notifications, mode switches, the settings document).
// Everything here runs on the UI thread.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "folvex/edit/added.h"
#include "folvex/engine/data_exchange.h"
#include "folvex/engine/session.h"
#include "folvex/platform/json.h"
#include "folvex/ui/actions_ui/actions_ui.h"
#include "folvex/ui/a11y_ui/a11y_ui.h"
#include "folvex/ui/app/action_drafts.h"
#include "folvex/ui/sign_ui/cert_viewer.h"
#include "folvex/ui/fill_sign/preview_cache.h"
#include "folvex/ui/app/app_types.h"
#include "folvex/ui/app/frame_types.h"
#include "folvex/ui/app/frame_work.h"
#include "folvex/ui/prepare/field_draft.h"
#include "folvex/ui/prepare/prepare_view.h"
#include "folvex/ui/bulk_fields/bulk_fields.h"
#include "folvex/ui/combine/combine_tab.h"
#include "folvex/ui/base/job_record.h"
#include "folvex/ui/create_ui/create_ui.h"
#include "folvex/ui/export_ui/export_ui.h"
#include "folvex/ui/ocr_ui/ocr_ui.h"
#include "folvex/ui/optimize_ui/optimize_ui.h"
#include "folvex/ui/combine_grid/grid_model.h"
#include "folvex/ui/combine_grid/thumbs.h"
#include "folvex/ui/canvas/view_defaults.h"
#include "folvex/ui/comment_props/comment_props.h"
#include "folvex/ui/console/js_ui.h"
#include "folvex/ui/standards_ui/pdfa.h"
#include "folvex/ui/control/control.h"
#include "folvex/ui/dialogs/props_drafts.h"
#include "folvex/ui/dialogs/props_rows.h"
#include "folvex/ui/link_ui/link_ui.h"
#include "folvex/ui/pageboxes/boxes_draft.h"
#include "folvex/ui/docking/workspace.h"
#include "folvex/ui/files/last_session.h"
#include "folvex/ui/editing/editing.h"
#include "folvex/ui/files/types.h"
#include "folvex/ui/home/folders.h"
#include "folvex/ui/home/updates.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/notices.h"
#include "folvex/ui/pickers/pickers.h"
#include "folvex/ui/print_ui/kept_region.h"
#include "folvex/ui/print_ui/print_ui.h"
#include "folvex/ui/recovery/recovery.h"
#include "folvex/ui/redact_ui/redact_prefs.h"
#include "folvex/ui/stamps_ui/custom_stamp.h"
#include "folvex/ui/sign_ui/signing.h"

namespace folvex_platform::window {
class Frame;
class Textures;
}  // namespace folvex_platform::window

// The page views are only declared here: the files that use them include canvas/doc_view.h, so
// that a change to the view rebuilds those files and not every user of the application state.
namespace folvex_ui::canvas {
struct DocView;
class TextureMaker;
}  // namespace folvex_ui::canvas

namespace folvex_ui {

namespace compare_ui {
struct CompareState;
}
namespace fields_tab {
struct Memory;
}
namespace panels {
struct PanelMemory;
}
namespace zoom_snap {
class PageRenderers;
}

namespace icons {
class ImageLoaders;
}
namespace combine_ui {
class StageJob;
}

// Files opened from disk are read whole; larger ones would exhaust memory.
constexpr std::uint64_t max_open_file_bytes = 1073741824;
// Settings text nested deeper than this is refused before any reader recurses into it.
constexpr std::size_t max_settings_depth = 128;

// Whole pages copied or cut: the source's name, its pages (ascending, from 0) and its bytes as
// they stood then, shared, so that a paste works after the source changed or closed.
struct PageClip {
  std::string name;
  std::vector<std::size_t> pages;
  folvex_cos::bytes::SharedBuffer bytes;
  // The password the source was open with, which opens the bytes with the same rights.
  std::optional<std::string> password = std::nullopt;
};

// The refusal of a copy out of a document whose security settings forbid copying its content.
constexpr const char* copying_refused =
    "The document's security settings don't allow copying its content; open it with the "
    "permissions password to copy it";

// Chosen files whose pages wait to go into a document until a file among them that forbids
// copying its pages is given its permissions password.
struct HeldInsert {
  files::NamedFiles files;                            // as PDF bytes, in the chosen order
  std::vector<std::optional<std::string>> passwords;  // per file: the one given, if any
  std::size_t position = 0;                           // where the first file's pages go
  std::size_t asking = 0;                             // the file the prompt asks about
};

// The permissions-password prompt of an open document opened without owner rights, or of a
// file whose pages are to be inserted into it (`insert`).
struct OwnerPrompt {
  folvex_engine::DocId doc;
  std::string name;
  std::optional<HeldInsert> insert;
  std::string password;                // typed so far
  std::optional<std::string> message;  // "Incorrect password. Try again." after a wrong one
  bool field_focus_due = true;         // the field takes the keyboard focus when next on top
};

class FolvexApp {
 public:
  static FolvexApp make();
  // Out of line: inline, every file that makes or drops an application would build the
  // destruction of all its state.
  ~FolvexApp();
  FolvexApp(FolvexApp&&) noexcept;

  // --- Tabs, documents and docking ---------------------------------------------------------------
  folvex_engine::Session session;
  std::vector<canvas::DocView> views;
  std::optional<std::size_t> active_view;  // none: the Home tab
  docking::Workspace workspace = docking::Workspace::make_default();
  docking::SidePanels panels;  // mode, tools pane, inspector tab, queued reveals
  std::array<combine_ui::SortKey, 5> combine_order = {
      combine_ui::SortKey::Name, combine_ui::SortKey::Pages, combine_ui::SortKey::Size,
      combine_ui::SortKey::Modified, combine_ui::SortKey::Warnings};
  std::optional<std::array<float, 5>> combine_widths;  // by key; none: fitted to the window
  // Raised to make the list's table forget the column layout it keeps; the width basis of the
  // fitted widths (0: none yet).
  std::uint64_t combine_table_generation = 0;
  float combine_fit_width = 0;
  combine_ui::View combine_view = combine_ui::View::Grid;
  float combine_zoom = 1.0f;

  // --- Mode and panels -------------------------------------------------------------------------
  Mode default_mode = Mode::AllTools;
  std::optional<Mode> launch_mode;
  LeftPanel left_panel = LeftPanel::all_tools();
  bool tools_expanded = false;  // the catalogue lists every tool, not only the first ones
  // The page view shows the form as people filling it in see it (form preparation pauses).
  bool form_preview = false;

  // --- Tool, dialog, prompts -------------------------------------------------------------------
  PageTool page_tool;
  std::optional<PageTool> saved_tool;
  // The format new added text boxes take (its text stays empty); shared by every view, not kept
  // in the settings.
  folvex_edit::added::Text text_format;
  std::optional<Dialog> dialog;
  std::optional<Dialog> previous_dialog;
  ActionDrafts drafts;  // what the commands prepare for the dialogs they open
  // The accessibility checker: the last check's results, its options (for this run only) and
  // the Set Alternate Text dialog's draft.
  a11y_ui::A11yState a11y;
  a11y_ui::CheckerOptions a11y_options;
  a11y_ui::AltDraft alt_draft;
  // Starts a check of the active document with the options on the "folvex-a11y" thread (a start
  // while one runs is ignored); its end, taken in a later frame, tells how many rules failed.
  void run_accessibility_check();
  // Once a frame: takes a finished check in without waiting; true while one runs.
  bool poll_accessibility_check();
  // Tests and benches: waits for the running check and takes it in.
  void settle_accessibility_check();
  // "Checking accessibility…" while a check runs.
  std::optional<widgets::ProgressRecord> accessibility_notice() const;
  // Checks first when the results are not the active document's, then offers the report.
  void show_accessibility_report();
  // Lists the active document's figures into a new draft and opens Set Alternate Text.
  void start_alt_text();
  // The draft's changes as one undo step, on its own document only.
  void apply_alt_text();
  // The Document Properties drafts, made by the dialog hub; none while no dialog is open.
  std::optional<dialogs::InfoDraft> info_draft;
  std::optional<dialogs::ViewDraft> view_draft;
  // What the dialogs read of the active document each frame, until it changes.
  dialogs::DocReads doc_reads;
  std::uint64_t dialog_generation = 0;
  std::optional<PasswordPrompt> password_prompt;
  std::deque<PasswordPrompt> waiting_prompts;  // further files asking for a password, in order
  std::optional<OwnerPrompt> owner_prompt;
  std::optional<std::pair<std::string, UrlRequester>> link_prompt;
  // The save-before-close prompt, while it is open.
  std::optional<ClosePrompt> close_prompt;
  bool quit_confirmed = false;  // the next close request of the window goes ahead
  // The open tabs when a quit's prompt was first answered, stored as the last session.
  std::optional<last_session::LastSession> pending_last_session;
  bool palette_open = false;
  std::string palette_query;
  std::optional<Toast> toast;
  // The optimiser job's progress notice (its text already translated), while the job runs.
  std::optional<widgets::ProgressRecord> optimize_notice;
  bool full_screen = false;
  bool unified_titlebar = false;
  // Copies found at start and not yet recovered or discarded, newest first.
  std::vector<recovery::RecoveryMeta> recovered;
  pickers::Pickers pickers;  // the file dialog in progress and the finished ones
  // Stand-ins for an image dialog's answer (the automation channel sets them): a path taken at
  // once when it ends in ".png" or ".jpg" (any other path, or an empty one, ends the request),
  // else a list handed to the continuation as a dialog's answer. The path wins when both are set.
  std::optional<std::filesystem::path> preset_answer_path;
  std::optional<pickers::Paths> preset_answer_list;

  // The print dialog's choices, kept for the whole run, and its workers not yet answered.
  print_ui::PrintDraft print_draft;
  print_ui::PrintTasks print_tasks;
  print_ui::LayoutMemo print_layout;  // the dialog's sheets, kept while its choices stand
  print_ui::KeptRegion print_kept;    // its settings region, kept from a quiet frame
  // Lists the printers from any thread; installed at start-up. None: the dialog lists them on
  // the UI thread.
  folvex_print::spool::PrinterLister printer_lister;
  folvex_print::spool::Limits print_limits;  // of every spooler tool the workers run

  // --- Preferences -------------------------------------------------------------------------------
  ThemePreference theme_preference = ThemePreference::Light;
  bool dark = false;
  std::optional<bool> desktop_dark;
  std::optional<float> ui_scale;
  float interface_scale = 1.0f;
  std::optional<float> applied_zoom;  // the zoom last pushed into the toolkit
  ScrollSpeed scroll_speed = ScrollSpeed::Normal;
  std::string language = "auto";
  canvas::ViewDefaults view_defaults;
  bool flatten_fill_sign = false;
  bool reopen_last_session = false;
  // The Preferences dialog's date pattern as typed while it is not (yet) a valid pattern.
  std::optional<std::string> date_pattern_draft;
  std::vector<RecentFile> recent;  // most recent first
  folders_ui::PinnedFolders pinned;
  folders_ui::ThreadStarter folder_thread_starter;  // none: a detached thread (tests replace it)
  std::optional<last_session::LastSession> last_session;
  last_session::LastSession session_to_reopen;
  comments::CommentPrefs comment_prefs = comments::CommentPrefs::make_default();
  // The overlay of new redaction marks, for this run only.
  redact_ui::RedactPrefs redact_prefs;
  // The user's own stamps in creation order (the custom-stamp tool names one by position), and
  // the one being made in the create dialog.
  std::vector<stamps_ui::CustomStamp> custom_stamps;
  stamps_ui::StampDraft stamp_draft;
  std::vector<sign_ui::DigitalIdEntry> digital_ids;
  // The open sign dialog; none while it is closed. Its ID worker is made at first use.
  std::optional<sign_ui::SignDraft> sign_draft;
  std::shared_ptr<sign_ui::IdWorker> id_worker;
  std::uint64_t sign_openings = 0;
  bool keychain_on = true;  // the system key store's identities are offered
  // Settings whose readers are not part of this program yet, kept as stored so that saving
  // loses nothing: "actions" (the trusted certificates live in the session).
  std::map<std::string, folvex_platform::json::Value, std::less<>> kept_settings;
  // The saved signature and initials (personal data: never logged), and the signature pad's
  // preview textures, each kept while the value it shows is unchanged.
  std::optional<fill_sign::SavedSig> saved_signature;
  std::optional<fill_sign::SavedSig> saved_initials;
  fill_sign::PreviewCache pad_preview;
  fill_sign::PreviewCache signature_card;
  fill_sign::PreviewCache initials_card;

  // --- The frame ---------------------------------------------------------------------------------
  bool fonts_ready = false;       // fonts, theme and image loaders installed (first frame)
  bool first_frame_done = false;  // set from the second frame on; the first draws nothing
  bool cjk_fonts = false;         // the simplified-Chinese flag the fonts were built for
  std::string fonts_language;     // the language whose catalog characters the atlas holds
  std::uint64_t font_installs = 0;
  double last_autosave = 0;           // input-clock seconds
  std::string last_title;             // the window title last sent
  std::optional<GridDrop> grid_drop;
  std::vector<PendingCommand> pending_commands;
  std::optional<control::Control> control;
  ShellEventSource event_source;  // the desktop's open-documents and quit events
  // The desktop-theme watcher's change since the last call: dark, light, or none.
  std::function<std::optional<bool>()> desktop_theme_change;
  std::shared_ptr<FinishedFiles> finished = std::make_shared<FinishedFiles>();
  std::optional<recovery::RecoveryStore> recovery_store;  // none: crash recovery is off
  std::map<std::uint64_t, std::string> recovery_keys;   // document number -> its copy's key
  std::uint64_t autosaves = 0;                          // autosave passes run
  // The edit the page canvas queued in each view (by document number) and the page whose
  // newest comment becomes selected once it is applied; only the newest edit is kept.
  std::map<std::uint64_t, QueuedEdit> queued_edits;
  // The file each tab read or last wrote, as it stood then (by document number): a save over
  // it after another program or tab changed it asks first.
  struct ReadFile {
    std::string path;
    editing::FileStamp stamp;
  };
  std::map<std::uint64_t, ReadFile> file_stamps;
  // Notes how the file at the path stands now, as the one the document's tab read or wrote.
  void note_file_of(folvex_engine::DocId id, const std::string& path);
  // The save that waits for that answer.
  struct SaveOver {
    folvex_engine::DocId doc;
    std::string path;
  };
  std::optional<SaveOver> save_over;
  // What the frame handed to operations not built yet ("use_files 4 scan.pdf", …), for the
  // tests to see until those operations land.
  std::vector<std::string> handed_over;
  bool update_window_open = false;
  updates::Source update_source;  // none: the command opens the releases page
  updates::Updates update_state;
  // Asks the window for a new frame from any thread; set by the frame's logic.
  std::function<void()> wake;
  float read_panel_width = 330;  // the Read-mode right panel, 260 to 520 points
  // The Combine tab: the staged inputs in combine order, the rest of its state, and its job
  // (made when first needed).
  std::vector<combine_ui::CombineFile> combine_files;
  combine_ui::CombineTab combine;
  std::shared_ptr<combine_ui::StageJob> combine_job;
  // The grid's thumbnails, and the card its page-size changes keep in place.
  combine_grid::Thumbs combine_thumbs;
  combine_grid::ZoomAnchor combine_zoom_anchor;
  // The document with an area selection in progress (kept here until the page canvas keeps it
  // in its view).
  std::optional<folvex_engine::DocId> area_selecting;
  // The view marked active by the frame's view activity; none: every view is inactive.
  std::optional<folvex_engine::DocId> view_active;
  // The open documents in the order they were last in front, the most recent last (the Compare
  // Files dialog offers the older version from it).
  std::vector<folvex_engine::DocId> fronted;
  // The window shell's textures (the image loaders are made from them on the first frame) and
  // the page textures' maker, when the window provides them.
  folvex_platform::window::Textures* textures = nullptr;
  std::shared_ptr<icons::ImageLoaders> image_loaders;
  canvas::TextureMaker* texture_maker = nullptr;
  // What the page view last drew in: a document opened into it starts drawing its first page
  // while the file is still being read.
  canvas::CanvasSeen canvas_seen;
  // The app's own share of the recent frames, as the window shell timed it.
  FrameWork frame_work;

  // Once per frame, in this order (the window shell calls them).
  void raw_input_hook(folvex_platform::window::Frame& frame);
  void logic(folvex_platform::window::Frame& frame);
  void ui(folvex_platform::window::Frame& frame);
  // A screenshot read back after the frame was drawn: true when it answered a waiting request.
  bool take_screenshot(std::uint64_t user_data,
                       const std::shared_ptr<const folvex_platform::window::Image>& image);
  // The window is cleared to (8, 8, 8, 180) out of 255 before painting.
  static std::array<float, 4> clear_color();
  static constexpr std::chrono::milliseconds auto_save_interval() {
    return std::chrono::milliseconds(30000);
  }
  void on_exit() {}

  // Keys of the frame: the command table's shortcuts, then the active view's own keys.
  void registry_shortcuts(folvex_platform::window::Frame& frame);
  void shortcuts(folvex_platform::window::Frame& frame);
  // Once per frame: the active view's queued edit, then its pending request. False only when
  // the queued edit was refused (the frame's shortcut commands then don't run).
  bool process_pending_edits();

  // --- The page clipboard ----------------------------------------------------------------------
  std::optional<PageClip> page_clip;
  // The pages in play (the selection in sight, else the current page: DocView::command_pages)
  // onto the clipboard; cutting deletes them.
  void copy_pages(bool cut);
  // The clipboard's pages after the pages in play, then selected.
  void paste_pages();

  // --- Form data and office export dialogs ------------------------------------------------------
  void merge_data_dialog();
  // Merges the files into a spreadsheet and asks where to save it.
  void merge_data_files(std::vector<folvex_engine::DataFile> files);
  void export_data_dialog(bool comments, bool fields);
  void import_data_dialog();
  void export_office_dialog(folvex_engine::OfficeFormat format);

  // --- Edits, undo and redo (the one road of an interface change to the engine) ---------------
  // Applies the view's queued edit; false only when the engine refused it.
  bool apply_queued_edit(std::size_t view);
  // Applies the edit to the active document, refreshes the view and moves the selection;
  // "{label} failed: {e}" when refused.
  bool apply_edit(folvex_engine::Edit edit);
  void undo();
  void redo();
  void history_step(bool undo);
  // Turns pending typing in the view of the document into edits; false: the caller stops.
  bool commit_typing_in(folvex_engine::DocId id);
  // Finishes the view's open added text box; false (with the refusal shown) when it holds a
  // character the standard fonts cannot draw or its edit was refused.
  bool commit_added_box(std::size_t view);
  bool commit_form_typing();
  // Set when open typing could not be turned into edits, so a command that stops for it says
  // so (`execute` clears it before each command and reports it after).
  bool typing_refused = false;
  // "{command} didn't run: {reason}", the reason being the refusal the toast shows.
  void report_held_back(std::string_view command_id);
  // Whether closing the tab would lose anything.
  bool has_unsaved_work(std::size_t view) const;
  bool any_unsaved_work() const;

  // --- Saving, closing, reverting ------------------------------------------------------------------
  // "file.save" and "file.save_as"; true only when the document was saved at once.
  bool save_view(std::size_t view, bool save_as);
  bool save_doc_to(folvex_engine::DocId id, const std::string& path);
  // The save dialog for a document; `then` runs only after a successful save.
  void save_then(folvex_engine::DocId id, std::function<void(FolvexApp&)> then);
  void request_close_tab(std::size_t view);
  void close_all();
  // The save prompt's answer (buttons or keys).
  void resolve_close(folvex_platform::window::Frame& frame, CloseAnswer answer);
  void revert_active();
  // Carries out the save that waits for the answer about the changed file.
  void confirm_save_over();
  // The window's close command, sent at the next frame (resolve_close may run outside one).
  bool close_window_requested = false;

  // --- Crash recovery ------------------------------------------------------------------------------
  void enable_recovery(std::filesystem::path folder);
  void autosave_now();
  void recover(const std::vector<std::string>& keys);
  void finish_recovery(const recovery::RecoveryMeta& meta);
  void discard_recovered(const std::vector<std::string>& keys);
  void forget_recovery(folvex_engine::DocId id);
  void shutdown_recovery();
  // Seconds since 1970 for recovery keys and descriptions (a seam for the tests).
  std::function<std::uint64_t()> wall_clock;
  // Routes chosen files to what asked for them (the purpose's number): read from disk through
  // the bounded reader, or already in memory (dropped and queued files).
  void use_files(std::uint8_t purpose,
                 std::vector<std::pair<std::string, folvex_cos::bytes::SharedBuffer>> files);
  void use_paths(std::uint8_t purpose, std::vector<std::filesystem::path> paths);

  // --- The Combine tab ---------------------------------------------------------------------------
  // The tab is the active tab: no document tab is, and it is open and current.
  bool combine_active() const;
  // Shows the tab (no document tab active).
  void show_combine();
  // Staging: each call is read, converted and assessed by the tab's job and applied whole, in
  // order, with one undo entry, in a later frame (combine_poll).
  void stage_combine_with(std::vector<combine_ui::Incoming> inputs);
  void stage_combine_paths(std::vector<std::filesystem::path> paths);
  void add_open_documents(const std::vector<std::size_t>& tabs);
  void combine_add_folder(bool subfolders);
  void add_folder_to_combine(const std::filesystem::path& folder, bool subfolders);
  // The tab's job, made when first needed.
  combine_ui::StageJob& combine_work();
  // Once a frame: takes the job's finished work without waiting.
  void combine_poll();
  // Tests and benches: waits for the job, then takes what it finished.
  void combine_settle();
  // The progress notice of the tab's job while it runs ("Adding files… {n} of {m}").
  std::optional<widgets::ProgressRecord> combine_notice() const;
  // Whether staging or combining is still running.
  bool combine_busy() const;
  // History.
  combine_ui::Snapshot combine_snapshot() const;
  void combine_push_undo(combine_ui::Snapshot snapshot);
  void combine_record();
  void combine_history_step(bool undo);
  void close_combine_tab();
  std::vector<std::size_t> combine_selection() const;
  // Ordering.
  void combine_sort(combine_ui::SortKey key, bool ascending);
  // The files from `from` on were just appended to a list in the active sort's order: they join
  // it where sorting the whole list again would put them, in time of the list's length.
  void combine_sort_appended(std::size_t from);
  void combine_move_to_gap(const std::set<std::uint64_t>& ids, std::size_t gap);
  std::vector<combine_ui::Part> combine_parts();
  void combine_put_parts(std::vector<combine_ui::Part> parts);
  // The page's actions.
  void combine_apply_once(combine_ui::TabAction action);
  void combine_click_page(std::uint64_t id, std::size_t position, combine_ui::Mods mods);
  void combine_ask_password(std::vector<std::uint64_t> ids, std::array<float, 2> point);
  // Tries one password on every listed input still locked, on the tab's job (the answer is
  // applied by combine_poll); false when no listed file is locked.
  bool combine_unlock(const std::vector<std::uint64_t>& ids, std::string_view password);
  // Combines the staged files on the job; the result opens as "Combined.pdf".
  void combine_staged();
  // The thumbnails' frame, first in finish_render_frame: renders what the grid and the preview
  // asked for on private pools and uploads what came back; `now` is the input time in seconds.
  void combine_thumbs_frame(canvas::TextureMaker& textures, double now);
  // For the automation channel: each staged file's first taken page, the expanded files'
  // positions, and the preview's file, page and image.
  std::vector<combine_grid::ThumbState> combine_thumbnails() const;
  std::vector<std::size_t> combine_expanded() const;
  std::optional<std::tuple<std::string, std::size_t, combine_grid::ThumbState>> combine_preview() const;
  // A binding of the active tab (with its change count when its document is in the session),
  // and whether one still fits.
  Binding bind_active() const;
  bool binding_fits(const Binding& binding) const;

  // Runs a command of the command table; installed by the command dispatch.
  std::function<void(FolvexApp&, std::string_view)> executor;

  // --- Optimising, exporting and new PDFs ---------------------------------------------------------
  // The PDF Optimizer's values for the whole run, the job while it runs or its result waits, and
  // the last space audit's rows.
  optimize_ui::OptimizeDraft optimize_draft;
  struct Optimization {
    std::shared_ptr<JobRecord<optimize_ui::OptimizeProgress>> progress;
    folvex_engine::DocId doc;
    bool explicit_job = false;  // from the dialog: its name and detail, else the preset's
  };
  std::optional<Optimization> optimization;
  std::vector<folvex_optimize::audit::SpaceEntry> audit_rows;
  // Whether the Space Audit was opened by the optimizer's button, so that its OK goes back to
  // the optimizer; opened by its own command, its OK closes it.
  bool audit_from_optimizer = false;
  // "Reduce file size…": the preset at once.
  void reduce_file_size();
  // Starts the job on a copy of the active document on "folvex-optimize".
  void start_optimize(bool explicit_job, optimize_ui::OptimizeSettings settings,
                      std::vector<folvex_redact::sanitize::Hidden> discard);
  // Once a frame: the overlay from the job's stage, or its result handled; true while it runs.
  bool poll_optimize();
  // The optimised copy named, asked for and written, or the error shown.
  void save_optimized(folvex_engine::DocId doc, bool explicit_job,
                      std::expected<std::pair<folvex_cos::bytes::SharedBuffer, std::string>,
                                    folvex_engine::EditError> result);
  // The audit of the active document into audit_rows (empty without an editable one).
  void audit_active();
  // The export dialog's values for the whole run, and the latest export's record.
  export_ui::ExportDraft export_draft;
  std::shared_ptr<JobRecord<export_ui::ExportProgress>> export_progress;
  // The confirmed export dialog: the job made from the active document, then the folder asked.
  void begin_export(ExportKind kind);
  void start_export(export_ui::ExportJob job, const std::filesystem::path& folder);
  // Once a frame: "Exporting… {d} of {t}" or the final message; true while one runs.
  bool poll_export();
  // --- Text recognition and actions ------------------------------------------------------------
  // The Recognize Text dialog's values for the whole run; the document job while it runs (with
  // its document) and the batch over files while it runs.
  ocr_ui::OcrDraft ocr_draft;
  std::shared_ptr<ocr_ui::OcrRecord> ocr_progress;
  folvex_engine::DocId ocr_doc;
  std::shared_ptr<ocr_ui::BatchRecord> batch_progress;
  // Starts a job on the active document with ocr_draft on "folvex-ocr".
  void start_ocr();
  // Once a frame: the batch's progress or summary, then the document job's progress or its words
  // applied; true while either runs.
  bool poll_ocr();
  bool poll_ocr_batch();
  // Asks for the output folder of a batch over the chosen files, then starts it.
  void ocr_files(std::vector<std::filesystem::path> paths);
  void ocr_files_into(std::vector<std::filesystem::path> paths,
                      folvex_engine::ocr::OcrSettings settings, std::filesystem::path folder);
  // A running job's progress text as the toast, left alone (with its age) while it is the same.
  void show_progress(std::string text);
  // The user's own actions in the order made; the Action Wizard's state and its "Add Step"
  // choice; the run over files while it runs.
  std::vector<actions_ui::Action> user_actions;
  actions_ui::Wizard wizard;
  std::size_t add_step_choice = 0;
  std::shared_ptr<actions_ui::RunRecord> action_progress;
  // The built-in actions, then the user's.
  std::vector<actions_ui::Action> all_actions() const;
  // The wizard's "Start": the selected action's files, then its folder, then the run.
  void start_selected_action();
  void run_action_on(actions_ui::Action action, std::vector<std::filesystem::path> inputs);
  void run_action_into(actions_ui::Action action, std::vector<std::filesystem::path> inputs,
                       std::filesystem::path folder);
  // Once a frame: the run's progress or its report; true while it runs.
  bool poll_action();
  // The images waiting in "Create PDF from images", while its dialog is open.
  std::optional<create_ui::ImageImport> image_import;
  void create_blank();
  void create_from_clipboard();
  std::expected<void, std::string> create_from_clip(create_ui::ClipContent content);
  void create_from_images_dialog();
  std::expected<void, std::string> begin_image_import_paths(
      const std::vector<std::filesystem::path>& paths);
  void create_from_images_with_resolution(
      std::vector<std::pair<std::string, folvex_cos::bytes::SharedBuffer>> images,
      std::optional<double> dpi);
  // Reads the clipboard for create_from_clipboard (tests replace it): its image, else its text.
  std::function<std::optional<create_ui::ClipContent>()> clipboard_reader;

  // --- PDF/A ---------------------------------------------------------------------------------------
  standards_ui::PdfaState pdfa;
  // Checks the active document at the chosen level and keeps the issues as the report (absent
  // when the document can't be checked).
  void pdfa_verify();
  // Converts the active document to the chosen level as one undoable edit, checks it again and
  // says in a toast how many issues remain.
  void pdfa_convert();

  // --- Document scripts ---------------------------------------------------------------------------
  js_ui::JsConsole js_console;
  js_ui::DocJsDraft doc_js;
  js_ui::ListedScripts doc_js_listed;  // what Document JavaScripts lists
  // The one place where what scripts produced reaches the user: console lines, errors, the
  // requests they raised and the last alert.
  void handle_js(folvex_engine::DocId id, folvex_engine::js::JsOutput output);
  // Takes the document's pending script output and carries it out.
  void drain_js(folvex_engine::DocId id);
  // Runs the console's input against the active document.
  void run_console();
  // Runs a push button's script of the document, after committing pending form typing.
  void run_button_script(folvex_engine::DocId doc, std::string_view field, std::string_view script);
  // Finds form fields in the active (flat) document and adds them as one edit.
  void detect_fields();
  // The properties of a field of the active view: the shared dialog when the selection names
  // several fields, this one among them, else this field's dialog for the widget.
  void open_field_props(const prepare::Target& entry);
  // The open field properties dialog's draft, and the shared dialog's; one at most is filled.
  std::optional<prepare::FieldDraft> field_draft;
  std::optional<bulk_fields::Draft> bulk_draft;

  // --- Options ---------------------------------------------------------------------------------
  std::expected<void, std::string> set_option(std::string_view key, std::string_view value);

  // --- Opening and closing documents -------------------------------------------------------------
  // Opens one file; a failure is said at once (and logged).
  void open_path(const std::filesystem::path& path);
  // Opens each file in turn; every one that fails is named in one notice, its reason logged.
  void open_paths(std::span<const std::filesystem::path> paths);
  // Opens one file and gives back its failure instead of saying it; none when it opened or
  // waits for its password.
  std::optional<OpenFailure> open_path_or_failure(const std::filesystem::path& path);
  // The failure of bytes that did not open: one that is neither a PDF, a picture nor text
  // says so, whatever the reader found.
  static OpenFailure open_failure(std::string_view name, const folvex_cos::bytes::SharedBuffer& bytes,
                                  std::string_view error);
  // The failure of a file that could not be read.
  static OpenFailure read_failure(std::string_view name, std::string_view error);
  // Logs each failure and says them: one in its own words, several named in one notice.
  void report_open_failures(const std::vector<OpenFailure>& failures);
  std::expected<void, std::string> open_bytes_with_focus(std::string name,
                                                         folvex_cos::bytes::SharedBuffer bytes,
                                                         std::optional<std::string> path,
                                                         bool focus);
  std::expected<void, std::string> try_open(std::string name, std::optional<std::string> path,
                                            folvex_cos::bytes::SharedBuffer bytes,
                                            std::optional<std::string> password, bool focus);
  // Answers the password prompt; none cancels it. The next waiting prompt then shows.
  void submit_password(std::optional<std::string> password);
  // Asks for the active document's permissions password. Once it is given, the commands it
  // allows are enabled; none of them runs by itself.
  void ask_permissions_password();
  // Answers the permissions-password prompt; none cancels it. A wrong password keeps the prompt
  // with "Incorrect password. Try again." and changes nothing.
  void submit_permissions_password(std::optional<std::string> password);
  // A document opens at its first page; the rest of its summary (comments, bookmarks, fields,
  // links, …) follows. The side panel a focused opening would choose from them waits for it.
  std::vector<folvex_engine::DocId> panel_choice_waits;
  void choose_opening_panel(const folvex_engine::Document& record);
  // Takes in, without waiting, the summaries read since the last frame; true when any changed.
  bool take_summaries();
  bool summaries_pending() const;
  // Waits for the document's summary, when it is still being read, and takes it in.
  void settle_document(folvex_engine::DocId id);
  // settle_document for the active document when the command works on the whole record.
  void settle_for_command(std::string_view id);
  void open_recent(const std::string& path);
  // The tab showing the file the path names (the same path or the same file), if any.
  std::optional<std::size_t> tab_of_file(const std::filesystem::path& path) const;
  void open_dialog();
  void close_tab(std::size_t index);
  // The render threads of closed documents, until they have ended.
  std::vector<folvex_render::raster::Retiring> closing_pools;
  // A document was closed since the memory was last handed back: also one whose pool had no
  // thread left to wait for.
  bool closed_since_release = false;
  // Set once they have: the renderer's spare textures go when this frame is drawn, and the
  // memory is handed back in the next.
  bool return_memory_next_frame = false;
  // Once every closed document's threads have ended, hands the memory they freed back to the
  // system; true while some are still ending or the memory is still to be handed back (a frame
  // then comes back to look).
  bool release_closed();
  last_session::LastSession open_session() const;
  // Opens the remembered session's files (not among the given ones) at their pages when the
  // preference asks for it; the remembered session is used up either way.
  void reopen_last_files(const std::vector<std::filesystem::path>& given);

  // --- File dialogs ------------------------------------------------------------------------------
  // Starts a file dialog on the file-picker thread; its answer runs `then` at a later frame when
  // the guard of `doc` still holds. False when another dialog is open or the thread can't start.
  bool ask(pickers::Request request, std::optional<folvex_engine::DocId> doc, pickers::Then then);
  // Claims the one file dialog; while another is showing, says so and counts the refusal.
  bool claim_file_dialog();
  // Dialogs refused because another was showing: the automation channel answers with why.
  std::uint64_t file_dialogs_refused = 0;
  // A continuation that wants the first chosen path only.
  static pickers::Then ask_one(pickers::Once<std::filesystem::path> then);
  // The same for a continuation that needs the path as text: a path that is not valid UTF-8 is
  // refused with a notice instead.
  static pickers::Then ask_one_text(pickers::Once<std::string> then);
  // The open dialog for documents and source files: opened as documents for Purpose::Open,
  // otherwise handed to use_paths with the purpose's number. Inserting and replacing pages are tied to the active tab.
  bool pick(pickers::Purpose purpose, pickers::Request dialog, bool several);
  // Shows a catalogue section in the tools pane.
  void open_tool_section(std::string_view key);

  // --- Result files and page operations ----------------------------------------------------------
  // The open dialog of a purpose with its filters (several files or one).
  bool pick_files(pickers::Purpose purpose, bool several);
  // "page.insert": forgets the view's insert position and asks for files to insert.
  void insert_from_file_at();
  // Inserts each file's pages into the active document, one after another, and selects them.
  // A file that forbids copying its pages holds them all back and asks for its permissions
  // password first.
  void insert_files(files::NamedFiles files);
  void insert_held(HeldInsert held);
  // Asks for a folder (the dialog titled so) and writes the batch there; reports later.
  void write_files(files::NamedFiles files, std::string title);
  // Writes the batch into the folder, reports, then runs the follow-up (only when all were
  // written). False at the first failure.
  bool write_files_then(const files::NamedFiles& files, const std::filesystem::path& folder,
                        std::function<void(FolvexApp&)> then);
  // Opens bytes the program made as a new, unsaved, active tab and shows the message.
  bool open_created(std::string name, folvex_cos::bytes::SharedBuffer bytes, std::string_view message);
  // The same without a message: an error text passes through, an open failure is its text. No
  // recent entry and no document scripts.
  std::expected<void, std::string> open_created_bytes(
      std::string name, std::expected<folvex_cos::bytes::SharedBuffer, std::string> input);
  void split_active(const files::SplitMode& mode);
  void open_extract_dialog();
  void extract_selection();
  void replace_pages_dialog();
  void start_replace(std::string name, folvex_cos::bytes::SharedBuffer bytes);
  void rotate_with_draft();
  void summarize_comments();
  // The comment summary's order, as last picked in Summarize Options: 0 page, 1 author, 2 date,
  // 3 type; kept for the run.
  std::uint8_t summary_sort = 0;
  // Opens revision n (counted from 1) of the active document in a new tab.
  void open_revision(std::size_t n);
  // The comment Properties dialog for the comment at (page, index) of the active document;
  // nothing when the document can't be edited or the comment can't be read.
  void open_comment_props(std::size_t page, std::size_t index);
  // The comment's look becomes its tool's default style, with a notice saying so; nothing when
  // no tool makes such comments.
  void make_comment_default(std::size_t page, std::size_t index);
  // The open Properties dialog's state.
  std::optional<comment_props::PropsDraft> props_draft;
  // The link dialog for link `index` of zero-based `page` of the active document when
  // `existing`, else for a new link on that page with the rectangle (user space); nothing
  // without an active view.
  void open_link_props(std::size_t page, std::optional<std::array<double, 4>> rect, bool existing,
                       std::size_t index);
  // The link dialog's state while it is prepared.
  std::optional<link_ui::LinkDraft> link_draft;
  // Links for the web and e-mail addresses of the active document's text that no link covers
  // yet, as one edit; toasts say how many or that there were none.
  void links_from_urls();
  void bookmark_action(const files::BookmarkAction& action);
  // One new PDF of the files (PDFs, images, text), opened as "Combined.pdf".
  void create_pdf_from(files::NamedFiles files);
  void create_pdf_from_paths(const std::vector<std::filesystem::path>& paths);
  // The find-and-redact word list from a file's bytes.
  void load_word_list(const files::NamedFile& file);

  files::ExtractChoices extract;                     // the extract dialog's choices
  files::SplitSettings split;                        // the split dialog's choices
  pageboxes::BoxesDraft boxes_draft;                 // the Set Page Boxes dialog's draft
  std::optional<files::ReplaceDraft> replace_draft;  // the Replace Pages dialog's draft
  std::optional<files::BookmarkRename> bookmark_rename;
  // The right panel's bookmark filters, expand states and row facts, made when it first shows.
  std::shared_ptr<panels::PanelMemory> panel_memory;
  // The Fields tab's order, made again when the summary changes.
  std::shared_ptr<fields_tab::Memory> fields_memory;
  // The comparison the Compare tab shows (none: no comparison), and the signature rows shown
  // open, by field name.
  std::shared_ptr<compare_ui::CompareState> comparison;
  // The older document the Compare Files dialog chose (none until it chose one).
  std::optional<folvex_engine::DocId> compare_old;
  // Compares `compare_old` with the active document: the differences painted on its pages, the
  // Compare tab shown and the count said; the engine's refusal said instead. Nothing without
  // either document.
  void run_compare();
  std::vector<std::string> expanded_signatures;
  // The certificate viewer's chain, selection and tab; kept after it closes until the next
  // opening replaces it.
  std::optional<sign_ui::CertViewer> cert_viewer;
  // Adds the certificate to the trusted list (once) or takes it out, and validates every open
  // document's signatures again.
  void trust_certificate(const folvex_sign::x509::Certificate& certificate);
  void untrust_certificate(const folvex_sign::x509::Certificate& certificate);
  // Asks for a folder and writes "{name}.cer" there, holding the certificate as PEM text.
  void export_certificate(const folvex_sign::x509::Certificate& certificate);
  // Opens the first `length` bytes of the active document's file as "{name} (signed version).pdf".
  void view_signed_version(std::uint64_t length);

  // --- Pinned folders -----------------------------------------------------------------------------
  void pin_folder(std::string_view path);
  void unpin_folder(std::string_view path);
  void pin_folder_dialog();
  // Collects a finished listing and starts the next when due; `now` is the input clock in
  // seconds. The worker asks for a frame through `wake` once it has delivered.
  void refresh_pinned(double now);
  void poll_pinned();

  // --- Update check --------------------------------------------------------------------------------
  void check_for_updates();
  // Takes a finished check's result without waiting (frame logic, every frame).
  void poll_updates();

  // --- Shell operations and notifications --------------------------------------------------------
  // Printing: the dialog for the active document (printers listed on a worker when a lister is
  // installed), the workers' answers taken each frame, and the confirmed dialog's print job or
  // print-ready PDF, made on a worker. print_now is false when nothing was started (the dialog
  // stays open); a copy that could not be made, or not saved, opens the dialog again.
  void open_print();
  void list_printers_in_background();
  void poll_print();
  bool print_now();
  // The notice while a print copy is being made (the dialog is closed meanwhile).
  std::optional<widgets::ProgressRecord> print_notice() const;
  void send_to_printer(std::string printer, folvex_print::spool::Job job,
                       folvex_cos::bytes::SharedBuffer pdf);
  bool save_print_pdf(std::string_view name, folvex_cos::bytes::SharedBuffer pdf);
  // "Properties…": reads the chosen printer's options on a worker unless they are at hand, and
  // shows or hides the panel.
  void printer_properties();
  void notify_tr(std::string_view english);
  void notify_fmt(std::string_view english_template, std::initializer_list<i18n::FmtArg> values);
  void notify_error(std::string_view text);
  // Draws the optimiser's progress notice while there is one (true then) and stops the job when
  // its Cancel is pressed; each frame of the drawing loop, before the toast.
  bool show_progress(folvex_platform::window::Frame& frame);
  // Asks the running optimiser to stop; the notice says so and offers no second Cancel.
  void cancel_optimize();
  void select_mode(Mode mode);
  // A newly focused document starts in its mode's own tools: the tools pane shows the mode's
  // group (not the form tools or Fill & Sign group the last document was left in), the form
  // preview is off and a page tool that changes documents gives way to Select.
  void start_document_mode(Mode mode);
  void switch_mode(Mode mode);
  void choose_right_panel(std::optional<RightPanel> panel);
  void reveal_tools();
  bool is_preparing() const;
  void set_theme_preference(ThemePreference preference);
  void run_command(std::string_view id);
  // Runs a command by id under the internal-error guard: true when it ran (or an internal
  // failure was caught and reported), false for an unknown id or a refusal (shown in the toast).
  bool execute(std::string_view id);
  bool execute_unguarded(std::string_view id);
  // The English text that refuses the command now; none when it may run or is unknown.
  std::optional<std::string> refusal(std::string_view id) const;
  // Whether the command is refused only because the active document was opened without its
  // permissions password, so that giving it would let the command run.
  bool owner_rights_would_allow(std::string_view id) const;
  // Why the document's content may not be copied out of it (its security settings, for a
  // document opened without its permissions password); none when it may.
  std::optional<std::string> copy_refusal(folvex_engine::DocId doc) const;
  // True when the active document's pages may not be carried out of it (its copying
  // restriction): the reason is then shown and its permissions password asked for.
  bool pages_copy_refused();
  void attachment_action(folvex_engine::DocId id, std::size_t index, bool open);
  void request_document_url(std::string_view address, UrlRequester requester);
  // The toast of a form's submit (a button's, when named): Folvex sends nothing, and the address
  // is shown only after the document address check accepts it.
  void notify_submit(std::optional<std::string_view> button, std::string_view address);
  // Hands the address to the desktop's opener as one argument; refuses empty addresses,
  // control characters and a leading "-".
  std::expected<void, std::string> open_url(std::string_view address);

  // --- Page canvas -------------------------------------------------------------------------------
  // Starts a digital signature on a page: in a drawn rectangle (user space), or for a named
  // signature field; certify or plain signing.
  void start_signing(std::size_t page, std::optional<std::array<double, 4>> rect,
                     std::optional<std::string> field, bool certify);
  // The same with the certification level (1 to 3) or none for an approval signature.
  void start_signing_at(std::size_t page, std::optional<std::array<double, 4>> rect,
                        std::optional<std::string> field, std::optional<std::uint8_t> certify);
  // The sign dialog's actions: "Sign", and "Save"/"Continue" of the configure page (a new
  // self-signed ID or an ID file added). The slow part runs on the ID worker; take_id_answer
  // carries out what it made while the same dialog is open.
  void sign_action();
  void create_digital_id();
  void take_id_answer();
  // The Sign action after the ID opened: the options made and the save dialog asked.
  void continue_signing(sign_ui::IdAnswer answer);
  // Puts the entry for the certificate into the list (replacing one of the same path).
  std::size_t add_digital_id(std::string path, const folvex_sign::x509::Certificate& certificate);
  // Signs the document, writes it to the path and re-opens it from there; an error text (empty:
  // nothing to show) on failure.
  std::expected<void, std::string> finish_signing(folvex_engine::DocId id,
                                                  folvex_sign::pdf::SignOptions options,
                                                  const folvex_sign::pkcs12::DigitalId& identity,
                                                  const std::filesystem::path& path);
  // The image dialogs' shared steps: the preset answer path or list when one is held, else the
  // dialog of the use (one file); then the chosen file read (regular files only, without
  // blocking, at most max_open_file_bytes; "Couldn't read {name}: {e}" otherwise) and handed
  // with its display name to the step.
  using ImageStep =
      std::function<void(FolvexApp&, std::string name, folvex_cos::bytes::SharedBuffer bytes)>;
  void pick_image(pickers::Use use, ImageStep step);
  // Asks for a PNG or JPEG picture for the open signature pad's draft.
  void pick_signature_image();
  // A push button's picture: "Select Icon", then the "Set the image of {name}" edit.
  void choose_field_image(std::string_view field);
  // "Choose an image", then add_image with the chosen file.
  void add_image_dialog();
  // "Replace image" for the added picture at (page, index) among the page's added items, then
  // the "Replace image" edit.
  void replace_image_dialog(std::size_t page, std::size_t index);
  // "Replace image" for a page image (its index among the page's images), then the page image
  // edit that replaces its bitmap.
  void replace_page_image_dialog(std::size_t page, std::size_t index);
  // The add dialog's step: the "Add image" edit on the active view's current page at once; on
  // success the new picture is to be selected and the "Edit a PDF" tools show.
  void add_image(std::string name, folvex_cos::bytes::SharedBuffer bytes);
  // The attach tool's click on a page point (page space): asks for the file to embed there, on
  // the file-picker thread, tied to the active document.
  void attach_file_comment(std::size_t page, std::array<double, 2> at);
  // A new custom stamp: the file dialog, then the file read (at most 4 MiB) and the draft.
  void choose_stamp_file();
  void pick_stamp_file(const std::filesystem::path& path);
  void start_custom_stamp(std::string file, folvex_cos::bytes::SharedBuffer bytes);
  // Adds the file-attachment comment with the attach tool's style at once (not through the
  // queued-edit slot); true when the edit was applied. A placed comment hands back the select
  // tool unless the tool is kept.
  bool add_attachment_comment(std::size_t page, std::array<double, 2> at, std::string name,
                              folvex_cos::bytes::SharedBuffer bytes);
  // End of a frame: inactive tabs give up their textures and queued renders; the active tab's
  // wanted renders go to its document's pool and finished ones become textures.
  void finish_render_frame(canvas::TextureMaker& textures, float pixels_per_point);
  // Zooms the view so that the inked part of its current page fills the canvas width (a page
  // without ink, or not drawn last frame, fits the width); the error text otherwise.
  std::expected<void, std::string> fit_visible(std::size_t view);
  // Copies a view-space rectangle of a page, rendered at the view's zoom, to the clipboard as
  // an image; its width and height in pixels, or the error text.
  std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> snapshot(
      std::size_t view, std::size_t page, std::array<float, 4> rect);
  // The display's pixels per point, as the last frame's page view saw it; none before.
  std::optional<float> display_pixels_per_point;
  // The renderers of fit_visible and snapshot, one per document.
  zoom_snap::PageRenderers& page_renderers();

  // --- Settings document -------------------------------------------------------------------------
  std::string persist() const;
  void restore(std::string_view text);
  std::size_t custom_stamp_count() const;

  // The view of the active tab, or null on Home.
  canvas::DocView* active();

 private:
  FolvexApp();
  std::shared_ptr<zoom_snap::PageRenderers> page_renderers_;
  void show_next_prompt();
  void abandon_listing();
  // Opens the file and runs the command in its new tab (after its password, if it asks one).
  void open_then_run(const std::filesystem::path& path, const std::string& command);
};

// The name shown for a file: its last component, or the whole path when it has none.
std::string display_name(const std::filesystem::path& path);
// Reads a file for opening without blocking on special files: a regular file of at most
// max_open_file_bytes, or the reason ("not a regular file", the system's text, …).
std::expected<folvex_cos::bytes::SharedBuffer, std::string> read_document_file(
    const std::filesystem::path& path);
// The same for any limit; without following a link in the last component when asked.
std::expected<folvex_cos::bytes::SharedBuffer, std::string> read_regular_file(
    const std::filesystem::path& path, std::uint64_t limit, bool follow_links);
// A file name to propose for an embedded file: the last component of the document's name,
// control characters removed, "attachment" when nothing is left.
std::string attachment_file_name(std::string_view name);
// The same rule without the stand-in: empty when nothing is left.
std::string plain_file_name(std::string_view name);
// When the stored settings text cannot be read, keeps it beside the store as
// settings-unreadable-<UTC time>.json (owner-only) and returns the warning to log; none when
// the text reads.
std::optional<std::string> keep_unreadable_settings(const std::filesystem::path& store_dir,
                                                    std::string_view text);

}  // namespace folvex_ui

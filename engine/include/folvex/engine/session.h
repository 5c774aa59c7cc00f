#pragma once
// The session of open documents: opening file bytes into records, applying edits with undo and
// redo, refreshing a record after its parsed document changed, saving, crash-recovery snapshots,
// and the render-only settings (layers shown, comments hidden).
// Everything here runs on the thread that owns the session.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/compare/compare.h"
#include "folvex/cos/bytes.h"
#include "folvex/engine/dates.h"
#include "folvex/engine/document.h"
#include "folvex/engine/edit.h"
#include "folvex/engine/field_detection.h"
#include "folvex/engine/links.h"
#include "folvex/engine/neighbours.h"
#include "folvex/engine/new_documents.h"
#include "folvex/engine/ocr.h"
#include "folvex/engine/optimizer.h"
#include "folvex/engine/scope.h"
#include "folvex/js/run.h"
#include "folvex/print/settings.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/sign/pdf.h"

namespace folvex_engine {

// Every stream the engine decodes while opening stops at 1 GiB.
constexpr std::uint64_t open_stream_limit = 1073741824;
// Undo steps kept per document; older ones are dropped, so that memory stays bounded.
constexpr std::size_t max_undo = 100;

// One document for crash recovery to store.
struct RecoverySnapshot {
  std::string name;
  std::optional<std::string> path;
  folvex_cos::bytes::SharedBuffer bytes; // the file with every change so far appended
  DocId id;
  bool encrypted = false;
  // The record's change counter when the snapshot was made; the caller hands it back to
  // autosave_stored once the snapshot is safely stored.
  std::uint64_t changes = 0;
};

namespace js {

// The refusal of a run while JavaScript is turned off.
inline constexpr const char *javascript_off_message =
    "JavaScript is turned off (Preferences ▸ JavaScript)";

} // namespace js

// The makings of a print copy, taken from the session's document on its thread and laid out on
// any thread: a copy of the open document, or the file and password to read it again.
struct PrintJob {
  std::optional<folvex_cos::document::Document> doc; // shares only the object caches
  folvex_cos::bytes::SharedBuffer bytes;              // read again when there is no copy
  std::optional<std::string> password;
  folvex_print::Settings settings;

  // The copy laid out on sheets (as pictures when printing is allowed at low resolution only).
  static std::expected<folvex_cos::bytes::SharedBuffer, EditError> work(PrintJob job);
};

struct Session {
  std::vector<Document> documents;          // in opening order
  std::optional<std::string> date_format;   // absent: "m/d/yyyy"
  std::optional<std::string> date_language; // absent: English
  std::uint64_t last_id = 0;                // the last id handed out
  bool javascript_off = false;
  // Nothing displays this session's documents (a batch run's private session). An edit that
  // leaves every page's geometry alone is then checked by summarising the parsed document
  // again, and its update is joined to the file bytes only when they are asked for
  // (`find_settled`): a large file is not held twice while the edits go on.
  bool unseen = false;
  // The libraries that answer for annotations, content, forms, XFA and signatures.
  std::shared_ptr<const Neighbours> neighbours = unavailable_neighbours();
  // The user's trusted certificates, shared by every open document's record.
  std::shared_ptr<const folvex_sign::pdf::TrustStore> trust =
      std::make_shared<const folvex_sign::pdf::TrustStore>();

  // Replaces the trusted certificates and validates every open document's signatures again.
  void set_trusted_certificates(std::vector<folvex_sign::x509::Certificate> certificates);

  // Opens file bytes into a new record and returns its id. A crash anywhere in the work gives
  // the unreadable-file error "reading it failed unexpectedly ({})" and stores nothing.
  std::expected<DocId, folvex_render::OpenError> open(std::string name,
                                                      std::optional<std::string> path,
                                                      folvex_cos::bytes::SharedBuffer bytes,
                                                      std::optional<std::string> password);
  // Opens as `open` does but returns once the first page can be drawn: the record has its
  // pages (numbered labels; every page with the first page's geometry while the pages are being
  // read), editable document and render pool, and its `pending_summary` is set while the pages,
  // then the rest of the summary (labels, bookmarks, comments, fields, fonts, …) and the content
  // lists are read on "folvex-summary" threads. `take_summaries` takes in what has been read,
  // `settle` waits for all of it; then the record is what `open` would have made. Every other non-const call with the id
  // settles the record first; const queries answer from the record as it stands. An XFA form's
  // layout, data and opening scripts run on a "folvex-xfa-open" thread in the same way; a file
  // whose pages need mending is read whole before this returns.
  std::expected<DocId, folvex_render::OpenError>
  open_first_page(std::string name, std::optional<std::string> path,
                  folvex_cos::bytes::SharedBuffer bytes, std::optional<std::string> password);
  // The same work without the outer crash guard (`first_page`: as open_first_page).
  std::expected<DocId, folvex_render::OpenError>
  open_unguarded(std::string name, std::optional<std::string> path,
                 folvex_cos::bytes::SharedBuffer bytes, std::optional<std::string> password,
                 bool first_page = false);
  // Takes in, without waiting, every summary rest (or the pages before it) that has been read;
  // true when any record changed (its info and content lists are complete once its
  // `pending_summary` is gone).
  bool take_summaries();
  // Whether take_summaries would take anything in now: the rest or the pages of an opening
  // have been read since.
  bool summaries_arrived() const;
  // Waits for the record's summary rest, if any, and takes it in.
  void settle(DocId id);

  // The first record with this id, or null.
  Document *find(DocId id);
  const Document *find(DocId id) const;
  // find, with the record settled: its summary complete and its file bytes up to date.
  Document *find_settled(DocId id);
  // find, with the summary complete but an unseen session's update left apart from the file
  // bytes: for the edits and writes that read only the parsed document.
  Document *find_summarised(DocId id);
  // Removes the record with everything it holds (a summary still being read is waited for). Its
  // render workers are told to stop and end on their own, without waiting for a page being
  // drawn: the result follows those still running, so that the caller knows when the
  // document's memory has all been given up. None for an unknown id.
  std::optional<folvex_render::raster::Retiring> close(DocId id);

  // Rebuilds everything derived from the parsed document; nothing changes on failure.
  // `previous`, when known, is the parsed document the current display bytes were made from.
  std::expected<void, EditError>
  refresh(Document &record, const folvex_cos::document::Document *previous = nullptr);
  // `refresh` after a change of the field tree, which leaves the pages' geometry as the record
  // has it; `listed`, when given, is the fields of the changed document as the edit listed them.
  std::expected<void, EditError> refresh_field_tree(Document &record,
                                                    const folvex_cos::document::Document *previous,
                                                    std::optional<FieldList> listed);
  // Rebuilds what a change of that scope can have altered. `previous` is the parsed document as
  // it was before the change, when known: the page scope follows the change from it. `listed`,
  // when given, is the fields of the changed document as the edit listed them: the field scope
  // takes them instead of asking the neighbours to list the form again.
  std::expected<void, EditError>
  refresh_scoped(Document &record, Scope scope,
                 const folvex_cos::document::Document *previous = nullptr,
                 std::optional<FieldList> listed = std::nullopt);

  // --- Changing a document ------------------------------------------------------------------
  // Checks that the document may be changed so, runs the edit on a copy and makes the copy the
  // document with an undo entry. A refused, failed or crashed edit changes nothing.
  std::expected<void, EditError> apply(DocId id, Edit edit);

  // --- Undo, redo, revert -------------------------------------------------------------------
  // Each returns the label of the change undone or redone.
  std::expected<std::string, EditError> undo(DocId id);
  std::expected<std::string, EditError> redo(DocId id);
  // Goes back to the file as opened or last saved; the undo and redo lists are emptied.
  std::expected<void, EditError> revert(DocId id);
  // Gives a document opened without owner rights the rights of its permissions password: true
  // when the password is the file's owner password (the document's restrictions then no longer
  // apply, and saving or reverting reads the file with it), false when it is not (nothing
  // changes). A document that is not restricted answers true at once.
  std::expected<bool, EditError> grant_owner_rights(DocId id, const std::string &password);
  // Takes the open password of the editor's keys into the record and its render settings.
  void adopt_keys(Document &record);

  // --- Saving --------------------------------------------------------------------------------
  // The bytes to save: an update appended to the file (or the whole file when the object layer
  // needs it); the very bytes the document came from when nothing changed.
  std::expected<folvex_cos::bytes::SharedBuffer, EditError> save_bytes(DocId id);
  // Whether save_bytes writes the whole file (changed security, a pending rewrite, or an index
  // rebuilt from object headers) instead of appending an update, for the caller to tell the user.
  bool save_rewrites_whole_file(DocId id) const;
  // A rewrite of the whole file; refused for signed documents.
  std::expected<folvex_cos::bytes::SharedBuffer, EditError> save_full_bytes(DocId id);
  // An optimisation job on a copy of the document, to be worked on any thread: refused for an
  // unknown, signed or read-only document.
  std::expected<optimizer::OptimizeJob, EditError>
  optimize_job(DocId id, const folvex_optimize::OptimizeOptions &settings,
               std::vector<folvex_redact::sanitize::Hidden> hidden);
  // The job taken and worked at once on this thread, never stopped.
  std::expected<optimizer::OptimizeOutcome, EditError>
  optimized_bytes(DocId id, const folvex_optimize::OptimizeOptions &settings,
                  std::vector<folvex_redact::sanitize::Hidden> hidden);
  // The document signed by incremental update (an empty signing date is filled with now); the
  // record is not changed: the caller saves the bytes and calls mark_saved.
  std::expected<folvex_cos::bytes::SharedBuffer, EditError>
  sign(DocId id, const folvex_sign::pkcs12::DigitalId &identity,
       folvex_sign::pdf::SignOptions options);
  // The whole-file bytes of a new document.
  static std::expected<folvex_cos::bytes::SharedBuffer, EditError>
  write_new(const folvex_cos::document::Document &doc);
  // The saved bytes become the document's new base; on failure nothing of the record changes.
  std::expected<void, EditError> mark_saved(DocId id, folvex_cos::bytes::SharedBuffer saved,
                                            std::optional<std::string> new_path = std::nullopt);
  // The unsaved documents changed since their last stored snapshot. Nothing is marked: the
  // caller confirms each stored one with autosave_stored, and the others are offered again.
  std::vector<RecoverySnapshot> autosave_snapshots() const;
  void autosave_stored(DocId id, std::uint64_t changes);
  // Opens the file as it was at the end of the given revision (counted from 1) as a new
  // document; failures are the text to show.
  std::expected<DocId, std::string> open_revision(DocId id, std::size_t revision);
  // New files from open documents, which stay unchanged.
  std::expected<std::vector<SplitPart>, EditError>
  split(DocId id, const folvex_organize::import::SplitRule &rule);
  std::expected<std::vector<SplitPart>, EditError> split_by_size(DocId id, std::uint64_t limit);
  // The pages at which the document's bookmarks begin, in page order, the first bookmark of each
  // page; empty for an unknown document.
  std::vector<BookmarkSplit> bookmark_splits(DocId id) const;
  std::expected<folvex_cos::bytes::SharedBuffer, EditError>
  extract(DocId id, std::span<const std::size_t> pages);
  // The document laid out on sheets for the printer, as a new file; the document stays as it is.
  std::expected<folvex_cos::bytes::SharedBuffer, EditError>
  print_pdf(DocId id, const folvex_print::Settings &settings) const;
  // The same job taken to be worked on another thread; refused only for an unknown document.
  std::expected<PrintJob, EditError> print_job(DocId id, folvex_print::Settings settings) const;
  // The document's permissions allow printing only at low resolution in this session: its print
  // copy is made of pictures. False for an unknown or read-only document.
  bool prints_low_resolution(DocId id) const;
  // Parts with equal keys come from one file, opened once; passwords go with parts by position.
  static std::expected<folvex_cos::bytes::SharedBuffer, EditError>
  combine_grouped(std::span<const CombinePart> parts, std::span<const std::uint64_t> keys,
                  std::span<const std::optional<std::string>> passwords);
  // The word-level comparison of two open documents.
  std::expected<folvex_compare::Comparison, EditError> compare(DocId old_id, DocId new_id) const;
  // Every comment of the document with its replies as a new text PDF; order 0 by page, 1 by
  // author, 2 by date, 3 by type.
  std::expected<folvex_cos::bytes::SharedBuffer, EditError> summarize_comments(DocId id,
                                                                               std::uint8_t order) const;
  // A text PDF of US Letter pages at 11 points under the title.
  static std::expected<folvex_cos::bytes::SharedBuffer, EditError> text_pdf(std::string_view title,
                                                                            std::string_view text);
  // The report of the comparison as a new PDF.
  std::expected<folvex_cos::bytes::SharedBuffer, EditError> compare_report(DocId old_id,
                                                                           DocId new_id) const;
  // Comments on the new document at every difference, as one undo step; gives their number.
  std::expected<std::size_t, EditError> mark_differences(DocId old_id, DocId new_id);
  // Where the pages the two documents share look different, rendered at dpi (18 to 150).
  std::expected<std::vector<VisualDifference>, EditError> compare_visual(DocId old_id, DocId new_id,
                                                                         float dpi) const;
  // The pages of a file about to be inserted.
  static std::expected<std::size_t, EditError>
  page_count_of(std::string_view name, const folvex_cos::bytes::SharedBuffer &bytes);
  // The file as PDF bytes: a PDF as it is (once it opens), a picture or a text file as a new
  // document. Static: the Combine job calls it on its workers.
  static std::expected<ConvertedFile, EditError>
  convert_to_pdf(std::string_view name, const folvex_cos::bytes::SharedBuffer &bytes);
  // A new PDF of one page per picture, each at its own resolution (the dpi is not used), or
  // at the given one.
  static std::expected<folvex_cos::bytes::SharedBuffer, EditError>
  create_from_images(std::span<const std::pair<std::string, folvex_cos::bytes::SharedBuffer>> files,
                     double dpi);
  static std::expected<folvex_cos::bytes::SharedBuffer, EditError> create_from_images_with_resolution(
      std::span<const std::pair<std::string, folvex_cos::bytes::SharedBuffer>> files,
      std::optional<double> dpi);

  // --- Scripts and form detection -----------------------------------------------------------
  // Runs a console line (no field) or the script of the named push button against snapshots of
  // the document's fields. The field values it changed and the form resets it asked for are
  // applied as one undo step, "Run JavaScript"; the outcome keeps the other requests, what the
  // script said and its error. Refused while JavaScript is turned off, for an unknown document
  // and for one that can't be edited.
  std::expected<folvex_js::Outcome, EditError> run_javascript(DocId id, std::string_view script,
                                                              std::optional<std::string_view> field);
  // What the named text field's keystroke scripts make of one change typed into it, before the
  // value is committed: `value` the text before the change, `change` the typed text replacing
  // its characters from `sel_start` to `sel_end` (counted in UTF-16 units, as scripts count).
  // A field's native number or percent format refuses a change that leaves no number being
  // typed (`folvex_forms::af::typing_fits`). Without a keystroke script, with JavaScript turned
  // off or when the script fails, the change stands; what the script said waits in the
  // document's script output.
  struct Keystroke {
    bool rc = true;      // false: the keystroke is refused
    std::string change;  // the text to put in place of the typed change
  };
  Keystroke keystroke(DocId id, std::string_view field, std::string_view value,
                      std::string_view change, std::uint64_t sel_start, std::uint64_t sel_end);
  // The text fields and check boxes a flat form's pages suggest (empty: every page), in the
  // order of the pages given and in reading order within a page, named apart from the
  // document's fields and each other; none for an unknown document or one that cannot be edited.
  std::vector<FieldProposal> detect_fields(DocId id, std::span<const std::size_t> pages) const;
  // Adds the text fields and check boxes found on the pages (empty: every page) as one edit
  // "Detect form fields"; the names added, none when nothing was found.
  std::expected<std::vector<std::string>, EditError>
  auto_detect_fields(DocId id, std::span<const std::size_t> pages);
  // --- Text recognition (ocr.h) ------------------------------------------------------------
  // A job over the chosen pages (empty: every page; indices past the end dropped, repeats
  // kept); none for an unknown document.
  std::optional<ocr::OcrJob> ocr_job(DocId id, std::span<const std::size_t> pages,
                                     ocr::OcrSettings settings);
  // The pages' words stamped as invisible text, one undo step "Recognize text" (none when no
  // page has a word); the number of words.
  std::expected<std::size_t, EditError> apply_ocr(DocId id, std::span<const ocr::OcrPage> pages);
  // The job taken, run on this thread and applied; failures are the message.
  std::expected<std::vector<ocr::OcrPage>, std::string>
  recognize_text(DocId id, std::span<const std::size_t> pages, ocr::OcrSettings settings);

  // Takes the document's pending script output, leaving an empty one; empty for an unknown id.
  js::JsOutput take_js_output(DocId id);

  // Each answers whether anything changed.
  bool set_layer_visible(DocId id, std::size_t layer, bool on);
  bool set_layer_state(DocId id, std::span<const folvex_render::inspect::LayerStateChange> actions,
                       bool keep_radio_groups);
  bool set_hide_comments(DocId id, bool hide);

  // The web and e-mail addresses printed in the document's pages that no link covers yet, page
  // by page; each page's text is taken under a time limit and a page over it is skipped. An
  // unknown document gives none.
  std::vector<links::FoundUrl> find_urls(DocId id) const;

  // The corners of a photographed sheet on the page, in user space (top-left, top-right,
  // bottom-right, bottom-left as the page shows), proposed for straightening; none when none
  // are found.
  std::optional<std::array<std::array<double, 2>, 4>> detect_camera_corners(DocId id,
                                                                            std::size_t page);

  // Dates, in the session's format and language unless overridden; failures are the message.
  std::expected<void, std::string> set_date_format(std::string_view text);
  std::expected<void, std::string> set_date_language(std::optional<std::string_view> code);
  // Today in local time.
  dates::Day today() const;
  std::expected<std::string, std::string>
  today_text(std::optional<std::string_view> format = std::nullopt,
             std::optional<std::string_view> language = std::nullopt) const;
  // As today_text, refused when the text cannot be written into a PDF's WinAnsi text.
  std::expected<std::string, std::string>
  today_text_for_pdf(std::optional<std::string_view> format = std::nullopt,
                     std::optional<std::string_view> language = std::nullopt) const;
  // The local time as a PDF date with its UTC offset.
  std::string signing_date() const;
  // The by-line of a stamp at the local time now (stamp_by_line_at, sources.h).
  std::string stamp_by_line(std::string_view author) const;
  // Seconds since 1970; 0 when the clock reads earlier.
  static std::uint64_t now_secs();
};

// Test seam: called at the named step of every opening and refresh; a test lets it throw to
// stand for a crash there.
enum class OpenStep : std::uint8_t {
  Parse,     // inside the object layer's parse for editing
  Summarise, // just before the summary is built (opening and full refresh)
  SummaryRest, // on the summary thread of an opening at its first page, before the rest is read
  Pages,       // on the thread that reads every page of an opening at its first page, first
  XfaLayout,   // on the thread of such an opening's XFA form steps (layout, data, scripts), first
};
using OpenHook = void (*)(OpenStep step);
void set_open_hook_for_testing(OpenHook hook);

// Test seam: called inside the crash guard of every edit just before the edit runs; a test lets
// it throw to stand for a crash of the edit.
using EditHook = void (*)();
void set_edit_hook_for_testing(EditHook hook);

} // namespace folvex_engine

#pragma once
// One open document of the session: its identity, the file and display bytes, the summary the
// panels read, the render pool, the editable state with its undo and redo lists, and the lists
// derived from the parsed document.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/cos/bytes.h"
#include "folvex/cos/document.h"
#include "folvex/engine/edit_context.h"
#include "folvex/edit/mark_kind.h"
#include "folvex/edit/objects.h"
#include "folvex/engine/neighbours.h"
#include "folvex/engine/scope.h"
#include "folvex/engine/signature_image.h"
#include "folvex/measure/snap.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/render/raster/render_pool.h"

namespace folvex_compare {
struct Word;
} // namespace folvex_compare

namespace folvex_a11y {
enum class Rule : std::uint8_t;
} // namespace folvex_a11y

namespace folvex_engine {

namespace export_ {
struct ExportSource;
} // namespace export_

namespace detail {
class PendingSummary;
} // namespace detail

struct Edit;

// A document's identity within its session: 1, 2, 3 … in opening order, never reused.
struct DocId {
  std::uint64_t value = 0;
  // "DocId(3)".
  std::string debug_text() const;
  friend auto operator<=>(const DocId &, const DocId &) = default;
};

// The passwords that go with one state of a document.
struct Keys {
  std::optional<std::string> open_password;
  std::optional<std::string> permissions_password;
  bool operator==(const Keys &) const = default;
};

// One step back (or forward): the document as it was, its passwords and the change's scope.
struct UndoEntry {
  std::string label;
  folvex_cos::document::Document doc;
  Keys keys;
  Scope scope = Scope::All;
  std::uint64_t state = 0; // which state of the editor this is (Editor::state)
  // The signatures listed for that state, which go back to the record with it: an edit that
  // took the signature fields away leaves an empty list, and only a record whose list is empty
  // may keep its update apart from the file (an unseen session), so the list must not stay
  // empty when an undo brings the fields back. None when not known.
  std::shared_ptr<const std::vector<SignatureInfo>> signatures;
};

// The editable state of a document the object layer could parse.
struct Editor {
  folvex_cos::document::Document doc;
  std::vector<UndoEntry> undo; // oldest first
  std::vector<UndoEntry> redo;
  Keys keys;
  // Each edit makes a new state; undo and redo carry the states with the documents, so that
  // going back to the saved state is known as such.
  std::uint64_t state = 0;
  std::uint64_t saved_state = 0; // the state the file as opened or last saved holds
  std::uint64_t last_state = 0;  // the last state handed out
  // The file as opened or last saved, which Revert reads again: undo and redo move `doc` to
  // states whose own base may be an older file.
  folvex_cos::bytes::SharedBuffer saved_bytes;
  Keys saved_keys; // the passwords that file was written with
};

// How a document is protected, for the document properties.
struct SecuritySummary {
  std::string
      method; // "RC4, 40-bit", "RC4, 128-bit", "AES, 128-bit", "AES, 256-bit", "Attachments only"
  std::int32_t permissions = -1; // the P value
  // Full rights: the settings are unchanged in this session and the owner password opened it.
  bool full_rights = false;
  bool owner = false;           // the same value as full_rights
  bool changed_unsaved = false; // security settings changed in this session, not yet saved
  bool operator==(const SecuritySummary &) const = default;
};

// A page's MediaBox, CropBox, BleedBox, TrimBox and ArtBox (x0, y0, x1, y1), each resolved to
// its default when the page has none.
using PageBoxSet = std::array<std::array<double, 4>, 5>;

// One placed image written out as a file of its own.
struct ImageFile {
  folvex_cos::bytes::SharedBuffer bytes;
  std::string extension;  // "png" or "jpg"
};

constexpr std::size_t max_warnings = 50; // the user reads them; more is noise

struct Document {
  std::string name;
  std::optional<std::string> path; // absent for documents never saved
  folvex_cos::bytes::SharedBuffer bytes;
  folvex_cos::bytes::SharedBuffer display_bytes; // what the render pool draws
  // In an unseen session, the update of the edits not yet joined to the file they follow (the
  // editor's): `bytes`, the display bytes, the pool and the signatures then lag behind the
  // editor's document until `Session::find_settled` joins them. None otherwise.
  struct Unjoined {
    folvex_cos::bytes::SharedBuffer file;
    folvex_cos::bytes::SharedBuffer update;
  };
  std::optional<Unjoined> unjoined;
  folvex_render::inspect::DocInfo info;
  folvex_render::raster::RenderPool pool;
  std::optional<std::string> password;
  std::optional<std::string> read_only_reason; // present exactly when editor is absent
  std::shared_ptr<const std::vector<FormField>> fields =
      std::make_shared<const std::vector<FormField>>();
  std::vector<folvex_edit::MarkKind> marks;
  std::vector<AddedItem> added;
  std::vector<LinkItem> links;
  std::shared_ptr<const std::vector<SignatureInfo>> signatures =
      std::make_shared<const std::vector<SignatureInfo>>();
  std::optional<Editor> editor;
  // The objects the last summary read from the edited document, which the next summary of an
  // edited copy takes over where the edit left them alone; none before the first edit.
  folvex_render::inspect::KeptObjects summary_objects;
  // The form library's listing behind `fields`, which the next change of the document in the
  // same state starts from instead of reading every field again; none when it was not kept.
  std::shared_ptr<folvex_forms::ListingMemo> field_memo;
  // The objects of the page the last edit read to check itself (a group move), which the first
  // look at that page after the edit takes instead of reading the page again; they hold only
  // while `changes` is still theirs.
  std::shared_ptr<const KeptObjects> kept_objects;
  folvex_render::raster::RenderConfig render;
  std::optional<XfaReport> xfa_report;
  // The XFA template when it holds scripts; none after one ran too long (scripts are then off
  // for this document until it is reopened).
  std::shared_ptr<const folvex_xfa::model::Template> xfa_template;
  std::vector<std::string> warnings; // at most max_warnings, no repeats
  // The notes of the last write of the fields into the XFA datasets (none: all was written).
  std::vector<std::string> xfa_notes;
  // What scripts said while the engine worked on the document, until the interface takes it.
  js::JsOutput pending_js;
  // The errors of document-level scripts already told: they run again before every script and
  // fail again the same way, so each is told once.
  std::vector<std::string> doc_script_errors;
  // Set while the rest of the summary and the content lists of an opening that returned at its
  // first page are being read (Session::open_first_page); the session takes them in.
  std::shared_ptr<detail::PendingSummary> pending_summary;

  DocId id;
  std::uint64_t changes = 0; // grows with every change of what the document shows
  std::uint64_t autosaved_changes = 0;
  bool unsaved = false;
  // A revision 5 or 6 file with an empty owner password opened without one: the page
  // interpreter reads every version of the bytes with the empty password added as a user
  // password (its summary and display bytes), while `bytes` stays as the file has it.
  bool empty_owner_view = false;
  // The display bytes are not the file bytes: they carry generated appearances (or the empty
  // password added for the interpreter), which later page edits keep by appending to them.
  bool display_appended = false;
  // The user's trusted certificates (the session's, shared) and this document's cache of signed
  // digests and revisions, which spares the next validation rehashing the signed bytes.
  std::shared_ptr<const folvex_sign::pdf::TrustStore> trust =
      std::make_shared<const folvex_sign::pdf::TrustStore>();
  std::shared_ptr<folvex_sign::pdf::DigestCache> digests =
      std::make_shared<folvex_sign::pdf::DigestCache>();

  // The object layer's repair notes, in order, then those of objects read since; empty for a
  // read-only document.
  std::vector<std::string> repair_log() const;
  // Absent for a read-only or unencrypted document.
  std::optional<SecuritySummary> security_summary() const;
  // Every page's five boxes in page order; empty for a read-only document or when the pages
  // cannot be read.
  std::vector<PageBoxSet> page_boxes() const;
  // What an export job needs to render the pages on its own thread (export.h).
  export_::ExportSource export_source() const;

  // --- Queries (queries.cpp) -------------------------------------------------------------------
  // Comments of the summary whose subtype is exactly "Redact".
  std::size_t redaction_marks() const;
  // The user-space offset of a selection dragged by (dx, dy) view units on the page.
  std::expected<std::array<float, 2>, std::string> object_move_offset(std::size_t page, float dx,
                                                                      float dy) const;
  // The page's paragraphs as the content editor numbers them; empty without a parsed document
  // or when the page cannot be read.
  std::vector<folvex_edit::text::TextBlock> text_blocks(std::size_t page) const;
  // Every word of the document in page order (page_words.h); a page whose text cannot be read
  // within words_page_limit adds none.
  std::vector<folvex_compare::Word> words() const;

  // --- Accessibility fixes (queries_a11y.cpp) -------------------------------------------------
  // The edit that fixes the rule (the language, the title with its display, the tab order), or
  // why there is none ("give the document language (for example en-US)", "\"{rule}\" has no
  // automatic fix"). `text` is the language or the title the user gave.
  std::expected<Edit, std::string> accessibility_fix(folvex_a11y::Rule rule,
                                                     std::optional<std::string> text) const;

  // --- Page images as files (queries_images.cpp) ----------------------------------------------
  // Placed image `image` of the page (both from 0) as a file: its bytes and extension, or the
  // reason it cannot be given ("page {} has no image {}", "the image has no object", the grouped
  // artwork text, or why the extractor could not write the picture).
  std::expected<std::optional<ImageFile>, std::string> page_image_file(std::size_t page,
                                                                       std::size_t image) const;

  // --- Picture signatures (signature_preview.cpp) --------------------------------------------
  // The picture of a placed signature or initials stamp with the document written without it;
  // none when the comment is no picture signature. Errors: "the document can't be read", "the
  // signature image is damaged", the picture checks' messages, or the libraries' texts.
  std::expected<std::optional<signature_image::ImageSignaturePreview>, std::string>
  image_signature_preview(std::size_t page, std::size_t index) const;

  // --- Group selection (queries_objects.cpp) -------------------------------------------------
  // The page's objects that can be moved together; without a parsed document "the document
  // can't be read", else the content library's text.
  std::expected<std::vector<folvex_edit::objects::EditableObject>, std::string>
  editable_objects(std::size_t page) const;

  // --- Measurement queries (queries_measure.cpp) ----------------------------------------------
  // Each fails with "the document can't be read" without a parsed document, else with the
  // measurement library's message.
  // The snapping geometry of the page.
  std::expected<folvex_measure::snap::Geometry, std::string> measurement_paths(std::size_t page) const;
  // The scale in force at a user-space point of the page.
  std::expected<folvex_measure::Scale, std::string>
  measurement_scale(std::size_t page, folvex_measure::Point point) const;
  // A point of the displayed page (from its top-left corner, y down) in user space, and back.
  std::expected<folvex_measure::Point, std::string>
  measurement_to_user(std::size_t page, folvex_measure::Point point) const;
  std::expected<folvex_measure::Point, std::string>
  measurement_to_view(std::size_t page, folvex_measure::Point point) const;
};

// How long words() waits for the text of one page.
constexpr std::chrono::seconds words_page_limit{20};
// Test seam: the limit of words(); zero restores words_page_limit.
void set_words_limit_for_testing(std::chrono::nanoseconds limit);

// Appends each new note that is not in the list yet while the list holds fewer than
// max_warnings.
void note_warnings(std::vector<std::string> &list, std::span<const std::string> notes);

// A whole file to render elsewhere: a parsed document's copy with generated appearance streams
// for every page, written as an incremental update, or else the file bytes themselves (shared).
// A session's records render their file bytes and get the appearances page by page instead
// (RenderConfig::page_updates).
folvex_cos::bytes::SharedBuffer display_bytes(const Neighbours &neighbours,
                                              const folvex_cos::document::Document *doc,
                                              const folvex_cos::bytes::SharedBuffer &bytes);

// Render workers of every pool: the processors online clamped to 2 … 8, minus one; 3 when the
// count cannot be read (online <= 0).
std::size_t worker_count_for(long online);
std::size_t render_worker_count();

// A new pool over the display bytes with the record's render settings, always on workers.
folvex_render::raster::RenderPool make_pool(const folvex_cos::bytes::SharedBuffer &display,
                                            const folvex_render::raster::RenderConfig &render);

// Takes the summary's layer states into the render settings and replaces the render pool.
void use_layer_choices(Document &record);

} // namespace folvex_engine

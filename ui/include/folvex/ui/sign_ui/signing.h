#pragma once
// Signing with a digital ID: the sign dialog's state, the signing options it makes, the name
// proposed for the signed copy, and the worker that opens and creates ID files off the UI
// thread (their key derivations take seconds).
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "folvex/sign/pdf.h"
#include "folvex/sign/pkcs12.h"
#include "folvex/ui/sign_ui/digital_id.h"

namespace folvex_engine {
struct Document;
}

namespace folvex_ui::sign_ui {

// The certification levels the dialog offers.
constexpr std::uint8_t level_no_changes = 1;
constexpr std::uint8_t level_form_fill = 2;
constexpr std::uint8_t level_annotations = 3;

// Why the document refuses a signing before it starts, as a sentence: a certification that
// allows no changes, or the security settings (a new field needs changing and annotating, an
// existing field filling or annotating, a certification changing); none when both allow it.
std::optional<std::string> signing_refusal(const folvex_engine::Document& record, bool new_field,
                                           bool certify);

// The ID worker's niceness: its key derivations give the processor up to the window's frames.
constexpr int id_worker_niceness = 10;

// What the dialog waits for while its worker runs.
enum class IdWork : std::uint8_t { None, Signing, Importing, Creating };

// The open sign dialog.
struct SignDraft {
  std::optional<std::array<double, 4>> placement;  // user space of the page; none: invisible
  std::optional<std::size_t> selected;
  std::string password, reason, location;
  NewIdDraft new_id;
  std::optional<std::string> field_name;
  std::optional<std::string> error;  // shown in red; empty: nothing shown
  std::size_t page_index = 0;
  std::optional<std::uint8_t> certify;
  bool show_name = true, show_date = true, show_reason = false, show_location = false;
  bool show_distinguished_name = false, show_labels = true;
  std::uint8_t step = 0;  // 0 choose, 1 configure, 2 sign as
  // Which opening of the dialog this is: a worker's answer for an earlier one is dropped.
  std::uint64_t opening = 0;
  IdWork waiting = IdWork::None;
  std::uint64_t doc = 0;  // the document "Sign" was pressed for (its id's value)
};

// The draft of a new opening: the first usable entry selected, the list page unless the list
// is empty.
SignDraft new_sign_draft(std::span<const DigitalIdEntry> ids, std::size_t page,
                         std::optional<std::array<double, 4>> placement,
                         std::optional<std::string> field, std::optional<std::uint8_t> certify,
                         std::uint64_t opening);
// The signing options the dialog's choices give.
folvex_sign::pdf::SignOptions sign_options(const SignDraft& draft);
// White space trimmed at both ends; none when nothing is left.
std::optional<std::string> trimmed_or_none(std::string_view text);
// "{}_signed.pdf" of the document's name with trailing ".pdf", then ".PDF", removed.
std::string suggested_signed_name(std::string_view document_name);
// The usable entry at `selected`, if any.
const DigitalIdEntry* usable_selection(std::span<const DigitalIdEntry> ids,
                                       std::optional<std::size_t> selected);
// The label of a certification level in the permission list.
std::string_view level_label(std::uint8_t level);

// A worker's answer: the opening it belongs to and what it made.
struct IdAnswer {
  std::uint64_t opening = 0;
  IdWork work = IdWork::None;
  std::string path;  // the ID file's path as text
  std::expected<folvex_sign::pkcs12::DigitalId, std::string> id = std::unexpected(std::string());
  std::expected<CreatedId, std::string> created = std::unexpected(std::string());
};

// One "folvex-digital-id" thread at a time does the slow work of an ID; the UI thread takes the
// answer without waiting, through no lock the worker could hold. start and take are called from
// one thread, the window's. The destructor waits for a running job.
class IdWorker {
 public:
  explicit IdWorker(std::function<void()> wake);
  ~IdWorker();
  IdWorker(const IdWorker&) = delete;
  IdWorker& operator=(const IdWorker&) = delete;

  // Starts the job for a dialog opening unless one runs, or no thread can be had (false then);
  // its answer carries the opening and the kind of work, also when the job failed unexpectedly.
  // An answer not taken when the next job starts is still taken, before the new one; of two
  // such the older is dropped.
  bool start(std::uint64_t opening, IdWork work, std::function<IdAnswer()> job);
  bool busy() const;
  std::optional<IdAnswer> take();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::optional<IdAnswer> unread_;  // the last job's answer, moved aside when the next started
  std::thread thread_;
};

}  // namespace folvex_ui::sign_ui

#pragma once
// Text recognition from the window: the Recognize Text dialog's values, the shared records of the
// document job ("folvex-ocr") and of the batch over files ("folvex-ocr-files"), the texts their
// polls show, the batch's worker and the dialog's body.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "folvex/engine/ocr.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/base/job_record.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::ocr_ui {

enum class OcrPageChoice : std::uint8_t { All = 0, Current = 1, Range = 2 };

// The dialog's values, kept for the whole run (never stored): the batch uses their language and
// resolution too.
struct OcrDraft {
  std::string language = "en";
  OcrPageChoice pages = OcrPageChoice::All;
  std::uint64_t from = 1, to = 1;  // counted from 1, inclusive
  std::uint32_t dpi = 300;
};

// The document job's outcome: pending, the pages it visited, or the failure text.
using OcrOutcome =
    std::variant<std::monostate, std::vector<folvex_engine::ocr::OcrPage>, std::string>;
// Shared by the UI thread and "folvex-ocr" behind one JobRecord.
struct OcrProgress {
  OcrOutcome result;  // stored once by the worker, taken out by the poll
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};
using OcrRecord = JobRecord<OcrProgress>;

// Shared by the UI thread and "folvex-ocr-files" behind one JobRecord.
struct BatchProgress {
  std::optional<std::string> summary;  // the final message
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};
using BatchRecord = JobRecord<BatchProgress>;

// 0-based pages of the document job: empty for every page, the current one, or from..to.
std::vector<std::size_t> page_list(const OcrDraft& draft, std::size_t current_page);
// What a job carries: the language, the resolution, and pages with text skipped.
folvex_engine::ocr::OcrSettings settings_of(const OcrDraft& draft);
// Keeps from and to in 1..page_count (page_count taken as at least 1), for a range kept from a
// longer document; a range that runs backwards stays as it is, to be refused.
void clamp_range(OcrDraft& draft, std::size_t page_count);

// "Recognizing text… page {d} of {t}" (or "file"), with t = max(total, 1), d = min(done + 1, t).
std::string page_progress(std::uint64_t done, std::uint64_t total);
std::string file_progress(std::uint64_t done, std::uint64_t total);
// The document job's end: "Recognized {n} words on {pages}", then the pages that already had
// text and those that could not be recognised (with the first one's note).
std::string document_summary(std::span<const folvex_engine::ocr::OcrPage> pages, std::size_t words);
// The batch's end: "Recognized {w} words in {n} files", then "; failed: …".
std::string batch_summary(std::size_t written, std::uint64_t words,
                          std::span<const std::string> failures);

// What the batch's worker is given. Each file is read by the worker in its turn.
struct BatchJob {
  std::vector<std::filesystem::path> inputs;
  folvex_engine::ocr::OcrSettings settings;
  std::filesystem::path folder;
  i18n::Lang language;
  std::shared_ptr<BatchRecord> progress;
};
// The worker's body: every file recognised and written beside the others in the folder under its
// own name or the first free numbered one; the summary stored at the end.
void run_batch(BatchJob job);

// The dialog's body: `start` for "Recognize text", `close` for either button.
struct BodyPressed {
  bool start = false;
  bool close = false;
};
BodyPressed body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                 OcrDraft& draft, std::size_t page_count, bool models_available);
// Whether the model files are found now (looked up again on every call).
bool models_available();

}  // namespace folvex_ui::ocr_ui

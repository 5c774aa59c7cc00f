#pragma once
// Export of page images, text and embedded images into a folder: the dialog's values, the job
// "folvex-export" works from, its shared progress, the file names and the final texts.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/engine/export.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/app/app_types.h"
#include "folvex/ui/base/job_record.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/marks_ui/page_range.h"

namespace folvex_ui::export_ui {

// A page image's encoding; `quality` is JPEG's only (10 to 100).
struct ImageFormat {
  std::uint8_t kind = 0;  // 0 PNG, 1 JPEG, 2 TIFF
  std::uint8_t quality = 85;
  bool operator==(const ImageFormat&) const = default;
};
std::string_view format_label(const ImageFormat& format);
std::string_view format_extension(const ImageFormat& format);

// The dialog's values, shared by the three kinds and kept for the whole run.
struct ExportDraft {
  double dpi = 150;
  marks_ui::PageRange pages;
  std::uint32_t min_image_px = 0;  // 0: no limit
  ImageFormat format;
};

// Shared by the UI thread and the job behind one JobRecord.
struct ExportProgress {
  std::size_t done = 0;
  std::size_t total = 0;
  std::optional<std::string> message;  // the final text
};
using ProgressRecord = JobRecord<ExportProgress>;

struct ExportJob {
  folvex_engine::export_::ExportSource source;
  std::string base_name;
  std::filesystem::path folder;
  std::string folder_text;  // shown in the final message
  ExportKind kind = ExportKind::Image;
  std::vector<std::size_t> pages;  // from 0
  double dpi = 150;
  ImageFormat format;
  std::uint32_t min_image_px = 0;
  std::shared_ptr<ProgressRecord> progress;
  i18n::Lang language;  // of the thread that started it: the messages are in it
};

// The base name of the files: the document's name without every trailing ".pdf", then ".PDF",
// kept to its last path component without control characters; "document" when nothing is left.
std::string base_name(std::string_view document_name);
// "{base}_page_{n}.{ext}" (n from 1), "{base}.txt", "{base}_Page_{n}_Image_{:04}.{ext}".
std::string page_image_name(std::string_view base, std::size_t page, std::string_view ext);
std::string text_name(std::string_view base);
std::string image_name(std::string_view base, std::size_t page, std::size_t number,
                       std::string_view ext);

// Pages drawn below the asked resolution, from their sizes in points: how many and the smallest
// resolution they got, rounded down; none when every page got it.
struct ResolutionNote {
  std::size_t pages = 0;
  std::uint64_t dpi = 0;
};
std::optional<ResolutionNote> resolution_note(double dpi,
                                              std::span<const std::pair<float, float>> sizes);

// Writes the bytes into the folder under the name, or the first free "name (2).ext",
// "name (3).ext", …, never replacing a file; the name written, or "{name}: {error}".
std::expected<std::string, std::string> write_new_file(const std::filesystem::path& folder,
                                                       std::string_view name,
                                                       std::span<const std::uint8_t> bytes);

// The job body, on "folvex-export": writes the files and stores the final message.
void run(ExportJob job);

// The dialog's body over the document's page count; `confirm` when Export was pressed.
struct BodyPressed {
  bool confirm = false;
  bool close = false;
};
BodyPressed body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                 ExportKind kind, ExportDraft& draft, std::size_t page_count);

}  // namespace folvex_ui::export_ui

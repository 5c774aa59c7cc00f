// The export job on "folvex-export": page images, the text or the pages' images written into the
// chosen folder under names that never replace a file, progress per page and one final message.
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "folvex/platform/thread_name.h"
#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/editing/editing.h"
#include "folvex/ui/export_ui/export_ui.h"
#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::export_ui {

namespace {

// The page renderer's limits, which a page image can never exceed.
constexpr double max_side_px = 8192;
// 8192 squared is about 67.1 million, so for a nearly square page this limit is met before the one
// on the side.
constexpr double max_area_px = 64'000'000;
// Names tried for one file before the export gives up on it.
constexpr int max_name_tries = 10000;

// Puts the number before the last extension: "plan.png" with 2 gives "plan (2).png". A name with
// no dot, or with its last dot in front as in ".plan", gets the number at the end.
std::string numbered(std::string_view name, int n) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return fmt::format("{} ({})", name, n);
  return fmt::format("{} ({}){}", name.substr(0, dot), n, name.substr(dot));
}

// Both counts change within one call of with, and poll_export reads them together in the same way.
void report(ProgressRecord& progress, std::size_t done, std::size_t total) {
  progress.with([&](ExportProgress& p) {
    p.done = done;
    p.total = total;
  });
}

// Failures become ordinary message text here, so the three export functions return a string in
// either case and run needs no separate path for errors.
std::string stopped(std::string_view e) {
  return i18n::fmt(i18n::t("Export stopped: {e}"), {{"e", e}});
}

std::string count_text(std::size_t n, std::string_view one, std::string_view many) {
  return n == 1 ? std::string(i18n::t(one)) : i18n::fmt(i18n::t(many), {{"n", fmt::format("{}", n)}});
}

// Writes one file per page and stops at the first failure; files already written stay in the
// folder.
std::string page_images(ExportJob& job) {
  folvex_engine::export_::Exporter exporter(job.source);
  const std::string_view ext = format_extension(job.format);
  for (std::size_t i = 0; i < job.pages.size(); ++i) {
    // Reported before the page is drawn, so the count is of finished pages: 0 during the first
    // one.
    report(*job.progress, i, job.pages.size());
    // Page numbers in the job start at zero, and the file name adds one.
    const std::size_t page = job.pages[i];
    auto bytes = exporter.image(page, job.format.kind, job.format.quality, job.dpi);
    if (!bytes) return stopped(bytes.error());
    auto written = write_new_file(job.folder, page_image_name(job.base_name, page + 1, ext), *bytes);
    if (!written) return stopped(written.error());
  }
  std::string message = count_text(job.pages.size(), "Exported 1 image", "Exported {n} images");
  std::vector<std::pair<float, float>> sizes;
  // A page without a recorded size is left out of the note on resolution, but it was still
  // exported.
  for (const std::size_t page : job.pages)
    if (page < job.source.page_sizes.size()) sizes.push_back(job.source.page_sizes[page]);
  if (const auto note = resolution_note(job.dpi, sizes))
    message += i18n::fmt(i18n::t(" ({n} at {dpi} dpi, the largest size they can be drawn at)"),
                         {{"n", fmt::format("{}", note->pages)}, {"dpi", fmt::format("{}", note->dpi)}});
  return message;
}

// All pages go into one file. Their text comes from a single call, so the count stays at 0 until
// the final message.
std::string text_file(ExportJob& job) {
  folvex_engine::export_::Exporter exporter(job.source);
  report(*job.progress, 0, job.pages.size());
  const std::vector<std::uint64_t> pages(job.pages.begin(), job.pages.end());
  auto text = exporter.text_of(pages);
  if (!text) return stopped(text.error());
  // A view of the text's own memory, without a copy; the text outlives the write.
  const auto* data = reinterpret_cast<const std::uint8_t*>(text->data());
  auto written = write_new_file(job.folder, text_name(job.base_name), {data, text->size()});
  if (!written) return stopped(written.error());
  return count_text(job.pages.size(), "Exported the text of 1 page",
                    "Exported the text of {n} pages");
}

// The number runs through the whole export and does not restart on a new page, so its last value
// is also the count of files written.
std::string all_images(ExportJob& job) {
  report(*job.progress, 0, job.pages.size());
  folvex_engine::export_::Exporter exporter(job.source);
  auto found = exporter.extract_images(job.pages, job.min_image_px);
  if (!found) return stopped(found.error());
  std::size_t number = 0;
  for (const auto& image : found->images) {
    ++number;
    auto written = write_new_file(
        job.folder, image_name(job.base_name, image.page + 1, number, image.file.extension),
        image.file.bytes);
    if (!written) return stopped(written.error());
  }
  std::string message = count_text(number, "Exported 1 image", "Exported {n} images");
  // An image that could not be extracted does not stop the export, unlike a failed write. The
  // message gives the number of failures and quotes the first.
  if (!found->failures.empty())
    message += i18n::fmt(i18n::t(" ({s} not exported: {first})"),
                         {{"s", fmt::format("{}", found->failures.size())},
                          {"first", found->failures.front().message}});
  return message;
}

}  // namespace

std::string_view format_label(const ImageFormat& format) {
  return format.kind == 1 ? "JPEG" : format.kind == 2 ? "TIFF" : "PNG";
}

std::string_view format_extension(const ImageFormat& format) {
  return format.kind == 1 ? "jpg" : format.kind == 2 ? "tif" : "png";
}

// A document name that leaves nothing usable becomes "document", so the names built on it never
// begin with an empty base.
std::string base_name(std::string_view document_name) {
  std::string name = plain_file_name(dialogs::export_base_name(document_name));
  return name.empty() ? std::string("document") : name;
}

std::string page_image_name(std::string_view base, std::size_t page, std::string_view ext) {
  return fmt::format("{}_page_{}.{}", base, page, ext);
}

std::string text_name(std::string_view base) { return fmt::format("{}.txt", base); }

// The number is padded to four digits so that files of one page sort in order:
// "plan_Page_3_Image_0007.jpg". Beyond 9999 it simply grows longer.
std::string image_name(std::string_view base, std::size_t page, std::size_t number,
                       std::string_view ext) {
  return fmt::format("{}_Page_{}_Image_{:04}.{}", base, page, number, ext);
}

// Counts the pages that cannot be drawn at the wanted resolution and gives the lowest one used
// among them. Sizes are in units of 1/72 inch. For a 1000 by 4096 page at 300 dpi the scales are
// 4.17 as wanted, 2 by side and about 3.95 by area; the least, 2, gives 144 dpi, so the page is
// counted.
std::optional<ResolutionNote> resolution_note(double dpi,
                                              std::span<const std::pair<float, float>> sizes) {
  const double r = std::clamp(dpi, folvex_engine::export_::min_export_dpi,
                              folvex_engine::export_::max_export_dpi);
  ResolutionNote note;
  double smallest = r;
  for (const auto& [width, height] : sizes) {
    // Sides under 1 count as 1, which keeps the divisions below away from zero.
    const double w = std::max(1.0, double(width)), h = std::max(1.0, double(height));
    const double limit =
        72 * std::min({r / 72, max_side_px / std::max(w, h), std::sqrt(max_area_px / (w * h))});
    // The half dpi of slack keeps rounding in the division by 72 from counting a page that is
    // drawn as asked.
    if (r - 0.5 > limit) {
      ++note.pages;
      smallest = std::min(smallest, limit);
    }
  }
  if (note.pages == 0) return std::nullopt;
  // Rounded down, so the message does not promise more than the page got.
  note.dpi = static_cast<std::uint64_t>(std::floor(smallest));
  return note;
}

// Returns the name really used, which may carry a number: the name as given is tried first, then
// "(2)" and so on up to "(10000)".
std::expected<std::string, std::string> write_new_file(const std::filesystem::path& folder,
                                                       std::string_view name,
                                                       std::span<const std::uint8_t> bytes) {
  for (int n = 1; n <= max_name_tries; ++n) {
    const std::string candidate = n == 1 ? std::string(name) : numbered(name, n);
    const std::filesystem::path target = folder / candidate;
    // Claimed first: the name is ours before anything is written, so no file is replaced.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      // Just a taken name is worth another try. Other errors, such as a folder that may not be
      // written to, would meet the next name as well and end the export.
      if (errno == EEXIST) continue;
      return std::unexpected(fmt::format("{}: {}", candidate, std::strerror(errno)));
    }
    ::close(fd);
    // The writer's target is the empty file just claimed, so what it replaces is our own.
    auto written = editing::write_atomically(target.string(), bytes);
    // The claim is removed again, so that a failed write does not leave an empty file behind.
    if (!written) {
      ::unlink(target.c_str());
      return std::unexpected(fmt::format("{}: {}", candidate, written.error().text));
    }
    return candidate;
  }
  return std::unexpected(fmt::format("{}: {}", name, std::strerror(EEXIST)));
}

// Runs on a detached thread, so it owns its job by value and shares just the progress record with
// the interface. No exception may leave it, as that would end the whole program.
void run(ExportJob job) {
  try {
    folvex_platform::thread_name::set("folvex-export");
    // Must precede any translated text made here; start_export copied the language from the
    // interface's side.
    i18n::CURRENT = job.language;
    std::string message;
    // The inner try turns a standard exception into the final message. Others, and failures while
    // that message is built or stored, reach the outer one.
    try {
      message = job.kind == ExportKind::Text        ? text_file(job)
                : job.kind == ExportKind::AllImages ? all_images(job)
                                                    : page_images(job);
    } catch (const std::exception& e) {
      message = stopped(e.what());
    }
    message = i18n::fmt(i18n::t("{msg} to {dir}"), {{"msg", message}, {"dir", job.folder_text}});
    job.progress->with([&](ExportProgress& p) {
      // Setting the message is what ends the export for poll_export, which looks at it before the
      // counts. So raising done to the total does no harm even when the export stopped early.
      p.done = std::max(p.done, p.total);
      p.message = std::move(message);
    });
  } catch (...) {
    // A poisoned record: the final message is dropped and the poll gives the export up.
  }
}

}  // namespace folvex_ui::export_ui

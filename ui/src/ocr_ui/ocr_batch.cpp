// The batch over files on "folvex-ocr-files": each chosen file read in its turn, opened in a
// private session, recognised on every page, saved as an incremental update and written beside
// the others under its own name or the first free numbered one, so an input is never replaced.
#include <fmt/format.h>

#include <exception>

#include "folvex/engine/session.h"
#include "folvex/platform/files.h"
#include "folvex/platform/thread_name.h"
#include "folvex/ui/app.h"
#include "folvex/ui/files/names.h"
#include "folvex/ui/ocr_ui/ocr_ui.h"

namespace folvex_ui::ocr_ui {

namespace {

namespace ocr = folvex_engine::ocr;

struct Tallies {
  std::size_t written = 0;
  std::uint64_t words = 0;
  std::vector<std::string> failures;
};

// One file recognised: its output bytes and the words added, or the failure text. Pages that
// could not be recognised go to `page_failures` as "page {p}: {e}"; the file is still written.
std::expected<std::pair<folvex_cos::bytes::SharedBuffer, std::size_t>, std::string> recognize_file(
    const ocr::OcrSettings& settings, const std::string& name, folvex_cos::bytes::SharedBuffer bytes, const folvex_ocr::Ocr& engine,
    std::vector<std::string>& page_failures) {
  folvex_engine::Session session;
  auto opened = session.open(name, std::nullopt, bytes, std::nullopt);
  if (!opened) return std::unexpected(opened.error().message());
  const folvex_engine::Document* record = session.find(*opened);
  if (record && record->read_only_reason) return std::unexpected(*record->read_only_reason);
  std::optional<ocr::OcrJob> job = session.ocr_job(*opened, {}, settings);
  if (!job) return std::unexpected(std::string("the document could not be read"));
  const std::vector<ocr::OcrPage> pages = job->run(engine, [](std::size_t, std::size_t) { return true; });
  for (const auto& page : pages)
    if (page.note && !page.had_text)
      page_failures.push_back(fmt::format("page {}: {}", page.page + 1, *page.note));
  auto words = session.apply_ocr(*opened, pages);
  if (!words) return std::unexpected(words.error().message());
  if (*words == 0) return std::pair{std::move(bytes), std::size_t{0}};
  auto saved = session.save_bytes(*opened);
  if (!saved) return std::unexpected(saved.error().message());
  return std::pair{std::move(*saved), *words};
}

void one_file(const BatchJob& job, const std::filesystem::path& path, const folvex_ocr::Ocr& engine,
              Tallies& tallies) {
  const std::string name = files::chosen_name(path.filename().native());
  const auto fail = [&](std::string_view e) { tallies.failures.push_back(fmt::format("{}: {}", name, e)); };
  // Read here, in its turn, so that only the file being worked on is held in memory.
  auto bytes = read_regular_file(path, max_open_file_bytes, true);
  if (!bytes) return fail(bytes.error());
  std::vector<std::string> page_failures;
  auto result = recognize_file(job.settings, name, *bytes, engine, page_failures);
  if (!result) return fail(result.error());
  const auto& [out, words] = *result;
  const std::span<const std::uint8_t> piece(out->data(), out->size());
  auto written = folvex_platform::files::write_new_file(job.folder.string(), name, std::span(&piece, 1));
  if (!written) return fail(written.error().text);
  ++tallies.written;
  tallies.words += words;
  for (const auto& line : page_failures) fail(line);
}

}  // namespace

void run_batch(BatchJob job) {
  try {
    folvex_platform::thread_name::set("folvex-ocr-files");
    i18n::CURRENT = job.language;
    Tallies tallies;
    try {
      auto engine = ocr::engine();
      if (!engine) {
        tallies.failures.push_back(engine.error());
      } else {
        for (std::size_t i = 0; i < job.inputs.size(); ++i) {
          job.progress->with([&](BatchProgress& p) { p.done = i; });
          one_file(job, job.inputs[i], **engine, tallies);
        }
      }
    } catch (const std::exception& e) {
      // The summary is still stored: a worker that threw never leaves the batch running.
      tallies.failures.push_back(e.what());
    } catch (...) {
      tallies.failures.push_back("text recognition failed unexpectedly");
    }
    std::string summary = batch_summary(tallies.written, tallies.words, tallies.failures);
    job.progress->with([&](BatchProgress& p) {
      p.done = p.total;
      p.summary = std::move(summary);
    });
  } catch (...) {
    // A poisoned record: the summary is dropped and the poll gives the batch up.
  }
}

}  // namespace folvex_ui::ocr_ui

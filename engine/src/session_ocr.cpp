// Text recognition in the session: jobs taken from a document, their results stamped as one
// undoable change, and both in one call for the action steps.
#include "folvex/engine/session.h"

namespace folvex_engine {

// Carries text recognition from a document to its stamped result: ocr_job gathers what a run
// needs, apply_ocr turns the recognized words into a single edit, and recognize_text does both
// with the run between them. The job holds its own page list, settings and password, and the page
// choice is settled before it runs.
std::optional<ocr::OcrJob> Session::ocr_job(DocId id, std::span<const std::size_t> pages,
                                             ocr::OcrSettings settings) {
  const Document *record = find_settled(id);
  if (!record)
    return std::nullopt;
  ocr::OcrJob job;
  job.pages = record->info.pages;
  const std::size_t count = job.pages.size();
  // No pages given means all of them. Numbers past the end are dropped without an error: with 3
  // pages, {0, 5} chooses page 0 alone.
  if (pages.empty())
    for (std::size_t i = 0; i < count; ++i) job.chosen.push_back(i);
  else
    for (const std::size_t i : pages)
      if (i < count) job.chosen.push_back(i);
  // Has a slot for every page, not just the chosen ones, so it is indexed by page number; the
  // other slots keep their default value.
  job.source_resolution.resize(count);
  if (record->editor)
    for (const std::size_t i : job.chosen)
      job.source_resolution[i] = ocr::source_resolution(record->editor->doc, i);
  job.settings = std::move(settings);
  job.password = record->password;
  job.bytes = record->bytes;
  return job;
}

std::expected<std::size_t, EditError> Session::apply_ocr(DocId id,
                                                         std::span<const ocr::OcrPage> pages) {
  std::vector<Edit> edits;
  std::size_t words = 0;
  for (const auto &page : pages) {
    words += page.words.size();
    if (!page.words.empty())
      edits.emplace_back(edits::RecognizeText{page.words, page.page});
  }
  // Nothing was recognized, so the count returned is 0 and no empty step is added for undoing.
  if (edits.empty())
    return words;
  if (auto applied = apply(id, Edit(edits::Batch{"Recognize text", std::move(edits)})); !applied)
    return std::unexpected(std::move(applied.error()));
  return words;
}

std::expected<std::vector<ocr::OcrPage>, std::string>
Session::recognize_text(DocId id, std::span<const std::size_t> pages, ocr::OcrSettings settings) {
  auto job = ocr_job(id, pages, std::move(settings));
  if (!job)
    return std::unexpected(EditError::no_such_document().message());
  // Checked before the engine is fetched, so a read-only document is refused without spending a
  // recognition run whose words could not be stamped.
  if (const Document *record = find(id); record && record->read_only_reason)
    return std::unexpected(*record->read_only_reason);
  auto engine = ocr::engine();
  if (!engine)
    return std::unexpected(std::move(engine.error()));
  auto results = job->run(**engine, [](std::size_t, std::size_t) { return true; });
  if (auto applied = apply_ocr(id, results); !applied)
    return std::unexpected(applied.error().message());
  return results;
}

} // namespace folvex_engine

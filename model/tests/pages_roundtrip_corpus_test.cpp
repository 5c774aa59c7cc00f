// Every corpus file that opens keeps its pages through a whole save: written with and without
// object streams, the file reopens without repair notes and lists as many pages as were read.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/model/pages.h"
#include "folvex/testing/testing.h"

namespace folvex_model_tests {
namespace {

namespace fs = std::filesystem;
using folvex_cos::document::Document;

std::expected<Document, folvex_cos::CosError> open_bytes(std::vector<std::uint8_t> bytes) {
  return Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(std::move(bytes)), std::nullopt,
      folvex_cos::document::max_stream_limit);
}

// What went wrong with one file, empty when nothing did.
std::vector<std::string> round_trip(const fs::path &path) {
  std::vector<std::string> faults;
  auto doc = open_bytes(folvex_testing::read_file(path));
  if (!doc)
    return faults; // a password is needed, or nothing can be read
  const std::size_t pages = folvex_model::pages::pages(*doc).size();
  for (const bool object_streams : {false, true}) {
    const char *form = object_streams ? "with object streams" : "with a table";
    folvex_cos::writer::WriteOptions options;
    options.object_streams = object_streams;
    auto written = folvex_cos::writer::write_full(*doc, options);
    if (!written) {
      faults.push_back(fmt::format("{}: not written: {}", form, written.error().message()));
      continue;
    }
    auto reread = open_bytes(std::move(*written));
    if (!reread) {
      faults.push_back(fmt::format("{}: does not reopen: {}", form, reread.error().message()));
      continue;
    }
    for (const std::string &note : *reread->notes) {
      if (std::ranges::find(*doc->notes, note) == doc->notes->end())
        faults.push_back(fmt::format("{}: new note \"{}\"", form, note));
    }
    const std::size_t again = folvex_model::pages::pages(*reread).size();
    if (again != pages)
      faults.push_back(fmt::format("{}: {} pages read, {} after saving", form, pages, again));
  }
  return faults;
}

TEST(PageRoundTripCorpusTest, WholeSavesKeepEveryPage) {
  const std::vector<fs::path> files = folvex_testing::corpus_pdfs();
  ASSERT_FALSE(files.empty());
  // Files are shared out between a few threads; each file's faults are reported by name.
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::vector<std::pair<std::string, std::vector<std::string>>> found;
  auto work = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      auto faults = round_trip(files[i]);
      if (faults.empty())
        continue;
      std::lock_guard guard(lock);
      found.emplace_back(fs::relative(files[i], folvex_testing::corpus_dir()).string(),
                         std::move(faults));
    }
  };
  std::vector<std::jthread> threads;
  for (unsigned t = 0; t < 4; ++t)
    threads.emplace_back(work);
  threads.clear();
  for (const auto &[name, faults] : found) {
    for (const std::string &fault : faults)
      ADD_FAILURE() << name << ": " << fault;
  }
}

} // namespace
} // namespace folvex_model_tests

// Text recognition timed on its own, for bench/ocr-vs-tesseract.sh:
//
//   folvex_bench_ocr_jobs recognize FILE JOBS   every page of FILE at 300 dpi, the pages split
//                                               between JOBS jobs on threads of their own; prints
//                                               the words and the seconds the jobs took
//   folvex_bench_ocr_jobs layer OUT.pdf         a text layer of 100,000 words written (prints the
//                                               seconds) and stamped on a page saved as OUT.pdf
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "folvex/cos/writer.h"
#include "folvex/edit/marks.h"
#include "folvex/engine/session.h"
#include "folvex/ocr/text_layer.h"
#include "folvex/testing/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int recognize(const std::string &file, int jobs) {
  folvex_engine::Session session;
  const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(file));
  const auto id = session.open(file, std::nullopt, bytes, std::nullopt);
  if (!id) {
    std::fprintf(stderr, "%s\n", id.error().message().c_str());
    return 1;
  }
  session.settle(*id);
  const std::size_t pages = session.find(*id)->info.pages.size();
  const auto start = Clock::now();
  // The engine is loaded once per process, as the program does; the jobs' first calls load
  // an instance pair each.
  auto engine = folvex_engine::ocr::engine();
  if (!engine) {
    std::fprintf(stderr, "%s\n", engine.error().c_str());
    return 1;
  }
  std::vector<std::vector<folvex_engine::ocr::OcrPage>> results(jobs);
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j) {
    std::vector<std::size_t> chosen;
    for (std::size_t p = j; p < pages; p += jobs) chosen.push_back(p);
    auto job = session.ocr_job(*id, chosen, {"en", 300, false});
    threads.emplace_back([&, j, job = std::move(*job)] {
      try {
        results[j] = job.run(**engine, {});
      } catch (...) {
      }
    });
  }
  for (auto &t : threads) t.join();
  const double took = seconds_since(start);
  std::size_t words = 0;
  for (const auto &r : results)
    for (const auto &p : r) words += p.words.size();
  std::printf("%zu words on %zu pages, %d job(s): %.3f s\n", words, pages, jobs, took);
  return 0;
}

int layer(const std::string &out) {
  std::vector<folvex_ocr::PlacedWord> words;
  constexpr int count = 100000;
  words.reserve(count);
  // 100 lines of 1,000 words on a page 36,000 points wide: each word 30 × 7 points.
  for (int i = 0; i < count; ++i)
    words.push_back({"word" + std::to_string(i % 1000), {36.0 * (i % 1000), 10.0 * (i / 1000)},
                     {30, 0}, {0, 7}});
  const auto start = Clock::now();
  std::string content = folvex_ocr::text_layer(words);
  std::printf("text layer of %d words: %.3f s (%zu bytes)\n", count, seconds_since(start), content.size());
  const std::string blank = folvex_testing::pdf_with_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 36000 1010] >>"}});
  auto parsed = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(blank.begin(), blank.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  if (!parsed) return 1;
  if (!folvex_edit::stamp(*parsed, 0, "OCR", std::move(content))) return 1;
  const auto written = folvex_cos::writer::write_full(*parsed, {});
  if (!written) return 1;
  folvex_testing::write_file(out, *written);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "recognize") return recognize(args[1], std::stoi(args[2]));
  if (args.size() == 2 && args[0] == "layer") return layer(args[1]);
  std::fprintf(stderr, "usage: folvex_bench_ocr_jobs recognize FILE JOBS | layer OUT.pdf\n");
  return 2;
}

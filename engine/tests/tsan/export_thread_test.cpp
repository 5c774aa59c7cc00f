// An export job runs on its own thread while the document it came from is edited and closed.
#include <pthread.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "../session_test_support.h"
#include "folvex/engine/export.h"
#include "folvex/engine/session.h"

namespace {

TEST(ExportThread, RunsWhileTheDocumentIsEditedAndClosed) {
  std::string content = "BT /F1 24 Tf 72 200 Td (Page) Tj ET";
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  constexpr int pages = 6;
  for (int i = 0; i < pages; ++i) {
    kids += fmt::format("{} 0 R ", 3 + i);
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 9 0 R "
                     "/Resources << /Font << /F1 10 0 R >> >> >>");
  }
  bodies[1] = fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages);
  bodies.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
  bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  folvex_engine::Session session;
  auto id = session.open("job.pdf", std::nullopt,
                         folvex_engine_tests::buffer_of(folvex_engine_tests::make_pdf(bodies)),
                         std::nullopt);
  ASSERT_TRUE(id);
  auto source = session.find(*id)->export_source();
  std::atomic<int> done{0};
  std::string text;
  std::size_t images = 0;
  std::thread job([&, source = std::move(source)]() mutable {
    try {
      pthread_setname_np(pthread_self(), "folvex-export");
      folvex_engine::export_::Exporter exporter(std::move(source));
      for (std::uint64_t p = 0; p < pages; ++p) {
        if (auto png = exporter.image(p, 0, 0, 72)) ++images;
        if (auto t = exporter.text(p)) text += *t;
      }
    } catch (...) {
    }
    done = 1;
  });
  // Meanwhile: turn pages, then close the document.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(session.apply(*id, folvex_engine::edits::RotatePages{{0, 1}, 90}));
  session.documents.clear();
  job.join();
  EXPECT_EQ(done.load(), 1);
  EXPECT_EQ(images, std::size_t{pages});
  EXPECT_EQ(text, "PagePagePagePagePagePage");
}

} // namespace

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "folvex/ui/sign_ui/signing.h"

namespace {

namespace sign_ui = folvex_ui::sign_ui;

// The window polls for the worker's answer each frame, with no lock between them: what the
// worker wrote is whole when take hands it over, and the next job starts only after it, round
// after round. The wake is left empty so that no lock of the test's orders the two threads.
TEST(IdWorkerThreads, FramesPollingTakeSeeEachAnswerWhole) {
  sign_ui::IdWorker worker(nullptr);
  for (std::uint64_t round = 1; round <= 200; ++round) {
    ASSERT_TRUE(worker.start(round, sign_ui::IdWork::Importing, [round] {
      sign_ui::IdAnswer a;
      a.path = "/ids/" + std::to_string(round) + std::string(40, 'x') + ".p12";
      a.id = std::unexpected(std::string("The password is incorrect, round ") +
                             std::to_string(round));
      return a;
    }));
    std::optional<sign_ui::IdAnswer> answer;
    while (!(answer = worker.take())) std::this_thread::yield();
    EXPECT_EQ(answer->opening, round);
    EXPECT_EQ(answer->path, "/ids/" + std::to_string(round) + std::string(40, 'x') + ".p12");
    EXPECT_EQ(answer->id.error(), "The password is incorrect, round " + std::to_string(round));
    EXPECT_FALSE(worker.take());
  }
}

}  // namespace

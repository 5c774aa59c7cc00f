// Two print submissions at once, each with its own writer thread, against a stand-in "lp" that
// keeps what it reads: both documents arrive whole and both answers come back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "folvex/print/spool.h"
#include "folvex/testing/testing.h"

namespace submit_together_test {

TEST(SubmitTogether, TwoSubmissionsAtOnceEachGetTheirAnswer) {
  folvex_testing::TempDir dir;
  const auto lp = dir / "lp";
  // The title (after -t) names the file the document goes to.
  folvex_testing::write_file(
      lp, "#!/bin/sh\nwhile [ \"$1\" != -t ]; do shift; done\n/bin/cat > " + dir.path().string() +
              "/\"$2\"\necho \"request id is Stub-$2 (0 file(s))\"\n");
  ::chmod(lp.c_str(), 0755);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", dir.path().c_str(), 1);

  std::vector<std::vector<std::uint8_t>> documents(2);
  std::vector<std::string> answers(2);
  for (std::size_t i = 0; i < 2; ++i)
    documents[i].assign(4'000'000 + i, static_cast<std::uint8_t>('a' + i));
  {
    std::vector<std::thread> jobs;
    for (std::size_t i = 0; i < 2; ++i)
      jobs.emplace_back([&, i] {
        folvex_print::spool::Job job;
        job.title = std::to_string(i);
        auto got = folvex_print::spool::submit(documents[i], job);
        answers[i] = got ? *got : got.error().message();
      });
    for (auto& job : jobs) job.join();
  }
  ::setenv("PATH", old_path.c_str(), 1);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(answers[i], "request id is Stub-" + std::to_string(i));
    EXPECT_EQ(folvex_testing::read_file(dir / std::to_string(i)), documents[i]);
  }
}

}  // namespace submit_together_test

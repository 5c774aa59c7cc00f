// Two listings of one document on one digest cache at the same time, as the engine may run them
// after an edit and a change of the trusted certificates: both answer as a lone listing does.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "../signing_test_support.h"
#include "folvex/sign/validate.h"

namespace validate_threads_test {

using namespace folvex_sign;
using namespace signing_test;

TEST(ValidateThreads, TwoListingsShareOneCache) {
  const std::string text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
  });
  pdf::SignOptions o;
  const auto id = pki().id("p256");
  o.date = now_pdf_date();
  const auto file = pdf::sign_inner(open_bytes(Bytes(text.begin(), text.end())), id, o, nullptr);
  ASSERT_TRUE(file);
  const pdf::TrustStore trust{{pki().ca()}};
  pdf::DigestCache alone;
  const auto expected = pdf::list_cached(open_bytes(*file), *file, trust, alone);
  ASSERT_EQ(expected.size(), 1u);

  pdf::DigestCache shared;
  std::latch start(2);
  std::vector<pdf::SignatureInfo> got[2];
  bool failed[2] = {false, false};
  const auto list = [&](int i) {
    try {
      const auto doc = open_bytes(*file);
      start.arrive_and_wait();
      got[i] = pdf::list_cached(doc, *file, trust, shared);
    } catch (...) {
      failed[i] = true;
    }
  };
  std::thread a(list, 0), b(list, 1);
  a.join();
  b.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(failed[i]);
    ASSERT_EQ(got[i].size(), 1u);
    EXPECT_EQ(got[i][0].status, pdf::SignatureStatus::Valid);
    EXPECT_EQ(got[i][0].messages, expected[0].messages);
  }
}

} // namespace validate_threads_test

// In every test program: a test that reaches for the shared corpus where the checkout has none
// beside it is skipped, with one line naming the folder, instead of failing on the files it
// cannot read. The skip ends the test at once, from however deep in its helpers, by the test
// framework's own exception for a result already reported.
#include <gtest/gtest.h>

#include <string>

#include "folvex/testing/testing.h"

namespace {

void skip_without_corpus(const std::filesystem::path& folder, const char* variable) {
  if (::testing::UnitTest::GetInstance()->current_test_info() == nullptr) return;  // listing
  const std::string text = "skipped: the test corpus folder " + folder.string() + " is missing (" +
                           variable + " names it)";
  GTEST_MESSAGE_AT_(__FILE__, __LINE__, text.c_str(), ::testing::TestPartResult::kSkip);
  throw ::testing::AssertionException(
      ::testing::TestPartResult(::testing::TestPartResult::kSkip, __FILE__, __LINE__, text.c_str()));
}

const bool installed = (folvex_testing::on_corpus_missing(&skip_without_corpus), true);

}  // namespace

// Ghostscript's own PDF/A-2b and PDF/A-3b files conform at their levels, and say so.
#include <gtest/gtest.h>

#include "folvex/preflight/verify.h"
#include "ghostscript_pdfa.h"
#include "preflight_fixtures.h"

namespace preflight_tests {
namespace {

// Copies the bytes into a shared buffer for the document. A function that returns a value can't
// use ASSERT, so a failed open is recorded and an empty document handed back, on which the
// caller's checks then fail without a crash.
folvex_cos::document::Document open_bytes(const std::vector<std::uint8_t> &bytes) {
  auto shared = std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end());
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      shared, std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return doc ? std::move(*doc) : folvex_cos::document::Document::new_empty();
}

TEST(GhostscriptPdfa, FilesOfBothLevelsVerifyEmptyAndDeclareThemselves) {
  for (const int part : {2, 3}) {
    SCOPED_TRACE(part);
    const auto bytes = ghostscript_pdfa(part, ghostscript_page);
    ASSERT_FALSE(bytes.empty());
    const auto doc = open_bytes(bytes);
    const auto report = folvex_preflight::verify(doc, part == 3);
    // Reports each issue as its own failure, so the log gives clause and text where a check for
    // emptiness would give neither.
    for (const auto &issue : report.issues)
      ADD_FAILURE() << issue.clause << " " << issue.message;
    // The other level's identification is not this one.
    EXPECT_EQ(folvex_preflight::verify(doc, part != 3).issues.size(), 1u);
    const auto declared = folvex_preflight::declared(doc);
    // Stops the test before the level is dereferenced when the file declares none.
    ASSERT_TRUE(declared.pdfa);
    EXPECT_EQ(declared.pdfa->first, part);
    EXPECT_EQ(declared.pdfa->second, "B");
    EXPECT_EQ(declared.output_intents, std::vector<std::string>{"sRGB"});
    EXPECT_EQ(folvex_preflight::pdfa_intent_profile(doc).components, 3);
  }
}

} // namespace
} // namespace preflight_tests

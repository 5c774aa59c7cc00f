// Every file of the corpus opens or fails with one of the errors opening may give; for the files
// qpdf accepts, the objects we load are the objects qpdf lists.
#include <gtest/gtest.h>

#include <set>

#include "document_test_util.h"

namespace folvex_cos_tests {
namespace {

using folvex_cos::CosError;
using folvex_cos::object::Object;

bool allowed_open_error(const CosError& error) {
  switch (error.kind) {
    case CosError::Kind::NotPdf:
    case CosError::Kind::PasswordRequired:
    case CosError::Kind::WrongPassword:
    case CosError::Kind::UnsupportedSecurity:
      return true;
    // A syntax error passes only in the two forms that say nothing usable was found, both at
    // offset 0. One that names another position in the file fails the test, as does a kind not
    // listed here.
    case CosError::Kind::Syntax:
      return error.offset == 0 &&
             (error.text == "no objects found" || error.text == "no document catalog found");
    default:
      return false;
  }
}

TEST(OpenCorpusTest, EveryFileOpensOrFailsWithAnOpeningError) {
  const auto files = folvex_testing::corpus_pdfs();
  // An empty or misplaced corpus would otherwise let the loop pass without testing anything.
  ASSERT_GT(files.size(), 100u);
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const auto bytes = folvex_testing::read_file(path);
    auto buffer = std::make_shared<const folvex_cos::bytes::Buffer>(bytes);
    auto opened = Document::open_with_stream_limit(buffer, std::nullopt,
                                                   folvex_cos::document::max_stream_limit);
    if (!opened) {
      EXPECT_TRUE(allowed_open_error(opened.error())) << opened.error().message();
      continue;
    }
    const Document& doc = *opened;
    // This compares the shared pointers, so equal bytes in a second buffer would still fail.
    EXPECT_EQ(doc.bytes, buffer) << "the file buffer is kept, not copied";
    const bool encrypted = doc.trailer.contains("Encrypt");
    for (std::uint32_t num : doc.object_numbers()) {
      auto loaded = doc.try_get(num);
      // An object that does not load is let through, since this test is about opening; encrypted
      // files skip the buffer check.
      if (!loaded || encrypted) continue;
      if (const auto* stream = (*loaded)->as_stream()) {
        const bool compressed =
            doc.xref->find(num)->kind == folvex_cos::document::XrefEntry::Kind::Compressed;
        // An object from an object stream is parsed out of decoded data, so only a stream standing
        // directly in the file can point into its buffer.
        if (!compressed) {
          EXPECT_EQ(stream->data.buffer, buffer) << "stream " << num << " copied";
        }
      }
    }
    const auto ends = doc.revision_ends();
    // Starting at 1 lets an empty list or a single revision pass; a repeated end fails.
    for (std::size_t i = 1; i < ends.size(); ++i) EXPECT_LT(ends[i - 1], ends[i]);
    if (!ends.empty()) {
      EXPECT_LE(ends.back(), bytes.size());
    }
  }
}

TEST(OpenCorpusTest, LoadableObjectsAreTheOnesQpdfLists) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  std::size_t compared = 0;
  for (const auto& path : folvex_testing::corpus_pdfs()) {
    // qpdf exits with 0 only when it has neither errors nor warnings, so files that the two
    // programs might repair differently are left out.
    if (folvex_testing::run_tool({"qpdf", "--check", path.string()}).exit_code != 0) continue;
    SCOPED_TRACE(path.string());
    auto buffer =
        std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path));
    auto opened = Document::open_with_stream_limit(buffer, std::nullopt,
                                                   folvex_cos::document::max_stream_limit);
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    if (opened->encrypt_object || opened->trailer.contains("Encrypt")) continue;
    std::set<std::uint32_t> loadable;
    for (const auto& [num, object] : load_all(*opened)) loadable.insert(num);
    EXPECT_EQ(loadable, qpdf_object_numbers(path));
    ++compared;
  }
  EXPECT_GT(compared, 30u);  // the check is not empty
}

}  // namespace
}  // namespace folvex_cos_tests

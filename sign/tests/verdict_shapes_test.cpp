// Signed files in the shapes other tools leave (real_shapes.py writes them by hand and signs them
// with openssl): unchanged objects written again in another spelling, a raised /Version with the
// extensions and security store of long-term tools, named appearances of comments, the form's
// resources, fields and a page's annotations as objects of their own that only grew, a page
// tree's version stamp, signed attributes out of DER order, and four appearance overrides that
// clobber an object the signed revision also shows elsewhere. pdfsig and qpdf check every file;
// the table holds the verdict and the change classes each must give.
#include <gtest/gtest.h>

#include <filesystem>

#include "verdict_test_support.h"

namespace verdict_shapes_test {

using namespace folvex_sign;
using namespace signing_test;
using namespace verdict_test;
using Status = pdf::SignatureStatus;

constexpr std::string_view unsorted_note =
    "The signature's signed attributes are not in DER order; they were read as stored.";

// Every shape, written once per test program.
const std::filesystem::path &shapes() {
  static const folvex_testing::TempDir dir;
  static const bool made = [] {
    const Pki &p = pki();
    const auto run = run_limited(
        {"/usr/bin/python3",
         (std::filesystem::path(FOLVEX_SIGN_TESTS_DIR) / "real_shapes.py").string(),
         dir.path().string(), p.path("p256.pem"), p.path("p256.key"), p.path("ca.pem")});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return true;
  }();
  (void)made;
  return dir.path();
}

Bytes shape(std::string_view name) {
  return folvex_testing::read_file(shapes() / (std::string(name) + ".pdf"));
}

struct Row {
  std::string shape;
  std::string field;
  Status status;
  std::string message;
};

TEST(VerdictShapes, EachShapeGetsItsVerdict) {
  const Row rows[] = {
      {"equal-rewritten", "Signature1", Status::Valid, permitted("signature")},
      {"equal-rewritten", "Second", Status::Valid, std::string(unchanged)},
      {"version-raised-17", "Signature1", Status::Valid,
       permitted("signature, document security store")},
      {"version-raised-20", "Signature1", Status::Valid, permitted("signature")},
      {"version-lowered", "Signature1", Status::Invalid, refused("document structure")},
      {"version-not-a-name", "Signature1", Status::Invalid, refused("document structure")},
      {"extensions-held-twice", "Signature1", Status::Invalid,
       refused("other changes: object 20 is also reached from /Root /DontOverrideMe")},
      {"names-appearances", "Signature1", Status::Valid, permitted("comments")},
      {"names-javascript", "Signature1", Status::Invalid, refused("document structure")},
      {"form-resources-grew", "Signature1", Status::Valid, permitted("form fill")},
      {"fields-array", "Signature1", Status::Valid, permitted("signature")},
      {"fields-array", "Signature2", Status::Valid, permitted("signature")},
      {"fields-array", "Signature4", Status::Valid, permitted("signature")},
      {"fields-array", "Signature5", Status::Valid, std::string(unchanged)},
      {"page-tree-stamp", "Signature1", Status::Valid, permitted("metadata")},
      {"unsorted-attributes", "Signature1", Status::Valid, std::string(unsorted_note)},
      {"override-stream-of-catalog", "Signature1", Status::Invalid,
       refused("other changes: object 23 is also reached from /Root /FooBar")},
      {"override-shared-faces-stream", "Signature1", Status::Invalid,
       refused("other changes: object 23 is also reached from /Root /FooBar /N")},
      {"override-shared-faces", "Signature1", Status::Invalid,
       refused("other changes: object 24 is also reached from /Root /FooBar")},
      {"override-new-direct-faces", "Signature1", Status::Invalid,
       refused("other changes: object 23 is also reached from /Root /FooBar /N")},
      {"override-trailer-faces", "Signature1", Status::Invalid,
       refused("other changes: object 23 is also reached from the trailer's /FooBar /N")},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.shape + ", " + r.field);
    const auto list = listed(shape(r.shape));
    const pdf::SignatureInfo *info = entry(list, r.field);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->status, r.status) << testing::PrintToString(info->messages);
    EXPECT_TRUE(has(*info, r.message)) << testing::PrintToString(info->messages);
  }
  // The note is the only lenient-read remark, and nothing else is said of the order.
  const auto list = listed(shape("version-raised-20"));
  ASSERT_FALSE(list.empty());
  EXPECT_FALSE(has(list[0], unsorted_note));
}

// pdfsig verifies every signature of every shape over its byte ranges, and qpdf finds each file
// sound: the verdicts above judge the changes, not broken files.
TEST(VerdictShapes, PeersAcceptEveryFile) {
  std::size_t files = 0;
  for (const auto &e : std::filesystem::directory_iterator(shapes())) {
    SCOPED_TRACE(e.path().filename().string());
    ++files;
    const auto checked = run_limited({"qpdf", "--check", e.path().string()});
    EXPECT_EQ(checked.exit_code, 0) << checked.output;
    const auto report = run_limited({"pdfsig", "-nocert", e.path().string()}).output;
    std::size_t fields = 0, valid = 0;
    for (std::size_t at = 0; (at = report.find("Signature Field Name:", at)) != std::string::npos;
         ++at)
      ++fields;
    for (std::size_t at = 0;
         (at = report.find("Signature Validation: Signature is Valid.", at)) != std::string::npos;
         ++at)
      ++valid;
    EXPECT_GE(fields, 1u) << report;
    EXPECT_EQ(valid, fields) << report;
  }
  EXPECT_EQ(files, 17u);
}

} // namespace verdict_shapes_test

// Document time-stamps appended to a file signed by sign_inner: a /DocTimeStamp dictionary
// written by the project's incremental writer, its contents a token that `openssl ts -reply`
// made over the byte range (or over other bytes, for the wrong imprint).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "folvex/sign/cms.h"
#include "folvex/sign/validate.h"
#include "validate_test_support.h"

namespace validate_stamp_test {

using namespace folvex_sign;
using namespace signing_test;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using Status = pdf::SignatureStatus;

constexpr std::size_t stamp_reserve = 12000; // token bytes the gap holds

Bytes stamp_base() {
  const std::string text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
  });
  return Bytes(text.begin(), text.end());
}

// The token openssl's authority gives for the digest (SHA-256, or SHA-1 when it is 20 bytes).
Bytes stamp_token(const Bytes &digest) {
  folvex_testing::TempDir dir;
  const Pki &p = pki();
  openssl({"ts", "-query", "-digest", validate_test::hex_text(digest),
           digest.size() == 20 ? "-sha1" : "-sha256", "-cert", "-out",
           (dir / "q.der").string()});
  const auto reply = run_limited({"openssl", "ts", "-reply", "-config", p.path("tsa.cnf"),
                                  "-section", "tsa", "-queryfile", (dir / "q.der").string(),
                                  "-inkey", p.path("tsa.key"), "-signer", p.path("tsa.pem"),
                                  "-token_out", "-out", (dir / "token.der").string()});
  EXPECT_EQ(reply.exit_code, 0) << reply.output;
  return folvex_testing::read_file(dir / "token.der");
}

// The file with a document time-stamp appended; over_range false stamps other bytes.
Bytes stamped(const Bytes &input, bool over_range,
              keys::DigestAlg alg = keys::DigestAlg::Sha256) {
  Dict d;
  d.set("Type", Object::name("DocTimeStamp"));
  d.set("Filter", Object::name("Adobe.PPKLite"));
  d.set("SubFilter", Object::name("ETSI.RFC3161"));
  return validate_test::with_signed_dictionary(
      input, std::move(d), stamp_reserve, [&](ByteView first, ByteView second) {
        const Bytes digest = alg.digest({first, second});
        return stamp_token(over_range ? digest : Bytes(digest.size(), 0x5a));
      });
}

std::vector<pdf::SignatureInfo> stamp_listed(const Bytes &file, const pdf::TrustStore &trust) {
  pdf::DigestCache cache;
  return pdf::list_cached(open_bytes(file), file, trust, cache);
}

TEST(ValidateStamp, DocumentTimestampJudged) {
  const Bytes good = stamped(stamp_base(), true);
  const Bytes wrong = stamped(stamp_base(), false);
  const pdf::TrustStore ca{{pki().ca()}};
  struct Case {
    std::string name;
    const Bytes *file;
    pdf::TrustStore trust;
    Status status;
    std::vector<std::string> messages;
  } cases[] = {
      {"trusted authority", &good, ca, Status::Valid,
       {"This document has not been modified since this timestamp was applied.",
        "The timestamp token is valid and its authority is trusted."}},
      {"untrusted authority", &good, {}, Status::Unknown,
       {"This document has not been modified since this timestamp was applied.",
        "The timestamp token is valid, but the timestamp authority is not in your list of "
        "trusted certificates."}},
      {"wrong imprint", &wrong, ca, Status::Invalid,
       {"The document has been altered or corrupted since the timestamp was applied."}},
  };
  for (const auto &c : cases) {
    const auto list = stamp_listed(*c.file, c.trust);
    ASSERT_EQ(list.size(), 1u) << c.name;
    const auto &info = list[0];
    EXPECT_EQ(info.field_name, "DocumentTimestamp") << c.name;
    EXPECT_TRUE(info.doc_timestamp && info.has_timestamp && info.is_signed) << c.name;
    EXPECT_EQ(info.status, c.status) << c.name;
    EXPECT_EQ(info.messages, c.messages) << c.name;
    EXPECT_EQ(info.algorithm, std::optional<std::string>("RFC 3161 timestamp (SHA-256)"));
    EXPECT_TRUE(info.timestamp_time) << c.name;
    EXPECT_EQ(info.revision, 2u) << c.name;
  }
}

// A token over the SHA-1 of the range still stamps the document, with the SHA-1 warning.
TEST(ValidateStamp, Sha1ImprintWarned) {
  const auto list = stamp_listed(stamped(stamp_base(), true, keys::DigestAlg::Sha1), {{pki().ca()}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].status, Status::Valid) << testing::PrintToString(list[0].messages);
  EXPECT_EQ(list[0].algorithm, std::optional<std::string>("RFC 3161 timestamp (SHA-1)"));
  EXPECT_EQ(std::count(list[0].messages.begin(), list[0].messages.end(), cms::note_sha1), 1);
}

TEST(ValidateStamp, StampAfterASignatureKeepsBoth) {
  pdf::SignOptions o;
  const auto id = pki().id("p256");
  o.date = now_pdf_date();
  const auto signed_file = pdf::sign_inner(open_bytes(stamp_base()), id, o, nullptr);
  ASSERT_TRUE(signed_file);
  const Bytes file = stamped(*signed_file, true);
  const auto list = stamp_listed(file, {{pki().ca()}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].status, Status::Valid) << testing::PrintToString(list[0].messages);
  EXPECT_FALSE(list[0].doc_timestamp);
  EXPECT_EQ(list[1].field_name, "DocumentTimestamp");
  EXPECT_EQ(list[1].status, Status::Valid) << testing::PrintToString(list[1].messages);
  EXPECT_GT(list[1].revision, list[0].revision);
}

// The time-stamp dictionaries found at one listing are kept in the cache: a later listing of the
// same opened file with edits in memory looks again only at what was edited.
TEST(ValidateStamp, CandidatesFollowInMemoryEdits) {
  const Bytes file = stamped(stamp_base(), true);
  auto doc = open_bytes(file);
  std::uint32_t stamp = 0;
  for (const std::uint32_t num : doc.object_numbers())
    if (const auto *d = doc.get(num)->as_dict(); d && d->name("Type") == "DocTimeStamp")
      stamp = num;
  ASSERT_NE(stamp, 0u);
  pdf::DigestCache cache;
  const auto count = [&](const folvex_cos::document::Document &d) {
    const auto list = pdf::list_cached(d, file, {{pki().ca()}}, cache);
    return std::count_if(list.begin(), list.end(),
                         [](const auto &i) { return i.field_name == "DocumentTimestamp"; });
  };
  EXPECT_EQ(count(doc), 1);
  Dict note;
  note.set("Type", Object::name("Annot"));
  doc.add(Object(std::move(note)));
  EXPECT_EQ(count(doc), 1);
  // The stamp deleted in memory is no longer listed, though the kept list named it.
  doc.edits[stamp] = folvex_cos::document::Slot::free(1);
  EXPECT_EQ(count(doc), 0);
  doc.edits.erase(stamp);
  EXPECT_EQ(count(doc), 1);
}

// Answers with a real authority's time-stamp info signed again by the signer's own key: a
// "time-stamp" from a certificate that chains to the trusted CA but is not for time-stamping.
class SelfStamper : public timestamp::Transport {
public:
  std::expected<Bytes, SignError> send(ByteView request) override {
    const Pki &p = pki();
    folvex_testing::write_file(dir / "q.der", Bytes(request.begin(), request.end()));
    const auto reply = run_limited({"openssl", "ts", "-reply", "-config", p.path("tsa.cnf"),
                                    "-section", "tsa", "-queryfile", (dir / "q.der").string(),
                                    "-inkey", p.path("tsa.key"), "-signer", p.path("tsa.pem"),
                                    "-token_out", "-out", (dir / "real.der").string()});
    if (reply.exit_code != 0)
      return std::unexpected(SignError::crypto(reply.output));
    openssl({"cms", "-verify", "-noverify", "-inform", "DER", "-in", (dir / "real.der").string(),
             "-out", (dir / "tst.der").string()});
    openssl({"cms", "-sign", "-nodetach", "-binary", "-econtent_type", "1.2.840.113549.1.9.16.1.4",
             "-in", (dir / "tst.der").string(), "-signer", p.path("p256.pem"), "-inkey",
             p.path("p256.key"), "-outform", "DER", "-out", (dir / "forged.der").string()});
    const Bytes forged = folvex_testing::read_file(dir / "forged.der");
    const Bytes status = der::seq({der::uint(Bytes{0})});
    return der::seq({ByteView(status), ByteView(forged)});
  }
  folvex_testing::TempDir dir;
};

TEST(ValidateStamp, SelfMadeTokenIsNotATrustedTime) {
  SelfStamper stamper;
  pdf::SignOptions o;
  const auto id = pki().id("p256");
  o.date = now_pdf_date();
  const auto file = pdf::sign_inner(open_bytes(stamp_base()), id, o, &stamper);
  ASSERT_TRUE(file) << file.error().message();
  // openssl's own check of the token refuses the signer's certificate for time-stamping.
  const auto verify = run_limited(
      {"sh", "-c", "exec \"$@\" 2>&1", "sh", "openssl", "ts", "-verify", "-token_in", "-in", (stamper.dir / "forged.der").string(),
       "-queryfile", (stamper.dir / "q.der").string(), "-CAfile", pki().path("ca.pem"),
       "-untrusted", pki().path("p256.pem")});
  EXPECT_NE(verify.exit_code, 0);
  EXPECT_NE(verify.output.find("unsuitable certificate purpose"), std::string::npos)
      << verify.output;
  const auto list = stamp_listed(*file, {{pki().ca()}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].has_timestamp);
  EXPECT_FALSE(list[0].timestamp_time);
  EXPECT_EQ(list[0].status, Status::Valid) << testing::PrintToString(list[0].messages);
  EXPECT_TRUE(std::any_of(list[0].messages.begin(), list[0].messages.end(), [](const auto &m) {
    return m.starts_with("The signature carries an unverified timestamp (");
  })) << testing::PrintToString(list[0].messages);
}

} // namespace validate_stamp_test

// Signed files judged end to end: files signed by sign_inner and by pdfsig with the test CA,
// the corpus's signed files, later updates by the project's incremental writer, and bytes
// changed inside the signed range, with pdfsig and openssl as the outside word on each.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "folvex/cos/writer.h"
#include "folvex/sign/validate.h"
#include "signing_test_support.h"

namespace validate_signed_test {

using namespace folvex_sign;
using namespace signing_test;
using folvex_cos::document::Document;
using folvex_cos::object::Array;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
using Status = pdf::SignatureStatus;

// Each test builds a PDF as bytes, lists its signatures through pdf::list_cached and compares
// status, messages and details with fixed wording. A one-page form is signed by signed_by_us or
// signed_by_pdfsig, and updated may then append a revision that leaves the signed bytes as they
// were. What varies between cases is the trust store, the appended revision or a single byte, so a
// changed verdict can be traced to one cause. The helpers depend on the object numbers and the
// content text of signed_form_file. The certificates come from the shared pki(), and a listing
// starts with an empty digest cache unless the test passes its own.
constexpr std::string_view unchanged =
    "This document has not been modified since this signature was applied.";
constexpr std::string_view identity_valid = "The signer's identity is valid.";
constexpr std::string_view identity_unknown =
    "The signer's identity is unknown because it has not been included in your list of trusted "
    "certificates and none of its parent certificates are trusted certificates.";
constexpr std::string_view clock = "Signing time is from the clock on the signer's computer.";
constexpr std::string_view corrupted =
    "The document has been altered or corrupted since the signature was applied.";

// Object numbers and text matter here: add_comment edits page object 3, change_content replaces
// object 4, and ByteChangedInsideTheRange searches for the literal "100 100 l", so the stream has
// to stay uncompressed. /Length 18 is the 17 characters of the drawing operators plus the newline.
Bytes signed_form_file() {
  const std::string text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"},
      {4, "<< /Length 18 >>\nstream\n0 0 m 100 100 l S\nendstream"},
  });
  return Bytes(text.begin(), text.end());
}

// A failed signing is recorded with EXPECT and the unsigned input is returned, so the calling test
// goes on and its own size checks fail too.
Bytes signed_by_us(const Bytes &input, const std::string &signer, bool certify = false,
                   timestamp::Transport *tsa = nullptr) {
  const pkcs12::DigitalId id = pki().id(signer); // the CA first, so the date is within its days
  pdf::SignOptions o;
  o.date = now_pdf_date();
  o.rect = std::array<double, 4>{300, 100, 500, 150};
  o.reason = "Checked";
  o.show_name = true;
  o.certify = certify;
  o.certification_level = certify ? 2 : 0;
  auto out = pdf::sign_inner(open_bytes(input), id, o, tsa);
  EXPECT_TRUE(out) << out.error().message();
  return out ? *out : input;
}

// The nickname and field name given here come back in PeerSignatureTrustedOrNot as "Robin Signer"
// and "ByPeer". The output is read into memory before the temporary directory goes out of scope.
Bytes signed_by_pdfsig(const Bytes &input) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", input);
  const auto run = run_limited({"pdfsig", "-nssdir", pki().nss(), "-add-signature", "-nick",
                                "Robin", "-new-signature-field-name", "ByPeer",
                                (dir / "in.pdf").string(), (dir / "out.pdf").string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return folvex_testing::read_file(dir / "out.pdf");
}

// Opens the file, lets the callback edit the document in memory and appends the edits as a new
// revision. The callback returns void because gtest's ASSERT macros need that; a failed ASSERT
// leaves only the callback, and the file is still written with the edits made so far.
Bytes updated(const Bytes &file, const std::function<void(Document &)> &change) {
  Document doc = open_bytes(file);
  change(doc);
  auto written = folvex_cos::writer::write_incremental(doc, {});
  EXPECT_TRUE(written) << written.error().message();
  return written ? *written : file;
}

void add_comment(Document &doc) {
  Dict note;
  note.set("Type", Object::name("Annot"));
  note.set("Subtype", Object::name("Text"));
  note.set("Rect", Object(Array{Object(72), Object(600), Object(92), Object(620)}));
  note.set("Contents", Object::string("Looks fine"));
  const ObjRef r = doc.add(Object(std::move(note)));
  // The page dictionary is edited in place so that its other keys survive. Existing /Annots
  // entries are carried over, since setting a list with the note alone would drop them. The old
  // value may be a reference or a direct array, hence the resolve; with no old array the list
  // starts empty.
  ASSERT_TRUE(doc.update_dict({3, 0}, [&](Dict &d) {
    Array items;
    if (const Object *old = d.get("Annots")) {
      const auto resolved = doc.resolve(*old);
      if (const auto *list = resolved->as_array())
        items = *list;
    }
    items.push_back(Object(r));
    d.set("Annots", Object(std::move(items)));
  }));
}

// Replaces the page's drawing in a later revision: the line now ends at 300 300 instead of 100
// 100. The original stream stays untouched inside the signed range, so the digest still matches
// and the verdict has to come from comparing revisions.
void change_content(Document &doc) {
  const std::string_view text = "0 0 m 300 300 l S";
  const auto *data = reinterpret_cast<const std::uint8_t *>(text.data());
  doc.set(4, 0, Object(folvex_cos::object::Stream::flate({}, {data, text.size()})));
}

// The document must be opened from the same bytes that are passed as file. The cache is local, so
// no result carries over from one call to the next.
std::vector<pdf::SignatureInfo> listed(const Bytes &file, const pdf::TrustStore &trust,
                                       std::optional<std::string> password = {}) {
  const Document doc = open_bytes(file, std::move(password));
  pdf::DigestCache cache;
  return pdf::list_cached(doc, file, trust, cache);
}

// Built on first use and then shared, so the test CA is not asked for while static objects are
// being set up.
const pdf::TrustStore &ca_trusted() {
  static const pdf::TrustStore store{{pki().ca()}};
  return store;
}

// Compares whole messages; a message that merely starts with or contains the text does not count.
// Tests for messages with a variable part search by prefix instead.
bool has(const pdf::SignatureInfo &info, std::string_view message) {
  return std::find(info.messages.begin(), info.messages.end(), message) != info.messages.end();
}

TEST(ValidateSigned, OwnSignatureTrustedOrNot) {
  const Bytes file = signed_by_us(signed_form_file(), "p256");
  for (const bool trusted : {true, false}) {
    const auto list = listed(file, trusted ? ca_trusted() : pdf::TrustStore{});
    ASSERT_EQ(list.size(), 1u);
    const auto &info = list[0];
    EXPECT_TRUE(info.is_signed);
    // The bytes are the same in both rounds. Without the CA in the store the signature is still
    // intact, so the result is Unknown and not Invalid.
    EXPECT_EQ(info.status, trusted ? Status::Valid : Status::Unknown);
    // The messages in the order they were found.
    EXPECT_EQ(info.messages,
              (std::vector<std::string>{std::string(unchanged),
                                        std::string(trusted ? identity_valid : identity_unknown),
                                        std::string(clock)}));
    EXPECT_EQ(info.signer_name, std::optional<std::string>("Pat Signer"));
    EXPECT_EQ(info.algorithm, std::optional<std::string>("ECDSA P-256 with SHA-256"));
    EXPECT_EQ(info.reason, std::optional<std::string>("Checked"));
    // The unsigned form is revision 1 and the update that holds the signature is revision 2.
    // Nothing follows that update, so its length is the whole file.
    EXPECT_EQ(info.revision, 2u);
    EXPECT_EQ(info.revision_length, file.size());
    // Signer first, then the CA. Both are expected in the untrusted round as well, so the chain
    // must not depend on what the trust store holds.
    ASSERT_EQ(info.chain.size(), 2u);
    EXPECT_EQ(info.chain[1].der, pki().ca().der);
    EXPECT_TRUE(info.signing_time);
    EXPECT_TRUE(info.visible);
  }
}

TEST(ValidateSigned, PeerSignatureTrustedOrNot) {
  const Bytes file = signed_by_pdfsig(signed_form_file());
  for (const bool trusted : {true, false}) {
    const auto list = listed(file, trusted ? ca_trusted() : pdf::TrustStore{});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].field_name, "ByPeer");
    EXPECT_EQ(list[0].status, trusted ? Status::Valid : Status::Unknown)
        << testing::PrintToString(list[0].messages);
    EXPECT_TRUE(has(list[0], trusted ? identity_valid : identity_unknown));
    EXPECT_EQ(list[0].signer_name, std::optional<std::string>("Robin Signer"));
  }
}

// The CA is trusted in every case, so a status other than Valid can only come from what was
// appended after the signature.
TEST(ValidateSigned, LaterUpdatesJudged) {
  const Bytes ours = signed_by_us(signed_form_file(), "p256");
  const Bytes peer = signed_by_pdfsig(signed_form_file());
  struct Case {
    std::string name;
    Bytes file;
    Status status;
    std::string message;
  } cases[] = {
      {"comment after our signature", updated(ours, add_comment), Status::Valid,
       "The document has been modified since this signature was applied, but the changes are "
       "permitted (comments)."},
      {"comment after the peer's", updated(peer, add_comment), Status::Valid,
       "The document has been modified since this signature was applied, but the changes are "
       "permitted (comments)."},
      {"changed content stream", updated(ours, change_content), Status::Invalid,
       "The document has been altered since this signature was applied in ways it does not "
       "permit (page content)."},
      {"blank lines appended", [&] {
         // Line feed, carriage return, line feed, null and space all count as white space in PDF.
         // They lie after the signed range and define no object, so the file must still be
         // reported as unmodified, not as modified with permitted changes.
         Bytes b = ours;
         b.insert(b.end(), {'\n', '\r', '\n', 0, ' '});
         return b;
       }(), Status::Valid, std::string(unchanged)},
  };
  for (const auto &c : cases) {
    const auto list = listed(c.file, ca_trusted());
    ASSERT_EQ(list.size(), 1u) << c.name;
    EXPECT_EQ(list[0].status, c.status) << c.name << testing::PrintToString(list[0].messages);
    EXPECT_TRUE(has(list[0], c.message)) << c.name << testing::PrintToString(list[0].messages);
  }
}

TEST(ValidateSigned, ByteChangedInsideTheRange) {
  const Bytes peer = signed_by_pdfsig(signed_form_file());
  const Bytes ours = signed_by_us(signed_form_file(), "p256");
  for (const Bytes *file : {&peer, &ours}) {
    // A digit of the page's content stream, well inside the first range.
    Bytes altered = *file;
    const std::string all = text_of(altered);
    const std::size_t at = all.find("100 100 l");
    ASSERT_NE(at, std::string::npos);
    // Turns "100 100 l" into "900 100 l". One digit replaces another, so the length and all
    // offsets stay the same and the file still opens; only the digest differs.
    altered[at] = '9';
    folvex_testing::TempDir dir;
    folvex_testing::write_file(dir / "altered.pdf", altered);
    EXPECT_NE(pdfsig(dir / "altered.pdf").find("Digest Mismatch."), std::string::npos);
    const auto list = listed(altered, ca_trusted());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].status, Status::Invalid);
    // Reading notes (pdfsig writes BER) may come first; the verdict's reason is last and alone.
    ASSERT_FALSE(list[0].messages.empty());
    EXPECT_EQ(list[0].messages.back(), corrupted);
    EXPECT_FALSE(has(list[0], identity_unknown));
  }
}

Bytes corpus_file(const std::string &name) {
  return folvex_testing::read_file(folvex_testing::corpus_dir() / "qpdf" / name);
}

// The signer's certificate as pdfsig dumps the signature and openssl prints its certificates.
x509::Certificate signer_by_peers(const std::string &name) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / name, corpus_file(name));
  // The dump is written to the current directory as the file name plus ".sig0", hence the cd into
  // the temporary directory. The word "dump" fills $0, the directory is $1 and the file name $2,
  // so neither needs quoting within the script. With exec, the exit code is that of pdfsig.
  const auto dumped = run_limited({"sh", "-c", "cd \"$1\" && exec pdfsig -nocert -dump \"$2\"",
                                   "dump", dir.path().string(), name});
  EXPECT_EQ(dumped.exit_code, 0) << dumped.output;
  const std::string pem = openssl({"pkcs7", "-inform", "DER", "-in",
                                   (dir / (name + ".sig0")).string(), "-print_certs"});
  auto all = x509::load_certificates(sign_test::bytes_of(pem));
  EXPECT_TRUE(all && !all->empty());
  // The first certificate printed is taken as the signer's. If none could be loaded, the EXPECT
  // above has failed and an empty certificate is returned, which avoids calling front() on an
  // empty list.
  return all && !all->empty() ? all->front() : x509::Certificate{};
}

TEST(ValidateSigned, CorpusFilesKeepTheirIntegrity) {
  for (const std::string name : {"digitally-signed.pdf", "minimal-signed-restricted.pdf"}) {
    const Bytes file = corpus_file(name);
    const auto report = run_limited({"pdfsig", "-nocert",
                                     (folvex_testing::corpus_dir() / "qpdf" / name).string()});
    // With -nocert pdfsig judges the signature without the certificate, which matches the question
    // asked below: with an empty trust store the integrity holds and only the identity is unknown.
    ASSERT_NE(report.output.find("Signature is Valid."), std::string::npos) << report.output;
    const auto list = listed(file, {});
    ASSERT_EQ(list.size(), 1u) << name;
    EXPECT_EQ(list[0].status, Status::Unknown) << name;
    EXPECT_TRUE(has(list[0], identity_unknown)) << name << testing::PrintToString(list[0].messages);
    EXPECT_FALSE(has(list[0], corrupted)) << name;
  }
  // Indexing without a size check works because the loop's ASSERT_EQ has already ended the test
  // unless this file lists exactly one signature.
  EXPECT_TRUE(listed(corpus_file("minimal-signed-restricted.pdf"), {})[0].certified);

  const Bytes file = corpus_file("digitally-signed.pdf");
  // The store holds the signer's own certificate rather than an issuer, so this also checks that
  // trusting the signer directly is enough for Valid.
  const pdf::TrustStore own{{signer_by_peers("digitally-signed.pdf")}};
  const auto list = listed(file, own);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].status, Status::Valid) << testing::PrintToString(list[0].messages);
  EXPECT_EQ(list[0].field_name, "Signature2");
  EXPECT_EQ(list[0].signer_name, std::optional<std::string>("John Doe"));
}

// A later update adds a field whose signature dictionary borrows the first signature's byte
// range and contents; the range does not belong to it.
TEST(ValidateSigned, BorrowedByteRangeRefused) {
  const Bytes file = signed_by_us(signed_form_file(), "p256");
  const Bytes forged = updated(file, [](Document &doc) {
    const auto first = pdf::sig_fields(doc).front();
    const auto original = doc.resolve(*first.dict.get("V"));
    // The copy takes over /ByteRange and /Contents, so the signed bytes and the signature value
    // still agree with each other. What gives it away is position: the gap in the range surrounds
    // the first signature's contents, while the copy's own contents lie in the later update.
    Dict copy = *original->as_dict();
    copy.set("Reason", Object::string("Forged reason"));
    const ObjRef v = doc.add(Object(std::move(copy)));
    Dict field;
    field.set("FT", Object::name("Sig"));
    field.set("T", Object::string("Second"));
    field.set("V", Object(v));
    const ObjRef f = doc.add(Object(std::move(field)));
    // The form dictionary, stored in its own object or inside the catalog.
    const ObjRef root = *doc.root();
    const auto catalog = doc.get(root.num);
    const auto form_ref = catalog->as_dict()->reference("AcroForm");
    const auto add_field = [&](Dict &form) {
      const auto fields = doc.resolve(*form.get("Fields"));
      Array items = *fields->as_array();
      items.push_back(Object(f));
      form.set("Fields", Object(std::move(items)));
    };
    // When the form is an object of its own, only that object is rewritten. When it is a direct
    // dictionary, the catalog has to be updated and the form edited inside it.
    if (form_ref) {
      ASSERT_TRUE(doc.update_dict(*form_ref, add_field));
    } else {
      ASSERT_TRUE(doc.update_dict(root, [&](Dict &d) { add_field(*d.get_mut("AcroForm")->as_dict_mut()); }));
    }
  });
  const auto list = listed(forged, ca_trusted());
  ASSERT_EQ(list.size(), 2u);
  // The first signature must not be condemned for the forged second one. The exact status is left
  // open, because a field was added after it.
  EXPECT_NE(list[0].status, Status::Invalid) << testing::PrintToString(list[0].messages);
  EXPECT_EQ(list[1].field_name, "Second");
  EXPECT_EQ(list[1].status, Status::Invalid);
  // The whole list is compared, so the refusal must stand alone, with no statement about identity
  // or signing time beside it.
  EXPECT_EQ(list[1].messages,
            std::vector<std::string>{
                "The signature's byte range does not exclude exactly its contents."});
}

TEST(ValidateSigned, EmbeddedTimestampTrustedOrNot) {
  OpensslTsa tsa;
  const Bytes file = signed_by_us(signed_form_file(), "p256", false, &tsa);
  // Exactly one request must have reached the authority; otherwise the checks below would not be
  // about its token.
  ASSERT_EQ(tsa.sent, 1);
  const auto trusted = listed(file, ca_trusted());
  ASSERT_EQ(trusted.size(), 1u);
  EXPECT_TRUE(trusted[0].has_timestamp);
  // An ASSERT, because timestamp_time is dereferenced below to build the expected message.
  ASSERT_TRUE(trusted[0].timestamp_time);
  EXPECT_EQ(trusted[0].status, Status::Valid);
  EXPECT_TRUE(has(trusted[0], "The signature includes an embedded timestamp."));
  EXPECT_TRUE(has(trusted[0], "The embedded timestamp token is valid and its authority is "
                              "trusted; trusted time is " +
                                  trusted[0].timestamp_time->display() + "."));

  const auto untrusted = listed(file, {});
  ASSERT_EQ(untrusted.size(), 1u);
  // The token is present in the file, but with an empty store its authority is not trusted, so no
  // time may be reported from it.
  EXPECT_FALSE(untrusted[0].timestamp_time);
  EXPECT_EQ(untrusted[0].status, Status::Unknown);
  const auto unverified =
      std::find_if(untrusted[0].messages.begin(), untrusted[0].messages.end(),
                   [](const std::string &m) {
                     // Only the fixed start is matched, since the text in the brackets varies with
                     // the reason.
                     return m.starts_with("The signature carries an unverified timestamp (");
                   });
  EXPECT_NE(unverified, untrusted[0].messages.end())
      << testing::PrintToString(untrusted[0].messages);
}

TEST(ValidateSigned, SecondListingAfterACommentReusesTheCache) {
  // The inner call signs with p256 and the outer one signs that result with p384, giving two
  // signatures in successive revisions.
  const Bytes file = signed_by_us(signed_by_us(signed_form_file(), "p256"), "p384");
  pdf::DigestCache cache;
  const auto first = pdf::list_cached(open_bytes(file), file, ca_trusted(), cache);
  ASSERT_EQ(first.size(), 2u);
  // The counters run on over the life of the cache, so equal values after the second listing show
  // that nothing was computed again. One digest per signature is expected here.
  const std::size_t digests = cache.digests_computed();
  const std::size_t revisions = cache.revisions_opened();
  EXPECT_EQ(digests, 2u);
  EXPECT_GE(revisions, 2u);

  const Bytes edited = updated(file, add_comment);
  // The same cache is used with a newly opened, longer file. The comment was appended after both
  // signed ranges, so the earlier digests and opened revisions still apply.
  const auto second = pdf::list_cached(open_bytes(edited), edited, ca_trusted(), cache);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(cache.digests_computed(), digests);
  EXPECT_EQ(cache.revisions_opened(), revisions);
  for (const auto &info : second)
    EXPECT_EQ(info.status, Status::Valid) << testing::PrintToString(info.messages);
  // The cache answers what a fresh one computes.
  pdf::DigestCache fresh;
  const auto again = pdf::list_cached(open_bytes(edited), edited, ca_trusted(), fresh);
  for (std::size_t i = 0; i < again.size(); ++i)
    EXPECT_EQ(again[i].messages, second[i].messages);
}

} // namespace validate_signed_test

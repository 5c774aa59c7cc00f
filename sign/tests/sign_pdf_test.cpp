// Signing a document: the names, entries and placements signing writes, the size of the
// placeholder, the permission rules of encrypted files and every refusal.
#include <gtest/gtest.h>

#include "folvex/cos/writer.h"
#include "folvex/sign/cms.h"
#include "folvex/testing/documents.h"
#include "signing_test_support.h"

namespace sign_pdf_test {

using namespace folvex_sign;
using namespace signing_test;
using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;

// Signs documents built in memory through pdf::sign_inner, then parses the written bytes again and
// checks the fields, dictionaries and raw text in them. Tests start from the options of plain(),
// change what they are about, and go through signed_or_fail for success or error_of for a refusal.
// The identity returned here is loaded once, on first use, and shared as a constant, so a test
// that needs other certificates changes a copy. The permission test has qpdf encrypt a file and
// opens it with either password.
const pkcs12::DigitalId &p256() {
  static const pkcs12::DigitalId id = pki().id("p256");
  return id;
}

// The fixed date makes /M predictable. The other options keep their defaults, which ask for a new,
// invisible signature.
pdf::SignOptions plain() {
  pdf::SignOptions o;
  o.date = "D:20261219103000Z";
  return o;
}

// Reports a failure without ending the test and returns empty bytes, so the parsing that follows
// in the caller may fail too; the first message is the one to read.
Bytes signed_or_fail(const Document &doc, const pdf::SignOptions &o,
                     const pkcs12::DigitalId &id = p256()) {
  auto out = pdf::sign_inner(doc, id, o, nullptr);
  EXPECT_TRUE(out) << (out ? "" : out.error().message());
  return out ? *out : Bytes{};
}

// The counterpart for refusals. An unexpected success yields "signed", which then shows up in the
// caller's comparison.
std::string error_of(const Document &doc, const pdf::SignOptions &o) {
  auto out = pdf::sign_inner(doc, p256(), o, nullptr);
  EXPECT_FALSE(out);
  return out ? "signed" : out.error().message();
}

// The signature dictionary of the last field signed in the file.
Dict last_sig_dict(const Document &doc) {
  // New fields are appended to the form, so the search runs from the back and skips fields without
  // /V.
  const auto fields = pdf::sig_fields(doc);
  for (auto it = fields.rbegin(); it != fields.rend(); ++it)
    if (const Object *v = it->dict.get("V")) {
      // Resolves /V whether it is direct or a reference. The dictionary is returned as a copy
      // because held ends with this block.
      const auto held = doc.resolve(*v);
      if (const Dict *d = held->as_dict())
        return *d;
    }
  ADD_FAILURE() << "no signed field";
  return {};
}

Document three_pages() { return folvex_testing::form_document("", {"", "", ""}, {}); }

// Without a requested name the lowest free number is used: 1 and 3 are taken, so the new field is
// Signature2, and it is listed last whatever its number.
TEST(SignPdf, NewFieldTakesTheFirstFreeName) {
  const Document doc = folvex_testing::form_document(
      "<< /Fields [5 0 R 6 0 R] >>", {""},
      {{5, "<< /FT /Sig /T (Signature1) /Subtype /Widget /Rect [0 0 0 0] >>"},
       {6, "<< /FT /Sig /T (Signature3) /Subtype /Widget /Rect [0 0 0 0] >>"}});
  const Document out = open_bytes(signed_or_fail(doc, plain()));
  std::vector<std::string> names;
  for (const pdf::Field &f : pdf::sig_fields(out))
    names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Signature1", "Signature3", "Signature2"}));
  pdf::SignOptions named = plain();
  // A requested name is taken as given, even if another field already has it; the search for a
  // free name applies to default names.
  named.new_field_name = "Signature1";
  const Document again = open_bytes(signed_or_fail(doc, named));
  EXPECT_EQ(pdf::sig_fields(again).back().name, "Signature1");
}

TEST(SignPdf, InvisibleSignatureHasZeroRectAndEmptyFace) {
  const Document out = open_bytes(signed_or_fail(three_pages(), plain()));
  const auto fields = pdf::sig_fields(out);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(pdf::nums(out, fields[0].dict, "Rect"), (std::vector<double>{0, 0, 0, 0}));
  // 132 is 4 for Print plus 128 for Locked.
  EXPECT_EQ(fields[0].dict.int_value("F"), 132);
  // as_dict and as_stream give pointers into the object, so the resolved copies stay in locals as
  // long as the pointers are used.
  const Object ap_held = *out.resolve(*fields[0].dict.get("AP"));
  const auto *ap = ap_held.as_dict();
  ASSERT_NE(ap, nullptr);
  const Object face_held = *out.resolve(*ap->get("N"));
  const auto *face = face_held.as_stream();
  ASSERT_NE(face, nullptr);
  // The appearance stream exists but has no content, so nothing is drawn.
  EXPECT_TRUE(face->decoded_strict()->empty());
  // The signature sits on the first page's /Annots and in a new direct form.
  const auto catalog = out.get(out.trailer.reference("Root")->num);
  // Taken without resolving, so the assertion below fails if the form is written as a reference.
  const Object *form = catalog->as_dict()->get("AcroForm");
  ASSERT_TRUE(form && form->as_dict());
  const Dict &f = *form->as_dict();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f.iter()[0].key, "Fields");
  EXPECT_EQ(f.iter()[1].key, "SigFlags");
  // 3 is 1 for "signatures exist" plus 2 for "append only", which tells other programs to save by
  // incremental update.
  EXPECT_EQ(f.int_value("SigFlags"), 3);
  EXPECT_EQ(*f.get("Fields"), Object(folvex_cos::object::Array{Object(*fields[0].reference)}));
}

TEST(SignPdf, SignatureDictionaryEntries) {
  struct Case {
    std::optional<std::string> reason;
    std::optional<std::string> written; // as the file's text string holds it
  };
  // A reason of blanks counts as none and its entry is left out. Otherwise the text is written
  // untrimmed, so "  agreed " keeps its outer spaces.
  const Case cases[] = {{"   ", std::nullopt}, {"  agreed ", "  agreed "}, {std::nullopt, {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason.value_or("(none)"));
    pdf::SignOptions o = plain();
    o.reason = c.reason;
    o.contact_info = "desk 4";
    const Document out = open_bytes(signed_or_fail(three_pages(), o));
    const Dict sig = last_sig_dict(out);
    const Object *reason = sig.get("Reason");
    // Compares optionals, so an entry that is present but empty does not pass for a missing one.
    EXPECT_EQ(reason ? std::optional<std::string>(reason->as_string()->bytes) : std::nullopt,
              c.written);
    EXPECT_EQ(sig.get("M")->as_string()->bytes, "D:20261219103000Z");
    EXPECT_EQ(sig.get("ContactInfo")->as_string()->bytes, "desk 4");
    EXPECT_EQ(sig.get("Name")->as_string()->bytes, "Pat Signer");
    EXPECT_EQ(sig.name("SubFilter"), "ETSI.CAdES.detached");
    std::vector<std::string> keys;
    for (const auto &e : sig.iter())
      keys.push_back(e.key);
    // The writer keeps the order of the entries, so the file shows /Type first and /Prop_Build
    // last.
    EXPECT_EQ(keys.front(), "Type");
    EXPECT_EQ(keys.back(), "Prop_Build");
  }
}

// Levels run from 1 to 3. Values outside are moved to the nearer end and not refused: 0 is written
// as 1, and 7 as 3.
TEST(SignPdf, CertificationLevelIsClamped) {
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {7, 3}};
  for (const auto &[asked, written] : cases) {
    SCOPED_TRACE(asked);
    pdf::SignOptions o = plain();
    o.certify = true;
    o.certification_level = static_cast<std::uint8_t>(asked);
    const Bytes file = signed_or_fail(three_pages(), o);
    // Searches the raw file, so it depends on the writer's exact spacing and on the entry being
    // written in plain text, outside a compressed stream.
    EXPECT_NE(text_of(file).find("/P " + std::to_string(written) + "/V /1.2"), std::string::npos);
    const Document out = open_bytes(file);
    const auto catalog = out.get(out.trailer.reference("Root")->num);
    const Object perms_held = *out.resolve(*catalog->as_dict()->get("Perms"));
    const auto *perms = perms_held.as_dict();
    ASSERT_NE(perms, nullptr);
    // Both sides are compared unresolved: /Perms must point to the same signature object as the
    // field's /V.
    EXPECT_EQ(*perms->get("DocMDP"), *pdf::sig_fields(out).back().dict.get("V"));
  }
}

// The digest follows the curve, not the size of the key: P-384 takes SHA-384, while a 4096-bit RSA
// key stays with SHA-256.
TEST(SignPdf, DigestFollowsTheKey) {
  const std::pair<std::string, keys::DigestAlg> cases[] = {{"p256", keys::DigestAlg::Sha256},
                                                           {"p384", keys::DigestAlg::Sha384},
                                                           {"rsa4096", keys::DigestAlg::Sha256}};
  for (const auto &[stem, digest] : cases) {
    SCOPED_TRACE(stem);
    const Bytes file = signed_or_fail(three_pages(), plain(), pki().id(stem));
    auto cms = cms::SignedData::parse(last_signature(file).cms);
    ASSERT_TRUE(cms);
    EXPECT_EQ(cms->signer.digest_algorithm, digest);
  }
}

TEST(SignPdf, PlaceholderHoldsCertificatesAndReserve) {
  // Stand-ins of exact sizes: the placeholder counts bytes, whatever they hold.
  const auto blob = [](std::size_t size) {
    // The four bytes are the tag, 82 and two length bytes, the form DER uses for contents of 256
    // bytes and more. A smaller blob would get a shorter header and miss its size.
    return der::tlv(0x04, Bytes(size - 4, 0x55)); // a four-byte header below 64 KiB
  };
  pkcs12::DigitalId id = p256();
  id.certificate.der = blob(1100);
  // Fills the chain with two copies of the leaf, whose bytes are then replaced one by one.
  id.chain.assign(2, id.certificate);
  id.chain[0].der = blob(1200);
  id.chain[1].der = blob(1300);
  const Signed sig = last_signature(signed_or_fail(three_pages(), plain(), id));
  // The certificates take 1100 + 1200 + 1300 = 3600 bytes and the reserve is 8192, together 11792,
  // and each byte takes two hex digits. Changing the reserve or what is embedded changes this
  // number.
  EXPECT_EQ(sig.hex_digits, 23584u); // 2 x 11792
}

// The arguments are the end of the first range, the start of the second and the file length. The
// last number written is the length of the second range: 1234567 - 24586 = 1209981.
TEST(SignPdf, ByteRangeText) {
  EXPECT_EQ(pdf::byte_range_text(1000, 24586, 1234567),
            "0 1000 24586 1209981" + std::string(14, ' '));
  // The text of 20 characters is filled with spaces to 34, the width of the placeholder, so
  // writing it in place moves no byte of the file.
  EXPECT_EQ(pdf::byte_range_text(1000, 24586, 1234567)->size(), 34u);
  // These numbers need 39 characters, more than the 34 reserved, so there is no result rather than
  // a cut-off one.
  EXPECT_FALSE(pdf::byte_range_text(99999999999, 99999999999 + 100, 999999999999));
}

TEST(SignPdf, ExistingFieldsAndTheirWidgets) {
  // A field that is its own widget gets /V and /AP on the one object.
  const Document merged = folvex_testing::form_document(
      "<< /Fields [4 0 R] >>", {"[4 0 R]"},
      {{4, "<< /FT /Sig /T (Approval) /Subtype /Widget /Rect [300 700 100 640] /P 3 0 R >>"}});
  pdf::SignOptions o = plain();
  o.field = "Approval";
  o.show_name = true;
  const Bytes file = signed_or_fail(merged, o);
  const Document out = open_bytes(file);
  const auto fields = pdf::sig_fields(out);
  // Signing an existing field must not add a second one.
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_TRUE(fields[0].dict.contains("V"));
  EXPECT_TRUE(fields[0].dict.contains("AP"));
  const Object ap_held = *out.resolve(*fields[0].dict.get("AP"));
  const auto *ap = ap_held.as_dict();
  const Object face_held = *out.resolve(*ap->get("N"));
  const auto *face = face_held.as_stream();
  // The field's /Rect has its corners swapped: 300 to 100 is a width of 200, 700 to 640 a height
  // of 60. The box starts at the origin with positive sizes.
  EXPECT_EQ(pdf::nums(out, face->dict, "BBox"), (std::vector<double>{0, 0, 200, 60}));

  // Signing the signed field again is refused.
  EXPECT_EQ(error_of(out, o), "the field \"Approval\" is already signed");
}

// The page holds its annotations as a reference to object 9, so adding the widget needs a new
// version of that array and leaves the page object alone.
TEST(SignPdf, AnnotsBehindAReferenceRewriteTheArrayOnly) {
  const Document doc = folvex_testing::form_document("", {"9 0 R"}, {{9, "[]"}});
  const Bytes &input = *doc.bytes;
  const Bytes file = signed_or_fail(doc, plain());
  // Signing appends to the original bytes, so whatever follows the input's length is the update.
  const std::string update = text_of(file).substr(input.size());
  // The newline in front keeps the search from matching a longer number such as 19.
  EXPECT_NE(update.find("\n9 0 obj"), std::string::npos) << update.substr(0, 600);
  EXPECT_EQ(update.find("\n3 0 obj"), std::string::npos);
  const Document out = open_bytes(file);
  EXPECT_EQ(out.get(9)->as_array()->size(), 1u);
}

TEST(SignPdf, Refusals) {
  const Document no_catalog = folvex_testing::open_objects({{1, "<< /Type /Catalog >>"}});
  // Works on a copy and removes /Root in memory, a state that a parsed file would hardly reach.
  Document no_root = no_catalog.clone();
  no_root.trailer.remove("Root");
  const Document inline_field = folvex_testing::form_document(
      "<< /Fields [<< /FT /Sig /T (Inline) /Subtype /Widget >>] >>", {""}, {});
  const Document bare_field = folvex_testing::form_document("<< /Fields [4 0 R] >>", {""},
                                                            {{4, "<< /FT /Sig /T (Bare) >>"}});
  // Sets the flag by hand, as if the security settings had been changed and not yet saved.
  Document unsaved_security = three_pages();
  unsaved_security.security_changed = true;
  // An unrelated string in the input holds the placeholder text, so after signing it occurs twice
  // and the right place cannot be told. The signer refuses rather than patch the wrong one.
  const std::string placeholder_text(pdf::byte_range_placeholder);
  const Document already_there =
      folvex_testing::form_document("", {""}, {{4, "(" + placeholder_text + ")"}});

  struct Case {
    std::string name;
    // Points to a document declared above, which must outlive the table.
    const Document *doc;
    std::function<void(pdf::SignOptions &)> choose;
    std::string text;
  };
  const Document pages = three_pages();
  // Pages count from 0 in the options and from 1 in messages, so page 3 of a three-page file is
  // reported as page 4. Quotes inside a field name are escaped in the message.
  const Case cases[] = {
      {"page past the end", &pages, [](auto &o) { o.page = 3; }, "page 4 does not exist"},
      {"no catalog", &no_root, [](auto &) {}, "the document has no catalog"},
      {"unknown field", &pages, [](auto &o) { o.field = "Nope \"x\""; },
       "there is no signature field \"Nope \\\"x\\\"\""},
      // A field written inline in /Fields is none, as the form reader lists fields.
      {"inline field", &inline_field, [](auto &o) { o.field = "Inline"; },
       "there is no signature field \"Inline\""},
      {"field without widget", &bare_field, [](auto &o) { o.field = "Bare"; },
       "the field has no widget"},
      {"unsaved security", &unsaved_security, [](auto &) {},
       "save the document's new security settings before signing it"},
      {"placeholder text already in the file", &already_there, [](auto &) {},
       "ByteRange placeholder not found"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    pdf::SignOptions o = plain();
    c.choose(o);
    EXPECT_EQ(error_of(*c.doc, o), c.text);
  }
}

// Each failing text lacks one thing locate looks for: the object's start, its endobj, a /Contents
// of the right length, or a single ByteRange placeholder.
TEST(SignPdf, LocateFindsPlaceholdersOrSaysWhy) {
  const std::string range(pdf::byte_range_placeholder);
  // Eight zeros are the hex form of the 4 bytes passed to locate below; the case with <0000> holds
  // room for 2 and so does not match.
  const std::string zeros = "<" + std::string(8, '0') + ">";
  struct Case {
    std::string bytes;
    std::string text; // empty: found
  };
  const Case cases[] = {
      {"1 0 obj << /ByteRange [" + range + "] /Contents " + zeros + " >> endobj", ""},
      {"<< /ByteRange [" + range + "] >> endobj", "signature object not found"},
      {"1 0 obj << /ByteRange [" + range + "] /Contents " + zeros + " >>",
       "unterminated signature object"},
      {"1 0 obj << /ByteRange [" + range + "] /Contents <0000> >> endobj",
       "Contents placeholder not found"},
      {"1 0 obj " + range + range + " endobj", "ByteRange placeholder not found"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    const Bytes bytes(c.bytes.begin(), c.bytes.end());
    const auto found = pdf::locate(bytes, 4);
    if (c.text.empty()) {
      ASSERT_TRUE(found);
      EXPECT_EQ(found->byte_range, c.bytes.find(range));
      EXPECT_EQ(found->contents_start, c.bytes.find(zeros));
      // The span of /Contents includes both angle brackets, the part that the signed byte ranges
      // leave out.
      EXPECT_EQ(found->contents_end, c.bytes.find(zeros) + zeros.size());
    } else {
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error().message(), c.text);
    }
  }
}

// The corners may come in either order: x is sorted to 72 and 320, y to 600 and 680, which makes
// the appearance 248 by 80.
TEST(SignPdf, RectangleDrawnBackwardsIsNormalised) {
  pdf::SignOptions o = plain();
  o.rect = std::array<double, 4>{320, 680, 72, 600};
  o.show_name = true;
  const Document out = open_bytes(signed_or_fail(three_pages(), o));
  const pdf::Field field = pdf::sig_fields(out).back();
  EXPECT_EQ(pdf::nums(out, field.dict, "Rect"), (std::vector<double>{72, 600, 320, 680}));
  const Object ap_held = *out.resolve(*field.dict.get("AP"));
  const auto *ap = ap_held.as_dict();
  const Object face_held = *out.resolve(*ap->get("N"));
  const auto *face = face_held.as_stream();
  EXPECT_EQ(pdf::nums(out, face->dict, "BBox"), (std::vector<double>{0, 0, 248, 80}));
  EXPECT_FALSE(face->decoded_strict()->empty());
}

// Encrypted copies made by qpdf with some permissions withheld, opened with the user password.
TEST(SignPdf, PermissionsOfEncryptedFiles) {
  folvex_testing::TempDir dir;
  const std::string plain_text = folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>"},
      {4, "<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /Rect [10 10 200 60] "
          "/P 3 0 R >>"},
  });
  folvex_testing::write_file(dir / "plain.pdf", plain_text);
  struct Case {
    std::string name;
    // qpdf options that withhold permissions; an empty list leaves the user password with full
    // rights.
    std::vector<std::string> restrictions;
    bool existing;
    bool certify;
    std::string text; // empty: signs
  };
  const std::string new_field_text =
      "the document's security settings don't allow adding new signature fields; open it with "
      "the permissions password, or sign an existing signature field";
  // An existing field can be signed if either form filling or annotating is allowed. A new field
  // needs both annotating and changing the document. Certifying needs the right to change even
  // when the field exists.
  const Case cases[] = {
      {"existing field, nothing allowed",
       {"--annotate=n", "--form=n"},
       true,
       false,
       "the document's security settings don't allow filling in form fields or signing; open it "
       "with the permissions password to sign it"},
      {"existing field, annotating allowed", {"--form=n"}, true, false, ""},
      {"new field without changing", {"--modify-other=n"}, false, false, new_field_text},
      {"new field without annotating", {"--annotate=n"}, false, false, new_field_text},
      {"certifying without changing",
       {"--modify-other=n"},
       true,
       true,
       "the document's security settings don't allow certifying it; open it with the "
       "permissions password, or sign an existing signature field"},
      {"everything allowed", {}, false, true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"qpdf", "--encrypt", "user", "owner", "256"};
    args.insert(args.end(), c.restrictions.begin(), c.restrictions.end());
    // The "--" ends the encryption options; restrictions placed after it would no longer belong to
    // them.
    args.insert(args.end(), {"--", (dir / "plain.pdf").string(), (dir / "locked.pdf").string()});
    ASSERT_EQ(run_limited(args).exit_code, 0);
    pdf::SignOptions o = plain();
    if (c.existing)
      o.field = "Approval";
    o.certify = c.certify;
    // Opened with the user password, the document is held to the restrictions.
    const Document user = open_path(dir / "locked.pdf", "user");
    auto result = pdf::sign_inner(user, p256(), o, nullptr);
    if (c.text.empty())
      EXPECT_TRUE(result) << result.error().message();
    else
      EXPECT_EQ(result ? "signed" : result.error().message(), c.text);
    // The owner password lifts the restrictions, so the same options must succeed on the same file
    // in each case, which shows that the refusal came from the permissions alone.
    const Document owner = open_path(dir / "locked.pdf", "owner");
    EXPECT_TRUE(pdf::sign_inner(owner, p256(), o, nullptr));
  }
}

} // namespace sign_pdf_test

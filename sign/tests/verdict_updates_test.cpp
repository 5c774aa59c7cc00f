// Signed files followed by updates that other tools write by hand (update_writer.py, with
// openssl for their signatures and time-stamps): a long-term signature's security store and
// document time-stamp, appearance streams overwritten in place, extensions declared, fields
// added after a certification, an empty encapsulated content, a time-stamp without /Type,
// updates whose /Prev leads nowhere and bytes that are no update. Each is judged with the verdict
// and sentence the validator gives, and the long-term files also by pdfsig and openssl.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "folvex/cos/writer.h"
#include "folvex/sign/cms.h"
#include "folvex/sign/validate.h"
#include "signing_test_support.h"
#include "validate_test_support.h"
#include "verdict_test_support.h"

namespace verdict_updates_test {

using namespace folvex_sign;
using namespace signing_test;
using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using Status = pdf::SignatureStatus;

using verdict_test::entry;
using verdict_test::has;
using verdict_test::listed;
using verdict_test::permitted;
using verdict_test::refused;
using verdict_test::unchanged;

// What the base file may hold besides its form: the text field's appearance stream also drawn by
// the page, also shown by a second field, or also named by the trailer; its /AP dictionary also a
// second field's; an extensions dictionary of its own, also reached from the page.
struct Base {
  bool page_draws_appearance = false;
  bool other_field_shares = false;
  bool other_field_shares_faces = false; // the /AP dictionary (9) itself
  bool trailer_holds = false;
  bool extensions = false;
  bool page_holds_extensions = false;
};

// 1 catalog, 2 pages, 3 page, 4 content, 5 text field with 9 its /AP dictionary and 6 its normal
// appearance, 8 an empty signature field with 7 its appearance, 10 a second text field, 11 the
// extensions, 12 the font.
Bytes base_file(const Base &b) {
  const std::string catalog =
      "<< /Type /Catalog /Pages 2 0 R " + std::string(b.extensions ? "/Extensions 11 0 R " : "") +
      "/AcroForm << /Fields [5 0 R 8 0 R 10 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 12 0 "
      "R >> >> >> >>";
  const std::string page =
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R 8 0 R "
      "10 0 R] /Resources << /Font << /Helv 12 0 R >>" +
      std::string(b.page_draws_appearance ? " /XObject << /Fm0 6 0 R >>" : "") + " >>" +
      std::string(b.page_holds_extensions ? " /QvSeen 11 0 R" : "") + " >>";
  const std::string content = b.page_draws_appearance
                                  ? "BT /Helv 12 Tf 72 720 Td (Signed text) Tj ET q /Fm0 Do Q"
                                  : "BT /Helv 12 Tf 72 720 Td (Signed text) Tj ET";
  const auto stream = [](std::string_view dict, std::string_view data) {
    return std::string(dict) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           std::string(data) + "\nendstream";
  };
  const std::string face = "<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << "
                           "/Font << /Helv 12 0 R >> >>";
  const std::string text = folvex_testing::pdf_with_objects(
      {
          {1, catalog},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, page},
          {4, stream("<<", content)},
          {5, "<< /FT /Tx /T (Name) /Type /Annot /Subtype /Widget /Rect [72 650 272 670] /P 3 0 R "
              "/F 4 /DA (/Helv 12 Tf 0 g) /AP 9 0 R >>"},
          {6, stream(face, "/Tx BMC EMC")},
          {7, stream("<< /Type /XObject /Subtype /Form /BBox [0 0 200 50]", "")},
          {8, "<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /Rect [300 500 500 550] "
              "/P 3 0 R /F 4 /AP << /N 7 0 R >> >>"},
          {9, "<< /N 6 0 R >>"},
          {10, "<< /FT /Tx /T (Other) /Type /Annot /Subtype /Widget /Rect [72 600 272 620] /P 3 0 "
               "R /F 4 /DA (/Helv 12 Tf 0 g) /AP " +
                   std::string(b.other_field_shares_faces ? "9 0 R"
                               : b.other_field_shares     ? "<< /N 6 0 R >>"
                                                          : "<< /N 13 0 R >>") +
                   " >>"},
          {11, "<< /ADBE << /BaseVersion /1.7 /ExtensionLevel 3 >> >>"},
          {12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
          {13, stream(face, "/Tx BMC EMC")},
      },
      b.trailer_holds ? "/Root 1 0 R /QvHeld 6 0 R" : "/Root 1 0 R");
  return Bytes(text.begin(), text.end());
}

// The base signed by the project's signer on a new field, certified at the level (0: a plain
// signature).
Bytes signed_base(const Base &b, int level = 0) {
  const pkcs12::DigitalId id = pki().id("p256"); // the CA first, so the date is within its days
  pdf::SignOptions o;
  o.date = now_pdf_date();
  o.rect = std::array<double, 4>{300, 100, 500, 150};
  o.show_name = true;
  o.certify = level > 0;
  o.certification_level = static_cast<std::uint8_t>(level);
  const Bytes base = base_file(b);
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "base.pdf", base);
  const auto checked = run_limited({"qpdf", "--check", (dir / "base.pdf").string()});
  EXPECT_EQ(checked.exit_code, 0) << checked.output;
  auto out = pdf::sign_inner(open_bytes(base), id, o, nullptr);
  EXPECT_TRUE(out) << out.error().message();
  return out ? *out : Bytes{};
}

// A JSON string of bytes: everything but plain printable ASCII escaped.
std::string json_text(std::string_view bytes) {
  std::string out = "\"";
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += ch;
    } else {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", c);
      out += u;
    }
  }
  return out + "\"";
}

std::string json_text(const Bytes &bytes) {
  return json_text(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

// The update written by update_writer.py with the JSON specification.
Bytes hand_update(const Bytes &file, const std::string &spec) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", file);
  folvex_testing::write_file(dir / "spec.json", spec);
  const auto run = run_limited(
      {"/usr/bin/python3",
       (std::filesystem::path(FOLVEX_SIGN_TESTS_DIR) / "update_writer.py").string(),
       (dir / "in.pdf").string(), (dir / "out.pdf").string(), (dir / "spec.json").string()});
  EXPECT_EQ(run.exit_code, 0) << run.output << spec;
  return run.exit_code == 0 ? folvex_testing::read_file(dir / "out.pdf") : file;
}

struct Numbers {
  std::uint32_t next;     // the first free object number
  std::uint32_t root;     // the catalog
  std::string fields_obj; // the object whose text holds the form's /Fields array
  std::string page_obj;   // the object whose text holds the page's /Annots array
};

Numbers numbers_of(const Bytes &file) {
  const Document doc = open_bytes(file);
  Numbers n{doc.next_number, doc.root()->num, {}, {}};
  const auto catalog = doc.get(n.root);
  const Object *form = catalog->as_dict()->get("AcroForm");
  n.fields_obj = std::to_string(form->as_ref() ? form->as_ref()->num : n.root);
  n.page_obj = "3";
  return n;
}

// Patches that list a new field in the form and a new annotation on the page.
std::string listed_in_form_and_page(const Numbers &n, std::uint32_t field) {
  const std::string ref = std::to_string(field) + " 0 R ";
  return "[" + n.fields_obj + ", [[\"/Fields [\", \"/Fields [" + ref + "\"]]], [" + n.page_obj +
         ", [[\"/Annots [\", \"/Annots [" + ref + "\"]]]";
}

constexpr std::string_view range_placeholder = "/ByteRange [0 0000000000 0000000000 0000000000]";

std::string placeholder_contents(std::size_t digits) {
  return "/Contents <" + std::string(digits, '0') + ">";
}

std::string tsa_keys() {
  const Pki &p = pki();
  return "\"config\": " + json_text(p.path("tsa.cnf")) +
         ", \"cert\": " + json_text(p.path("tsa.pem")) +
         ", \"key\": " + json_text(p.path("tsa.key"));
}

// A document time-stamp on a new invisible field, the dictionary's /Type as given.
Bytes with_document_timestamp(const Bytes &file, std::string_view type_entry = "/Type "
                                                                               "/DocTimeStamp") {
  const Numbers n = numbers_of(file);
  const std::uint32_t field = n.next, stamp = n.next + 1;
  const std::string spec =
      "{\"objects\": [[" + std::to_string(field) +
      ", \"<< /FT /Sig /T (Timestamp1) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /F 132 /P "
      "3 0 R /V " +
      std::to_string(stamp) + " 0 R >>\"], [" + std::to_string(stamp) + ", \"<< " +
      std::string(type_entry) + " /Filter /Adobe.PPKLite /SubFilter /ETSI.RFC3161 " +
      std::string(range_placeholder) + " " + placeholder_contents(16384) + " >>\"]], \"patch\": [" +
      listed_in_form_and_page(n, field) +
      "], \"signature\": {\"object\": " + std::to_string(stamp) + ", \"kind\": \"timestamp\", " +
      tsa_keys() + "}}";
  return hand_update(file, spec);
}

// The security store a long-term-validation tool adds: the CA's certificate, a VRI entry for
// the signature, and the extensions it declares; optionally the catalog's and the page's
// objects written again unchanged.
Bytes with_security_store(const Bytes &file, bool rewrite_unchanged) {
  const Numbers n = numbers_of(file);
  const std::uint32_t dss = n.next, vri = n.next + 1, certs = n.next + 2, cert = n.next + 3;
  const auto s = [](std::uint32_t num) { return std::to_string(num); };
  const std::string catalog_patch =
      "[" + s(n.root) + ", [[\"<<\", \"<< /DSS " + s(dss) +
      " 0 R /Extensions << /ESIC << /BaseVersion /1.7 /ExtensionLevel 1 >> >>\"]]]";
  std::string spec = "{\"objects\": [[" + s(dss) + ", \"<< /Certs " + s(certs) + " 0 R /VRI " +
                     s(vri) + " 0 R >>\"], [" + s(vri) +
                     ", \"<< /C0FFEE0000000000000000000000000000000000 << /Cert " + s(certs) +
                     " 0 R >> >>\"], [" + s(certs) + ", \"[" + s(cert) + " 0 R]\"], [" + s(cert) +
                     ", {\"dict\": \"<<>>\", \"data\": " + json_text(pki().ca().der) +
                     "}]], \"patch\": [" + catalog_patch + "]";
  if (rewrite_unchanged)
    spec += ", \"copy\": [3, 2]";
  return hand_update(file, spec + "}");
}

// The text field filled: /V set and its appearance stream (6) written anew under its number.
Bytes filled_in_place(const Bytes &file) {
  return hand_update(
      file, "{\"patch\": [[5, [[\"/FT /Tx\", \"/FT /Tx /V (Alice)\"]]]], \"objects\": [[6, "
            "{\"dict\": \"<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font "
            "<< /Helv 12 0 R >> >> >>\", \"data\": \"/Tx BMC BT /Helv 12 Tf 2 5 Td (Alice) Tj ET "
            "EMC\"}]]}");
}

// The same fill writing the /AP dictionary (9) anew, with a new stream.
Bytes filled_new_faces(const Bytes &file) {
  const Numbers n = numbers_of(file);
  const std::string face = std::to_string(n.next);
  return hand_update(file, "{\"patch\": [[5, [[\"/FT /Tx\", \"/FT /Tx /V (Alice)\"]]]], "
                           "\"objects\": [[9, \"<< /N " +
                               face + " 0 R >>\"], [" + face +
                               ", {\"dict\": \"<< /Type /XObject /Subtype /Form /BBox [0 0 200 "
                               "20] >>\", \"data\": \"/Tx BMC EMC\"}]]}");
}

// The empty signature field (8) signed by openssl, its appearance stream (7) reused for the
// signature's appearance.
Bytes signed_in_place(const Bytes &file) {
  const Numbers n = numbers_of(file);
  const std::string sig = std::to_string(n.next);
  const Pki &p = pki();
  return hand_update(
      file, "{\"objects\": [[" + sig +
                ", \"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /M (" +
                now_pdf_date() + ") " + std::string(range_placeholder) + " " +
                placeholder_contents(16384) +
                " >>\"], [7, {\"dict\": \"<< /Type /XObject /Subtype /Form /BBox [0 0 200 50] "
                ">>\", \"data\": \"0 0 1 rg 0 0 200 50 re f\"}]], \"patch\": [[8, [[\"/FT /Sig\", "
                "\"/FT /Sig /V " +
                sig + " 0 R\"]]]], \"signature\": {\"object\": " + sig +
                ", \"kind\": \"cms\", \"cert\": " + json_text(p.path("p256.pem")) +
                ", \"key\": " + json_text(p.path("p256.key")) +
                ", \"chain\": " + json_text(p.path("ca.pem")) + "}}");
}

Bytes extensions_grown(const Bytes &file) {
  return hand_update(file, "{\"objects\": [[11, \"<< /ADBE << /BaseVersion /1.7 /ExtensionLevel "
                           "3 >> /ESIC << /BaseVersion /1.7 /ExtensionLevel 1 >> >>\"]]}");
}

Bytes text_field_added(const Bytes &file) {
  const Numbers n = numbers_of(file);
  const std::uint32_t field = n.next;
  return hand_update(file, "{\"objects\": [[" + std::to_string(field) +
                               ", \"<< /FT /Tx /T (Added) /Type /Annot /Subtype /Widget /Rect [72 "
                               "400 272 420] /P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) >>\"]], "
                               "\"patch\": [" +
                               listed_in_form_and_page(n, field) + "]}");
}

Bytes signature_field_added(const Bytes &file) {
  const Numbers n = numbers_of(file);
  const std::uint32_t field = n.next;
  return hand_update(file, "{\"objects\": [[" + std::to_string(field) +
                               ", \"<< /FT /Sig /T (Witness) /Type /Annot /Subtype /Widget /Rect "
                               "[300 300 500 350] /P 3 0 R /F 4 >>\"]], \"patch\": [" +
                               listed_in_form_and_page(n, field) + "]}");
}

Bytes comment_added(const Bytes &file, std::string_view prev = "") {
  const Numbers n = numbers_of(file);
  const std::string note = std::to_string(n.next);
  return hand_update(file, "{\"objects\": [[" + note +
                               ", \"<< /Type /Annot /Subtype /Text /Rect [72 300 92 320] "
                               "/Contents (Looks fine) >>\"]], \"patch\": [[3, [[\"/Annots [\", "
                               "\"/Annots [" +
                               note + " 0 R \"]]]]" + std::string(prev) + "}");
}

// The information dictionary the signing wrote, with one text of it replaced, as a later tool
// writes it: a new title, or the modification date of the tool's own update.
Bytes info_patched(const Bytes &file, std::string_view old_text, std::string_view new_text) {
  const auto info = open_bytes(file).trailer.reference("Info");
  EXPECT_TRUE(info);
  return hand_update(file, "{\"patch\": [[" + std::to_string(info ? info->num : 0) + ", [[\"" +
                               std::string(old_text) + "\", \"" + std::string(new_text) +
                               "\"]]]]}");
}
Bytes titled(const Bytes &file) { return info_patched(file, "<<", "<< /Title (Another title)"); }
// The date a century on.
Bytes dated(const Bytes &file) { return info_patched(file, "/ModDate (D:20", "/ModDate (D:21"); }

Bytes with_tail(Bytes file, std::string_view tail) {
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

struct Case {
  std::string name;
  std::function<Bytes()> file;
  std::string field; // the entry judged
  Status status;
  std::string message;
};

TEST(VerdictUpdates, EachUpdateGetsItsVerdict) {
  const Bytes plain = signed_base({});
  const Bytes level2 = signed_base({}, 2);
  const Bytes level1 = signed_base({}, 1);
  // A second signature on a new field, by the signing library itself, dated after the first
  // even when both fall in one second, as a second signature's own update is.
  const auto signed_again = [](const Bytes &file) {
    pdf::SignOptions o;
    o.date = now_pdf_date(1);
    auto out = pdf::sign_inner(open_bytes(file), pki().id("p384"), o, nullptr);
    EXPECT_TRUE(out) << out.error().message();
    return out ? *out : file;
  };
  const Case cases[] = {
      {"long-term: security store, extensions and a document time-stamp",
       [&] { return with_document_timestamp(with_security_store(plain, false)); }, "Signature1",
       Status::Valid, permitted("signature, document security store")},
      {"long-term, its time-stamp",
       [&] { return with_document_timestamp(with_security_store(plain, false)); }, "Timestamp1",
       Status::Valid, "This document has not been modified since this timestamp was applied."},
      {"long-term with the catalog and the page written again unchanged",
       [&] { return with_document_timestamp(with_security_store(plain, true)); }, "Signature1",
       Status::Valid, permitted("signature, document security store")},
      {"form fill writing the appearance stream anew", [&] { return filled_in_place(plain); },
       "Signature1", Status::Valid, permitted("form fill")},
      {"form fill writing the /AP dictionary anew", [&] { return filled_new_faces(plain); },
       "Signature1", Status::Valid, permitted("form fill")},
      {"signature reusing the empty field's appearance stream",
       [&] { return signed_in_place(plain); }, "Signature1", Status::Valid, permitted("signature")},
      {"that signature itself", [&] { return signed_in_place(plain); }, "Approval", Status::Valid,
       std::string(unchanged)},
      {"appearance also drawn by the page",
       [] { return filled_in_place(signed_base({.page_draws_appearance = true})); }, "Signature1",
       Status::Invalid,
       refused("other changes: object 6 is also reached from /Root /Pages /Kids [0] /Resources "
               "/XObject /Fm0")},
      {"appearance also another field's",
       [] { return filled_in_place(signed_base({.other_field_shares = true})); }, "Signature1",
       Status::Invalid,
       refused("other changes: object 6 is also reached from /Root /AcroForm /Fields [2] /AP /N")},
      {"/AP dictionary also another field's",
       [] { return filled_new_faces(signed_base({.other_field_shares_faces = true})); },
       "Signature1", Status::Invalid,
       refused("other changes: object 9 is also reached from /Root /AcroForm /Fields [2] /AP")},
      {"appearance also named by the trailer",
       [] { return filled_in_place(signed_base({.trailer_holds = true})); }, "Signature1",
       Status::Invalid,
       refused("other changes: object 6 is also reached from the trailer's /QvHeld")},
      {"extensions dictionary grown",
       [] { return extensions_grown(signed_base({.extensions = true})); }, "Signature1",
       Status::Valid, permitted("signature")},
      {"extensions dictionary grown where the page reaches it too",
       [] {
         return extensions_grown(signed_base({.extensions = true, .page_holds_extensions = true}));
       },
       "Signature1", Status::Invalid,
       refused("other changes: object 11 is also reached from /Root /Pages /Kids [0] /QvSeen")},
      {"level 2, a text field added", [&] { return text_field_added(level2); }, "Signature1",
       Status::Invalid, refused("other changes")},
      {"level 2, a signature field added", [&] { return signature_field_added(level2); },
       "Signature1", Status::Valid, permitted("signature")},
      {"level 2, a comment added", [&] { return comment_added(level2); }, "Signature1",
       Status::Invalid, refused("comments")},
      {"level 2, another signature", [&] { return signed_again(level2); }, "Signature1",
       Status::Valid, permitted("signature, metadata")},
      // No changes allowed: another signature or an empty signature field is a change too, the
      // security store and the document time-stamp of long-term validation are not.
      {"level 1, another signature", [&] { return signed_again(level1); }, "Signature1",
       Status::Invalid, refused("signature, metadata")},
      {"level 1, that other signature itself", [&] { return signed_again(level1); }, "Signature2",
       Status::Valid, std::string(unchanged)},
      {"level 1, a signature field added", [&] { return signature_field_added(level1); },
       "Signature1", Status::Invalid, refused("signature")},
      {"level 1, long-term: security store and a document time-stamp",
       [&] { return with_document_timestamp(with_security_store(level1, false)); }, "Signature1",
       Status::Valid, permitted("signature, document security store")},
      // Nor is a new title or a date stamped alone; the date the long-term tool stamps beside
      // its security store and time-stamp is part of that update.
      {"level 1, a new title", [&] { return titled(level1); }, "Signature1", Status::Invalid,
       refused("metadata")},
      {"level 1, the modification date alone", [&] { return dated(level1); }, "Signature1",
       Status::Invalid, refused("metadata")},
      {"level 1, long-term, its update dated",
       [&] { return dated(with_document_timestamp(with_security_store(level1, false))); },
       "Signature1", Status::Valid, permitted("signature, document security store, metadata")},
      {"level 2, a new title", [&] { return titled(level2); }, "Signature1", Status::Valid,
       permitted("metadata")},
      {"a new title", [&] { return titled(plain); }, "Signature1", Status::Valid,
       permitted("metadata")},
      {"empty encapsulated content",
       [&] { return hand_update(plain, "{\"empty_econtent\": true}"); }, "Signature1",
       Status::Valid, std::string(unchanged)},
      {"time-stamp with /Type null", [&] { return with_document_timestamp(plain, "/Type null"); },
       "Timestamp1", Status::Valid, "The timestamp token is valid and its authority is trusted."},
      {"time-stamp without /Type", [&] { return with_document_timestamp(plain, ""); }, "Timestamp1",
       Status::Valid, "The timestamp token is valid and its authority is trusted."},
      {"the signature before a time-stamp with /Type null",
       [&] { return with_document_timestamp(plain, "/Type null"); }, "Signature1", Status::Valid,
       permitted("signature")},
      {"a comment by an update with /Prev 0", [&] { return comment_added(plain, ", \"prev\": 0"); },
       "Signature1", Status::Valid, permitted("comments")},
      {"a comment by an update whose /Prev points nowhere",
       [&] { return comment_added(plain, ", \"prev\": 999999999"); }, "Signature1", Status::Valid,
       permitted("comments")},
      {"an update that leaves out %%EOF",
       [&] {
         Bytes b = comment_added(plain);
         b.resize(b.size() - std::string_view("%%EOF\n").size());
         return b;
       },
       "Signature1", Status::Valid, permitted("comments")},
      {"an update to a file with bytes ahead of its header",
       [] {
         // Offsets count from the header; the project's writer appends the update.
         Bytes base = base_file({});
         const std::string_view junk = "junk\n";
         base.insert(base.begin(), junk.begin(), junk.end());
         const pkcs12::DigitalId id = pki().id("p256");
         pdf::SignOptions o;
         o.date = now_pdf_date();
         auto doc = open_bytes(*pdf::sign_inner(open_bytes(base), id, o, nullptr));
         doc.set(3, 0, *doc.get(3)); // the page written again unchanged
         return *folvex_cos::writer::write_incremental(doc, {});
       },
       "Signature1", Status::Valid, permitted("")},
      {"bytes that are no update", [&] { return with_tail(plain, "QvTail 1 0 obj (x) endobj\n"); },
       "Signature1", Status::Invalid, refused("bytes that are not an update")},
      {"an update, then bytes that are no update",
       [&] { return with_tail(comment_added(plain), "%% not an update\n"); }, "Signature1",
       Status::Invalid, refused("bytes that are not an update")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = c.file();
    const auto list = listed(file);
    const pdf::SignatureInfo *info = entry(list, c.field);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->status, c.status) << testing::PrintToString(info->messages);
    EXPECT_TRUE(has(*info, c.message)) << testing::PrintToString(info->messages);
  }
}

// The signature stays judged against its own revision when the update after it, or the
// signature's own update, does not lead back by /Prev.
TEST(VerdictUpdates, RevisionsCountedByTheirSections) {
  const Bytes plain = signed_base({});
  const Bytes after_prev0 = comment_added(plain, ", \"prev\": 0");
  const auto list = listed(after_prev0);
  const auto *first = entry(list, "Signature1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->revision, 2u);
  EXPECT_EQ(first->revision_length, plain.size());

  // A signature whose own update has /Prev 0: it is the second revision, not the first.
  const Numbers n = numbers_of(plain);
  const std::string sig = std::to_string(n.next);
  const Pki &p = pki();
  const Bytes second = hand_update(
      plain, "{\"prev\": 0, \"objects\": [[" + sig +
                 ", \"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached " +
                 std::string(range_placeholder) + " " + placeholder_contents(16384) +
                 " >>\"]], \"patch\": [[8, [[\"/FT /Sig\", \"/FT /Sig /V " + sig +
                 " 0 R\"]]]], \"signature\": {\"object\": " + sig + ", \"kind\": \"cms\", " +
                 "\"cert\": " + json_text(p.path("p256.pem")) +
                 ", \"key\": " + json_text(p.path("p256.key")) +
                 ", \"chain\": " + json_text(p.path("ca.pem")) + "}}");
  const auto both = listed(second);
  const auto *approval = entry(both, "Approval");
  ASSERT_NE(approval, nullptr);
  EXPECT_EQ(approval->revision, 3u);
  EXPECT_EQ(approval->status, Status::Valid) << testing::PrintToString(approval->messages);
  const auto *earlier = entry(both, "Signature1");
  ASSERT_NE(earlier, nullptr);
  EXPECT_EQ(earlier->revision, 2u);
  EXPECT_TRUE(has(*earlier, permitted("signature"))) << testing::PrintToString(earlier->messages);
}

// The messageDigest of a CMS whose encapsulated content is empty is the digest of the byte
// ranges, as openssl dgst computes it.
TEST(VerdictUpdates, EmptyContentSignsTheRanges) {
  const Bytes file = hand_update(signed_base({}), "{\"empty_econtent\": true}");
  const Signed s = last_signature(file);
  auto cms = cms::SignedData::parse(s.cms);
  ASSERT_TRUE(cms) << cms.error().message();
  ASSERT_TRUE(cms->content);
  EXPECT_TRUE(cms->content->empty());
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "ranges.bin", signed_ranges(file, s));
  const std::string dgst = openssl({"dgst", "-sha256", "-r", (dir / "ranges.bin").string()});
  ASSERT_TRUE(cms->signer.message_digest);
  EXPECT_EQ(dgst.substr(0, 64), validate_test::hex_text(*cms->signer.message_digest));
}

// pdfsig and openssl agree on the long-term files: the signature verifies over its ranges.
TEST(VerdictUpdates, LongTermFilesByPeers) {
  const Bytes plain = signed_base({});
  for (const bool rewrite : {false, true}) {
    const Bytes file = with_document_timestamp(with_security_store(plain, rewrite));
    folvex_testing::TempDir dir;
    folvex_testing::write_file(dir / "long-term.pdf", file);
    const std::string report = pdfsig(dir / "long-term.pdf");
    const std::size_t first = report.find("Signature Field Name: Signature1");
    ASSERT_NE(first, std::string::npos) << report;
    const std::size_t next = report.find("Signature #", first);
    EXPECT_NE(report.substr(first, next - first).find("Signature is Valid."), std::string::npos)
        << report;

    // The first signature as the file states it: its byte range is the signed revision's.
    const Signed s = first_signature(file);
    Bytes ranges(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(s.c1));
    ranges.insert(ranges.end(), file.begin() + static_cast<std::ptrdiff_t>(s.c2),
                  file.begin() + static_cast<std::ptrdiff_t>(s.c2 + s.byte_range[3]));
    folvex_testing::write_file(dir / "sig.der", s.cms);
    folvex_testing::write_file(dir / "ranges.bin", ranges);
    const auto verified = run_limited(
        {"sh", "-c",
         "exec openssl cms -verify -binary -inform DER -noverify -in \"$1\" -content \"$2\" "
         "-out /dev/null 2>&1",
         "verify", (dir / "sig.der").string(), (dir / "ranges.bin").string()});
    EXPECT_EQ(verified.exit_code, 0) << verified.output;
    EXPECT_NE(verified.output.find("Verification successful"), std::string::npos)
        << verified.output;
  }
}

} // namespace verdict_updates_test

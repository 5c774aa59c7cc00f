// Saving with new passwords and without protection: what qpdf, mutool and pdfinfo say about the
// files we write, and the details of the /Encrypt dictionaries we make.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "crypt_test_util.h"
#include "document_test_util.h"
#include "folvex/cos/security.h"
#include "folvex/cos/writer.h"
#include "folvex/crypt/handler.h"

namespace folvex_cos_tests {
namespace {

namespace fs = std::filesystem;
using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_cos::writer::WriteOptions;
using folvex_crypt::Algorithm;
using folvex_crypt::EncryptOptions;
using folvex_testing::corpus_dir;
using folvex_testing::run_tool;

// Protects documents with set_encryption() or removes the protection, writes them, and reads the
// result back both with outside tools and with our own loader. The algorithm table ties each
// algorithm to the /V and /R it must produce and drives most of the tests. Streams to compare
// against are collected by saved_streams() before new passwords are set, because that helper
// reopens its own save without a password. Output goes to a temporary directory or stays in
// memory, so the corpus is not changed.
struct Expected {
  Algorithm algorithm;
  const char *name;
  int v, r;
};
constexpr Expected algorithms[] = {
    {Algorithm::Rc4Key40, "Rc4Key40", 1, 2},
    {Algorithm::Rc4Key128, "Rc4Key128", 2, 3},
    {Algorithm::Aes128, "Aes128", 4, 4},
    {Algorithm::Aes256, "Aes256", 5, 6},
};

// Every page drawn by mutool at 36 dpi, as PNG bytes.
std::vector<std::string> render(const fs::path &pdf, const std::string &password,
                                const fs::path &folder) {
  fs::create_directories(folder);
  // mutool puts the page number in place of %d, counting from 1, which gives page1.png, page2.png
  // and so on.
  const auto pattern = folder / "page%d.png";
  std::vector<std::string> argv = {"mutool", "draw", "-r", "36", "-o", pattern.string()};
  // The option is left out for an empty password, so plain files and files with an empty user
  // password are drawn the same way.
  if (!password.empty()) {
    argv.push_back("-p");
    argv.push_back(password);
  }
  argv.push_back(pdf.string());
  EXPECT_EQ(run_tool(argv).exit_code, 0) << pdf;
  std::vector<std::string> pages;
  // Reads pages until the first number without a file. When nothing was drawn the result is empty,
  // so a caller should check its reference for that; two empty results would compare equal.
  for (int i = 1; fs::exists(folder / fmt::format("page{}.png", i)); ++i) {
    const auto bytes = folvex_testing::read_file(folder / fmt::format("page{}.png", i));
    pages.emplace_back(bytes.begin(), bytes.end());
  }
  return pages;
}

// qpdf --check: exit 0 and no warnings.
void expect_clean(const fs::path &pdf, const std::string &password) {
  // An empty password becomes "--password=", which lets unencrypted files go through the same
  // call. The output is searched for warnings as well as checked for the exit code.
  const auto result = run_tool({"qpdf", "--password=" + password, "--check", pdf.string()}, true);
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(result.output.find("WARNING"), std::string::npos) << result.output;
}

// Returns the raw text and does not check the exit code. Callers search for pieces that end in a
// comma, such as "P": -4, so that a longer number starting with the same digits does not match.
std::string qpdf_encryption_json(const fs::path &pdf, const std::string &password) {
  return run_tool({"qpdf", "--json", "--json-key=encrypt", "--password=" + password, pdf.string()})
      .output;
}

// The streams of the document as an unencrypted whole-file save keeps them (objects no
// reference reaches are not written).
std::map<std::string, int> saved_streams(const Document &doc) {
  // Saving first drops unreachable objects, so the result can be compared with another full save.
  // Comparing with the streams of the loaded document would report those dropped objects as
  // differences.
  auto written = folvex_cos::writer::write_full(doc, WriteOptions{});
  EXPECT_TRUE(written);
  if (!written)
    return {};
  // Opened without a password, so the document must be unencrypted or have an empty user password.
  // After set_encryption() with a user password this would fail.
  auto reopened = open_buffer(*written, std::nullopt);
  EXPECT_TRUE(reopened);
  return reopened ? stream_contents(*reopened) : std::map<std::string, int>();
}

struct Base {
  std::string path;
  std::string password;
};
// The second file is encrypted already, so its streams must be decrypted with the old key before
// they are encrypted with the new one.
const Base bases[] = {
    {"qpdf/enc-base.pdf", ""},
    {"qpdf/encrypted-with-images.pdf", ""}, // re-encrypted after decryption
};

TEST(SaveEncrypted, EveryAlgorithmPassesQpdfAndRendersLikeTheOriginal) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  folvex_testing::TempDir dir;
  for (const Base &base : bases) {
    const fs::path source = corpus_dir() / base.path;
    const auto original = render(source, base.password, dir / "original");
    // Guards the comparison below: an empty reference would equal an empty rendering and hide a
    // failure to draw.
    ASSERT_FALSE(original.empty());
    for (const Expected &e : algorithms) {
      // Four algorithms, each with and without object streams, give 8 files for a base and 16 in
      // all.
      for (const bool object_streams : {true, false}) {
        SCOPED_TRACE(fmt::format("{} as {}{}", base.path, e.name,
                                 object_streams ? " with object streams" : ""));
        auto doc = open_file(source, base.password);
        ASSERT_TRUE(doc);
        const auto expected_streams = saved_streams(*doc);
        // The values are the user password, the owner password, the permissions, the algorithm and
        // whether metadata is encrypted. The permissions must come back as /P -4 in qpdf's report.
        ASSERT_TRUE(doc->set_encryption(EncryptOptions{"u", "o", -4, e.algorithm, true}));
        WriteOptions options;
        options.object_streams = object_streams;
        auto written = folvex_cos::writer::write_full(*doc, options);
        ASSERT_TRUE(written) << written.error().message();
        const fs::path out = dir / "encrypted.pdf";
        folvex_testing::write_file(out, *written);

        const std::string json = qpdf_encryption_json(out, "u");
        EXPECT_NE(json.find(fmt::format("\"R\": {},", e.r)), std::string::npos) << json;
        EXPECT_NE(json.find(fmt::format("\"V\": {},", e.v)), std::string::npos) << json;
        EXPECT_NE(json.find("\"P\": -4,"), std::string::npos) << json;
        EXPECT_NE(json.find("\"userpasswordmatched\": true"), std::string::npos) << json;
        EXPECT_NE(qpdf_encryption_json(out, "o").find("\"ownerpasswordmatched\": true"),
                  std::string::npos);
        // A nonzero exit is wanted here: qpdf gets no password, and the user password is not
        // empty.
        EXPECT_NE(run_tool({"qpdf", "--show-npages", out.string()}).exit_code, 0)
            << "opens without a password";
        expect_clean(out, "u");
        // The flag prints as true or false, so the two forms of an algorithm draw into different
        // folders, such as Aes128true and Aes128false. The comparison sits inside EXPECT_TRUE so
        // that a failure does not print PNG bytes.
        EXPECT_TRUE(render(out, "u", dir / fmt::format("{}{}", e.name, object_streams)) == original)
            << "renders differently";

        auto reopened = open_file(out, "u");
        ASSERT_TRUE(reopened);
        // "u" matches only the user password, so the reopened document must be restricted.
        EXPECT_TRUE(reopened->security && reopened->security->restricted);
        expect_same_streams(stream_contents(*reopened), expected_streams);
      }
    }
  }
}

TEST(SaveEncrypted, MetadataLeftInClearOnlyWhereTheAlgorithmAllowsIt) {
  folvex_testing::TempDir dir;
  const fs::path source = corpus_dir() / "qpdf/enc-XI-base.pdf";
  for (const Expected &e : algorithms) {
    SCOPED_TRACE(e.name);
    auto doc = open_file(source, std::nullopt);
    ASSERT_TRUE(doc);
    const auto expected_streams = saved_streams(*doc);
    // The last value asks for metadata in the clear for all four algorithms, including the two
    // that have no way to express it.
    ASSERT_TRUE(doc->set_encryption(EncryptOptions{"u", "o", -4, e.algorithm, false}));
    auto written = folvex_cos::writer::write_full(*doc, WriteOptions{});
    ASSERT_TRUE(written);
    const fs::path out = dir / "out.pdf";
    folvex_testing::write_file(out, *written);
    expect_clean(out, "u");
    auto reopened = open_file(out, "u");
    ASSERT_TRUE(reopened);
    // Crypt filters exist from /V 4 on, so the request takes effect for Aes128 and Aes256. For /V
    // 1 and 2 the metadata is encrypted all the same.
    const bool clear = e.v >= 4;
    EXPECT_EQ(reopened->security->encrypt_dict.encrypt_metadata, !clear);
    const auto encrypt = reopened->get(*reopened->encrypt_object);
    // The entry is expected only when it is false. Its default is true, so a file with encrypted
    // metadata leaves it out.
    EXPECT_EQ(encrypt->as_dict()->contains("EncryptMetadata"), clear);
    // In the clear, the XMP packet can be read straight from the file.
    const std::string bytes(written->begin(), written->end());
    EXPECT_EQ(bytes.find("<x:xmpmeta") != std::string::npos ||
                  bytes.find("xmpmeta") != std::string::npos,
              clear);
    expect_same_streams(stream_contents(*reopened), expected_streams);
  }
}

TEST(SaveEncrypted, RemovingProtectionGivesAnUnencryptedCleanFile) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  folvex_testing::TempDir dir;
  const struct {
    const char *path;
    const char *password;
  } files[] = {{"qpdf/enc-R3,V2,U=view,O=master.pdf", "master"},
               {"qpdf/enc-XI-R6,V5,U=view,O=master.pdf", "view"},
               {"qpdf/V4-aes-clearmeta.pdf", ""},
               {"qpdf/encrypted-with-images.pdf", ""}};
  for (const auto &f : files) {
    SCOPED_TRACE(f.path);
    auto doc = open_file(corpus_dir() / f.path, f.password);
    ASSERT_TRUE(doc);
    // Read before the removal, which deletes the trailer entry. Without the number kept here, the
    // freed object could not be looked up afterwards.
    const auto old_number = doc->trailer.reference("Encrypt");
    ASSERT_TRUE(old_number);
    const std::uint16_t old_gen = doc->generation(old_number->num);
    doc->remove_encryption();
    EXPECT_FALSE(doc->trailer.contains("Encrypt"));
    ASSERT_TRUE(doc->edits.contains(old_number->num));
    EXPECT_EQ(doc->edits.at(old_number->num).kind, folvex_cos::document::Slot::Kind::Free);
    // A freed object carries the generation for its next use, one above the old one: an object of
    // generation 0 is freed with generation 1.
    EXPECT_EQ(doc->edits.at(old_number->num).gen, old_gen + 1);
    // The incremental writer writes a document whose protection changed whole.
    auto written = folvex_cos::writer::write_incremental(*doc, WriteOptions{});
    ASSERT_TRUE(written) << written.error().message();
    const fs::path out = dir / "plain.pdf";
    folvex_testing::write_file(out, *written);
    const auto info = run_tool({"pdfinfo", out.string()});
    const auto line = info.output.find("Encrypted:");
    ASSERT_NE(line, std::string::npos) << info.output;
    // The line has to end in "no". In a line of 19 characters the word must be found at 19 - 2 =
    // 17. For an encrypted file the line starts its value with yes and lists permissions, so a
    // "no" inside it would not sit at the end.
    EXPECT_EQ(info.output.substr(line, info.output.find('\n', line) - line).find("no"),
              info.output.find('\n', line) - line - 2)
        << info.output;
    expect_clean(out, "");
    auto reopened = open_file(out, std::nullopt);
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->security);
    // The expected streams are qpdf's reading of the encrypted source, so a decryption fault of
    // ours cannot appear on both sides and cancel out.
    expect_same_streams(stream_contents(*reopened),
                        qpdf_stream_contents(corpus_dir() / f.path, f.password, false));
  }
}

TEST(SaveEncrypted, IncrementalUpdateOfAnEncryptedFileEncryptsTheEdits) {
  folvex_testing::TempDir dir;
  for (const char *path : {"qpdf/enc-R3,V2,U=view,O=master.pdf", "qpdf/V4-aes.pdf",
                           "qpdf/enc-XI-R6,V5,U=view,O=master.pdf"}) {
    SCOPED_TRACE(path);
    // The password is taken from the file name: names containing "view" use that word, and the
    // remaining file has an empty user password.
    const std::string password = std::string(path).find("view") != std::string::npos ? "view" : "";
    auto doc = open_file(corpus_dir() / path, password);
    ASSERT_TRUE(doc);
    WriteOptions options;
    // Setting the date gives the update a string to write, which the test can then look for both
    // in the raw bytes and through pdfinfo.
    options.mod_date = "D:20260101000000Z";
    auto written = folvex_cos::writer::write_incremental(*doc, options);
    ASSERT_TRUE(written) << written.error().message();
    // An incremental save keeps the old file as its first bytes, so the search below starts at the
    // old size and sees only the appended part.
    const std::string bytes(written->begin(), written->end());
    // The date string is encrypted: it does not appear in the appended update.
    EXPECT_EQ(bytes.find("20260101000000", doc->bytes->size()), std::string::npos);
    const fs::path out = dir / "updated.pdf";
    folvex_testing::write_file(out, *written);
    expect_clean(out, password);
    const auto info = run_tool({"pdfinfo", "-upw", password, out.string()});
    // The absence of the plain date could also mean that it was not written. pdfinfo decrypting it
    // and showing the year proves that it is there under the right key.
    EXPECT_NE(info.output.find("2026"), std::string::npos) << info.output;
  }
}

TEST(SaveEncrypted, SignatureContentsStayAsTheyAreAndOtherStringsAreEncrypted) {
  std::vector<PdfObject> objects = catalog_objects();
  // The catalog must refer to object 3, because a full save leaves out objects that no reference
  // reaches.
  objects[0].body = "<< /Type /Catalog /Pages 2 0 R /Sig 3 0 R >>";
  objects.push_back({3, "<< /Type /Sig /Contents <0badc0de0badc0de> /ByteRange [0 1 2 3] "
                        "/Name (Signer Name) /Reason (Because) >>"});
  const MadePdf pdf = make_pdf(objects);
  auto doc = open_text(pdf.bytes);
  ASSERT_TRUE(doc);
  for (const Expected &e : algorithms) {
    SCOPED_TRACE(e.name);
    // set_encryption() changes the document, so each algorithm starts from its own copy of the
    // unprotected one.
    Document copy = doc->clone();
    ASSERT_TRUE(copy.set_encryption(EncryptOptions{"", "o", 0, e.algorithm, true}));
    WriteOptions options;
    // Object streams would hide the dictionary inside stream data. The signature bytes could then
    // not be found, and the missing names would prove nothing.
    options.object_streams = false;
    auto written = folvex_cos::writer::write_full(copy, options);
    ASSERT_TRUE(written);
    const std::string bytes(written->begin(), written->end());
    // The source has these digits in lowercase and the writer puts them out in uppercase. Finding
    // them shows that /Contents was not encrypted.
    EXPECT_NE(bytes.find("0BADC0DE0BADC0DE"), std::string::npos);
    EXPECT_EQ(bytes.find("Signer Name"), std::string::npos);
    EXPECT_EQ(bytes.find("Because"), std::string::npos);
    auto reopened = open_buffer(*written, std::nullopt);
    ASSERT_TRUE(reopened);
    const auto root = reopened->get(reopened->trailer.reference("Root")->num);
    const auto sig = reopened->resolve(*root->as_dict()->get("Sig"));
    ASSERT_TRUE(sig->as_dict());
    EXPECT_EQ(sig->as_dict()->get("Name")->as_string()->bytes, "Signer Name");
    // The loader must also leave /Contents alone. Decrypting a string that was written in the
    // clear would turn these 8 bytes into others, while /Name above has to be decrypted.
    EXPECT_EQ(sig->as_dict()->get("Contents")->as_string()->bytes,
              "\x0b\xad\xc0\xde\x0b\xad\xc0\xde");
  }
}

TEST(SaveEncrypted, IdentifierIsKeptOrMadeAndKeysAreFreshEachTime) {
  // Without /ID: a new 16-byte identifier, written twice.
  auto plain = open_text(make_pdf(catalog_objects()).bytes);
  ASSERT_TRUE(plain);
  ASSERT_FALSE(plain->trailer.contains("ID"));
  Document a = plain->clone();
  ASSERT_TRUE(a.set_encryption(EncryptOptions{"u", "o", 0, Algorithm::Aes128, true}));
  // The pointer refers into the trailer of a and is used again after b is made, so a must stay
  // alive and unchanged until then.
  const auto *ids = a.trailer.get("ID")->as_array();
  ASSERT_TRUE(ids && ids->size() == 2);
  EXPECT_EQ((*ids)[0].as_string()->bytes.size(), 16u);
  EXPECT_EQ((*ids)[0], (*ids)[1]);
  Document b = plain->clone();
  ASSERT_TRUE(b.set_encryption(EncryptOptions{"u", "o", 0, Algorithm::Aes128, true}));
  // Same source and same options, yet another identifier: it is made anew for each call and not
  // derived from the content.
  EXPECT_NE(b.trailer.get("ID")->as_array()->at(0), (*ids)[0]);

  // With /ID [<A> <B>]: kept, and <A> goes into the keys.
  auto with_id = open_text(make_pdf(catalog_objects(), "/Root 1 0 R /ID [<0A0A> <0B0B>]").bytes);
  ASSERT_TRUE(with_id);
  // An algorithm below revision 5 is needed here, since only those mix the first identifier into
  // the file key. Aes256 would open with any identifier and show nothing.
  ASSERT_TRUE(with_id->set_encryption(EncryptOptions{"u", "o", 0, Algorithm::Rc4Key128, true}));
  const auto *kept = with_id->trailer.get("ID")->as_array();
  EXPECT_EQ(kept->at(0).as_string()->bytes, "\x0a\x0a");
  EXPECT_EQ(kept->at(1).as_string()->bytes, "\x0b\x0b");
  // The handler is given <A> directly. Had the keys been made with <B> or a new identifier, the
  // password check would fail and nothing would open.
  auto reopened = folvex_crypt::SecurityHandler::open(with_id->new_security->encrypt_dict,
                                                      folvex_crypt::Bytes{0x0a, 0x0a}, "u");
  EXPECT_TRUE(reopened);

  // Two handlers from the same options share no key material (AES-256: random file key).
  Document c = plain->clone();
  Document d = plain->clone();
  ASSERT_TRUE(c.set_encryption(EncryptOptions{"u", "o", 0, Algorithm::Aes256, true}));
  ASSERT_TRUE(d.set_encryption(EncryptOptions{"u", "o", 0, Algorithm::Aes256, true}));
  EXPECT_FALSE(c.new_security->file_key == d.new_security->file_key);
}

// With an empty owner password the user password is the owner password too: the file must not
// open without a password.
TEST(SaveEncrypted, EmptyOwnerPasswordDoesNotOpenTheFile) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  for (const Expected &e : algorithms) {
    SCOPED_TRACE(e.name);
    auto doc = open_file(corpus_dir() / "qpdf/enc-base.pdf", std::nullopt);
    ASSERT_TRUE(doc);
    // The empty second value is the case under test: the first password has to take its place, for
    // the 256-bit algorithm too.
    ASSERT_TRUE(doc->set_encryption(EncryptOptions{"secret", "", -4, e.algorithm, true}));
    auto written = folvex_cos::writer::write_full(*doc, WriteOptions{});
    ASSERT_TRUE(written);
    const fs::path out = dir / "out.pdf";
    folvex_testing::write_file(out, *written);
    // Here qpdf is given the empty password explicitly, and it tries a password in both roles.
    // Success would mean that the empty owner password had been stored.
    EXPECT_NE(run_tool({"qpdf", "--password=", "--show-npages", out.string()}).exit_code, 0);
    auto none = open_file(out, std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "the document is protected by a password");
    auto owner = open_file(out, "secret");
    ASSERT_TRUE(owner);
    // The user password must open the file without restrictions, which shows that it was stored as
    // the owner password as well.
    EXPECT_FALSE(owner->security->restricted);
  }
}

// Strings the encryption dictionary refers to indirectly are read before any key is known, so
// the writer must leave them unencrypted, and the loader must not decrypt them.
TEST(SaveEncrypted, ObjectsReachedFromTheEncryptionDictionaryStayUnencrypted) {
  folvex_testing::TempDir dir;
  for (const Expected &e : algorithms) {
    SCOPED_TRACE(e.name);
    auto doc = open_file(corpus_dir() / "qpdf/enc-base.pdf", std::nullopt);
    ASSERT_TRUE(doc);
    const auto expected_streams = saved_streams(*doc);
    ASSERT_TRUE(doc->set_encryption(EncryptOptions{"u", "o", -4, e.algorithm, true}));
    // /O and /U become indirect strings.
    const std::uint32_t encrypt = *doc->new_encrypt_object;
    // This is a copy, so the changes in the loop reach the document only through the set() call
    // after it.
    Dict dict = *doc->get(encrypt)->as_dict();
    for (const char *key : {"O", "U"}) {
      // The string moves into an object of its own and the dictionary keeps only a reference to
      // it. The loader must follow that reference before it has a key.
      const auto ref = doc->add(*dict.get(key));
      dict.set(key, Object(ref));
    }
    doc->set(encrypt, 0, Object(std::move(dict)));
    // With object streams on, the two strings must also stay out of encrypted streams: a string
    // packed into one could not be read until the key is known, and the key depends on it.
    for (const bool object_streams : {true, false}) {
      WriteOptions options;
      options.object_streams = object_streams;
      auto written = folvex_cos::writer::write_full(*doc, options);
      ASSERT_TRUE(written);
      const fs::path out = dir / "out.pdf";
      folvex_testing::write_file(out, *written);
      auto reopened = open_file(out, "u");
      ASSERT_TRUE(reopened) << reopened.error().message();
      // Saved again with the security it was read with, it still opens.
      auto again = folvex_cos::writer::write_full(*reopened, options);
      ASSERT_TRUE(again);
      // The first reopening used the user password and this one uses the owner password, so both
      // /O and /U must have survived two saves unchanged.
      auto third = open_buffer(*again, "o");
      ASSERT_TRUE(third) << third.error().message();
      expect_same_streams(stream_contents(*third), expected_streams);
    }
  }
}

} // namespace
} // namespace folvex_cos_tests

// Opening encrypted files: every encrypted file of the corpus with its user and its owner
// password, the password errors, long and Unicode passwords, files qpdf encrypts with each
// method, and stream contents compared with qpdf's decryption.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "crypt_test_util.h"
#include "document_test_util.h"
#include "folvex/cos/parser.h"
#include "folvex/cos/security.h"
#include "folvex/crypt/handler.h"

namespace folvex_cos_tests {
namespace {

using folvex_cos::CosError;
using folvex_testing::corpus_dir;
using folvex_testing::run_tool;

// Opens encrypted PDFs and checks the role the password gives, the file key and the decrypted
// streams, with qpdf as the reference for the last two. A constant table of corpus files drives
// the first tests; later ones have qpdf write files into a temporary directory, build small PDFs
// in memory, or parse a dictionary from text. outcome() reduces an opening to one string, so most
// password checks are string comparisons. Tests change no common state, so they can run in any
// order.
struct CorpusFile {
  std::string path;
  std::string user;
  std::optional<std::string> owner; // none when the corpus does not say
};

// The table is built on the first call and returned by reference. Take the user password from
// user_of() and not from the field: one entry has an empty field although its file needs a
// password.
const std::vector<CorpusFile> &corpus_files() {
  static const std::vector<CorpusFile> files = {
      {"qpdf/enc-R2,V1.pdf", "", std::nullopt},
      {"qpdf/enc-R3,V2.pdf", "", std::nullopt},
      {"qpdf/enc-R2,V1,U=view,O=view.pdf", "view", "view"},
      {"qpdf/enc-R3,V2,U=view,O=view.pdf", "view", "view"},
      {"qpdf/enc-R2,V1,O=master.pdf", "", "master"},
      {"qpdf/enc-R3,V2,O=master.pdf", "", "master"},
      {"qpdf/enc-R2,V1,U=view,O=master.pdf", "view", "master"},
      {"qpdf/enc-R3,V2,U=view,O=master.pdf", "view", "master"},
      {"qpdf/enc-XI-R6,V5,O=master.pdf", "", "master"},
      {"qpdf/enc-XI-R6,V5,U=view,O=master.pdf", "view", "master"},
      {"qpdf/enc-XI-R6,V5,U=wwwww,O=wwwww.pdf", "wwwww", "wwwww"},
      {"qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf", "attachment", std::nullopt},
      {"qpdf/enc-XI-R6,V5,U=view,attachments,cleartext-metadata.pdf", "view", "view"},
      {"qpdf/enc-long-password.pdf", "asdf asdf asdf asdf asdf asdf qwer", std::nullopt},
      {"qpdf/enc-XI-long-password.pdf", std::string(), std::nullopt}, // password set below
      {"qpdf/c-r2.pdf", "user1", "owner1"},
      {"qpdf/c-r3.pdf", "user2", "owner2"},
      {"qpdf/c-r4.pdf", "user2", "owner2"},
      {"qpdf/c-r5-in.pdf", "user3", "owner3"},
      {"qpdf/c-r6-in.pdf", "user4", "owner4"},
      {"qpdf/V4.pdf", "", std::nullopt},
      {"qpdf/V4-aes.pdf", "", std::nullopt},
      {"qpdf/V4-clearmeta.pdf", "", std::nullopt},
      {"qpdf/V4-aes-clearmeta.pdf", "", std::nullopt},
      {"qpdf/encrypted-with-images.pdf", "", std::nullopt},
      {"qpdf/encrypted-positive-P.pdf", "", std::nullopt},
      {"qpdf/bad-encryption-length.pdf", "", std::nullopt},
      {"qpdf/minimal-signed-restricted.pdf", "", std::nullopt},
  };
  return files;
}

// Five times 26 letters give 130 bytes, three more than the 127 that revision 6 uses, so a test
// can cut the password exactly at the limit and one byte below it.
std::string long_aes_password() {
  std::string p;
  for (int i = 0; i < 5; ++i)
    p += "qwertyuiopasdfghjklzxcvbnm";
  return p;
}

// Loops over the table call this for the password to open with. An empty result means that the
// file opens without a password, and the tests branch on that.
std::string user_of(const CorpusFile &f) {
  return f.path == "qpdf/enc-XI-long-password.pdf" ? long_aes_password() : f.user;
}

// What opening with a password gives: "user", "owner" or the error text.
std::string outcome(const std::filesystem::path &file, std::optional<std::string> password) {
  // The optional is handed on unchanged, because no password and an empty password are different
  // inputs. For a file that needs one, nullopt gives "the document is protected by a password" and
  // "" gives "the password is incorrect".
  auto doc = open_file(file, std::move(password));
  if (!doc)
    return doc.error().message();
  // This check must come before the next return, which dereferences security. A file that opens
  // without encryption then fails a comparison instead of crashing the test.
  if (!doc->security)
    return "not encrypted";
  // Both roles decrypt the file; restricted is what tells them apart. It is set when only the user
  // password matched.
  return doc->security->restricted ? "user" : "owner";
}

TEST(OpenEncrypted, CorpusFilesOpenWithUserAndOwnerPasswordAndRefuseOthers) {
  for (const CorpusFile &f : corpus_files()) {
    SCOPED_TRACE(f.path);
    const auto file = corpus_dir() / f.path;
    const std::string user = user_of(f);
    // A password that is the owner password too opens as owner; where the corpus does not name
    // the owner password, it may be the user password.
    const std::string as_user = outcome(file, user);
    if (f.owner) {
      // The owner role wins when both passwords are the same. An entry with view and view must
      // report "owner" for view, while one with view and master reports "user" for view and
      // "owner" for master.
      EXPECT_EQ(as_user, *f.owner == user ? "owner" : "user");
      EXPECT_EQ(outcome(file, *f.owner), "owner");
    } else {
      // Without a known owner password both roles are accepted, but an error text or "not
      // encrypted" still fails, and the text is printed.
      EXPECT_TRUE(as_user == "user" || as_user == "owner") << as_user;
    }
    if (user.empty()) {
      // Giving no password must act like giving the empty one, down to the role. The result is
      // compared with as_user because the role is not fixed for entries without an owner password.
      EXPECT_EQ(outcome(file, std::nullopt), as_user);
    } else {
      EXPECT_EQ(outcome(file, std::nullopt), "the document is protected by a password");
      EXPECT_EQ(outcome(file, ""), "the password is incorrect");
    }
    // Holds for files with an empty user password too: a wrong password is refused and not
    // replaced by the empty one. A new table entry must not use this text as a password.
    EXPECT_EQ(outcome(file, "not-the-password"), "the password is incorrect");
  }
}

TEST(OpenEncrypted, FileKeyMatchesQpdfs) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  for (const CorpusFile &f : corpus_files()) {
    SCOPED_TRACE(f.path);
    const auto file = corpus_dir() / f.path;
    const std::string user = user_of(f);
    auto doc = open_file(file, user);
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->security);
    const auto shown = run_tool({"qpdf", "--password=" + user, "--show-encryption-key",
                                 "--show-encryption", file.string()});
    const auto at = shown.output.find("Encryption key = ");
    ASSERT_NE(at, std::string::npos);
    // The label is 17 characters long, so the key starts at at + 17 and ends before the newline.
    // With the label at 100 and the newline at 181, the length is 181 - 100 - 17 = 64 digits, a
    // 32-byte key.
    const std::string hex = shown.output.substr(at + 17, shown.output.find('\n', at) - at - 17);
    std::string ours;
    // Two lowercase digits for each byte, with a leading zero, to match qpdf's form: the byte 10
    // becomes "0a". Without the zero the strings would differ in length for equal keys.
    for (std::uint8_t b : doc->security->file_key)
      ours += fmt::format("{:02x}", b);
    EXPECT_TRUE(ours == hex) << "file key differs from qpdf's"; // keys are never printed
  }
}

// Under revision 3, /O holds the user password padded to 32 bytes and encrypted with a key made
// from the owner password. Opening as owner can therefore recover it, and the test expects the 4
// typed bytes, not the 32 padded ones.
TEST(OpenEncrypted, OwnerOpeningRecoversTheUserPasswordWithoutPadding) {
  auto doc = open_file(corpus_dir() / "qpdf/enc-R3,V2,U=view,O=master.pdf", "master");
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->security && doc->security->user_password);
  EXPECT_EQ(std::string(doc->security->user_password->begin(), doc->security->user_password->end()),
            "view");
  EXPECT_FALSE(doc->security->restricted);
}

TEST(OpenEncrypted, LongPasswordsCountUpToTheirLimits) {
  const auto rc4 = corpus_dir() / "qpdf/enc-long-password.pdf";
  // Revisions 2 to 4 use the first 32 bytes: the 32-character prefix opens, 31 do not.
  const std::string full = "asdf asdf asdf asdf asdf asdf qwer";
  // The full password has 34 characters: six groups of five and a last one of four. The cut drops
  // the last two. Only the password error is ruled out here, since the corpus names no owner
  // password and the role is open.
  EXPECT_NE(outcome(rc4, full.substr(0, 32)), "the password is incorrect");
  // These are 37 characters. What follows the 32nd byte has no effect, so added text must not
  // cause a refusal.
  EXPECT_NE(outcome(rc4, full + "zzz"), "the password is incorrect");
  EXPECT_EQ(outcome(rc4, full.substr(0, 31)), "the password is incorrect");
  // Revision 6 uses the first 127 bytes.
  const auto aes = corpus_dir() / "qpdf/enc-XI-long-password.pdf";
  const std::string long_password = long_aes_password();
  EXPECT_NE(outcome(aes, long_password.substr(0, 127)), "the password is incorrect");
  EXPECT_NE(outcome(aes, long_password), "the password is incorrect");
  // One byte below the limit changes the password, so it must be refused. Together with the
  // 127-byte case this fixes the limit exactly, where the full 130 bytes alone would not.
  EXPECT_EQ(outcome(aes, long_password.substr(0, 126)), "the password is incorrect");
}

TEST(OpenEncrypted, UnicodePasswordsArePreparedWithSaslprep) {
  struct Case {
    std::string file;
    std::string password;
    bool opens;
  };
  const std::string dir = "safedocs/Unicode-passwords/";
  // The last two rows differ only in the order of two marks. Normalisation sorts U+0323 (combining
  // class 220) before U+0300 (class 230), so both give the same prepared password and open the
  // same file. In the row starting with U+1100 a mark stands between the two jamo, which keeps
  // them from composing to U+AC00, and the file must refuse it.
  const Case cases[] = {
      // The CJK compatibility ideograph U+2F874 normalises to U+5F33 under Unicode 3.2.
      {"corrigendum4/unicode-test-U2F874-correct.pdf", "Password\xF0\xAF\xA1\xB4!", true},
      {"corrigendum4/unicode-test-U2F874-correct.pdf", "Password\xE5\xBC\xB3!", true},
      {"corrigendum4/unicode-test-U2F874-wrong.pdf", "Password\xF0\xAF\xA1\xB4!", false},
      {"corrigendum4/unicode-test-U2F874-wrong.pdf", "Password\xE5\xBD\x93!", true},
      // U+1100 U+0300 U+1161 U+0323, U+AC00 U+0300 U+0323 and U+AC00 U+0323 U+0300.
      {"corrigendum5/unicode-corrigendum5-unicode32-twice.pdf",
       "\xE1\x84\x80\xCC\x80\xE1\x85\xA1\xCC\xA3", false},
      {"corrigendum5/unicode-corrigendum5-unicode32-once.pdf", "\xEA\xB0\x80\xCC\x80\xCC\xA3",
       false},
      {"corrigendum5/unicode-corrigendum5-unicode32-twice.pdf", "\xEA\xB0\x80\xCC\x80\xCC\xA3",
       true},
      {"corrigendum5/unicode-corrigendum5-unicode32-twice.pdf", "\xEA\xB0\x80\xCC\xA3\xCC\x80",
       true},
  };
  for (const Case &c : cases) {
    // The trace shows the row's index and not its bytes, which may not print well. The pointer
    // difference works only because c is a reference into the array; a copy would break it.
    SCOPED_TRACE(c.file + " with password #" + std::to_string(&c - cases));
    const std::string got = outcome(corpus_dir() / dir / c.file, c.password);
    if (c.opens) {
      EXPECT_TRUE(got == "user" || got == "owner") << got;
    } else {
      EXPECT_EQ(got, "the password is incorrect");
    }
  }
}

// A matching password proves only the file key. Faults in the keys made for single objects, in the
// choice of cipher or in padding appear in the stream data, so the decrypted contents are compared
// as well.
TEST(OpenEncrypted, StreamsDecryptLikeQpdf) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  for (const CorpusFile &f : corpus_files()) {
    SCOPED_TRACE(f.path);
    const auto file = corpus_dir() / f.path;
    const std::string user = user_of(f);
    auto doc = open_file(file, user);
    ASSERT_TRUE(doc);
    expect_same_streams(stream_contents(*doc), qpdf_stream_contents(file, user));
  }
}

// This file is not in the table because the table's tests need a password that opens the file.
// Only the refusal without a password can be checked.
TEST(OpenEncrypted, UnknownPasswordFileAsksForOne) {
  EXPECT_EQ(outcome(corpus_dir() / "qpdf/encrypted-40-bit-R3.pdf", std::nullopt),
            "the document is protected by a password");
}

// Files qpdf encrypts from an unencrypted corpus file, with every method it offers.
TEST(OpenEncrypted, FilesQpdfEncryptsWithEveryMethodOpen) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  const auto base = corpus_dir() / "qpdf/enc-XI-base.pdf";
  struct Method {
    std::string name;
    std::vector<std::string> args; // between the passwords and "--"
  };
  // The first argument is the key length, which qpdf expects directly after the two passwords; the
  // options for that length follow it. The names are also compared in the loop below, so renaming
  // an entry changes which cases are skipped.
  const std::vector<Method> methods = {
      {"RC4 40", {"40"}},
      {"RC4 128", {"128", "--use-aes=n"}},
      {"RC4 128 V4", {"128", "--force-V4"}},
      {"AES 128", {"128", "--use-aes=y"}},
      {"AES 256 R5", {"256", "--force-R5"}},
      {"AES 256", {"256"}},
  };
  folvex_testing::TempDir dir;
  for (const Method &m : methods) {
    // Two of the six methods run once and four run twice, which makes ten combinations. With two
    // user passwords each, qpdf writes 20 files.
    for (const bool cleartext : {false, true}) {
      // The 40-bit and V2 forms have no clear-text metadata.
      if (cleartext && (m.name == "RC4 40" || m.name == "RC4 128"))
        continue;
      for (const std::string user : {"u", ""}) {
        SCOPED_TRACE(fmt::format("{}{}, user password '{}'", m.name,
                                 cleartext ? " with clear-text metadata" : "", user));
        // Each round overwrites the same file, so everything that reads it must run before the
        // next round starts.
        const auto out = dir / "made.pdf";
        std::vector<std::string> argv = {
            "qpdf", "--allow-weak-crypto", base.string(), "--encrypt", user, "o"};
        argv.insert(argv.end(), m.args.begin(), m.args.end());
        if (cleartext)
          argv.push_back("--cleartext-metadata");
        // "--" ends the encryption options. The clear-text option has to be added before it, and
        // the output name after it.
        argv.push_back("--");
        argv.push_back(out.string());
        const auto made = run_tool(argv, true);
        ASSERT_EQ(made.exit_code, 0) << made.output;

        EXPECT_EQ(outcome(out, "o"), "owner");
        if (user.empty()) {
          // The empty user password is found without being given, and the role stays "user"
          // because the owner password is "o".
          EXPECT_EQ(outcome(out, std::nullopt), "user");
        } else {
          EXPECT_EQ(outcome(out, user), "user");
          EXPECT_EQ(outcome(out, std::nullopt), "the document is protected by a password");
        }
        EXPECT_EQ(outcome(out, "x"), "the password is incorrect");
        auto doc = open_file(out, user);
        ASSERT_TRUE(doc);
        expect_same_streams(stream_contents(*doc), qpdf_stream_contents(out, user));
      }
    }
  }
}

// An empty owner password: without a password the empty one is tried as the owner password,
// as qpdf does. Under revisions 2 to 4 qpdf writes the user password as the owner password
// then, so those files still ask for one; qpdf's --requires-password says which.
TEST(OpenEncrypted, EmptyOwnerPasswordOpensWithoutAPasswordAsQpdfDoes) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  const auto base = corpus_dir() / "qpdf/enc-XI-base.pdf";
  // The name becomes the file name and later selects the expected role. The 256-bit rows need
  // --allow-insecure because qpdf otherwise refuses to write such a file with an empty owner
  // password and a user password that is not empty.
  const std::vector<std::pair<std::string, std::vector<std::string>>> methods = {
      {"R2", {"40"}},
      {"R3", {"128", "--use-aes=n"}},
      {"R4", {"128", "--use-aes=y"}},
      {"R5", {"256", "--force-R5", "--allow-insecure"}},
      {"R6", {"256", "--allow-insecure"}},
  };
  folvex_testing::TempDir dir;
  for (const auto &[name, args] : methods) {
    SCOPED_TRACE(name);
    const auto out = dir / (name + ".pdf");
    std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", base.string(), "--encrypt",
                                     "user", ""};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--");
    argv.push_back(out.string());
    const auto made = run_tool(argv, true);
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // 0: a password is needed; 3: encrypted, opens without one.
    const auto needs = run_tool({"qpdf", "--requires-password", out.string()});
    ASSERT_TRUE(needs.exit_code == 0 || needs.exit_code == 3) << needs.exit_code;
    // True for revision 5 as well, despite the name: both 256-bit revisions keep the empty owner
    // password as it is.
    const bool r6 = name == "R5" || name == "R6";
    EXPECT_EQ(needs.exit_code, r6 ? 3 : 0) << "qpdf's own reading of the fixture";
    // The expectation follows qpdf's answer for the file. An opening without a password must
    // report "owner", since the empty password matches the owner entry and not the user entry.
    EXPECT_EQ(outcome(out, std::nullopt),
              needs.exit_code == 3 ? "owner" : "the document is protected by a password");
    // Under revisions 2 to 4 the text "user" was stored as both passwords, so the owner role wins.
    // Under 5 and 6 it is only the user password.
    EXPECT_EQ(outcome(out, "user"), r6 ? "user" : "owner");
    EXPECT_EQ(outcome(out, "x"), "the password is incorrect");
    const auto check = run_tool({"qpdf", "--check", out.string()}, true);
    // The check runs without a password, so its exit code says something only for files that open
    // without one. For the others the result is ignored.
    if (needs.exit_code == 3) {
      EXPECT_EQ(check.exit_code, 0) << check.output;
      auto doc = open_file(out, std::nullopt);
      ASSERT_TRUE(doc);
      expect_same_streams(stream_contents(*doc), qpdf_stream_contents(out, ""));
    }
  }
}

// Revision 5 and 6 files encrypted with a prepared password open with the text as typed:
// SASLprep maps the soft hyphen away and the feminine ordinal to "a".
TEST(OpenEncrypted, TypedPasswordsOpenFilesEncryptedWithTheirPreparedForm) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  const auto base = corpus_dir() / "qpdf/enc-XI-base.pdf";
  struct Case {
    std::string typed;
    std::string prepared;
  };
  // Literals are split after an escape because a hex escape takes in all hex digits that follow:
  // \xAA directly before b would be read as one number, AAB. The third row uses U+00A0, which
  // SASLprep maps to a plain space.
  const Case cases[] = {
      {"I\xC2\xAD"
       "X",
       "IX"},
      {"\xC2\xAA"
       "b",
       "ab"},
      {"pass\xC2\xA0word", "pass word"},
  };
  folvex_testing::TempDir dir;
  for (const char *revision : {"R5", "R6"}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(fmt::format("{} password #{}", revision, &c - cases));
      const auto out = dir / "prepared.pdf";
      std::vector<std::string> argv = {"qpdf", base.string(), "--encrypt", c.prepared, "owner",
                                       "256"};
      // A key length of 256 gives revision 6 by default, so only revision 5 needs an option.
      if (std::string_view(revision) == "R5")
        argv.push_back("--force-R5");
      argv.push_back("--");
      argv.push_back(out.string());
      const auto made = run_tool(argv, true);
      ASSERT_EQ(made.exit_code, 0) << made.output;
      // qpdf takes the bytes as given: its own check opens with the prepared form.
      const auto check = run_tool({"qpdf", "--password=" + c.prepared, "--check", out.string()});
      EXPECT_EQ(check.exit_code, 0);
      // Preparing a text that is already prepared leaves it unchanged, so both forms must lead to
      // the same key.
      EXPECT_EQ(outcome(out, c.prepared), "user");
      EXPECT_EQ(outcome(out, c.typed), "user");
      EXPECT_EQ(outcome(out, std::nullopt), "the document is protected by a password");
    }
  }
}

// Hand-made /Encrypt dictionaries: the failures and repairs opening reports.
TEST(OpenEncrypted, MalformedAndUnsupportedDictionaries) {
  struct Case {
    std::string name;
    std::string encrypt_object; // object 3; empty: /Encrypt names a missing object
    std::string error;          // empty: opens
  };
  // Two hex digits make a byte: 64 digits are 32 bytes and 96 are 48. In the revision 6 row /U has
  // the right length, so the short /O alone causes the error.
  const std::string o32 = "<" + std::string(64, 'A') + ">";
  const std::string u48 = "<" + std::string(96, 'B') + ">";
  const Case cases[] = {
      {"another handler", "<< /Filter /Adobe.PubSec /V 4 /R 4 >>",
       "unsupported security: unsupported security handler: /Filter /Adobe.PubSec"},
      {"revision 7", "<< /Filter /Standard /V 5 /R 7 >>",
       "unsupported security: unsupported security handler: revision 7"},
      {"short /O for revision 6",
       "<< /Filter /Standard /V 5 /R 6 /O " + o32 + " /U " + u48 + " /P -4 >>",
       "unsupported security: malformed encryption dictionary: /O and /U must be 48 bytes for "
       "R5/R6"},
      {"missing dictionary", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PdfObject> objects = catalog_objects();
    if (!c.encrypt_object.empty())
      objects.push_back({3, c.encrypt_object});
    const MadePdf pdf =
        make_pdf(objects, c.encrypt_object.empty() ? "/Root 1 0 R /Encrypt 9 0 R /ID [<00> <00>]"
                                                   : "/Root 1 0 R /Encrypt 3 0 R /ID [<00> <00>]");
    auto doc = open_text(pdf.bytes);
    if (c.error.empty()) {
      // The streamed message is evaluated only when the assertion fails, so error() is not called
      // on a document that opened.
      ASSERT_TRUE(doc) << doc.error().message();
      EXPECT_FALSE(doc->security);
      // The entry has to leave the trailer too; a later save would otherwise still name the
      // missing dictionary.
      EXPECT_FALSE(doc->trailer.contains("Encrypt"));
      const auto notes = notes_of(*doc);
      EXPECT_NE(std::find(notes.begin(), notes.end(),
                          "the trailer names an /Encrypt dictionary that does not exist; reading "
                          "the file as unencrypted"),
                notes.end());
    } else {
      ASSERT_FALSE(doc);
      // A malformed dictionary is reported with the same kind as an unsupported one, and its text
      // carries the same prefix.
      EXPECT_EQ(doc.error().kind, CosError::Kind::UnsupportedSecurity);
      EXPECT_EQ(doc.error().message(), c.error);
    }
  }
}

TEST(OpenEncrypted, KeyLengthFollowsVersionAndCryptFilter) {
  struct Case {
    std::string dict;
    std::int64_t bits;
  };
  // Lengths are given in different units. In the crypt filter, 16 is read as bytes and gives 16 *
  // 8 = 128 bits, while 96 is read as bits already. Without a /Length, version 2 falls back to 40
  // and version 4 to 128; version 5 gives 256 even where /Length says 40.
  const Case cases[] = {
      {"<< /Filter /Standard /V 2 /R 3 >>", 40},
      {"<< /Filter /Standard /V 2 /R 3 /Length 128 >>", 128},
      {"<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /V2 /Length 16 >> >> >>", 128},
      {"<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /V2 /Length 96 >> >> >>", 96},
      {"<< /Filter /Standard /V 4 /R 4 >>", 128},
      {"<< /Filter /Standard /V 5 /R 6 /Length 40 >>", 256},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dict);
    std::vector<PdfObject> objects = catalog_objects();
    const MadePdf pdf = make_pdf(objects);
    // The document only serves as the first argument of read_encrypt_dict; the dictionary under
    // test is not part of it.
    auto doc = open_text(pdf.bytes);
    ASSERT_TRUE(doc);
    // The span points into c.dict, which must stay alive while the lexer reads. It does, because c
    // refers to an element of the array.
    folvex_cos::parser::Lexer lex(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t *>(c.dict.data()),
                                      c.dict.size()),
        0);
    auto parsed = lex.object_depth(0);
    ASSERT_TRUE(parsed && parsed->as_dict());
    EXPECT_EQ(folvex_cos::security::read_encrypt_dict(*doc, *parsed->as_dict()).length, c.bits);
  }
}

} // namespace
} // namespace folvex_cos_tests

// Digital IDs: the new-ID checks, the subject and certificate of a new ID, file stems and file
// names in the "Digital IDs" folder with their modes, stored entries, and ID files made by
// openssl opened through the bounded reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "folvex/testing/testing.h"
#include "folvex/ui/sign_ui/digital_id.h"

namespace {

namespace sign_ui = folvex_ui::sign_ui;
namespace json = folvex_platform::json;

unsigned mode_of(const std::filesystem::path& path) {
  // Zeroed first, so a failed stat yields mode 0 along with its recorded failure instead of stray
  // bits.
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Keeps the permission bits and the set-id and sticky bits, and drops the file type, so results
  // compare directly with values such as 0600.
  return info.st_mode & 07777;
}

// Fills the three fields that the checks look at; the rest of the draft keeps its defaults, which
// tests override as needed.
sign_ui::NewIdDraft form(std::string name, std::string password, std::string confirm) {
  sign_ui::NewIdDraft d;
  d.name = std::move(name);
  d.password = std::move(password);
  d.confirm = std::move(confirm);
  return d;
}

TEST(DigitalIdChecks, NameAndPasswordsAreCheckedInOrder) {
  struct Case {
    const char* what;
    sign_ui::NewIdDraft draft;
    std::optional<std::string> problem;
  };
  // No value means the draft passes. The blank name is reported even when the passwords are also
  // short and different, so the name is checked first. " abcd " passes because its two spaces
  // count towards the six characters.
  const Case cases[] = {
      {"blank name", form(" \t ", "secret1", "secret1"), "Enter a name."},
      {"blank name before a short password", form("", "x", "y"), "Enter a name."},
      {"six accented letters", form("Ann", "éééééé", "éééééé"), std::nullopt},
      // Ten bytes, five characters: counted as characters.
      {"five accented letters", form("Ann", "ééééé", "ééééé"),
       "The password must have at least 6 characters."},
      {"passwords differ", form("Ann", "secret1", "secret2"), "The passwords do not match."},
      {"password not trimmed", form("Ann", " abcd ", " abcd "), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sign_ui::new_id_problem(c.draft), c.problem);
  }
}

TEST(DigitalIdChecks, FileStemsKeepLettersDigitsHyphensAndSpaces) {
  struct Case {
    std::string_view name, stem;
  };
  // Blanks at the ends are trimmed, and each other character outside the kept set becomes one
  // underscore: "a.b:c" gives "a_b_c". Letters beyond ASCII are kept as they are.
  const Case cases[] = {
      {"Ann Lee", "Ann Lee"}, {"A/B", "A_B"},   {"  Ann Lee  ", "Ann Lee"},
      {"Zoë-2", "Zoë-2"},     {"a.b:c", "a_b_c"}, {"日本 語", "日本 語"},
  };
  for (const auto& c : cases) EXPECT_EQ(sign_ui::id_file_stem(c.name), c.stem) << c.name;
}

// The subject's attributes by type.
std::optional<std::string> attribute(const folvex_sign::x509::Name& name, std::string_view oid) {
  // Gives the first value of the type. No value means the attribute is absent, which the country
  // cases must tell apart from one written empty.
  for (const auto& [type, value] : name.attributes)
    if (type == oid) return value;
  return std::nullopt;
}

TEST(DigitalIdNew, SubjectTakesATwoLetterCountryInUpperCaseOnly) {
  struct Case {
    std::string country;
    std::optional<std::string> written;
  };
  // The country is trimmed and put in upper case, so " de " gives "DE". Anything not two letters
  // long is left out rather than cut or refused: "usa" still makes an ID, without a country.
  const Case cases[] = {{"us", "US"}, {"usa", std::nullopt}, {"u", std::nullopt},
                        {"  ", std::nullopt}, {" de ", "DE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.country);
    auto draft = form(" Ann Lee ", "secret1", "secret1");
    draft.country = c.country;
    draft.email = "ann@example.com";
    draft.key_algorithm = 3;  // P-256: quick to make
    // A fixed time makes the validity dates predictable, whenever the test runs.
    auto id = sign_ui::make_self_signed(draft, 1'700'000'000);
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(attribute(id->certificate.subject, "2.5.4.6"), c.written);
    EXPECT_EQ(attribute(id->certificate.subject, "2.5.4.3"), "Ann Lee");
    EXPECT_EQ(id->name, "Ann Lee");
    EXPECT_EQ(id->certificate.not_after.year, id->certificate.not_before.year + 5);
    EXPECT_EQ(id->certificate.subject, id->certificate.issuer);
  }
}

TEST(DigitalIdNew, EntryShowsSubjectIssuerEmailAndExpiry) {
  auto draft = form("Ann Lee", "secret1", "secret1");
  draft.email = "ann@example.com";
  draft.key_algorithm = 3;
  auto id = sign_ui::make_self_signed(draft, 1'700'000'000);  // 2023-11-14
  ASSERT_TRUE(id) << id.error();
  const auto entry = sign_ui::entry_for("/ids/Ann Lee.p12", id->certificate);
  // Name and issuer are equal because the certificate is self-signed. The expiry is the creation
  // day plus five years, written year.month.day: 2023-11-14 becomes 2028.11.14. The path is kept
  // as given, and the last field, the reason for being unusable, is empty.
  EXPECT_EQ(entry, (folvex_ui::sign_ui::DigitalIdEntry{"/ids/Ann Lee.p12", "Ann Lee", "Ann Lee",
                                                       "ann@example.com", "2028.11.14", {}}));
}

TEST(DigitalIdFiles, SecondIdOfTheSameNameTakesTheNextNumberOwnerOnly) {
  folvex_testing::TempDir dir;
  const auto folder = dir / "settings" / "Digital IDs";
  // Under this mask a plain mkdir would leave folders readable by others (0755), so the 0700
  // checks below show that the modes are set on purpose.
  const auto old_mask = ::umask(022);
  ASSERT_TRUE(sign_ui::make_id_dir(folder));
  ::umask(old_mask);
  EXPECT_EQ(mode_of(folder), 0700u);
  // The parent did not exist either, and a folder made on the way is as private as the one asked
  // for.
  EXPECT_EQ(mode_of(dir / "settings"), 0700u);
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  std::vector<std::string> names;
  // The first file has no number and the next start at 2, so earlier files are kept when a name
  // repeats.
  for (int i = 0; i < 3; ++i) {
    auto path = sign_ui::save_new_id_file(folder, "Ann Lee", bytes);
    ASSERT_TRUE(path) << path.error();
    names.push_back(path->filename().string());
    EXPECT_EQ(mode_of(*path), 0600u);
    EXPECT_EQ(folvex_testing::read_file(*path), bytes);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Ann Lee.p12", "Ann Lee 2.p12", "Ann Lee 3.p12"}));
  // A folder that cannot be written to is an error of its own, not a taken name.
  auto missing = sign_ui::save_new_id_file(dir / "nowhere", "Ann", bytes);
  ASSERT_FALSE(missing);
  // The system's own reason comes through. If each failure counted as a taken name, the search for
  // a free number would have no reason to end here.
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(DigitalIdFiles, CreatedIdIsAPkcs12FileThatOpensWithItsPassword) {
  folvex_testing::TempDir dir;
  auto draft = form("Ann Lee", "secret1", "secret1");
  draft.key_algorithm = 3;
  // The folder does not exist yet: creating an ID also makes the folder, and the file is named
  // from the draft's name.
  auto made = sign_ui::create_id_file(draft, 1'700'000'000, dir / "Digital IDs");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->path, dir / "Digital IDs" / "Ann Lee.p12");
  auto opened = sign_ui::open_id_file(made->path, "secret1");
  ASSERT_TRUE(opened) << opened.error();
  // Reading the file back gives the same certificate that creation returned, so the caller can use
  // that result without opening the file.
  EXPECT_EQ(opened->certificate, made->certificate);
  EXPECT_EQ(sign_ui::create_id_file(draft, 1'700'000'000, std::nullopt).error(),
            "There is no folder to save the digital ID in.");
}

// An openssl-made ID file: outside the library that reads it.
std::filesystem::path openssl_id(const folvex_testing::TempDir& dir, std::string_view password) {
  const auto key = dir / "key.pem", cert = dir / "cert.pem", p12 = dir / "id.p12";
  // The key is written without a passphrase (-nodes), so the export below can read it without
  // asking. EXPECT is used as the function returns a path.
  EXPECT_EQ(folvex_testing::run_tool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                      "ec_paramgen_curve:P-256", "-nodes", "-keyout", key.string(),
                                      "-out", cert.string(), "-days", "30", "-subj",
                                      "/CN=Bea Ray/emailAddress=bea@example.com"})
                .exit_code,
            0);
  EXPECT_EQ(folvex_testing::run_tool({"openssl", "pkcs12", "-export", "-inkey", key.string(), "-in",
                                      cert.string(), "-out", p12.string(), "-passout",
                                      "pass:" + std::string(password)})
                .exit_code,
            0);
  return p12;
}

TEST(DigitalIdFiles, OpeningReportsWrongPasswordsAndUnreadableFiles) {
  if (!folvex_testing::require_tool("openssl")) return;
  folvex_testing::TempDir dir;
  const auto p12 = openssl_id(dir, "right-one");
  auto opened = sign_ui::open_id_file(p12, "right-one");
  ASSERT_TRUE(opened) << opened.error();
  const auto entry = sign_ui::entry_for(p12.string(), opened->certificate);
  // The name and email come from the certificate's subject as openssl wrote it, so entries also
  // work for IDs made elsewhere.
  EXPECT_EQ(entry.name, "Bea Ray");
  EXPECT_EQ(entry.email, "bea@example.com");
  EXPECT_EQ(sign_ui::open_id_file(p12, "wrong").error(), "The password is incorrect.");
  const auto missing = dir / "none.p12";
  EXPECT_EQ(sign_ui::open_id_file(missing, "x").error(),
            missing.string() + ": No such file or directory");
  // A FIFO would block a plain read forever: the bounded reader refuses it at once.
  const auto fifo = dir / "fifo.p12";
  // The FIFO must really exist, or the error below would be the one for a missing file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(sign_ui::open_id_file(fifo, "x").error(), fifo.string() + ": not a regular file");
}

TEST(DigitalIdStored, EntriesAreReadOrRefusedWithTheirReason) {
  struct Case {
    const char* text;
    std::optional<std::string> refused;  // none: read
    std::optional<std::string> unusable;
  };
  // A missing field is named in the reason, and any value that is not an object gets the same type
  // message. "unusable" may be absent or null, and both read as no reason. The expiry is taken as
  // plain text, so "x" is accepted.
  const Case cases[] = {
      {R"({"path":"/a.p12","name":"A","issuer":"I","email":"","expires":"2030.01.02"})", {}, {}},
      {R"({"name":"A","issuer":"I","email":"","expires":"x"})", "missing field `path`", {}},
      {R"({"path":"/a.p12","issuer":"I","email":"","expires":"x"})", "missing field `name`", {}},
      {R"([1,2])", "invalid type: expected struct DigitalIdEntry", {}},
      {R"("text")", "invalid type: expected struct DigitalIdEntry", {}},
      {R"({"path":"/a","name":"A","issuer":"I","email":"","expires":"x","unusable":null})", {}, {}},
      {R"({"path":"/a","name":"A","issuer":"I","email":"","expires":"x","unusable":"Expired"})",
       {}, "Expired"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto value = json::parse(c.text, 8);
    // Each text is valid JSON, so a refusal below concerns the entry's shape and not its syntax.
    ASSERT_TRUE(value);
    auto entry = sign_ui::read_entry(*value);
    // The ASSERT in each branch comes before the result's error or value is used, since reading
    // the one it does not hold is not allowed.
    if (c.refused) {
      ASSERT_FALSE(entry);
      EXPECT_EQ(entry.error(), *c.refused);
    } else {
      ASSERT_TRUE(entry) << entry.error();
      EXPECT_EQ(entry->unusable, c.unusable);
    }
  }
}

}  // namespace

namespace {

TEST(DigitalIdStored, KeysNamedTwiceAreFoundPerElement) {
  struct Case {
    const char* text;
    std::vector<std::optional<std::string>> found;
  };
  const Case cases[] = {
      {R"({"digital_ids":[{"path":"/a","name":"A","name":"B"},{"path":"/b"}]})",
       {"duplicate field `name`", std::nullopt}},
      // An escape spells the same key; a repeat inside a nested value is that value's own.
      {R"({"x":[{"name":1,"name":2}],"digital_ids":[{"pa\u0074h":"/a","path":"/b"},)"
       R"({"n":{"k":1,"k":2}},7]})",
       {"duplicate field `path`", std::nullopt, std::nullopt}},
      {R"({"digital_ids":[]})", {}},
      {R"({"theme":"dark"})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The parser accepts repeated keys without an error, which is why they are looked for
    // separately, in the raw text.
    ASSERT_TRUE(json::parse(c.text, 8)) << "the settings reader takes it";
    EXPECT_EQ(sign_ui::stored_id_duplicates(c.text), c.found);
  }
}

}  // namespace

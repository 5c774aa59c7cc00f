// Reading and writing document information entries; written entries are read back by pdfinfo
// from the saved file.
#include <gtest/gtest.h>

#include <functional>

#include "folvex/organize/info.h"
#include "organize_test_support.h"

namespace folvex_organize_tests {
namespace {

namespace fs = std::filesystem;
using folvex_cos::object::PdfString;

// Objects 1 to 3 of every document made by with(): the catalog, the page tree and a single page
// that takes its MediaBox from the tree. Objects added by a test must use other numbers.
const std::vector<std::pair<std::uint32_t, std::string>> one_page = {
    {1, "<< /Type /Catalog /Pages 2 0 R >>"},
    {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>"},
    {3, "<< /Type /Page /Parent 2 0 R >>"}};

// The trailer argument is the inside of the trailer dictionary, so each test decides there whether
// Info is absent, a reference or a direct value.
Document with(std::vector<std::pair<std::uint32_t, std::string>> extra,
              const std::string &trailer) {
  auto objects = one_page;
  objects.insert(objects.end(), extra.begin(), extra.end());
  return open_objects(objects, trailer);
}

// pdfinfo's value of a field ("Title", "Author"...) in UTF-8; none when it shows none.
std::optional<std::string> pdfinfo_field(const fs::path &path, const std::string &field) {
  folvex_testing::require_tool("pdfinfo");
  // Asking for UTF-8 lets the output be compared directly with the strings that info() returns.
  const auto result =
      run_shell(fmt::format("pdfinfo -enc UTF-8 {}", folvex_testing::shell_quote(path.string())));
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    // The colon keeps a field from matching a longer label: "Page" alone would also match
    // "Pages:".
    if (line.starts_with(field + ":")) {
      // pdfinfo pads its labels to a column. For "Title" the search starts at index 6, just past
      // the colon, and skips the padding, so leading spaces of the value itself are lost too. A
      // label with nothing after it gives an empty string, which is distinct from no label at all.
      const std::size_t value = line.find_first_not_of(' ', field.size() + 1);
      return value == std::string::npos ? std::string() : line.substr(value);
    }
  }
  return std::nullopt;
}

TEST(InfoTest, ReadsCorpusEntriesAsPdfinfoDoes) {
  std::size_t compared = 0;
  for (const fs::path &path : folvex_testing::corpus_pdfs()) {
    // Text strings are UTF-16BE or single-byte; poppler also accepts this file's UTF-16LE.
    if (path.filename() == "utf16LE-test.pdf")
      continue;
    const auto doc = open_corpus(path);
    if (!doc)
      continue;
    for (const char *key : {"Title", "Author", "Producer"}) {
      const auto ours = folvex_organize::info(*doc, key);
      // The comparison runs one way: an entry that info() does not return is skipped, even if
      // pdfinfo shows a value for it.
      if (!ours)
        continue;
      SCOPED_TRACE(fmt::format("{} {}", path.filename().string(), key));
      EXPECT_EQ(ours, pdfinfo_field(path, key));
      ++compared;
    }
  }
  // Files that do not open and absent entries are skipped silently, so this floor keeps the test
  // from passing with little or nothing compared.
  EXPECT_GE(compared, 20u);
}

// Title is reached through a reference and counts, Author's reference leads to an array, and names
// and integers are not turned into text. Reading leaves Creator's spaces alone; only setting
// trims. Producer is a UTF-16BE mark followed by U+0041 and U+00E9. "title" finds nothing because
// keys are case-sensitive.
TEST(InfoTest, ReadsOnlyStringValues) {
  const Document doc = with({{9, "<< /Title 10 0 R /Author 11 0 R /Subject /Name /Keywords 42 "
                                 "/Creator (  padded  ) /Producer <FEFF004100E9> >>"},
                             {10, "(Indirect title)"},
                             {11, "[(not a string)]"}},
                            "/Root 1 0 R /Info 9 0 R");
  struct Case {
    const char *key;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"Title", "Indirect title"}, {"Author", std::nullopt},  {"Subject", std::nullopt},
      {"Keywords", std::nullopt},  {"Creator", "  padded  "}, {"Producer", "A\u00e9"},
      {"Missing", std::nullopt},   {"title", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(folvex_organize::info(doc, c.key), c.expected);
  }
}

TEST(InfoTest, NoUsableInformationDictionaryReadsNothing) {
  // In turn: no Info, a reference to the integer 7, a reference to an object that is not defined,
  // and a string in place of a dictionary.
  for (const std::string &trailer :
       {std::string("/Root 1 0 R"), std::string("/Root 1 0 R /Info 9 0 R"),
        std::string("/Root 1 0 R /Info 12 0 R"), std::string("/Root 1 0 R /Info (Title)")}) {
    SCOPED_TRACE(trailer);
    const Document doc = with({{9, "7"}}, trailer);
    EXPECT_EQ(folvex_organize::info(doc, "Title"), std::nullopt);
  }
  // A direct dictionary in the trailer is still readable; a reference is not required.
  const Document direct = with({}, "/Root 1 0 R /Info << /Title (Written in the trailer) >>");
  EXPECT_EQ(folvex_organize::info(direct, "Title"), "Written in the trailer");
}

TEST(InfoTest, SetValuesAreTrimmedStoredAndReadBackByPdfinfo) {
  Document doc = with({{9, "<< /Author (Someone) /Producer (Kept) >>"}}, "/Root 1 0 R /Info 9 0 R");
  // Trimming covers Unicode spaces too: U+3000 goes along with the tab and newline, while the
  // space between the words stays.
  ASSERT_TRUE(folvex_organize::set_info(doc, "Title", " \t Annual report\u3000\n").has_value());
  ASSERT_TRUE(folvex_organize::set_info(doc, "Subject", "Čeština ☃ 日本").has_value());
  // A value of nothing but spaces, here with U+00A0 among them, trims to empty and so removes the
  // entry. The empty Keywords below asks the same for an entry that was never there, and still
  // succeeds.
  ASSERT_TRUE(folvex_organize::set_info(doc, "Author", " \u00a0\t ").has_value());
  ASSERT_TRUE(folvex_organize::set_info(doc, "Keywords", "").has_value());

  EXPECT_EQ(folvex_organize::info(doc, "Title"), "Annual report");
  EXPECT_EQ(folvex_organize::info(doc, "Subject"), "Čeština ☃ 日本");
  const Dict &stored = *doc.get(9)->as_dict();
  // ASCII text is stored one byte per character. Subject has characters with no single-byte form,
  // so it is stored as UTF-16BE behind the FE FF mark.
  EXPECT_EQ(stored.get("Title")->as_string()->bytes, "Annual report");
  EXPECT_TRUE(stored.get("Subject")->as_string()->bytes.starts_with("\xFE\xFF"));
  EXPECT_FALSE(stored.contains("Author"));
  EXPECT_FALSE(stored.contains("Keywords"));
  EXPECT_EQ(stored.iter().front().key, "Producer"); // the others keep their order

  // pdfinfo reads the saved file on its own, so a mistake shared by set_info and info would still
  // show here.
  folvex_testing::TempDir dir;
  const fs::path saved = save(doc, dir);
  EXPECT_EQ(pdfinfo_field(saved, "Title"), "Annual report");
  EXPECT_EQ(pdfinfo_field(saved, "Subject"), "Čeština ☃ 日本");
  EXPECT_EQ(pdfinfo_field(saved, "Author"), std::nullopt);
  EXPECT_EQ(pdfinfo_field(saved, "Producer"), "Kept");
}

TEST(InfoTest, SettingAnEntryWhereNoUsableDictionaryExistsAddsOne) {
  struct Case {
    const char *name;
    std::string trailer;
    std::vector<std::string> keys; // of the new dictionary, in order
  };
  const std::vector<Case> cases = {
      {"no Info", "/Root 1 0 R", {"Title"}},
      {"Info names an integer", "/Root 1 0 R /Info 9 0 R", {"Title"}},
      {"Info names a missing object", "/Root 1 0 R /Info 12 0 R", {"Title"}},
      {"Info written in the trailer",
       "/Root 1 0 R /Info << /Author (A) /Title (Old) >>",
       {"Author", "Title"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = with({{9, "7"}}, c.trailer);
    ASSERT_TRUE(folvex_organize::set_info(doc, "Title", "New").has_value());
    const auto reference = doc.trailer.reference("Info");
    ASSERT_TRUE(reference.has_value());
    // Object 9 is the highest number in use, so the new dictionary must get 10 or above and not
    // replace an existing object.
    EXPECT_GE(reference->num, 10u);
    const Dict &fresh = *doc.get(reference->num)->as_dict();
    // For the dictionary written in the trailer, Author must be carried over and Title replaced in
    // its old position; the other cases start from an empty dictionary.
    std::vector<std::string> keys;
    for (const auto &entry : fresh.iter())
      keys.push_back(entry.key);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(folvex_organize::info(doc, "Title"), "New");
    EXPECT_EQ(*doc.get(9), Object(7)); // the integer object is left alone

    folvex_testing::TempDir dir;
    EXPECT_EQ(pdfinfo_field(save(doc, dir), "Title"), "New");
  }
}

TEST(InfoTest, RemovingAnAbsentEntryChangesNothing) {
  for (const std::string &trailer :
       {std::string("/Root 1 0 R"), std::string("/Root 1 0 R /Info 9 0 R"),
        std::string("/Root 1 0 R /Info << /Author (A) >>")}) {
    SCOPED_TRACE(trailer);
    Document doc = with({{9, "7"}}, trailer);
    const Dict before = doc.trailer;
    // A value of nullopt asks for removal. In the last case the dictionary must also stay in the
    // trailer: with no Title to remove, there is no reason to move it to an object.
    ASSERT_TRUE(folvex_organize::set_info_entry(doc, "Title", std::nullopt).has_value());
    EXPECT_EQ(doc.trailer, before);
    EXPECT_TRUE(doc.edits.empty());
  }
}

// Removal from a dictionary written in the trailer must not report success and keep the entry.
TEST(InfoTest, RemovingFromADictionaryInTheTrailerRemovesTheEntry) {
  Document doc = with({}, "/Root 1 0 R /Info << /Author (A) /Title (Old) >>");
  ASSERT_TRUE(folvex_organize::set_info(doc, "Author", "  ").has_value());
  EXPECT_EQ(folvex_organize::info(doc, "Author"), std::nullopt);
  EXPECT_EQ(folvex_organize::info(doc, "Title"), "Old");
  // The shortened dictionary now lives in an object of its own, which the trailer refers to.
  ASSERT_TRUE(doc.trailer.reference("Info").has_value());

  folvex_testing::TempDir dir;
  const fs::path saved = save(doc, dir);
  EXPECT_EQ(pdfinfo_field(saved, "Author"), std::nullopt);
  EXPECT_EQ(pdfinfo_field(saved, "Title"), "Old");
}

TEST(InfoTest, SetInfoEntryStoresAnyValueInPlace) {
  Document doc =
      with({{9, "<< /Title (T) /Trapped /Unknown /Author (A) >>"}}, "/Root 1 0 R /Info 9 0 R");
  // set_info_entry stores the object it is given, so Trapped can stay a name where set_info would
  // write a text string. The key keeps its position and the dictionary its object number.
  ASSERT_TRUE(folvex_organize::set_info_entry(doc, "Trapped", Object::name("True")).has_value());
  const Dict &stored = *doc.get(9)->as_dict();
  std::vector<std::string> keys;
  for (const auto &entry : stored.iter())
    keys.push_back(entry.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Title", "Trapped", "Author"}));
  EXPECT_EQ(stored.name("Trapped"), "True");
  EXPECT_EQ(doc.trailer.reference("Info"), (ObjRef{9, 0}));
}

TEST(InfoTest, InformationStreamIsChangedThroughItsDictionary) {
  Document doc =
      with({{9, "<< /Title (T) /Length 0 >>\nstream\n\nendstream"}}, "/Root 1 0 R /Info 9 0 R");
  ASSERT_TRUE(folvex_organize::set_info(doc, "Title", "Changed").has_value());
  EXPECT_EQ(folvex_organize::info(doc, "Title"), "Changed");
  // The entry is changed inside the stream's dictionary; object 9 must not become a plain
  // dictionary.
  EXPECT_NE(doc.get(9)->as_stream(), nullptr);
}

} // namespace
} // namespace folvex_organize_tests

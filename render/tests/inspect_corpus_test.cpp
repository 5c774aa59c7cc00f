// The summary of real files against pdfinfo (pages, boxes, rotation, information entries,
// version, tagged state) and qpdf (page labels), and the open errors of encrypted files.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/cos/page_label_numerals.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/testing/testing.h"

namespace folvex_render::inspect {
namespace {

namespace fs = std::filesystem;
using folvex_testing::corpus_dir;
using folvex_testing::read_file;
using folvex_testing::require_tool;
using folvex_testing::run_tool;

// Compares what inspect reports for real PDF files with what pdfinfo and qpdf print for the same
// files. The corpus test opens each file with its listed password, runs both tools, parses their
// text output and checks field by field, leaving out the parts listed as known differences. Files
// that inspect or pdfinfo cannot open are passed over, so a minimum count at the end keeps the
// test from succeeding on nothing. The other tests pin down which error a missing or wrong
// password gives, and the exact wording of the messages.
std::shared_ptr<const std::vector<std::uint8_t>> load(const fs::path &path) {
  return std::make_shared<const std::vector<std::uint8_t>>(read_file(path));
}

// The user password that opens a corpus file (its README's table), none for the others.
std::optional<std::string> corpus_password(const std::string &name) {
  // Keys are bare file names, without the directory that the password test puts before them. A
  // protected file missing from this table fails to open and is then skipped by the corpus test.
  const std::map<std::string, std::string> known = {
      {"enc-R2,V1,U=view,O=view.pdf", "view"},
      {"enc-R3,V2,U=view,O=view.pdf", "view"},
      {"enc-R2,V1,U=view,O=master.pdf", "view"},
      {"enc-R3,V2,U=view,O=master.pdf", "view"},
      {"enc-XI-R6,V5,U=view,O=master.pdf", "view"},
      {"enc-XI-R6,V5,U=wwwww,O=wwwww.pdf", "wwwww"},
      {"enc-XI-R6,V5,U=view,attachments,cleartext-metadata.pdf", "view"},
      {"enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf", "attachment"},
      {"enc-long-password.pdf", "asdf asdf asdf asdf asdf asdf qwer"},
      {"enc-XI-long-password.pdf", "qwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnm"
                                   "qwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnm"
                                   "qwertyuiopasdfghjklzxcvbnm"},
      {"c-r5-in.pdf", "user3"},
      {"nontrivial-crypt-filter.pdf", "asdfqwer"},
  };
  auto hit = known.find(name);
  if (hit == known.end())
    return std::nullopt;
  return hit->second;
}

// pdfinfo's "Key: value" lines.
struct PdfInfo {
  std::map<std::string, std::string> fields;
  std::vector<std::string> lines;
  // An absent key gives nothing, while a key printed without a value gives an empty string; the
  // corpus test treats both as no entry.
  std::optional<std::string> get(const std::string &key) const {
    auto hit = fields.find(key);
    if (hit == fields.end())
      return std::nullopt;
    return hit->second;
  }
};

std::string trim(std::string s) {
  const char *ws = " \t\r\n";
  // For a string of white space alone the search returns npos, so this erase empties it and the
  // npos case below has nothing left to remove.
  s.erase(0, s.find_first_not_of(ws));
  const auto end = s.find_last_not_of(ws);
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

std::optional<PdfInfo> pdfinfo(const fs::path &file, const std::optional<std::string> &password,
                               std::size_t pages) {
  std::vector<std::string> argv = {"pdfinfo", "-enc", "UTF-8", "-box"};
  // The page range makes pdfinfo print its size, rotation and box lines for each page, under the
  // "Page    1 rot" style of key that the test looks up. With no pages the range is left out.
  if (pages > 0) {
    argv.insert(argv.end(), {"-f", "1", "-l", std::to_string(pages)});
  }
  if (password)
    argv.insert(argv.end(), {"-upw", *password});
  argv.push_back(file.string());
  auto result = run_tool(argv);
  if (result.exit_code != 0)
    return std::nullopt;
  PdfInfo info;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) {
    info.lines.push_back(line);
    // Splits at the first colon only, so "Title: A: B" keeps "A: B" as its value.
    const auto colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    // emplace keeps the first value when a key is repeated. The key is stored with its inner
    // padding, which the per-page lookups depend on.
    info.fields.emplace(line.substr(0, colon), trim(line.substr(colon + 1)));
  }
  return info;
}

// qpdf's page-label ranges expanded per page as the labels are usually read.
std::optional<std::vector<std::string>>
qpdf_labels(const fs::path &file, const std::optional<std::string> &password, std::size_t pages) {
  std::vector<std::string> argv = {"qpdf", "--json", "--json-key=pagelabels"};
  if (password)
    argv.push_back("--password=" + *password);
  argv.push_back(file.string());
  auto result = run_tool(argv);
  // Exit code 3 is qpdf's success with warnings, and its output is still usable.
  if (result.exit_code != 0 && result.exit_code != 3)
    return std::nullopt;
  // Parse just the entries: "index": N and the /P, /S, /St of each label.
  struct Range {
    // Zero-based index of the first page the range covers; first, below, is the number that page
    // shows.
    std::uint64_t start = 0;
    std::string prefix, style;
    std::uint64_t first = 1;
  };
  std::vector<Range> ranges;
  std::istringstream in(result.output);
  // Reads the JSON line by line rather than as a tree, which relies on qpdf printing each key and
  // its value on a line of their own.
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    // For the line "/S": "/D", this takes what follows the key, drops the comma and then the
    // quotes, and returns /D; the caller removes the slash to get D.
    auto value_of = [&](const std::string &key) -> std::optional<std::string> {
      if (!line.starts_with(key))
        return std::nullopt;
      std::string v = trim(line.substr(key.size()));
      if (v.ends_with(","))
        v.pop_back();
      if (v.size() >= 2 && v.front() == '"')
        v = v.substr(1, v.size() - 2);
      return v;
    };
    // An index line opens a new range, and the label keys after it fill that range in. Lines
    // before the first index have nowhere to go and are skipped below.
    if (auto v = value_of("\"index\":")) {
      Range range;
      range.start = std::stoull(*v);
      ranges.push_back(range);
    }
    if (ranges.empty())
      continue;
    // The u: mark that qpdf puts before text in its JSON is not part of the prefix.
    if (auto v = value_of("\"/P\":"))
      ranges.back().prefix = v->starts_with("u:") ? v->substr(2) : *v;
    if (auto v = value_of("\"/S\":"))
      ranges.back().style = v->substr(1);
    // A start number below 1 is raised to 1, so the numbering below never begins at zero or a
    // negative value.
    if (auto v = value_of("\"/St\":"))
      ranges.back().first = std::max<std::int64_t>(1, std::stoll(*v));
  }
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < pages; ++i) {
    const Range *range = nullptr;
    // The last range starting at or before the page wins, which relies on the ranges being in
    // ascending order. A page ahead of them all keeps a null range.
    for (const Range &r : ranges)
      if (r.start <= i)
        range = &r;
    std::string label;
    if (range) {
      // With a range starting at index 2 whose first number is 5, page index 4 gets 5 + (4 - 2) =
      // 7.
      const std::uint64_t n = range->first + (i - range->start);
      // Stays empty for a range without a style, whose pages then show the prefix alone.
      std::string number;
      if (range->style == "D")
        number = std::to_string(n);
      if (range->style == "r" || range->style == "R")
        number = *folvex_cos::page_labels::roman(n, 1024);
      if (range->style == "a" || range->style == "A")
        number = *folvex_cos::page_labels::alpha(n, 1024);
      // Capital styles share the numerals of the small ones and differ only by this step.
      if (range->style == "R" || range->style == "A")
        for (char &c : number)
          c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      label = range->prefix + number;
    }
    // A page with no range, or with neither prefix nor number, falls back to its position counted
    // from 1.
    labels.push_back(label.empty() ? std::to_string(i + 1) : label);
  }
  return labels;
}

// "612 x 792" at the start of pdfinfo's size value.
std::pair<double, double> size_of(const std::string &value) {
  // Sizes stay zero if the text does not parse, so a changed output format shows up as a mismatch
  // rather than as stray values. Anything after the two numbers is ignored.
  double w = 0, h = 0;
  std::sscanf(value.c_str(), "%lf x %lf", &w, &h);
  return {w, h};
}

std::array<double, 4> box_of(const std::string &value) {
  std::array<double, 4> b{};
  std::sscanf(value.c_str(), "%lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3]);
  return b;
}

// Files where the tools read the file differently from this summary, and why.
struct Difference {
  // A set flag leaves out only that comparison; everything else about the file is still checked.
  bool info = false;      // the information entries
  bool encrypted = false; // the encrypted flag
  bool labels = false;    // the page labels
};
const std::map<std::string, Difference> &known_differences() {
  // One static map serves every call, so an iterator from one call may be compared with end() from
  // another, as the corpus test does.
  static const std::map<std::string, Difference> known = {
      // Text strings marked FF FE are single-byte text here; poppler and qpdf read UTF-16LE.
      {"utf16LE-test.pdf", {.info = true, .labels = true}},
      // A trailer nested past every limit: the object model's repair finds the information
      // dictionary, poppler finds none.
      {"issue-202.pdf", {.info = true}},
      // Only the attachments are encrypted: the file has /Encrypt, poppler calls it plain.
      {"enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf", {.encrypted = true}},
  };
  return known;
}

TEST(InspectCorpusTest, SummaryAgreesWithPdfinfoAndQpdf) {
  ASSERT_TRUE(require_tool("pdfinfo"));
  ASSERT_TRUE(require_tool("qpdf"));
  std::size_t compared = 0;
  for (const fs::path &file : folvex_testing::corpus_pdfs()) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    const auto password = corpus_password(name);
    auto summary = inspect(load(file), password);
    if (!summary)
      continue;
    // Passing our own page count asks pdfinfo for the details of exactly the pages compared below.
    auto info = pdfinfo(file, password, summary->pages.size());
    if (!info)
      continue; // poppler refuses what the interpreter repaired
    ++compared;
    const auto known = known_differences().find(name);
    const Difference differs = known == known_differences().end() ? Difference{} : known->second;

    // An assertion, not an expectation: the page loop makes sense only if both sides count the
    // same pages. A mismatch ends the whole test, including the files still to come.
    ASSERT_EQ(info->get("Pages"), std::to_string(summary->pages.size()));
    // Pairs pdfinfo's key with a pointer to the matching summary field, so that one loop body
    // serves all the entries.
    for (const auto &[key, field] :
         std::vector<std::pair<std::string, const std::optional<std::string> *>>{
             {"Title", &summary->title},
             {"Author", &summary->author},
             {"Subject", &summary->subject},
             {"Keywords", &summary->keywords},
             {"Creator", &summary->creator},
             {"Producer", &summary->producer}}) {
      SCOPED_TRACE(key);
      if (differs.info)
        break;
      auto expected = info->get(key);
      // pdfinfo may print a key with nothing after it, which counts as no entry here.
      if (expected && expected->empty())
        expected.reset();
      // Our value is trimmed because the one from pdfinfo already was; otherwise outer spaces in a
      // title would count as a difference.
      EXPECT_EQ(field->has_value() ? std::optional(trim(**field)) : std::nullopt, expected);
    }
    EXPECT_EQ(info->get("PDF version"), summary->version);
    EXPECT_EQ(info->get("Tagged"), summary->tagged ? "yes" : "no");
    if (!differs.encrypted) {
      // pdfinfo follows the yes with a list of permissions, so only the beginning is compared.
      EXPECT_EQ(info->get("Encrypted").value_or("").starts_with("yes"), summary->encrypted);
    }

    for (std::size_t i = 0; i < summary->pages.size(); ++i) {
      SCOPED_TRACE(fmt::format("page {}", i + 1));
      const PageInfo &page = summary->pages[i];
      // The number is padded to four places as pdfinfo prints it: "Page    1 " for the first page,
      // "Page   12 " for the twelfth.
      const std::string prefix = fmt::format("Page {:>4} ", i + 1);
      auto rot = info->get(prefix + "rot");
      auto crop = info->get(prefix + "CropBox");
      auto size = info->get(prefix + "size");
      if (!crop)
        continue; // poppler could not read this page's boxes
      // Once the crop box is there, the rotation and size must be too; both are dereferenced
      // below.
      ASSERT_TRUE(rot && size);
      EXPECT_EQ(std::to_string(page.rotation), *rot);
      const auto box = box_of(*crop);
      for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(page.bounds[k], box[k], 0.01);
      auto [w, h] = size_of(*size);
      // The size from pdfinfo is that of the unrotated page, ours that of the page as viewed. A
      // page of 612 x 792 turned by 90 is therefore compared as 792 x 612.
      if (page.rotation == 90 || page.rotation == 270)
        std::swap(w, h);
      EXPECT_NEAR(page.view_width, w, 0.01);
      EXPECT_NEAR(page.view_height, h, 0.01);
    }

    auto labels = qpdf_labels(file, password, summary->pages.size());
    if (!labels || differs.labels)
      continue; // qpdf gives up on the file
    std::vector<std::string> ours;
    for (const PageInfo &page : summary->pages)
      ours.push_back(page.label);
    EXPECT_EQ(ours, *labels);
  }
  // Guards against a run where nearly every file was skipped: at least 51 must have got as far as
  // the comparison.
  EXPECT_GT(compared, 50u);
}

TEST(InspectCorpusTest, EncryptedFilesNeedTheirPassword) {
  struct Case {
    const char *file;
    // No password and an empty one are different cases: for the same file the first expects
    // PasswordRequired, the second WrongPassword.
    std::optional<std::string> password;
    std::optional<OpenError::Kind> error; // none: a full summary
  };
  const std::vector<Case> cases = {
      {"qpdf/enc-R2,V1,U=view,O=view.pdf", std::nullopt, OpenError::Kind::PasswordRequired},
      {"qpdf/enc-R2,V1,U=view,O=view.pdf", "wrong", OpenError::Kind::WrongPassword},
      {"qpdf/enc-R2,V1,U=view,O=view.pdf", "", OpenError::Kind::WrongPassword},
      {"qpdf/enc-R2,V1,U=view,O=view.pdf", "view", std::nullopt},
      {"qpdf/enc-R3,V2,U=view,O=master.pdf", "master", std::nullopt},
      {"qpdf/enc-XI-R6,V5,U=wwwww,O=wwwww.pdf", std::nullopt, OpenError::Kind::PasswordRequired},
      {"qpdf/enc-XI-R6,V5,U=wwwww,O=wwwww.pdf", "wwww", OpenError::Kind::WrongPassword},
      {"qpdf/enc-XI-R6,V5,U=wwwww,O=wwwww.pdf", "wwwww", std::nullopt},
      // RC4 passwords count 32 bytes: the 31-byte prefix fails.
      {"qpdf/enc-long-password.pdf", "asdf asdf asdf asdf asdf asdf q",
       OpenError::Kind::WrongPassword},
      {"qpdf/enc-long-password.pdf", "asdf asdf asdf asdf asdf asdf qwer", std::nullopt},
      {"qpdf/c-r5-in.pdf", std::nullopt, OpenError::Kind::PasswordRequired},
      {"qpdf/c-r5-in.pdf", "user3", std::nullopt},
      {"qpdf/enc-R3,V2.pdf", std::nullopt, std::nullopt}, // empty user password
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(fmt::format("{} with {}", c.file, c.password.value_or("(none)")));
    auto summary = inspect(load(corpus_dir() / c.file), c.password);
    if (c.error) {
      // Must hold before the next line, which reads the error that only a failed result carries.
      ASSERT_FALSE(summary);
      EXPECT_EQ(summary.error().kind, *c.error);
      continue;
    }
    ASSERT_TRUE(summary) << summary.error().message();
    EXPECT_TRUE(summary->encrypted);
    EXPECT_FALSE(summary->pages.empty());
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(summary->notes.empty()) << summary->notes.front();
    // A full summary: the structure read ran, not only the interpreter's pages.
    auto npages = run_tool({"qpdf", "--show-npages", "--password=" + c.password.value_or(""),
                            (corpus_dir() / c.file).string()});
    // qpdf ends the count with a newline, hence the one added to ours.
    EXPECT_EQ(std::to_string(summary->pages.size()) + "\n", npages.output);
  }
}

TEST(InspectCorpusTest, WordsOpenErrorsForTheUser) {
  // The reason is appended to a fixed sentence here, whereas the unsupported error below shows its
  // detail unchanged.
  EXPECT_EQ(OpenError::unreadable("x").message(), "the file is not a readable PDF: x");
  EXPECT_EQ(OpenError::password_required().message(), "the document is protected by a password");
  EXPECT_EQ(OpenError::wrong_password().message(), "the password is incorrect");
  EXPECT_EQ(OpenError::unsupported("encryption not supported: UnsupportedAlgorithm").message(),
            "encryption not supported: UnsupportedAlgorithm");
}

} // namespace
} // namespace folvex_render::inspect

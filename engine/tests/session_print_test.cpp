// The print copy of an open document: refused when the security settings forbid printing,
// a layout refusal passed on with its text, and otherwise the sheets for qpdf and pdfinfo.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "edit_test_support.h"
#include "session_test_support.h"

namespace folvex_engine_tests {
namespace session_print_test {

using folvex_engine::EditError;
using folvex_engine::Session;

// Encrypts a one-page file with user password "u", owner password "o" and printing forbidden. The
// password given to open later decides which rights apply, so one buffer serves both the refused
// and the allowed print. The function returns a value, so it can only use EXPECT: a qpdf failure
// is recorded, and the read below still runs.
folvex_cos::bytes::SharedBuffer no_printing(const folvex_testing::TempDir &dir) {
  folvex_testing::write_file(dir / "in.pdf", one_page_pdf());
  const auto run = folvex_testing::run_tool({"qpdf", "--encrypt", "u", "o", "256", "--print=none",
                                             "--", (dir / "in.pdf").string(),
                                             (dir / "locked.pdf").string()},
                                            true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_testing::read_file(dir / "locked.pdf"));
}

// Page numbers count from 0, so this asks for the first page three times, two to a sheet. A
// one-page document thus gives 3 placements on 2 sheets, the second half filled, which is the
// count the tests look for in pdfinfo's output.
folvex_print::Settings two_up() {
  folvex_print::Settings settings;
  settings.pages = {0, 0, 0};
  settings.arrangement = folvex_print::Multiple{1, 2};
  return settings;
}

TEST(SessionPrint, TheUserPasswordOfAFileThatForbidsPrintingIsRefused) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto bytes = no_printing(dir);
  Session session;
  const auto user = session.open("locked.pdf", std::nullopt, bytes, "u");
  ASSERT_TRUE(user) << user.error().message();
  const auto refused = session.print_pdf(*user, two_up());
  // The result must be known to hold an error before error() is read, since reading it from a
  // result that holds a value is undefined.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, EditError::Kind::NotPermitted);
  EXPECT_EQ(refused.error().message(), "the document's security settings don't allow printing; "
                                       "open it with the owner password to make this change");
  // The owner password prints: three pages on two landscape sheets, unencrypted.
  const auto owner = session.open("locked.pdf", std::nullopt, bytes, "o");
  ASSERT_TRUE(owner) << owner.error().message();
  const auto printed = session.print_pdf(*owner, two_up());
  ASSERT_TRUE(printed) << printed.error().message();
  // The first dereference unwraps the result, the second the shared buffer inside it.
  folvex_testing::write_file(dir / "printed.pdf", **printed);
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", (dir / "printed.pdf").string()}).exit_code,
            0);
  const auto info = folvex_testing::run_tool({"pdfinfo", (dir / "printed.pdf").string()}).output;
  // The match includes pdfinfo's column padding, so the number of spaces matters. The size checked
  // below is a 612 x 792 sheet turned on its side.
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("Encrypted:       no"), std::string::npos) << info;
  EXPECT_NE(info.find("792 x 612 pts"), std::string::npos) << info;
}

// One row of the pdfimages table. Page numbers count from 1 here, unlike those in the print
// settings.
struct ListedImage {
  int page = 0, x_ppi = 0, y_ppi = 0;
  std::string color;  // "gray", "rgb", …
};

// The images pdfimages lists in the file.
std::vector<ListedImage> listed_images(const std::filesystem::path &pdf) {
  const auto run = folvex_testing::run_tool({"pdfimages", "-list", pdf.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::vector<ListedImage> images;
  std::istringstream lines(run.output);
  std::string line;
  for (int row = 0; std::getline(lines, line); ++row) {
    if (row < 2)
      continue; // the heading and its rule
    std::istringstream words(line);
    // Splitting on whitespace swallows the column padding. "object ID" takes two words in a row,
    // so the colour is word 5 and the two resolutions are words 12 and 13.
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    // Word 13 is the last one read, so a shorter line is skipped before it can be indexed out of
    // range.
    if (w.size() < 14)
      continue;
    images.push_back({std::stoi(w[0]), std::stoi(w[12]), std::stoi(w[13]), w[5]});
  }
  return images;
}

// Gives the file's text without any spacing, so that comparisons don't depend on how pdftotext
// lays out lines. It ends each page with a form feed, so even sheets without text would otherwise
// not compare equal to "".
std::string text_of(const std::filesystem::path &pdf) {
  const auto run = folvex_testing::run_tool({"pdftotext", pdf.string(), "-"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::string text;
  for (char c : run.output)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '\f')
      text += c;
  return text;
}

// Printing allowed at low resolution only binds the user password: each sheet comes out as one
// picture of at most 150 pixels per inch with no text left; the owner password, and a file that
// allows high-quality printing, print the pages themselves.
TEST(SessionPrint, ALowResolutionOnlyFilePrintsEachSheetAsOnePictureAt150PpiAtMost) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdfimages"));
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", one_page_pdf());
  // A filled red square and no text: its picture has to come out as "rgb", where the text page
  // gives "gray". The stream's length is taken from this string, 29 bytes, so the two stay in step
  // when it is edited.
  const std::string red = "1 0 0 rg 100 100 200 200 re f";
  folvex_testing::write_file(
      dir / "red.pdf",
      make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                fmt::format("<< /Length {} >>\nstream\n{}\nendstream", red.size(), red)}));
  struct Case {
    std::string file;
    std::string print;
    std::optional<std::string> password;
    std::string pictures;  // the pictures' colour space; empty: the pages themselves
  };
  // The user password is empty in every case, so opening without a password gets the user's
  // rights. The third case differs from the first only in the password, the fourth only in the
  // print permission.
  const std::vector<Case> cases = {
      {"in.pdf", "--print=low", std::nullopt, "gray"},
      {"red.pdf", "--print=low", std::nullopt, "rgb"},
      {"in.pdf", "--print=low", "o", ""},
      {"in.pdf", "--print=full", std::nullopt, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file + " " + c.print + (c.password ? " with the owner password" : ""));
    // Both this file and printed.pdf are overwritten on each turn, so each must be read before the
    // next case begins.
    const auto out = dir / "locked.pdf";
    const auto run = folvex_testing::run_tool(
        {"qpdf", "--encrypt", "", "o", "256", c.print, "--", (dir / c.file).string(),
         out.string()},
        true);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    Session session;
    const auto id = session.open("locked.pdf", std::nullopt,
                                 std::make_shared<const folvex_cos::bytes::Buffer>(
                                     folvex_testing::read_file(out)),
                                 c.password);
    ASSERT_TRUE(id) << id.error().message();
    EXPECT_EQ(session.prints_low_resolution(*id), !c.pictures.empty());
    const auto printed = session.print_pdf(*id, two_up());
    ASSERT_TRUE(printed) << printed.error().message();
    const auto path = dir / "printed.pdf";
    folvex_testing::write_file(path, **printed);
    EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", path.string()}).exit_code, 0);
    const auto info = folvex_testing::run_tool({"pdfinfo", path.string()}).output;
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("792 x 612 pts"), std::string::npos) << info;
    const auto images = listed_images(path);
    if (!c.pictures.empty()) {
      // One picture per sheet, and three placements at two a sheet make two sheets. The size is
      // asserted because the loop below indexes both entries.
      ASSERT_EQ(images.size(), 2u);
      for (int page = 1; page <= 2; ++page) {
        const ListedImage &image = images[static_cast<std::size_t>(page - 1)];
        EXPECT_EQ(image.page, page);
        EXPECT_LE(image.x_ppi, 150);
        EXPECT_LE(image.y_ppi, 150);
        // The lower bound keeps a much coarser picture from passing, while leaving one pixel per
        // inch for rounding.
        EXPECT_GE(image.x_ppi, 149);
        EXPECT_GE(image.y_ppi, 149);
        EXPECT_EQ(image.color, c.pictures);
      }
      // This tells something only for in.pdf, whose "Hello" must be gone; red.pdf has no text to
      // begin with.
      EXPECT_EQ(text_of(path), "");
    } else if (c.file == "in.pdf") {
      EXPECT_TRUE(images.empty());
      EXPECT_EQ(text_of(path), "HelloHelloHello");
    }
  }
}

// The buffer is filled from the string's iterators and so has its own copy of the bytes, which
// outlives the local string. Callers must check the result before they use the id.
auto open_one_page(Session &session) {
  const std::string file = one_page_pdf();
  return session.open(
      "one.pdf", std::nullopt,
      std::make_shared<const folvex_cos::bytes::Buffer>(file.begin(), file.end()), std::nullopt);
}

// The window lays the copy out on a worker: the job taken is a snapshot, so worked on another
// thread after its document was closed it still gives the sheets of the pages as taken.
TEST(SessionPrint, AJobTakenIsWorkedOnAnotherThreadAfterItsDocumentCloses) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir dir;
  Session session;
  const auto id = open_one_page(session);
  ASSERT_TRUE(id) << id.error().message();
  auto job = session.print_job(*id, two_up());
  ASSERT_TRUE(job) << job.error().message();
  // Closing comes before the work, so a job that still leaned on the session's document would fail
  // here. The id is dead from now on, and asking for another job with it is refused.
  session.close(*id);
  EXPECT_EQ(session.print_job(*id, two_up()).error().kind, EditError::Kind::NoSuchDocument);
  // Starts out as an error on purpose: a default value would be a null buffer that counts as
  // success, and the check after the thread would pass without any work done.
  std::expected<folvex_cos::bytes::SharedBuffer, EditError> printed =
      std::unexpected(EditError::no_such_document());
  // The job is moved into the work, so it can't be used again. Joining in the same statement keeps
  // the captured locals alive for the thread and makes its write to the result visible before it
  // is read.
  std::thread([&] { printed = folvex_engine::PrintJob::work(std::move(*job)); }).join();
  ASSERT_TRUE(printed) << printed.error().message();
  const auto path = dir / "printed.pdf";
  folvex_testing::write_file(path, **printed);
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", path.string()}).exit_code, 0);
  const auto info = folvex_testing::run_tool({"pdfinfo", path.string()}).output;
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_EQ(text_of(path), "HelloHelloHello");
}

TEST(SessionPrint, ALayoutRefusalIsAComposeError) {
  Session session;
  const auto id = open_one_page(session);
  ASSERT_TRUE(id) << id.error().message();
  folvex_print::Settings settings = two_up();
  settings.paper_width = 50;
  const auto refused = session.print_pdf(*id, settings);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, EditError::Kind::Compose);
  EXPECT_EQ(refused.error().message(), "invalid paper size");
  // Starts again from valid settings, so that the bad paper width can't be what is refused next.
  // Page 5 doesn't exist in a one-page document, where 0 is the only valid number.
  settings = two_up();
  settings.pages = {5};
  EXPECT_EQ(session.print_pdf(*id, settings).error().message(), "there are no pages to print");
  // The settings are valid here, so only the unknown id is left to refuse, and its kind differs
  // from that of a layout refusal.
  EXPECT_EQ(session.print_pdf(folvex_engine::DocId{9999}, two_up()).error().kind,
            EditError::Kind::NoSuchDocument);
}

} // namespace session_print_test
} // namespace folvex_engine_tests

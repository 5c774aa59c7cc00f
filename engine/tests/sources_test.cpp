// Opening source files with their problem reports, counting their pages, the page filter and the
// by-line of stamps. Encrypted sources are made by qpdf.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/engine/sources.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::SourceProblem;

// Encrypts with user password "u", owner password "o" and 256-bit keys. The extra options must
// come before the "--", which ends qpdf's encryption options. The result is read into memory, so
// it doesn't depend on the temporary directory after the return.
folvex_cos::bytes::SharedBuffer qpdf_encrypt(const std::string &plain,
                                             const std::vector<std::string> &extra) {
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", plain);
  std::vector<std::string> argv = {"qpdf", "--encrypt", "u", "o", "256"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.insert(argv.end(), {"--", (dir / "in.pdf").string(), (dir / "out.pdf").string()});
  EXPECT_EQ(folvex_testing::run_tool(argv).exit_code, 0);
  return std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_testing::read_file(dir / "out.pdf"));
}

// Reduces the outcome to one string, with "opened" for success. A missing password (nullopt) and a
// wrong one are different problems with different texts.
std::string problem_text(const folvex_cos::bytes::SharedBuffer &bytes,
                         std::optional<std::string> password) {
  auto doc = folvex_engine::source_document(bytes, password);
  return doc ? std::string("opened") : doc.error().message();
}

TEST(SourceDocument, ReportsPasswordsAndCopyRestrictions) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  // No restrictions are added, so only the password decides; either the user's or the owner's will
  // do.
  const auto open = qpdf_encrypt(one_page_pdf(), {});
  EXPECT_EQ(problem_text(open, std::nullopt), "it is password-protected");
  EXPECT_EQ(problem_text(open, "nope"), "the password is wrong");
  EXPECT_EQ(problem_text(open, "u"), "opened");
  EXPECT_EQ(problem_text(open, "o"), "opened");

  // The password "u" is correct here, so the refusal comes from the permissions and not from
  // decryption.
  const auto locked = qpdf_encrypt(one_page_pdf(), {"--modify=none", "--assemble=n"});
  EXPECT_EQ(problem_text(locked, "u"), "its security settings don't allow copying pages");
  EXPECT_EQ(problem_text(locked, "o"), "opened") << "the owner is not restricted";
  // Assembling alone is enough to take pages.
  const auto assemble = qpdf_encrypt(one_page_pdf(), {"--modify=assembly"});
  EXPECT_EQ(problem_text(assemble, "u"), "opened");
  // Pages taken into another file carry the content out: copying must be allowed too.
  const auto no_copy = qpdf_encrypt(one_page_pdf(), {"--extract=n"});
  EXPECT_EQ(problem_text(no_copy, "u"), "its security settings don't allow copying pages");
  EXPECT_EQ(problem_text(no_copy, "o"), "opened");
  // Extraction for accessibility alone does not let pages out.
  const auto readers_only = qpdf_encrypt(one_page_pdf(), {"--extract=n", "--accessibility=y"});
  EXPECT_EQ(problem_text(readers_only, "u"), "its security settings don't allow copying pages");

  // open_source_with puts the file's name in front of the same problem text and turns it into an
  // EditError.
  const auto wrapped = folvex_engine::open_source_with("scan.pdf", open, std::nullopt);
  ASSERT_FALSE(wrapped);
  EXPECT_EQ(wrapped.error().message(), "couldn't use scan.pdf: it is password-protected");
  EXPECT_EQ(wrapped.error().kind, folvex_engine::EditError::Kind::SourceUnusable);
}

TEST(SourceDocument, CorpusEncryptionAndBrokenFiles) {
  EXPECT_EQ(problem_text(corpus_file("qpdf/enc-R3,V2,U=view,O=master.pdf"), std::nullopt),
            "it is password-protected");
  // The user password is "view"; a mere prefix of it must not pass.
  EXPECT_EQ(problem_text(corpus_file("qpdf/enc-R3,V2,U=view,O=master.pdf"), "vie"),
            "the password is wrong");
  EXPECT_EQ(problem_text(corpus_file("qpdf/enc-XI-R6,V5,U=view,O=master.pdf"), "view"), "opened");
  EXPECT_EQ(problem_text(buffer_of("GIF89a not a document at all"), std::nullopt),
            "not a PDF file (no %PDF- header)");
  // Empty input gets the same message as input of another format.
  EXPECT_EQ(problem_text(buffer_of(""), std::nullopt), "not a PDF file (no %PDF- header)");
  // Every damaged file of the corpus opens or is reported with the reader's own text.
  for (const auto &path : folvex_testing::corpus_pdfs()) {
    const std::string name = path.filename().string();
    if (!name.starts_with("bad") && !name.starts_with("damaged") && !name.starts_with("xref"))
      continue;
    const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(
        folvex_testing::read_file(path));
    auto doc = folvex_engine::source_document(bytes, std::nullopt);
    // A damaged file may well open, so only failures are constrained: they must not be classed as
    // a password or permission problem, and must carry some text.
    if (!doc) {
      EXPECT_EQ(doc.error().kind, SourceProblem::Kind::Other) << name;
      EXPECT_FALSE(doc.error().message().empty()) << name;
    }
  }
}

TEST(SourcePageCount, CountsOpenableFilesOnly) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  EXPECT_EQ(folvex_engine::source_page_count(buffer_of(one_page_pdf()), std::nullopt), 1u);
  // The same restrictions make source_document refuse the password "u", but counting pages needs
  // only a file that can be decrypted.
  const auto locked = qpdf_encrypt(one_page_pdf(), {"--modify=none", "--assemble=n"});
  EXPECT_EQ(folvex_engine::source_page_count(locked, "u"), 1u) << "no restriction test";
  EXPECT_EQ(folvex_engine::source_page_count(locked, std::nullopt), std::nullopt);
  EXPECT_EQ(folvex_engine::source_page_count(buffer_of("plain text"), std::nullopt), std::nullopt);
}

// Sets just the displayed size, which is what the orientation filter is tested on; the other
// fields keep their defaults.
folvex_render::inspect::PageInfo page_of(float width, float height) {
  folvex_render::inspect::PageInfo page;
  page.view_width = width;
  page.view_height = height;
  return page;
}

TEST(FilterPages, ParityOrientationAndOrder) {
  using folvex_engine::PageParity;
  const std::vector<folvex_render::inspect::PageInfo> pages = {
      page_of(612, 792), page_of(792, 612), page_of(600, 600),
      page_of(612, 792), page_of(800, 600), page_of(612, 792)};
  const std::vector<std::size_t> all = {0, 1, 2, 3, 4, 5};
  using V = std::vector<std::size_t>;
  // Indices start at 0 but parity follows page numbers starting at 1, so Odd picks indices 0, 2
  // and 4. The last argument is the orientation: 0 for either, 1 for landscape, 2 for portrait.
  EXPECT_EQ(folvex_engine::filter_pages(pages, all, PageParity::Odd, 0), (V{0, 2, 4}));
  EXPECT_EQ(folvex_engine::filter_pages(pages, all, PageParity::Even, 0), (V{1, 3, 5}));
  EXPECT_EQ(folvex_engine::filter_pages(pages, all, PageParity::All, 1), (V{1, 4}));
  EXPECT_EQ(folvex_engine::filter_pages(pages, all, PageParity::All, 2), (V{0, 2, 3, 5}))
      << "a square page is portrait";
  // Six pages end at index 5, so 9 and 6 are dropped, while the given order and the repeated 5 are
  // kept.
  EXPECT_EQ(folvex_engine::filter_pages(pages, V{5, 9, 0, 5, 6}, PageParity::All, 0), (V{5, 0, 5}));
  // Indices 4 and 2 are pages 5 and 3, both odd, but page 3 is square and counts as portrait.
  // Index 7 is out of range.
  EXPECT_EQ(folvex_engine::filter_pages(pages, V{4, 2, 7}, PageParity::Odd, 1), (V{4}));
}

TEST(StampByLine, TwelveHourClockInLocalTime) {
  constexpr std::int64_t march_2_2026_0005 = 1772409900; // UTC
  // The name is trimmed, and hour 0 is written as 12 am.
  EXPECT_EQ(folvex_engine::stamp_by_line_at("  Ann \t", march_2_2026_0005, 0),
            "By Ann at 12:05 am, Mar 02, 2026");
  constexpr std::int64_t march_7_2024_2005 = 1709841900; // UTC; 21:05 an hour east
  // The offset is in seconds and is added to UTC: 20:05 becomes 21:05. Without a name the "By"
  // part is left out.
  EXPECT_EQ(folvex_engine::stamp_by_line_at("", march_7_2024_2005, 3600), "at 9:05 pm, Mar 07, 2024");
  // A name of blanks counts as empty. Twenty hours back from 20:05 is 00:05 on the same day.
  EXPECT_EQ(folvex_engine::stamp_by_line_at(" ", march_7_2024_2005, -20 * 3600),
            "at 12:05 am, Mar 07, 2024");
  // 00:05 plus twelve hours is 12:05, and noon is written as 12 pm, not 0 pm.
  EXPECT_EQ(folvex_engine::stamp_by_line_at("Bo", march_2_2026_0005 + 12 * 3600, 0),
            "By Bo at 12:05 pm, Mar 02, 2026");
  EXPECT_EQ(folvex_engine::stamp_by_line_at("Bo", -1, 0), "By Bo at 12:00 am, Jan 00, 0000")
      << "a clock before 1970 gives zero fields";
  folvex_engine::Session session;
  // No time is passed in, so only the part before the clock reading can be compared.
  EXPECT_TRUE(session.stamp_by_line("Ann").starts_with("By Ann at "));
}

} // namespace
} // namespace folvex_engine_tests

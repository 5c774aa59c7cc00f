// Saving as PDF/A through Session::apply: the saved file as qpdf, xmllint and pdffonts see it,
// a second conversion, undo and redo, and the security check on protected files.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/engine/dates.h"
#include "folvex/preflight/verify.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Session;
using folvex_engine::edits::SaveAsPdfA;

// A failed save is recorded as a test failure and yields an empty buffer, so callers can
// dereference the result without a check. The error text is evaluated only when the expectation
// fails.
folvex_cos::bytes::SharedBuffer saved_of(Session &session, DocId id) {
  auto saved = session.save_bytes(id);
  EXPECT_TRUE(saved) << saved.error().message();
  return saved ? *saved : buffer_of("");
}

// The flag chooses whether the check is made for PDF/A-3 or PDF/A-2. If the bytes can't be opened,
// the expectation has already failed the test, so the default report returned then can't pass for
// a good result.
folvex_preflight::Report verify_bytes(const folvex_cos::bytes::SharedBuffer &bytes, bool pdfa3) {
  auto doc = folvex_cos::document::Document::open_with_stream_limit(
      bytes, std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return doc ? folvex_preflight::verify(*doc, pdfa3) : folvex_preflight::Report{};
}

// A page of text in an embedded face, in colour, with a link, as Ghostscript writes it.
folvex_cos::bytes::SharedBuffer ghostscript_file() {
  folvex_testing::TempDir dir;
  // The ampersand in the title is deliberate: it has to be escaped when the title is copied into
  // the XML packet, which a test below looks for.
  folvex_testing::write_file(dir / "in.ps", R"(%!PS
[ /Title (Colour & links) /DOCINFO pdfmark
/Helvetica findfont 14 scalefont setfont
0.2 0.4 0.8 setrgbcolor 72 700 moveto (Hello, archive) show
[ /Rect [72 690 200 720] /Border [0 0 0] /Action << /Subtype /URI /URI (https://example.org) >>
  /Subtype /Link /ANN pdfmark
showpage
)");
  const auto made = folvex_testing::run_tool(
      {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/prepress",
       "-sOutputFile=" + (dir / "out.pdf").string(), (dir / "in.ps").string()},
      true);
  EXPECT_EQ(made.exit_code, 0) << made.output;
  return std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_testing::read_file(dir / "out.pdf"));
}

// qpdf --json=2 of the saved file.
std::string qpdf_json(const std::string &path) {
  return folvex_testing::run_tool({"qpdf", "--json=2", path}).output;
}

// The search resumes one character after each match, so the count is of every position where the
// needle starts.
std::size_t count_of(const std::string &text, const std::string &needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

TEST(SaveAsPdfA, SavedFileCarriesOneSrgbIntentAndAValidPacketAndVerifiesEmpty) {
  for (const char *tool : {"gs", "qpdf", "xmllint"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  Session session;
  const auto input = ghostscript_file();
  // The input must have issues to begin with, or the empty report after the conversion would prove
  // nothing.
  ASSERT_FALSE(verify_bytes(input, true).issues.empty());
  const DocId id = open_bytes(session, input);
  // The value 1 is paired with the PDF/A-3 check in these tests, and 0 with the PDF/A-2 check.
  ASSERT_TRUE(session.apply(id, SaveAsPdfA{1}));
  const auto saved = save_checked(session, id);
  const auto bytes = saved_of(session, id);

  const std::string json = qpdf_json(saved->path);
  EXPECT_EQ(count_of(json, "\"/S\": \"/GTS_PDFA1\""), 1u) << json;
  EXPECT_NE(json.find("\"/Subtype\": \"/XML\""), std::string::npos);
  // Object numbers are followed from the trailer to the catalog and on to the metadata, so the
  // test doesn't depend on how the save numbers its objects.
  const auto root = folvex_testing::run_tool({"qpdf", "--show-object=trailer", saved->path});
  std::smatch m;
  const std::regex root_ref(R"(/Root (\d+) 0 R)");
  ASSERT_TRUE(std::regex_search(root.output, m, root_ref)) << root.output;
  const auto cat = folvex_testing::run_tool({"qpdf", "--show-object=" + m[1].str(), saved->path});
  const std::regex meta_ref(R"(/Metadata (\d+) 0 R)");
  std::smatch meta;
  ASSERT_TRUE(std::regex_search(cat.output, meta, meta_ref)) << cat.output;
  // The stream is decoded before it is printed, so xmllint receives plain XML even if the packet
  // was stored compressed.
  const auto packet = folvex_testing::run_tool(
      {"qpdf", "--show-object=" + meta[1].str(), "--filtered-stream-data", saved->path});
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "packet.xmp", packet.output);
  EXPECT_EQ(folvex_testing::run_tool({"xmllint", "--noout", (dir / "packet.xmp").string()}, true)
                .exit_code,
            0)
      << packet.output;
  EXPECT_NE(packet.output.find("Colour &amp; links"), std::string::npos) << packet.output;
  const std::regex profile_ref(R"(/DestOutputProfile (\d+) 0 R)");
  std::smatch profile;
  // The profile reference is searched for in the catalog's own output, so this expects the output
  // intent to be written directly inside the catalog.
  ASSERT_TRUE(std::regex_search(cat.output, profile, profile_ref)) << cat.output;
  const auto profile_dict =
      folvex_testing::run_tool({"qpdf", "--show-object=" + profile[1].str(), saved->path});
  // Three components are what an RGB profile has.
  EXPECT_NE(profile_dict.output.find("/N 3"), std::string::npos) << profile_dict.output;

  // Each remaining issue becomes a failure of its own, so one run lists them all.
  const auto report = verify_bytes(bytes, true);
  for (const auto &issue : report.issues)
    ADD_FAILURE() << issue.message;

  // A second run reports the same and keeps one intent.
  ASSERT_TRUE(session.apply(id, SaveAsPdfA{1}));
  const auto again = saved_of(session, id);
  EXPECT_EQ(verify_bytes(again, true), report);
  // qpdf reads from a path, so the bytes of the second save are written out first.
  folvex_testing::write_file(dir / "again.pdf", *again);
  EXPECT_EQ(count_of(qpdf_json((dir / "again.pdf").string()), "\"/S\": \"/GTS_PDFA1\""), 1u);
}

TEST(SaveAsPdfA, OnlyUnembeddedFontsRemainAndPdffontsAgrees) {
  ASSERT_TRUE(folvex_testing::require_tool("pdffonts"));
  Session session;
  // Text is shown in both fonts, so both faces count as used and have to be reported.
  const std::string content = "BT /F1 12 Tf 72 700 Td (One) Tj /F2 12 Tf (Two) Tj ET";
  // The references rely on the objects being numbered from 1 in list order: /F1 is object 5 and
  // /F2 object 6. Neither font has a descriptor, so there is no embedded font program.
  const auto input = buffer_of(make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
       "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
       fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>"}));
  const DocId id = open_bytes(session, input);
  // The conversion succeeds even though these faces stay unembedded; what remains is left to the
  // report.
  ASSERT_TRUE(session.apply(id, SaveAsPdfA{0}));
  const auto saved = save_checked(session, id);
  const auto report = verify_bytes(saved_of(session, id), false);
  const auto fonts = folvex_testing::run_tool({"pdffonts", saved->path});
  std::set<std::string> not_embedded;
  std::istringstream rows(fonts.output);
  // The pattern is anchored at the end of the row because the type column can itself contain
  // spaces. Of the three yes/no columns the first says whether the font is embedded, and the
  // heading rows don't match.
  for (std::string row; std::getline(rows, row);)
    if (std::regex_search(row, std::regex(R"(\s+no\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)")))
      not_embedded.insert(row.substr(0, row.find(' ')));
  // With faces left unembedded the file claims nothing, which its check says first.
  ASSERT_FALSE(report.issues.empty());
  EXPECT_EQ(report.issues.front().message, "The metadata doesn't identify the file as PDF/A-2b");
  EXPECT_FALSE(report.issues.front().fixable);
  std::set<std::string> reported;
  // The first issue is the missing identification checked above, and the non-empty assertion makes
  // skipping it valid. All others must be about fonts, or the match below stops the test.
  for (const auto &issue : std::span(report.issues).subspan(1)) {
    std::smatch m;
    const std::regex font(R"(^The font (\S+) isn't embedded$)");
    ASSERT_TRUE(std::regex_match(issue.message, m, font)) << issue.message;
    reported.insert(m[1].str());
  }
  EXPECT_EQ(not_embedded, (std::set<std::string>{"Helvetica", "Arial"})) << fonts.output;
  EXPECT_EQ(reported, not_embedded);
}

TEST(SaveAsPdfA, IsOneUndoStepAndRedoGivesTheSameSave) {
  Session session;
  const auto input = ghostscript_file();
  const DocId id = open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, SaveAsPdfA{0}));
  // A save is dated to the second, so the two saves compared are taken within one second of
  // the clock; a round that crosses a second is done again.
  for (int round = 0;; ++round) {
    // The second is noted before the first of the two saves and compared after the last one, so
    // both fall within it when the values agree.
    const std::int64_t first_second = folvex_engine::dates::clock_secs();
    const auto converted = saved_of(session, id);
    const auto undone = session.undo(id);
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, "Save as PDF/A-2b");
    // After the undo the save is the opened file byte for byte, not just an equivalent one.
    EXPECT_EQ(*saved_of(session, id), *input);
    ASSERT_TRUE(session.redo(id));
    const auto redone = saved_of(session, id);
    // The redo has put the conversion back by now, so another round starts from the same state.
    // Rounds 0 to 7 may be repeated; round 8 compares whatever the clock says, which keeps the
    // loop finite.
    if (folvex_engine::dates::clock_secs() != first_second && round < 8) continue;
    EXPECT_EQ(*redone, *converted);
    break;
  }
}

TEST(SaveAsPdfA, FailureOfTheConversionIsTheObjectLayersMessage) {
  Session session;
  // The catalog's /AcroForm points to object 5, which is the array [1 2] where a dictionary is
  // expected.
  const DocId id = open_bytes(session, buffer_of(one_page_pdf("/AcroForm 5 0 R", "", {"[1 2]"})));
  const auto refused = session.apply(id, SaveAsPdfA{0});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "object 5 0 R is not a dictionary");
  // A conversion that fails adds no step, so there is nothing to undo.
  EXPECT_FALSE(session.undo(id));
}

TEST(SaveAsPdfA, ProtectedFileNeedsTheRightToChangeSecurity) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "plain.pdf", one_page_pdf());
  // "view" is the user password and "master" the owner password; the options take printing and
  // text extraction away from whoever opens it as user.
  const auto encrypted = folvex_testing::run_tool(
      {"qpdf", "--encrypt", "view", "master", "256", "--print=none", "--extract=n", "--",
       (dir / "plain.pdf").string(), (dir / "locked.pdf").string()});
  ASSERT_EQ(encrypted.exit_code, 0);
  const auto locked =
      std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(dir / "locked.pdf"));

  Session session;
  const DocId as_user = open_bytes(session, locked, "view", "user.pdf");
  const auto refused = session.apply(as_user, SaveAsPdfA{0});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "the document's security settings don't allow changing security; open it with the "
            "owner password to make this change");
  // The refused document still saves as the same encrypted bytes it was opened from.
  EXPECT_EQ(*saved_of(session, as_user), *locked);

  // The same bytes are opened a second time in this session, so the password is the only thing
  // that differs from the refused case.
  const DocId as_owner = open_bytes(session, locked, "master", "owner.pdf");
  ASSERT_TRUE(session.apply(as_owner, SaveAsPdfA{0}));
  const auto saved = saved_of(session, as_owner);
  folvex_testing::write_file(dir / "converted.pdf", *saved);
  // PDF/A doesn't allow encryption, so the converted save has to drop it, and qpdf can read the
  // file without a password.
  const auto shown =
      folvex_testing::run_tool({"qpdf", "--show-encryption", (dir / "converted.pdf").string()});
  EXPECT_NE(shown.output.find("File is not encrypted"), std::string::npos) << shown.output;

  // Every right granted: a user-password open may convert too.
  const auto open_all = qpdf_encrypted(one_page_pdf(), "");
  // Together with the refusal above this shows that the permissions decide, not which of the two
  // passwords was used.
  const DocId granted = open_bytes(session, open_all, "u", "granted.pdf");
  EXPECT_TRUE(session.apply(granted, SaveAsPdfA{1}));
}

} // namespace
} // namespace folvex_engine_tests

// Removing hidden information and sanitising through the session: the saved file of a document
// that carries every kind, as the outside tools see it, and each failure leaving the document,
// its saved bytes and its undo list as they were.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/engine/session.h"
#include "folvex/filters/filters.h"
#include "folvex/redact/sanitize.h"

namespace folvex_engine_tests {
namespace {

using namespace folvex_engine;
using namespace folvex_engine::edits;
using folvex_redact::sanitize::Hidden;

// The file of every kind of hidden information, with a second attachment added by qpdf.
folvex_cos::bytes::SharedBuffer every_kind(const folvex_testing::TempDir &dir) {
  // The script's file must be written first, since qpdf reads it to make every.pdf. The result is
  // held in memory, so the caller can use it as the session's input and compare against it later.
  const auto raw = (dir / "raw.pdf").string();
  EXPECT_EQ(folvex_testing::run_tool({"/usr/bin/python3", FOLVEX_HIDDEN_FIXTURE, raw}).exit_code,
            0);
  folvex_testing::write_file(dir / "tree.txt", "secret attachment");
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", raw, "--add-attachment", (dir / "tree.txt").string(),
                                      "--", (dir / "every.pdf").string()})
                .exit_code,
            0);
  return std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_testing::read_file(dir / "every.pdf"));
}

// Page 1 drawn in grey, the rows above y = 220 (the crop box's top, 700, is row 0): every
// annotation and widget of the file lies below them.
std::string shown_rows(const std::string &pdf, const folvex_testing::TempDir &dir,
                       const std::string &name) {
  // At 72 dots an inch a pixel is a point, so the 480 rows kept run from y = 700 down to y = 220.
  const auto out = (dir / (name + ".pgm")).string();
  EXPECT_EQ(folvex_testing::run_tool(
                {"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", out, pdf, "1"})
                .exit_code,
            0);
  const auto bytes = folvex_testing::read_file(out);
  const std::string all(bytes.begin(), bytes.end());
  // "P5\n612 700\n255\n", then the samples row by row.
  const std::string header = "P5\n612 700\n255\n";
  // The header holds the picture's size, so this also checks that the page still measures 612 by
  // 700; otherwise the row offsets below would be wrong.
  EXPECT_EQ(all.substr(0, header.size()), header);
  // With a maximum of 255 each grey sample is one byte and rows have no padding, so 480 rows take
  // 612 * 480 = 293760 bytes.
  return all.substr(header.size(), 612 * 480);
}

TEST(SanitizeEdits, SanitizedSaveKeepsOnlyWhatShows) {
  for (const char *tool : {"qpdf", "pdfinfo", "pdfdetach", "pdftotext", "mutool"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  const auto input = every_kind(dir);
  folvex_testing::write_file(dir / "input.pdf", *input);
  Session session;
  const DocId id = open_bytes(session, input);
  ASSERT_TRUE(session.apply(id, SanitizeDocument{}));
  // An incremental save would leave the removed objects readable in the earlier part of the file,
  // so this edit has to force a full rewrite.
  EXPECT_TRUE(session.save_rewrites_whole_file(id));
  const auto saved = save_checked(session, id);

  const std::string info = folvex_testing::run_tool({"pdfinfo", saved->path}).output;
  for (const char *gone : {"SecretTitle", "SecretAuthor", "SecretProducer"})
    EXPECT_EQ(info.find(gone), std::string::npos) << info;
  EXPECT_NE(
      folvex_testing::run_tool({"pdfdetach", "-list", saved->path}).output.find("0 embedded files"),
      std::string::npos);
  const std::string text = folvex_testing::run_tool({"pdftotext", saved->path, "-"}).output;
  for (const char *gone : {"InvisibleSecret", "OffCropSecret", "LayerSecret"})
    EXPECT_EQ(text.find(gone), std::string::npos) << text;
  // FieldValue must still be found although the checks below allow no form and no widget, so the
  // field's appearance has to become part of the page's content.
  for (const char *kept : {"VisibleWords", "ShownLayer", "SecondPage", "FieldValue"})
    EXPECT_NE(text.find(kept), std::string::npos) << text;

  // The JSON also lists objects packed in object streams, which a search of the file's raw bytes
  // would miss. The quotes around each name keep "/AA" from matching a longer name.
  const std::string json = folvex_testing::run_tool({"qpdf", "--json=2", saved->path}).output;
  for (const char *gone :
       {"\"/Outlines\"", "\"/OpenAction\"", "\"/AA\"", "\"/AcroForm\"", "\"/PieceInfo\"",
        "\"/Metadata\"", "\"/Widget\"", "\"/EmbeddedFiles\"", "\"/JavaScript\""})
    EXPECT_EQ(json.find(gone), std::string::npos) << gone;
  // One group is left, the one shown by default.
  std::smatch groups;
  // The pattern accepts an array of exactly one reference and captures its object number for the
  // next command. The match points into json, so that string must stay alive and unchanged until
  // the number is read.
  ASSERT_TRUE(std::regex_search(json, groups, std::regex(R"("/OCGs": \[\s*"(\d+) 0 R"\s*\])")));
  const std::string shown =
      folvex_testing::run_tool({"qpdf", "--show-object=" + groups[1].str(), saved->path}).output;
  EXPECT_NE(shown.find("ShownGroup"), std::string::npos) << shown;

  EXPECT_EQ(shown_rows((dir / "input.pdf").string(), dir, "before"),
            shown_rows(saved->path, dir, "after"));
  expect_undo_restores(session, id, input, 1);
}

TEST(SanitizeEdits, ChosenKindsGoAndOthersStay) {
  Session session;
  const auto input = buffer_of(one_page_pdf("/OpenAction [3 0 R /Fit] /PageMode /UseThumbs "
                                            "/PieceInfo << /A << /Private 1 >> >>"));
  const DocId id = open_bytes(session, input);
  // Only the private data is chosen; the opening action and page mode in the same file must come
  // through unchanged.
  ASSERT_TRUE(session.apply(id, RemoveHiddenInformation{{Hidden::PrivateData}}));
  const auto saved = save_checked(session, id);
  const std::string json = folvex_testing::run_tool({"qpdf", "--json=2", saved->path}).output;
  EXPECT_EQ(json.find("/PieceInfo"), std::string::npos);
  EXPECT_NE(json.find("\"/OpenAction\": ["), std::string::npos);
  EXPECT_NE(json.find("\"/PageMode\": \"/UseThumbs\""), std::string::npos);

  // Sanitising a file with nothing hidden succeeds and rewrites the whole file.
  Session plain;
  const DocId none = open_bytes(plain, buffer_of(one_page_pdf()));
  ASSERT_TRUE(plain.apply(none, SanitizeDocument{}));
  EXPECT_TRUE(plain.save_rewrites_whole_file(none));
}

// Two pages: the first with invisible text, the second's content Flate data damaged.
std::string damaged_hidden_pdf() {
  const std::string hidden = "BT 3 Tr /F1 24 Tf 72 700 Td (Hidden) Tj ET";
  const std::string content = "BT 3 Tr /F1 24 Tf 72 600 Td (Hidden) Tj ET";
  auto packed = folvex_filters::flate::encode(
      std::span(reinterpret_cast<const std::uint8_t *>(content.data()), content.size()));
  // Overwriting bytes 6 to 11 leaves the two-byte zlib header whole and breaks the compressed data
  // after it. The size doesn't change, so /Length stays right and the fault lies in decoding
  // alone.
  for (std::size_t i = 6; i < 12 && i < packed.size(); ++i)
    packed[i] = 'z';
  // The placeholder takes the content's object number, 5 for the first page and 6 for the second.
  // The string isn't a compile-time constant, so fmt needs the runtime wrapper.
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {} 0 R "
                           "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                           "/Helvetica >> >> >> >>";
  return make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
       fmt::format(fmt::runtime(page), 5), fmt::format(fmt::runtime(page), 6),
       fmt::format("<< /Length {} >>\nstream\n{}\nendstream", hidden.size(), hidden),
       "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
           std::string(packed.begin(), packed.end()) + "\nendstream"});
}

// While one of these lives, a hook swaps object 3, the page, for the number 7 just before the page
// step, so that sanitising fails after it has begun. The hook is set through a free function, not
// on a session, so the destructor must clear it or later cases would be damaged too.
struct PageHookGuard {
  PageHookGuard() {
    folvex_redact::sanitize::before_page_step_for_testing(
        [](folvex_cos::document::Document &d) { d.set(3, 0, folvex_cos::object::Object(7)); });
  }
  ~PageHookGuard() { folvex_redact::sanitize::before_page_step_for_testing(nullptr); }
};

TEST(SanitizeEdits, EveryFailureLeavesTheDocumentAndItsUndoListAlone) {
  struct Case {
    std::string name;
    std::string pdf;
    Edit edit;
    bool damage_page;
    std::string message;
  };
  const std::string nothing = "the document has none of the chosen kinds of hidden information";
  // The damaged file has a readable first page with hidden text and an unreadable second one, so
  // work done on page 1 before the failure must not remain. The last case has private data to
  // remove before its page turns out not to be a dictionary.
  const std::vector<Case> cases = {
      {"plain", one_page_pdf(), RemoveHiddenInformation{{Hidden::Comments, Hidden::Bookmarks}},
       false, nothing},
      {"only empty kinds", one_page_pdf("/PieceInfo << >>"),
       RemoveHiddenInformation{{Hidden::Comments}}, false, nothing},
      {"damaged", damaged_hidden_pdf(), RemoveHiddenInformation{{Hidden::HiddenText}}, false,
       "page 2 has content that can't be read, so it can't be redacted safely"},
      {"page not a dictionary", one_page_pdf("/PieceInfo << >>"), SanitizeDocument{}, true,
       "object 3 0 R is not a dictionary"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    const auto input = buffer_of(c.pdf);
    const DocId id = open_bytes(session, input);
    // The edit runs inside a callable so that the helper can compare the session around it. The
    // assertion in it returns from the lambda only, not from the test.
    const auto fail = [&] {
      // The guard is built in place and only when the case asks for it; a temporary copied in
      // would clear the hook on its destruction. It ends with the lambda, so the hook is gone
      // before the helper goes on.
      std::optional<PageHookGuard> seam;
      if (c.damage_page)
        seam.emplace();
      const auto applied = session.apply(id, c.edit);
      ASSERT_FALSE(applied);
      EXPECT_EQ(applied.error().kind, EditError::Kind::Redact);
      EXPECT_EQ(applied.error().message(), c.message);
    };
    expect_failure_changes_nothing(session, id, input, fail);
  }
}

} // namespace
} // namespace folvex_engine_tests

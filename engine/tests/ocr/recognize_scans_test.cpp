// Scans recognised, saved and read back by the outside tools: the words pdftotext finds, where
// it finds them, and that the pages look as before.
#include <sstream>

#include "ocr_support.h"

namespace folvex_engine_ocr_tests {
namespace {

using folvex_engine::Session;

// `tesseract --psm 1` on the picture with our own model files, as the words it prints.
std::vector<std::string> peer_words(const fs::path &png, const folvex_testing::TempDir &tmp) {
  const auto models = folvex_ocr::Models::find();
  EXPECT_TRUE(models);
  const fs::path dir = tmp / "peer-models";
  if (!fs::exists(dir)) {
    fs::create_directories(dir);
    fs::create_symlink(fs::canonical(models->recognition), dir / "eng.traineddata");
    fs::create_symlink(fs::canonical(models->detection), dir / "osd.traineddata");
  }
  const auto r = folvex_testing::run_tool(
      {"tesseract", png.string(), "stdout", "--psm", "1", "--tessdata-dir", dir.string(), "-l", "eng"});
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> words;
  std::istringstream in(r.output);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::vector<std::string> pdftotext_words(const fs::path &pdf) {
  const auto r = folvex_testing::run_tool({"pdftotext", pdf.string(), "-"});
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> words;
  std::istringstream in(r.output);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// pdftotext's lines (its own reading, not -layout) as their words; blank lines left out.
std::vector<std::vector<std::string>> text_lines(const fs::path &pdf) {
  const auto r = folvex_testing::run_tool({"pdftotext", pdf.string(), "-"});
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> got;
    for (std::string w; words >> w;) got.push_back(w);
    if (!got.empty()) lines.push_back(std::move(got));
  }
  return lines;
}

// Opens the file, recognises every page at 300 dpi and saves the result to `out`.
void recognise_into(const fs::path &in, const fs::path &out) {
  Session session;
  const auto id = session.open(in.filename().string(), std::nullopt, file_buffer(in), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  const auto pages = session.recognize_text(*id, {}, {"en", 300, true});
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_FALSE((*pages)[0].note) << *(*pages)[0].note;
  save_to(session, *id, out);
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", out.string()}).exit_code, 0);
}

TEST(RecognizeScans, SavedScansGiveTheSourcesWordsWhereTheSourceHasThem) {
  for (const char *tool : {"pdftotext", "qpdf", "mutool", "compare", "tesseract"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir tmp;
  const auto source = bbox_words(scans() / "source.pdf");
  ASSERT_EQ(source.size(), 50u);
  for (const int dpi : {150, 300}) {
    SCOPED_TRACE(dpi);
    const fs::path scan = scans() / fmt::format("scan{}.pdf", dpi);
    const fs::path out = tmp / fmt::format("out{}.pdf", dpi);
    recognise_into(scan, out);

    const auto found = found_count(source, pdftotext_words(out));
    if (dpi == 300)
      EXPECT_GE(found * 100, source.size() * 98) << found << " of " << source.size();
    const auto peer = found_count(source, peer_words(scans() / fmt::format("page{}.png", dpi), tmp));
    EXPECT_GE(found, peer) << "tesseract --psm 1 found " << peer;

    // Every word of a line stands on the line's baseline, descenders or not, so pdftotext
    // reads each line of the scan as one line.
    const auto want_lines = text_lines(scans() / "source.pdf"), got_lines = text_lines(out);
    ASSERT_EQ(got_lines.size(), want_lines.size());
    for (std::size_t i = 0; i < want_lines.size(); ++i)
      EXPECT_EQ(got_lines[i].size(), want_lines[i].size()) << i;

    const auto pairs = paired(source, bbox_words(out));
    EXPECT_EQ(pairs.size(), found);
    for (const auto &[want, got] : pairs) {
      SCOPED_TRACE(want.text);
      EXPECT_NEAR(got.cx(), want.cx(), 2.0);
      EXPECT_NEAR(got.cy(), want.cy(), 3.0);
    }

    // The text is invisible: every pixel of the page is as it was.
    const auto before = (tmp / "before.png").string(), after = (tmp / "after.png").string();
    ASSERT_EQ(folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "72", "-o", before, scan.string()}).exit_code, 0);
    ASSERT_EQ(folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "72", "-o", after, out.string()}).exit_code, 0);
    EXPECT_EQ(folvex_testing::run_tool({"compare", "-metric", "AE", before, after,
                                        (tmp / "diff.png").string()}).exit_code, 0);
  }
}

TEST(RecognizeScans, TurnedPagesAndASidewaysScanPlaceTheirWordsRight) {
  for (const char *tool : {"pdftotext", "qpdf"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir tmp;
  struct Case {
    const char *what;
    std::string rotate;       // qpdf's turn of the scan; empty: the sideways scan as it is
    std::string source_turn;  // the source turned alike: the words where the reader sees them
  } cases[] = {
      {"turned 90", "+90", "+90"},
      {"turned 180", "+180", "+180"},
      {"turned 270", "+270", "+270"},
      {"a sideways scan", "", "+90"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::path scan = scans() / "sideways300.pdf";
    if (!c.rotate.empty()) {
      scan = tmp / "turned.pdf";
      ASSERT_EQ(folvex_testing::run_tool({"qpdf", "--rotate=" + c.rotate, (scans() / "scan300.pdf").string(),
                                          scan.string()}).exit_code, 0);
    }
    const fs::path oracle = tmp / "source-turned.pdf";
    ASSERT_EQ(folvex_testing::run_tool({"qpdf", "--rotate=" + c.source_turn, (scans() / "source.pdf").string(),
                                        oracle.string()}).exit_code, 0);
    const fs::path out = tmp / "out.pdf";
    recognise_into(scan, out);
    const auto source = bbox_words(oracle);
    const auto pairs = paired(source, bbox_words(out));
    EXPECT_GE(pairs.size() * 100, source.size() * 98) << pairs.size() << " of " << source.size();
    // Words read across the reader's view on a half turn, down or up it on a quarter turn.
    const bool upright = c.source_turn == "+180";
    for (const auto &[want, got] : pairs) {
      SCOPED_TRACE(want.text);
      EXPECT_NEAR(got.cx(), want.cx(), upright ? 2.0 : 3.0);
      EXPECT_NEAR(got.cy(), want.cy(), upright ? 3.0 : 2.0);
    }
  }
}

TEST(RecognizeScans, RecognisingAgainKeepsOneLayerAndUndoGivesBackTheFile) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir tmp;
  Session session;
  const fs::path scan = scans() / "scan150.pdf";
  const auto id = session.open("scan150.pdf", std::nullopt, file_buffer(scan), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  const auto before = session.save_bytes(*id);
  ASSERT_TRUE(before);

  const auto first = session.recognize_text(*id, {}, {"en", 300, true});
  ASSERT_TRUE(first) << first.error();
  ASSERT_FALSE((*first)[0].words.empty());

  // With the skip flag the page now has text: no words, no step.
  const auto skipped = session.recognize_text(*id, {}, {"en", 300, true});
  ASSERT_TRUE(skipped) << skipped.error();
  ASSERT_EQ(skipped->size(), 1u);
  EXPECT_TRUE((*skipped)[0].words.empty());
  EXPECT_EQ((*skipped)[0].note, "the page already contains text");
  EXPECT_TRUE((*skipped)[0].had_text);

  // Without it the page is read again and its layer replaced, so each word is there once.
  const auto again = session.recognize_text(*id, {}, {"en", 300, false});
  ASSERT_TRUE(again) << again.error();
  save_to(session, *id, tmp / "again.pdf");
  const auto words = pdftotext_words(tmp / "again.pdf");
  EXPECT_EQ(words.size(), (*again)[0].words.size());
  EXPECT_EQ(std::count(words.begin(), words.end(), "quick"), 1);

  for (int step = 0; step < 2; ++step) {
    const auto undone = session.undo(*id);
    ASSERT_TRUE(undone) << undone.error().message();
    EXPECT_EQ(*undone, "Recognize text");
  }
  EXPECT_FALSE(session.undo(*id));
  const auto after = session.save_bytes(*id);
  ASSERT_TRUE(after);
  EXPECT_TRUE(**after == **before);
}

}  // namespace
}  // namespace folvex_engine_ocr_tests

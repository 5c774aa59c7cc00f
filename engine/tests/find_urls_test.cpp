// The address scan of a document's page text, and the measurement queries and the drawing-scale
// edit carried out by the engine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include "folvex/engine/session.h"
#include "folvex/render/raster/raster.h"
#include "edit_test_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Session;

// One page printing each address on its own line (24 points apart from y = 700 down), Helvetica
// 12; extra page entries and objects from 7 on as given.
std::string address_page(const std::vector<std::string> &lines, std::string_view page_extra = "",
                         const std::vector<std::string> &more = {}) {
  std::string content = "BT /F1 12 Tf 14 TL 72 700 Td\n";
  // Td moves from the start of the previous line, so line i has its baseline at 700 − 24i, the
  // third at 652. The text goes into a PDF string unescaped, so it must not hold backslashes or
  // unbalanced parentheses.
  for (const auto &line : lines)
    content += "(" + line + ") Tj 0 -24 Td\n";
  content += "ET";
  // The position in this list is the object number the references use: 3 is the page, 4 its
  // content, 5 the resources and 6 the font. A body inserted in between would shift them all.
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources 5 0 R {} >>",
                  page_extra),
      fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content),
      "<< /Font << /F1 6 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  };
  for (const auto &body : more)
    bodies.push_back(body);
  return make_pdf(bodies);
}

// A word and its box in points. y0 is the upper edge and y1 the lower, so comparing with a link's
// rectangle means taking 792 − y and swapping the two.
struct BboxWord {
  std::string text;
  double x0, y0, x1, y1; // top-down
};

// Collects the word elements of pdftotext's XHTML output by pattern. The text is kept as written
// there, so an ampersand would appear as its entity. With no matches the list is empty, which the
// caller notices when it can't find its word.
std::vector<BboxWord> bbox_layout_words(const std::filesystem::path &file) {
  const auto run = folvex_testing::run_tool({"pdftotext", "-bbox-layout", file.string(), "-"});
  std::vector<BboxWord> words;
  const std::regex pattern(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), pattern);
       it != std::sregex_iterator(); ++it)
    words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                     std::stod((*it)[4])});
  return words;
}

TEST(FindUrls, EveryAddressCoversTheWordsPdftotextReports) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  const std::vector<std::string> lines = {
      "Visit www.example.com today.", "Mail jane.doe@example.org please",
      "See https://folvex.example/a/b?c=d", "Nothing here at all", "Write to info@example.net."};
  const std::string pdf = address_page(lines);
  folvex_testing::TempDir dir;
  const auto path = dir / "addresses.pdf";
  folvex_testing::write_file(path, pdf);
  Session session;
  const DocId id = open_bytes(session, buffer_of(pdf));
  const auto found = session.find_urls(id);
  ASSERT_EQ(found.size(), 4u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"www.example.com", "http://www.example.com"},
      {"jane.doe@example.org", "mailto:jane.doe@example.org"},
      {"https://folvex.example/a/b?c=d", "https://folvex.example/a/b?c=d"},
      {"info@example.net.", "mailto:info@example.net"},
  };
  const auto words = bbox_layout_words(path);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].second);
    EXPECT_EQ(found[i].url, expected[i].second);
    EXPECT_EQ(found[i].page, 0u);
    ASSERT_EQ(found[i].rects.size(), 1u);
    const auto word = std::find_if(words.begin(), words.end(),
                                   [&](const BboxWord &w) { return w.text == expected[i].first; });
    ASSERT_NE(word, words.end());
    // The rectangle is left, bottom, right, top, with y counted upwards.
    const auto &r = found[i].rects[0];
    // The link covers the word (pdftotext counts y from the top of the 792-point page).
    EXPECT_LE(r[0], word->x0 + 1);
    // For the word ending in a full stop the link may end 4 points earlier, enough for that
    // character, which is about 3.3 points wide in Helvetica 12.
    EXPECT_GE(r[2], word->x1 - 1 - (expected[i].first.back() == '.' ? 4 : 0));
    EXPECT_LE(r[1], 792 - word->y1 + 1);
    EXPECT_GE(r[3], 792 - word->y0 - 1);
    // An upper bound on the width, so a link over the whole line would fail even though it covers
    // the word.
    EXPECT_LT(r[2] - r[0], word->x1 - word->x0 + 8);
  }
  // An id the session doesn't know gives an empty list, not an error.
  EXPECT_TRUE(session.find_urls(DocId{999}).empty());
}

TEST(FindUrls, AddressesUnderAnExistingLinkAreLeftOut) {
  // The annotation spans y 690 to 715, which takes in the first baseline at 700 but not the second
  // at 676. Its target is "x", so the first address must be dropped because of where it lies, not
  // because the addresses match.
  const std::string pdf = address_page(
      {"www.one.example", "www.two.example"}, "/Annots [7 0 R]",
      {"<< /Type /Annot /Subtype /Link /Rect [60 690 300 715] /A << /S /URI /URI (x) >> >>"});
  Session session;
  const DocId id = open_bytes(session, buffer_of(pdf));
  // Confirms that the annotation was read as a link; otherwise the single result below would prove
  // nothing about overlap.
  ASSERT_EQ(session.find(id)->links.size(), 1u);
  const auto found = session.find_urls(id);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].url, "http://www.two.example");
}

// Holds up work on page 0 until the cancel flag is set; other pages, and requests without a flag,
// go straight on. The 300 second cap ends the wait if no cancel comes, and is longer than the 120
// seconds the test allows, so a scan that sat through it would be caught.
void stall_first_page(const folvex_render::raster::RenderRequest &request,
                      const std::atomic<bool> *cancel) {
  if (request.page != 0 || !cancel)
    return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (!cancel->load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(FindUrls, APageOverItsTimeLimitIsSkipped) {
  const std::string pdf = address_page({"www.example.com"});
  Session session;
  const DocId id = open_bytes(session, buffer_of(pdf));
  folvex_render::raster::set_stall_hook_for_testing(stall_first_page);
  folvex_engine::set_words_limit_for_testing(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  const auto found = session.find_urls(id);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The hook and the limit aren't tied to this session, so both are put back before the checks;
  // left in place, they would also affect the last scan here and later tests in the same process.
  folvex_render::raster::set_stall_hook_for_testing(nullptr);
  folvex_engine::set_words_limit_for_testing(std::chrono::nanoseconds(0));
  EXPECT_TRUE(found.empty());
  EXPECT_LT(waited, std::chrono::seconds(120)) << "the scan waited for the stalled page";
  // A skipped page isn't remembered as empty: the same session finds its address once the stall is
  // gone.
  EXPECT_EQ(session.find_urls(id).size(), 1u);
}

TEST(MeasurementQueries, AnswerFromTheParsedDocument) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(address_page({"x"}, "/Rotate 90")));
  auto *record = session.find(id);
  ASSERT_TRUE(record);
  const auto scale = record->measurement_scale(0, {10, 10});
  ASSERT_TRUE(scale);
  EXPECT_EQ(scale->unit, "in");
  // Turned by 90 degrees clockwise, the page's lower left corner becomes the view's upper left, so
  // both origins are the same point. Without the turn, the upper left corner would be (0, 792) in
  // user space.
  const auto user = record->measurement_to_user(0, {0, 0});
  ASSERT_TRUE(user);
  EXPECT_EQ(*user, (folvex_measure::Point{0, 0}));
  EXPECT_EQ(record->measurement_to_view(0, *user), (folvex_measure::Point{0, 0}));
  EXPECT_TRUE(record->measurement_paths(0));
  EXPECT_EQ(record->measurement_paths(3).error(), "measurement page does not exist");
  EXPECT_EQ(record->measurement_scale(0, {NAN, 0}).error(),
            "measurement geometry must be finite, within 1e9 user units, and have at most 2048 "
            "vertices");
  // With the parsed document gone, each query must return this error and not reach through the
  // empty pointer.
  record->editor.reset();
  EXPECT_EQ(record->measurement_paths(0).error(), "the document can't be read");
  EXPECT_EQ(record->measurement_scale(0, {0, 0}).error(), "the document can't be read");
  EXPECT_EQ(record->measurement_to_user(0, {0, 0}).error(), "the document can't be read");
  EXPECT_EQ(record->measurement_to_view(0, {0, 0}).error(), "the document can't be read");
}

TEST(MeasurementEdits, SetScaleIsUndoableAndRefusalsKeepTheDocument) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(address_page({"x"})));
  const auto scale = *folvex_measure::Scale::make("ft", 1, 0.5);
  // The rectangle contains the point (10, 10) queried below, so the new scale applies there.
  folvex_engine::edits::SetMeasurementScale set{"Plan", scale, 0, {0, 0, 300, 300}};
  ASSERT_TRUE(session.apply(id, folvex_engine::Edit{set}));
  EXPECT_EQ(session.find(id)->measurement_scale(0, {10, 10}), scale);
  // A rectangle of zero width, to make the same edit fail.
  set.rect = {0, 0, 0, 10};
  const auto refused = session.apply(id, folvex_engine::Edit{set});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, folvex_engine::EditError::Kind::Measure);
  EXPECT_EQ(refused.error().message(),
            "viewport needs a positive rectangle and a name of at most 256 bytes");
  // One undo must bring back inches. Had the refused edit been recorded as a step, this undo would
  // have removed that one and left feet in place.
  ASSERT_TRUE(session.undo(id));
  EXPECT_EQ(session.find(id)->measurement_scale(0, {10, 10})->unit, "in");
}

} // namespace
} // namespace folvex_engine_tests

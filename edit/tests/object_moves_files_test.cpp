// A group move checked by outside tools on the saved file: the renderer sees the moved objects'
// pixels shifted and everything else untouched, and the text extractor sees the moved words
// shifted and the others in place.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "marks_fixture.h"
#include "objects_fixture.h"

namespace {

namespace ob = folvex_edit::objects;

// Needed to turn PDF heights, which grow upwards, into pixel rows, which grow downwards. It holds
// only for a page 792 points high rendered at one pixel a point.
constexpr int moved_page_height = 792;
constexpr int moved_margin = 2;  // antialiasing around a box's edge

struct PixelBox {
  int x0, y0, x1, y1;  // x1, y1 excluded
  bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The page rectangle as pixels at 72 dpi (y down), grown by the margin.
PixelBox moved_pixels(const std::array<double, 4>& r, int shift_x, int shift_y) {
  // Low edges round down and high edges round up, so a partly covered pixel falls inside the box.
  // For the rectangle 72, 700, 172, 720 without a shift this gives x from 70 to 174 and y from 792
  // - 720 - 2 = 70 to 792 - 700 + 2 = 94. The shifts are in pixels, so a positive shift_y moves
  // the box down.
  return {static_cast<int>(std::floor(r[0])) - moved_margin + shift_x,
          moved_page_height - static_cast<int>(std::ceil(r[3])) - moved_margin + shift_y,
          static_cast<int>(std::ceil(r[2])) + moved_margin + shift_x,
          moved_page_height - static_cast<int>(std::floor(r[1])) + moved_margin + shift_y};
}

struct BoxWord {
  std::string text;
  double x = 0;
  double y = 0;
};

// Words come back in the order the tool prints them, which the test relies on when it pairs the
// words of two files by index.
std::vector<BoxWord> bbox_words(const std::filesystem::path& pdf) {
  const auto result = folvex_testing::run_tool({"pdftotext", "-bbox", pdf.string(), "-"});
  EXPECT_EQ(result.exit_code, 0);
  // The first two groups are the left and top edges and the third is the word. The remaining
  // attributes are skipped.
  static const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)"[^>]*>([^<]*)</word>)re");
  std::vector<BoxWord> out;
  for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), word);
       it != std::sregex_iterator(); ++it)
    out.push_back({(*it)[3].str(), std::stod((*it)[1].str()), std::stod((*it)[2].str())});
  return out;
}

TEST(MoveObjectsFiles, MovedObjectsShowTheirOldPixelsAndTheRestStays) {
  if (!folvex_testing::require_tool("mutool") || !folvex_testing::require_tool("pdftotext") ||
      !folvex_testing::require_tool("qpdf"))
    return;
  // The last image covers 290 to 350 by 390 to 450 but is clipped to 300 to 340 by 400 to 440. Its
  // clip has to travel with it, or the moved picture would show a different part of the image.
  // "Moved with" and "two lines" share a text object and count as one paragraph.
  auto doc = objects_fixture::objects_page({
      {"BT /F1 12 Tf 72 600 Td (First paragraph) Tj ET BT /F1 12 Tf 72 400 Td (Stays put) Tj ET "
       "BT /F3 14 Tf 72 200 Td (Moved with) Tj 0 -16 Td (two lines) Tj ET "
       "q 40 0 0 40 300 600 cm /Im1 Do Q "
       "q 300 400 40 40 re W n 60 0 0 60 290 390 cm /Im1 Do Q",
       ""},
      objects_fixture::text_box("1 0 0 1 72 700", "0 0 100 20", "Boxed words"),
  });
  const auto before = ob::editable_objects(doc, 0);
  ASSERT_TRUE(before) << before.error().message();
  std::vector<ob::ObjectTarget> targets;
  std::vector<PixelBox> old_boxes;
  std::vector<PixelBox> new_boxes;
  std::set<std::string> moved_words;
  for (const auto& object : *before) {
    if (object.text == "Stays put") continue;
    targets.push_back(object.target);
    old_boxes.push_back(moved_pixels(object.rect, 0, 0));
    // The move of 10, -10 in PDF units goes right and down, which is 10, 10 in pixels.
    new_boxes.push_back(moved_pixels(object.rect, 10, 10));
    // Images have no text and add no words. The later lookup goes by spelling alone, so a word of
    // "Stays put" must not occur in a moved object.
    std::istringstream words(object.text.value_or(""));
    for (std::string w; words >> w;) moved_words.insert(w);
  }
  ASSERT_EQ(targets.size(), 5u);  // the text box, two paragraphs, the image and the clipped one

  folvex_testing::TempDir dir;
  // Saved before the move, because move_objects changes `doc` in place.
  const auto original = marks_fixture::saved(doc, dir, "before.pdf");
  ASSERT_EQ(objects_fixture::outcome(ob::move_objects(doc, 0, targets, {10, -10})), "success");
  const auto moved = marks_fixture::saved(doc, dir, "after.pdf");
  marks_fixture::expect_qpdf_clean(moved);

  const auto was = marks_fixture::rendered(original, 1, dir);
  const auto now = marks_fixture::rendered(moved, 1, dir);
  // Confirms one pixel a point, which moved_pixels takes for granted.
  ASSERT_EQ(was.width, 612);
  ASSERT_EQ(now.height, was.height);
  // Every moved object draws something, so a blank rendering cannot pass.
  for (const PixelBox& box : old_boxes) {
    int inked = 0;
    for (int y = box.y0; y < box.y1; ++y)
      for (int x = box.x0; x < box.x1; ++x) inked += marks_fixture::pixel(was, x, y) != "255 255 255";
    EXPECT_GT(inked, 20) << box.x0 << "," << box.y0;
  }
  const auto in_any = [](const std::vector<PixelBox>& boxes, int x, int y) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const PixelBox& b) { return b.holds(x, y); });
  };
  // The new boxes are tested first because a shift of 10 leaves them overlapping the old ones. A
  // pixel in both must show the shifted drawing, and only the part of an old box that no new box
  // covers must be white.
  int shown = 0, kept = 0, vacated = 0;
  for (int y = 0; y < now.height; ++y)
    for (int x = 0; x < now.width; ++x) {
      const std::string pixel = marks_fixture::pixel(now, x, y);
      if (in_any(new_boxes, x, y)) {
        ++shown;
        ASSERT_EQ(pixel, marks_fixture::pixel(was, x - 10, y - 10)) << x << "," << y;
      } else if (in_any(old_boxes, x, y)) {
        ++vacated;
        ASSERT_EQ(pixel, "255 255 255") << x << "," << y;
      } else {
        ++kept;
        ASSERT_EQ(pixel, marks_fixture::pixel(was, x, y)) << x << "," << y;
      }
    }
  // Without these counts the loop could pass with one of its branches never entered.
  EXPECT_GT(shown, 0);
  EXPECT_GT(vacated, 0);

  const auto words_before = bbox_words(original);
  const auto words_after = bbox_words(moved);
  ASSERT_EQ(words_after.size(), words_before.size());
  ASSERT_GE(words_before.size(), 9u);
  for (std::size_t i = 0; i < words_before.size(); ++i) {
    SCOPED_TRACE(words_before[i].text);
    EXPECT_EQ(words_after[i].text, words_before[i].text);
    const double shift = moved_words.contains(words_before[i].text) ? 10 : 0;
    EXPECT_NEAR(words_after[i].x, words_before[i].x + shift, 0.01);
    EXPECT_NEAR(words_after[i].y, words_before[i].y + shift, 0.01);  // y grows down the page
  }

  // The moved file reads back with every rectangle moved.
  const auto bytes = folvex_testing::read_file(moved);
  auto file = folvex_cos::document::Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end()), std::nullopt,
      folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(file);
  const auto reopened = ob::editable_objects(*file, 0);
  ASSERT_TRUE(reopened) << reopened.error().message();
  ASSERT_EQ(reopened->size(), before->size());
  for (std::size_t i = 0; i < before->size(); ++i) {
    // Here y grows up the page, so the same downward move that added 10 to the extracted words' y
    // takes 10 off the rectangle's top edge.
    const double shift = (*before)[i].text == "Stays put" ? 0 : 10;
    EXPECT_NEAR((*reopened)[i].rect[0], (*before)[i].rect[0] + shift, 1e-6);
    EXPECT_NEAR((*reopened)[i].rect[3], (*before)[i].rect[3] - shift, 1e-6);
  }
}

}  // namespace

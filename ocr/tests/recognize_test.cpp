#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "folvex/ocr/ocr.h"
#include "folvex/ocr/text_layer.h"
#include "folvex/testing/pnm.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_ocr::Char;
using folvex_ocr::Line;
using folvex_ocr::Ocr;
using folvex_ocr::PixelBox;
using folvex_ocr::Word;

const Ocr& engine() {
  static const auto loaded = Ocr::find();
  EXPECT_TRUE(loaded) << loaded.error().message();
  return *loaded;
}

TEST(Recognize, RefusesImagesWithoutPixelsOrWithTheWrongChannels) {
  struct Case {
    std::size_t bytes;
    std::uint32_t width, height;
    std::string error;  // empty: recognised (a blank page gives no lines)
  } cases[] = {
      {0, 10, 10, "the image is empty"},
      {100, 0, 10, "the image is empty"},
      {20000, 100, 100, "text recognition failed: channel count is not 1, 3 or 4"},
      {10001, 100, 100,
       "text recognition failed: data length is not a multiple of `width * height`"},
      {40000, 100, 100, ""},  // RGBA, its alpha dropped
      {10000, 100, 100, ""},  // grey
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::vector<std::uint8_t> white(c.bytes, 255);
    const auto lines = engine().recognize(white, c.width, c.height, 72);
    if (c.error.empty()) {
      ASSERT_TRUE(lines) << lines.error().message();
      EXPECT_TRUE(lines->empty());
    } else {
      ASSERT_FALSE(lines);
      EXPECT_EQ(lines.error().message(), c.error);
    }
  }
}

TEST(Recognize, GroupsCharactersIntoWordsAtSpaces) {
  const std::vector<std::vector<Char>> lines = {
      {{"a", 10, 5, 20, 30}, {"b", 22, 2, 30, 28}, {" "}, {" "}, {"c", 40, 6, 50, 31}},
      {{" "}, {" "}},
      {{" ", 1, 1, 2, 2}, {"d", 1, 2, 3, 4}, {" "}},
  };
  const std::vector<Line> expected = {
      {{Word{"ab", 10, 2, 30, 30}, Word{"c", 40, 6, 50, 31}}},
      {{Word{"d", 1, 2, 3, 4}}},
  };
  EXPECT_EQ(folvex_ocr::group_lines(lines), expected);
}

// A picture of words drawn by ImageMagick, read back as RGB.
folvex_testing::Rgb drawn(const folvex_testing::TempDir& tmp, const std::string& text,
                          const std::vector<std::string>& after = {}) {
  std::vector<std::string> argv = {"convert", "-size", "1000x600", "xc:white", "-font",
                                    "DejaVu-Sans", "-pointsize", "36", "-fill", "black",
                                    "-annotate", "+40+80", text};
  argv.insert(argv.end(), after.begin(), after.end());
  argv.insert(argv.end(), {"-depth", "8"});
  const std::string out = (tmp / "words.ppm").string();
  argv.push_back(out);
  EXPECT_EQ(folvex_testing::run_tool(argv).exit_code, 0);
  const auto bytes = folvex_testing::read_file(out);
  return folvex_testing::read_pnm(std::string(bytes.begin(), bytes.end()));
}

std::vector<Word> words_of(const std::vector<Line>& lines) {
  std::vector<Word> out;
  for (const auto& l : lines) out.insert(out.end(), l.words.begin(), l.words.end());
  return out;
}

// Enough lines for the orientation to be sure of itself.
const std::string paragraph =
    "Quiet harbour 2047 keeps its boats\nunder grey skies while the morning\nfishermen mend "
    "their nets and sing\nabout distant islands and old friends\nwho never came back from "
    "the sea";

TEST(Recognize, ReadsDrawnWordsWithTheirBoxesUprightOrSideways) {
  ASSERT_TRUE(folvex_testing::require_tool("convert"));
  folvex_testing::TempDir tmp;
  const auto upright = drawn(tmp, paragraph);
  ASSERT_GT(upright.width, 0);
  const std::span<const std::uint8_t> px(reinterpret_cast<const std::uint8_t*>(upright.bytes.data()),
                                         upright.bytes.size());
  auto lines = engine().recognize(px, upright.width, upright.height, 72);
  ASSERT_TRUE(lines) << lines.error().message();
  ASSERT_EQ(lines->size(), 5u);
  EXPECT_EQ((*lines)[0].turn, 0);
  auto words = words_of(*lines);
  ASSERT_EQ(words.size(), 31u);
  EXPECT_EQ(words[0].text, "Quiet");
  EXPECT_EQ(words[2].text, "2047");
  EXPECT_EQ(words[23].text, "friends");
  // The text starts 40 pixels in, its first baseline at 80: digits reach ~26 pixels above it.
  EXPECT_NEAR(words[0].left, 40, 4);
  EXPECT_NEAR(words[2].top, 80 - 26, 4);
  EXPECT_NEAR(words[2].bottom, 80, 2);
  // Where the text is laid: every word of a line on the line's band, whatever its ascenders
  // and descenders ("keeps" reaches below "Quiet"), with its own left and right edges, the
  // band's baseline share on the drawn baseline.
  const auto share = static_cast<float>(folvex_ocr::baseline_em / folvex_ocr::box_height_em);
  for (std::size_t l = 0; l < lines->size(); ++l) {
    SCOPED_TRACE(l);
    const auto& line = (*lines)[l].words;
    for (const Word& w : line) {
      SCOPED_TRACE(w.text);
      EXPECT_NEAR(w.on_line.top, line[0].on_line.top, 1.5);
      EXPECT_NEAR(w.on_line.bottom, line[0].on_line.bottom, 1.5);
      EXPECT_NEAR(w.on_line.left, w.left, 0.01);
      EXPECT_NEAR(w.on_line.right, w.right, 0.01);
    }
  }
  const PixelBox band = words[0].on_line;
  const float height = band.bottom - band.top;
  EXPECT_NEAR(band.bottom - share * height, 80, 2) << "the baseline";
  EXPECT_GT(height, 30);
  EXPECT_LT(height, 50);
  const Word first = words[0];

  // The same picture turned a quarter clockwise: the words are found, their boxes in the
  // turned picture's pixels (x from the bottom edge of the upright one).
  const auto sideways = drawn(tmp, paragraph, {"-rotate", "90"});
  ASSERT_EQ(sideways.width, upright.height);
  const std::span<const std::uint8_t> spx(
      reinterpret_cast<const std::uint8_t*>(sideways.bytes.data()), sideways.bytes.size());
  lines = engine().recognize(spx, sideways.width, sideways.height, 72);
  ASSERT_TRUE(lines) << lines.error().message();
  words = words_of(*lines);
  ASSERT_EQ(words.size(), 31u);
  EXPECT_EQ((*lines)[0].turn, 1) << "the text reads down the picture";
  EXPECT_EQ(words[0].text, "Quiet");
  const float h = static_cast<float>(upright.height);
  EXPECT_NEAR(words[0].left, h - first.bottom, 3);
  EXPECT_NEAR(words[0].right, h - first.top, 3);
  EXPECT_NEAR(words[0].top, first.left, 3);
  EXPECT_NEAR(words[0].bottom, first.right, 3);
  // The band turns with the text: the baseline runs down the picture.
  EXPECT_NEAR(words[0].on_line.left, h - first.on_line.bottom, 3);
  EXPECT_NEAR(words[0].on_line.right, h - first.on_line.top, 3);
}

// The threads of this process as the kernel lists them.
std::size_t process_threads() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(Recognize, ReadsOnTheCallersThreadAloneWhicheverThreadCalls) {
  ASSERT_TRUE(folvex_testing::require_tool("convert"));
  folvex_testing::TempDir tmp;
  const auto picture = drawn(tmp, paragraph);
  ASSERT_GT(picture.width, 0);
  const std::span<const std::uint8_t> px(reinterpret_cast<const std::uint8_t*>(picture.bytes.data()),
                                         picture.bytes.size());
  const auto here = engine().recognize(px, picture.width, picture.height, 72);  // loaded on this thread
  ASSERT_TRUE(here) << here.error().message();
  // A job's thread borrows the instances loaded here: the engine's own parallel loops start no
  // helper threads there either (they would stay parked until the thread ends).
  std::size_t before = 0, after = 0;
  std::expected<std::vector<Line>, folvex_ocr::OcrError> there = std::unexpected(
      folvex_ocr::OcrError::empty_image());
  std::thread job([&] {
    before = process_threads();
    there = engine().recognize(px, picture.width, picture.height, 72);
    after = process_threads();
  });
  job.join();
  ASSERT_TRUE(there) << there.error().message();
  EXPECT_EQ(after, before);
  EXPECT_EQ(*there, *here);
}

}  // namespace

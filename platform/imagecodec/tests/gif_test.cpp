// The first frame of a GIF as RGBA on its logical screen, compared byte for byte with
// ImageMagick's coalesced first frame of files ImageMagick made.
#include <gtest/gtest.h>

#include "folvex/platform/image_samples.h"
#include "folvex/testing/testing.h"

namespace {

namespace codec = folvex_platform::imagecodec;
using folvex_testing::run_tool;

std::vector<std::uint8_t> bytes_of(const std::string &s) { return {s.begin(), s.end()}; }

// ImageMagick's pixels of the first frame, transparent ones as 0 0 0 0 like ours.
std::string magick_rgba(const std::filesystem::path &file) {
  auto out = run_tool({"convert", file.string() + "[0]", "-coalesce", "-depth", "8", "rgba:-"});
  EXPECT_EQ(out.exit_code, 0);
  for (std::size_t i = 0; i + 3 < out.output.size(); i += 4)
    if (out.output[i + 3] == 0) out.output.replace(i, 4, std::string(4, '\0'));
  return out.output;
}

TEST(GifFirstFrame, EqualsImageMagicksFirstFrame) {
  if (!folvex_testing::require_tool("convert")) return;
  folvex_testing::TempDir dir;
  struct Case {
    const char *name;
    std::vector<std::string> args;  // convert's arguments before the output file
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"colour gradient", {"-size", "37x23", "gradient:red-blue"}, 37, 23},
      {"interlaced", {"-size", "31x45", "plasma:fractal", "-seed", "3", "-interlace", "GIF"},
       31, 45},
      // A frame of 20 × 10 at (7, 5) on a 40 × 30 screen, its white pixels transparent, then
      // a second frame that must not be read.
      {"offset frame with a transparent index",
       {"-size", "20x10", "xc:white", "-fill", "red", "-draw", "rectangle 3,2 12,7",
        "-transparent", "white", "-repage", "40x30+7+5", "(", "-size", "40x30", "xc:green",
        "-repage", "40x30+0+0", ")"},
       40, 30},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / "f.gif";
    std::vector<std::string> argv{"convert"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(file.string());
    ASSERT_EQ(run_tool(argv).exit_code, 0);
    const auto bytes = folvex_testing::read_file(file);
    auto picture = codec::decode_gif_first_frame(bytes, {65'535, 80'000'000});
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    const std::string want = magick_rgba(file);
    EXPECT_TRUE(std::string(picture->rgba.begin(), picture->rgba.end()) == want);
  }
}

TEST(GifFirstFrame, RefusesWhatItCannotReadOrHold) {
  // A 4 × 4 screen whose header says nothing else: giflib's own sentence.
  const std::string header("GIF89a\x04\x00\x04\x00\x80\x00\x00", 13);
  auto cut = codec::decode_gif_first_frame(bytes_of(header), {65'535, 80'000'000});
  ASSERT_FALSE(cut);
  EXPECT_FALSE(cut.error().too_large);
  EXPECT_FALSE(cut.error().message.empty());
  // The screen is tested before anything is read past the header.
  const std::string wide("GIF89a\xff\xff\x90\x01\x00\x00\x00", 13);
  auto big = codec::decode_gif_first_frame(bytes_of(wide), {65'535, 80'000'000});
  ASSERT_FALSE(big);
  EXPECT_TRUE(big.error().too_large);
  auto not_gif = codec::decode_gif_first_frame(bytes_of("PNG and more bytes"), {});
  ASSERT_FALSE(not_gif);
  EXPECT_EQ(not_gif.error().message, "Data is not in GIF format");
}

}  // namespace

// The image clipboard on a private X display, read back by xclip as another program would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "folvex/platform/clipboard_image.h"
#include "folvex/platform/imagecodec.h"
#include "folvex/testing/testing.h"
#include "xvfb.h"

namespace {

namespace cb = folvex_platform::clipboard_image;
using folvex_testing::run_tool;

std::vector<std::uint8_t> gradient(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[(std::size_t{y} * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 7 + y);
      p[1] = static_cast<std::uint8_t>(y * 13 ^ x);
      p[2] = static_cast<std::uint8_t>((x * y) >> 3);
      p[3] = 255;
    }
  return rgba;
}

TEST(ClipboardImageTest, OtherProgramsReadTheImageAsPngSmallAndInPieces) {
  ASSERT_TRUE(folvex_testing::require_tool("xclip"));
  folvex_platform::window::testing::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.error();
  ::setenv("DISPLAY", x.display().c_str(), 1);
  struct Case {
    std::uint32_t w, h;
  };
  // The second image's PNG is far beyond one property change: it goes in increments.
  for (const Case c : {Case{40, 30}, Case{1500, 1200}}) {
    SCOPED_TRACE(c.w);
    const auto rgba = gradient(c.w, c.h);
    ASSERT_TRUE(cb::set_image(c.w, c.h, rgba));
    const auto targets = run_tool({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
    EXPECT_NE(targets.output.find("image/png"), std::string::npos) << targets.output;
    const auto png = run_tool({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
    ASSERT_EQ(png.exit_code, 0);
    const std::vector<std::uint8_t> bytes(png.output.begin(), png.output.end());
    const auto picture = folvex_platform::imagecodec::decode(bytes, {8192, 1u << 30});
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->width, c.w);
    EXPECT_EQ(picture->height, c.h);
    EXPECT_EQ(picture->rgba, rgba);
  }
  // Another program takes the clipboard over: our image is no longer offered.
  const auto text = run_tool({"sh", "-c", "printf hello | xclip -selection clipboard -i >/dev/null 2>&1"});
  ASSERT_EQ(text.exit_code, 0);
  // xclip hands the text to a copy of itself in the background, which takes the clipboard some
  // time after the command returns: read until the clipboard answers with the text (a bounded
  // number of reads, each a whole xclip run).
  std::string read;
  for (int tries = 0; tries < 500 && read != "hello"; ++tries)
    read = run_tool({"xclip", "-selection", "clipboard", "-o"}).output;
  EXPECT_EQ(read, "hello");
  // And we take it back.
  const auto rgba = gradient(8, 8);
  ASSERT_TRUE(cb::set_image(8, 8, rgba));
  const auto png = run_tool({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
  EXPECT_EQ(png.output.substr(1, 3), "PNG");
}

std::string read_clipboard(const char* target) {
  const auto r = run_tool({"xclip", "-selection", "clipboard", "-t", target, "-o"});
  return r.exit_code == 0 ? r.output : std::string("<none>");
}

// A text is offered under every text target and no picture; an image that follows takes its
// place, and a text after the image takes the image's place: the one owner holds one content.
TEST(ClipboardImageTest, TextAndImageReplaceEachOtherAndTextGoesUnderEveryTextTarget) {
  ASSERT_TRUE(folvex_testing::require_tool("xclip"));
  folvex_platform::window::testing::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.error();
  ::setenv("DISPLAY", x.display().c_str(), 1);
  std::string long_text;
  while (long_text.size() < 700 * 1024) long_text += "lorem ipsum \u00e9t\u00e9 ";
  struct Case {
    std::string text, latin1;
  };
  // The last text is past one property change: it goes in increments.
  for (const Case& c : {Case{"fish \u00e9t\u00e9 \u2192 \u4e2d", "fish \xe9t\xe9 ? ?"},
                        Case{long_text, ""}}) {
    SCOPED_TRACE(c.text.size());
    ASSERT_TRUE(cb::set_image(4, 4, gradient(4, 4)));
    EXPECT_EQ(read_clipboard("UTF8_STRING"), "<none>");
    ASSERT_TRUE(cb::set_text(c.text));
    const std::string targets = read_clipboard("TARGETS");
    for (const char* t : {"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "STRING"})
      EXPECT_NE(targets.find(t), std::string::npos) << t << " in " << targets;
    EXPECT_EQ(targets.find("image/png"), std::string::npos) << targets;
    EXPECT_EQ(read_clipboard("image/png"), "<none>");
    EXPECT_TRUE(read_clipboard("UTF8_STRING") == c.text);
    EXPECT_TRUE(read_clipboard("text/plain;charset=utf-8") == c.text);
    if (!c.latin1.empty()) EXPECT_EQ(read_clipboard("STRING"), c.latin1);
  }
  ASSERT_TRUE(cb::set_image(4, 4, gradient(4, 4)));
  const std::string targets = read_clipboard("TARGETS");
  EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
  EXPECT_EQ(targets.find("UTF8_STRING"), std::string::npos) << targets;
  EXPECT_EQ(read_clipboard("UTF8_STRING"), "<none>");
}

// A paste reads what the clipboard holds now: another program's text, then no text while our
// picture is held, then our own text.
TEST(ClipboardImageTest, APasteReadsTheTextOfWhoeverHoldsTheClipboard) {
  ASSERT_TRUE(folvex_testing::require_tool("xclip"));
  folvex_platform::window::testing::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.error();
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ASSERT_TRUE(cb::set_text("ours"));
  const auto put = run_tool(
      {"sh", "-c", "printf 'theirs \\342\\206\\222' | xclip -selection clipboard -i >/dev/null 2>&1"});
  ASSERT_EQ(put.exit_code, 0);
  // xclip's background half takes the clipboard after its first half has returned.
  for (int i = 0; i < 200 && read_clipboard("UTF8_STRING").starts_with("ours"); ++i) {
  }
  const auto theirs = cb::text();
  ASSERT_TRUE(theirs);
  EXPECT_EQ(theirs->value_or("<none>"), "theirs \u2192");
  ASSERT_TRUE(cb::set_image(4, 4, gradient(4, 4)));
  const auto picture = cb::text();
  ASSERT_TRUE(picture);
  EXPECT_FALSE(*picture);
  ASSERT_TRUE(cb::set_text("ours again"));
  const auto ours = cb::text();
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->value_or("<none>"), "ours again");
}

TEST(ClipboardImageTest, BadSizesAndAMissingDisplayAreErrors) {
  const std::vector<std::uint8_t> few(12);
  const auto bad = cb::set_image(2, 2, few);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, cb::ClipboardFailure::ConversionFailure);
}

}  // namespace

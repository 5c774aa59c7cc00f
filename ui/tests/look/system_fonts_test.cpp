// The system fallback face: the switch, the size cap, face qualification and the log line.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>

#include "folvex/platform/window_headless.h"
#include "folvex/ui/base/log.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"

namespace {

namespace sf = folvex_ui::system_fonts;
// DejaVu Sans maps U+0627 but no ideographs, and the monospace face lacks U+0627. The read counts
// expected below rest on both facts and on the files being installed at these paths.
const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::filesystem::path mono = "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf";

// Real files, plus fake sizes; counts the reads.
class CountingFiles final : public sf::FileAccess {
 public:
  // Sizes reported in place of the real ones, looked up by the exact path. Only the reported size
  // changes: read still returns the file's real contents.
  std::map<std::filesystem::path, std::uint64_t> fake_sizes;
  // Counts attempts, including failed ones, because it goes up before the call is forwarded. Size
  // queries leave it alone, so a candidate turned down by size or absence costs 0.
  int reads = 0;
  std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& p) override {
    if (auto it = fake_sizes.find(p); it != fake_sizes.end()) return it->second;
    return sf::real_files().regular_file_size(p);
  }
  std::optional<std::vector<std::uint8_t>> read(const std::filesystem::path& p) override {
    ++reads;
    return sf::real_files().read(p);
  }
};

// Holds the last message only: capture overwrites it, so a second line logged while the sink is
// set would replace the first.
std::string logged;
void capture(std::string_view target, std::string_view message) {
  logged = std::string(target) + ": " + std::string(message);
}

TEST(SystemFonts, ZeroTurnsTheFallbackOffOtherValuesStillLook) {
  ASSERT_TRUE(std::filesystem::exists(dejavu)) << "fonts-dejavu-core is needed";
  const std::filesystem::path list[] = {dejavu};
  CountingFiles files;
  // Exactly "0" is the off switch. It has to act before any file is opened, hence 0 reads although
  // the list holds a usable face.
  EXPECT_FALSE(sf::find("0", list, files));
  EXPECT_EQ(files.reads, 0);
  // These look like "off" but are not "0". An empty value counts as no switch either, and so does
  // an absent one (nullopt) further down.
  for (const char* v : {"00", "false", ""}) {
    SCOPED_TRACE(v);
    EXPECT_TRUE(sf::find(v, list, files));
  }
  EXPECT_TRUE(sf::find(std::nullopt, list, files));
}

TEST(SystemFonts, FaceWithoutAlefPassesToTheNextCandidateAndIsLogged) {
  // Order matters: the first path has no file and so is never read, the second is read and
  // rejected, the third is read and taken. That makes 2 reads.
  const std::filesystem::path list[] = {"/nonexistent/font.ttf", mono, dejavu};
  CountingFiles files;
  auto old = folvex_ui::log::set_info_sink(capture);
  auto found = sf::find(std::nullopt, list, files);
  // The earlier sink goes back before the first ASSERT, since a failed ASSERT returns from the
  // test and would leave capture installed for later tests.
  folvex_ui::log::set_info_sink(old);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, dejavu);
  EXPECT_EQ(found->face_index, 0);
  EXPECT_EQ(files.reads, 2);  // the monospace face was read, found without U+0627, passed over
  EXPECT_EQ(logged, "folvex_ui::system_fonts: interface font fallback: " + dejavu.string());
}

TEST(SystemFonts, CjkFaceIsTheFirstThatMapsAnIdeograph) {
  const std::filesystem::path noto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  ASSERT_TRUE(std::filesystem::exists(noto)) << "fonts-noto-cjk is needed";
  // DejaVu Sans comes first so that the search has to reject a readable face for its missing
  // ideographs before it reaches the collection.
  const std::filesystem::path list[] = {dejavu, noto};
  CountingFiles files;
  auto found = sf::find_cjk(std::nullopt, list, files);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, noto);
  EXPECT_EQ(files.reads, 2);  // DejaVu Sans has no ideographs
  // The same "0" turns off the CJK search. The counter is not reset between the calls, so staying
  // at 2 means this call read nothing.
  EXPECT_FALSE(sf::find_cjk("0", list, files));
  EXPECT_EQ(files.reads, 2);
}

TEST(SystemFonts, CjkRangesHoldKanaIdeographsHangulAndFullWidthForms) {
  // One sample per group: hiragana, katakana, an ideograph, a Hangul syllable, a full-width
  // exclamation mark and the ideographic comma.
  for (char32_t c : {U'\u3042', U'\u30AB', U'\u65E5', U'\uAC00', U'\uFF01', U'\u3001'}) {
    EXPECT_TRUE(sf::is_cjk(c)) << static_cast<unsigned>(c);
  }
  // The near misses matter here: the em dash is punctuation shared with Latin text, and U+FFFD
  // lies just past the full-width forms, so a range that ran too far would take it.
  for (char32_t c : {U'A', U'\u00E9', U'\u0627', U'\u2014', U'\uFFFD'}) {
    EXPECT_FALSE(sf::is_cjk(c)) << static_cast<unsigned>(c);
  }
}

TEST(SystemFonts, LargeFileIsSkippedUnread) {
  const std::filesystem::path list[] = {dejavu};
  CountingFiles files;
  // 40 << 20 is 41,943,040 bytes. The real file is one that find accepts elsewhere in these tests,
  // so a refusal here can come only from the reported size.
  files.fake_sizes[dejavu] = 40u << 20;
  EXPECT_FALSE(sf::find(std::nullopt, list, files));
  EXPECT_EQ(files.reads, 0);
}

TEST(SystemFonts, FallbackEndsEveryFamily) {
  const auto defs = folvex_ui::theme::installed_font_definitions();
  // The order within a family is the order of lookup, so the fallback must come last or it would
  // replace glyphs the interface's own faces have. With no system face found there is nothing to
  // check.
  if (sf::load()) {
    for (const auto& family : defs.families) EXPECT_EQ(family.back(), "system-fallback");
  }
  // Called without a fallback face, the definitions must not name one: a family listing
  // "system-fallback" would refer to a font that is not there.
  const auto own = folvex_ui::theme::font_definitions_for();
  for (const auto& family : own.families) {
    EXPECT_EQ(std::ranges::count(family, "system-fallback"), 0);
  }
  using folvex_ui::theme::Family;
  EXPECT_EQ(own.families[static_cast<int>(Family::Semibold)],
            (std::vector<std::string>{"Inter-SemiBold", "Inter"}));
  EXPECT_EQ(own.families[static_cast<int>(Family::Monospace)].front(), "JetBrainsMono");
  // A floor on the size catches a face whose data is empty or cut short, which the checks of names
  // above would let through.
  for (const auto& f : own.fonts) EXPECT_GT(f.bytes->size(), 100000u) << f.name;
}

}  // namespace

namespace {

// The process-wide lookup reads the variable once: each case runs in a fresh child process.
TEST(SystemFontsDeathTest, ZeroInTheEnvironmentRemovesTheFallbackFromEveryFamily) {
  // The threadsafe style runs the test binary again for the child instead of only forking, so a
  // lookup already made in this process is not inherited and the variable set below is the one
  // read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, as a failed EXPECT inside it would not reach the
  // parent: 1 if the fallback is defined or listed in any family, 0 if neither.
  EXPECT_EXIT(
      {
        setenv("FOLVEX_SYSTEM_FONTS", "0", 1);
        const auto defs = folvex_ui::theme::installed_font_definitions();
        bool any = defs.find("system-fallback") != nullptr;
        for (const auto& family : defs.families)
          any = any || std::ranges::count(family, "system-fallback") > 0;
        std::exit(any ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  // The counterpart with a value other than "0": the child exits with 0 only when the first family
  // still ends in the fallback, so this case needs a usable system face on the machine.
  EXPECT_EXIT(
      {
        setenv("FOLVEX_SYSTEM_FONTS", "false", 1);
        const auto defs = folvex_ui::theme::installed_font_definitions();
        std::exit(defs.families[0].back() == "system-fallback" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Without a face for it, the first Japanese text drawn says so (warnings go to standard error),
// and what it lacks is drawn as the replacement character.
TEST(SystemFontsDeathTest, JapaneseTextWithoutAFaceForItSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both conditions must hold: complete_atlas asks for the frame to be drawn again, giving exit
  // code 0, and the warning matches on standard error. Fonts are installed in a frame of their
  // own, so the text is drawn in a later one that already has them.
  EXPECT_EXIT(
      {
        setenv("FOLVEX_SYSTEM_FONTS", "0", 1);
        folvex_platform::window::HeadlessGui gui;
        ImGui::SetCurrentContext(gui.gui());
        folvex_ui::theme::install_fonts(gui.begin_frame(),
                                        folvex_ui::theme::installed_font_definitions());
        gui.end_frame();
        folvex_platform::window::Frame& f = gui.begin_frame();
        ImGui::Begin("test");
        folvex_ui::text::draw(ImGui::GetWindowDrawList(), folvex_ui::theme::body_font, 0, 0,
                              folvex_ui::theme::Tokens::get().text, "\u53D6\u308A\u6D88\u3059");
        ImGui::End();
        const bool again = folvex_ui::theme::complete_atlas(f);
        gui.end_frame();
        std::exit(again ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "no font for Chinese, Japanese or Korean text was found: its characters show as ");
}

}  // namespace

// The find-and-redact word list: decoding, entries, and loading a chosen file within its size
// cap through the bounded reader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include "folvex/ui/app.h"
#include "folvex/ui/files/word_list.h"
#include "../support/app_test_support.h"

namespace {

using folvex_ui::FolvexApp;
using folvex_ui_tests::toast_text;
namespace files = folvex_ui::files;
// use_paths and use_files take the purpose as a plain byte, so the cast is made once here.
constexpr auto word_list = static_cast<std::uint8_t>(folvex_ui::pickers::Purpose::WordList);

// A plain literal passed here ends at its first zero byte, so inputs that contain zeros are given
// as a std::string with an explicit length.
std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(WordList, LinesTrimmedEmptyAndRepeatsDroppedFirstThousandKept) {
  // Trimming comes before the comparison, so " alpha " counts as a repeat of "alpha".
  EXPECT_EQ(files::word_list("alpha\n alpha \n\nbeta"), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(files::word_list("one\r\ntwo\r\n\t\r\n"), (std::vector<std::string>{"one", "two"}));
  EXPECT_TRUE(files::word_list("").empty());
  std::string many;
  for (int i = 0; i < 1500; ++i) many += fmt::format("word{}\n", i);
  const auto kept = files::word_list(many);
  ASSERT_EQ(kept.size(), 1000u);
  // Entries count from word0, so the thousandth and last one kept is word999.
  EXPECT_EQ(kept.back(), "word999");
}

TEST(WordList, DecodesByByteOrderMarkElseUtf8ElseWindows1252) {
  // The mark is dropped from the result. The literal is split because "caf" consists of hex
  // digits, which would otherwise be read as part of the escape before it.
  EXPECT_EQ(files::decode_text(bytes_of("\xEF\xBB\xBF" "caf\xC3\xA9")), "caf\xC3\xA9");
  // Little-endian UTF-16: E9 00 is U+00E9, which is C3 A9 in UTF-8.
  EXPECT_EQ(files::decode_text(bytes_of(std::string("\xFF\xFE" "a\0\xE9\0", 6))), "a\xC3\xA9");
  // Big-endian with a surrogate pair: D8 3D and DE 00 join to U+1F600, four bytes in UTF-8.
  EXPECT_EQ(files::decode_text(bytes_of(std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8))),
            "a\xF0\x9F\x98\x80");
  EXPECT_EQ(files::decode_text(bytes_of("caf\xC3\xA9")), "caf\xC3\xA9");
  // E9 followed by a space is not valid UTF-8, so the whole text is read as Windows-1252, where 80
  // is the euro sign.
  EXPECT_EQ(files::decode_text(bytes_of("caf\xE9 \x80")), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(WordList, AChosenFileUpToOneMegabyteIsLoadedAndOneByteMoreIsRefused) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  // Exactly 1,048,576 bytes: "alpha" and "beta", then blanks.
  std::string text = "alpha\n alpha \n\nbeta\n";
  text.resize(files::max_word_list_bytes, ' ');
  folvex_testing::write_file(dir / "words.txt", text);
  // Only the first path is used. The second file does not exist, so trying to read it would show a
  // toast.
  app.use_paths(word_list, {dir / "words.txt", dir / "ignored.txt"});
  EXPECT_EQ(app.drafts.redact_search.word_list, "alpha\nbeta");
  EXPECT_EQ(app.drafts.redact_search.mode, folvex_ui::RedactSearchDraft::Mode::WordList);
  EXPECT_EQ(toast_text(app), "(no toast)");

  text.push_back(' ');
  folvex_testing::write_file(dir / "big.txt", text);
  app.use_paths(word_list, {dir / "big.txt"});
  EXPECT_EQ(toast_text(app), "big.txt is too large for a word list (at most 1 MB).");
  // A refused file leaves the entries loaded before in place.
  EXPECT_EQ(app.drafts.redact_search.word_list, "alpha\nbeta");
  // The same cap for files already in memory.
  app.toast.reset();
  const auto big = std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
  app.use_files(word_list, {{"dropped.txt", big}});
  EXPECT_EQ(toast_text(app), "dropped.txt is too large for a word list (at most 1 MB).");
}

TEST(WordList, ALoadedFileGivesTheEntriesOfTheTypedRule) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  std::string text(300, 'x');
  text += "\r\n";
  for (int i = 0; i < 1500; ++i) text += fmt::format(" line {}\r\n", i);
  folvex_testing::write_file(dir / "words.txt", text);
  app.use_paths(word_list, {dir / "words.txt"});
  const auto expected = folvex_redact::patterns::word_list(text);
  ASSERT_EQ(expected.size(), 1000u);
  EXPECT_EQ(expected.front(), std::string(256, 'x'));
  EXPECT_EQ(expected.back(), "line 998");
  EXPECT_EQ(files::word_list(app.drafts.redact_search.word_list), expected);
  EXPECT_EQ(app.drafts.redact_search.word_list.find("line 999"), std::string::npos);
}

TEST(WordList, SpecialFilesAreRefusedWithoutReading) {
  folvex_testing::TempDir dir;
  auto app = FolvexApp::make();
  const auto fifo = dir / "words.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  app.use_paths(word_list, {fifo});
  EXPECT_EQ(toast_text(app), "Couldn't read words.txt: not a regular file");
  app.use_paths(word_list, {"/dev/zero"});
  EXPECT_EQ(toast_text(app), "Couldn't read zero: not a regular file");
  EXPECT_EQ(app.drafts.redact_search.word_list, "");
}

}  // namespace

// Names of result files: safe stems from typed text, base and source names, the one-name check
// and the names of split parts.
#include <gtest/gtest.h>

#include "folvex/ui/files/names.h"

namespace {

namespace files = folvex_ui::files;

// Pins the functions that make result file names, each against literal input and output; no files
// are created. Typed text, source names and bookmark titles have their unusable characters
// replaced, while split_part_names also numbers clashing names so that the parts of one split
// don't share a name. An empty stem or a missing value means that nothing usable was left, and the
// caller has to deal with that.
TEST(FileNames, StemFromTypedText) {
  struct Case {
    std::string typed, stem;
  };
  const std::string long_ascii(300, 'a');
  // 199 ASCII bytes, then a two-byte character that would straddle the 200-byte cut.
  const std::string straddle = std::string(199, 'b') + "\xC3\xA9" + "tail";
  // One ".pdf" ending is dropped, then names that Windows reserves for devices get an underscore
  // in front: "lpt9.pdf" becomes "lpt9" and then "_lpt9". COM0 and NULL are not among those names
  // and stay. "con.txt" counts as reserved in spite of its ending.
  const Case cases[] = {
      {"  Report.PDF ", "Report"},
      {"a:b?c", "a_b_c"},
      {"con.txt", "_con.txt"},
      {"COM1", "_COM1"},
      {"lpt9.pdf", "_lpt9"},
      {"COM0", "COM0"},
      {"NULL", "NULL"},
      {"...", ""},
      {".pdf", ""},
      {"pdf", "pdf"},
      {"", ""},
      {"   ", ""},
      {"x.pdf.pdf", "x.pdf"},
      {"a/b\\c|d\"e*f<g>h", "a_b_c_d_e_f_g_h"},
      {"tab\there\x7f", "tab_here_"},
      {"c1\xC2\x85" "end", "c1_end"},  // U+0085 is a control character
      {"name. . .", "name"},
      {"  \xE5\x90\x8D\xE5\x89\x8D  ", "\xE5\x90\x8D\xE5\x89\x8D"},
      {long_ascii, std::string(200, 'a')},
      {straddle, std::string(199, 'b')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(files::file_stem_from_user(c.typed), c.stem);
  }
}

TEST(FileNames, BaseSourceAndChosenNames) {
  // Only ".pdf" and ".PDF" count as the ending; the mixed ".Pdf" stays part of the name, and of
  // two endings only the last goes.
  EXPECT_EQ(files::base_name("Report.pdf"), "Report");
  EXPECT_EQ(files::base_name("Report.PDF"), "Report");
  EXPECT_EQ(files::base_name("Report.Pdf"), "Report.Pdf");
  EXPECT_EQ(files::base_name("a.pdf.pdf"), "a.pdf");
  // Here the cut is at the last dot, whatever follows it, so ".notes" leaves nothing.
  EXPECT_EQ(files::source_name("scan.2024.png"), "scan.2024");
  EXPECT_EQ(files::source_name(".notes"), "");
  EXPECT_EQ(files::source_name("README"), "README");
  EXPECT_EQ(files::chosen_name(""), "file.pdf");
  // The byte 0xFF can't occur in UTF-8 and is replaced by U+FFFD, written here as its three bytes.
  EXPECT_EQ(files::chosen_name("a\xFF.pdf"), "a\xEF\xBF\xBD.pdf");
}

TEST(FileNames, ResultNamesStayOneFileName) {
  // Slashes turn into underscores and dots stay, so the result can't lead into another folder.
  EXPECT_EQ(files::single_file_name("../x.pdf"), ".._x.pdf");
  EXPECT_EQ(files::single_file_name("a/b.pdf"), "a_b.pdf");
  EXPECT_EQ(files::single_file_name("../../.config/x (page 1).pdf"), ".._.._.config_x (page 1).pdf");
  // The length is given because a plain literal would end at the null byte and test only "a".
  EXPECT_EQ(files::single_file_name(std::string("a\0b", 3)), "a_b");
  // "." and ".." name folders and an empty string names nothing, so these give no name; "..." is
  // an ordinary one.
  EXPECT_EQ(files::single_file_name(".."), std::nullopt);
  EXPECT_EQ(files::single_file_name("."), std::nullopt);
  EXPECT_EQ(files::single_file_name(""), std::nullopt);
  EXPECT_EQ(files::single_file_name("..."), "...");
}

TEST(FileNames, SplitPartsByPagesAndBookmarks) {
  using folvex_engine::BookmarkSplit;
  using folvex_engine::SplitPart;
  // Parts hold their first and last page counted from 1. Ten pages in threes leave a single last
  // page, which is worded "page 10".
  const std::vector<SplitPart> every3 = {{1, 3, {}}, {4, 6, {}}, {7, 9, {}}, {10, 10, {}}};
  EXPECT_EQ(files::split_part_names("Report", every3, {}),
            (std::vector<std::string>{"Report (pages 1-3).pdf", "Report (pages 4-6).pdf",
                                      "Report (pages 7-9).pdf", "Report (page 10).pdf"}));

  const std::vector<SplitPart> halves = {{1, 4, {}}, {5, 6, {}}};
  // Bookmark pages count from 0 and part pages from 1, so index 4 belongs to the part that starts
  // at page 5.
  const std::vector<BookmarkSplit> intros = {{0, "Intro"}, {4, "Intro"}};
  EXPECT_EQ(files::split_part_names("Book", halves, intros),
            (std::vector<std::string>{"Book - Intro.pdf", "Book - Intro (2).pdf"}));
  // Unique regardless of letter case, and the counter skips names already taken.
  const std::vector<SplitPart> three = {{1, 1, {}}, {2, 2, {}}, {3, 3, {}}};
  // "Intro" clashes with "intro", and "Intro (2)" with "INTRO (2)", so the counter goes on to 3.
  const std::vector<BookmarkSplit> cased = {{0, "intro"}, {1, "INTRO (2)"}, {2, "Intro"}};
  EXPECT_EQ(files::split_part_names("Book", three, cased),
            (std::vector<std::string>{"Book - intro.pdf", "Book - INTRO (2).pdf",
                                      "Book - Intro (3).pdf"}));
  const std::vector<BookmarkSplit> odd = {{0, "A/B: C?"}};
  EXPECT_EQ(files::split_part_names("Book", std::span(halves).first(1), odd),
            (std::vector<std::string>{"Book - A_B_ C_.pdf"}));
  // A first bookmark on page 3 leaves the pages before it named by their numbers.
  const std::vector<SplitPart> late = {{1, 2, {}}, {3, 6, {}}};
  const std::vector<BookmarkSplit> at3 = {{2, "Chapter"}};
  EXPECT_EQ(files::split_part_names("Book", late, at3),
            (std::vector<std::string>{"Book (pages 1-2).pdf", "Book - Chapter.pdf"}));
  // Letters of any script are kept.
  EXPECT_EQ(files::title_for_name("Über 名前 №5, (x).y"), "Über 名前 _5, (x).y");
}

}  // namespace

// The spooler's text: lpstat's printer lists, PPD option blocks with lpoptions' current values,
// the arguments given to lp and the answer shown from it.
#include "folvex/print/spool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/print/impose.h"

namespace spool_parse_test {

using namespace folvex_print::spool;
using Pairs = std::vector<std::pair<std::string, std::string>>;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(SpoolParsing, PrinterListsMarkTheDefaultAndAppendWhatOnlyTheSecondListNames) {
  const std::string first =
      "printer PDF is idle.  enabled since Wed 30 Dec\r\n"
      "printer Office disabled since Tue\n"
      "printer \n"
      "printers are nice\n"
      "printer PDF is idle.\n"
      "system default destination: Remote \n";
  EXPECT_EQ(parse_lpstat(first), (std::vector<Printer>{{"PDF", false}, {"Office", false},
                                                       {"PDF", false}}));
  EXPECT_EQ(parse_lpstat_e(" PDF\n\n Remote\r\nLabel \n"),
            (std::vector<std::string>{"PDF", "Remote", "Label"}));
  // The default that only the second list names is marked when it is appended.
  EXPECT_EQ(printers_parsed(first, std::string_view("PDF\nRemote\nRemote\nLabel\n")),
            (std::vector<Printer>{{"PDF", false}, {"Office", false}, {"PDF", false},
                                  {"Remote", true}, {"Label", false}}));
  EXPECT_EQ(printers_parsed("printer A x\nsystem default destination: A\n", std::nullopt),
            (std::vector<Printer>{{"A", true}}));
}

TEST(SpoolParsing, TokensAndReservedKeys) {
  struct Case {
    std::string text;
    bool token;
  };
  const std::vector<Case> cases = {
      {"PDF", true},        {"a!#$%&'()*+,-.;<>?@[\\]^_`{|}~", true},
      {"", false},          {"two words", false},
      {"a/b", false},       {"a:b", false},
      {"a=b", false},       {"a\"b", false},
      {"caf\xc3\xa9", false}, {std::string(64, 'x'), true},
      {std::string(65, 'x'), false}, {"tab\there", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_token(c.text), c.token) << c.text;
  for (auto key : {"PageSize", "PageRegion", "PaperDimension", "ImageableArea", "Duplex", "Collate"})
    EXPECT_TRUE(is_reserved_key(key)) << key;
  EXPECT_FALSE(is_reserved_key("Resolution"));
  EXPECT_FALSE(is_reserved_key("pagesize"));
}

TEST(SpoolParsing, NameLabelSplitsAtTheFirstSlash) {
  EXPECT_EQ(name_label(" Letter / US Letter/Wide "), (std::pair<std::string, std::string>{
                                                        "Letter", "US Letter/Wide"}));
  EXPECT_EQ(name_label("A4/ "), (std::pair<std::string, std::string>{"A4", "A4"}));
  EXPECT_EQ(name_label(" A5 "), (std::pair<std::string, std::string>{"A5", "A5"}));
}

const char* const sample_ppd =
    "*PPD-Adobe: \"4.3\"\r\n"
    "*OpenUI *PageSize/Media Size: PickOne\n"
    "*DefaultPageSize: Letter\n"
    "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*OpenGroup: General/General Settings\n"
    "*OpenUI *Resolution/Output Resolution: PickOne\r\r\n"
    "*DefaultResolution: 600dpi\n"
    "*Resolution 300dpi/300 DPI: \"\"\n"
    "*Resolution 600dpi/600 DPI: \"\"\n"
    "*Resolution 300dpi/Again: \"\"\n"
    "*CloseUI: *Resolution\n"
    "*OpenUI *Blanks: PickOne\n"
    "*DefaultBlanks: a b\n"
    "*Blanks a b/With a blank: \"\"\n"
    "*Blanks c=d/With an equals sign: \"\"\n"
    "*CloseUI: *Blanks\n"
    "*OpenUI *Tray/Tray: PickOne\n"
    "*DefaultTray: Missing\n"
    "*TrayExtra Upper: \"\"\n"
    "*Tray Upper/Upper Tray: \"\"\n"
    "*Tray Lower: \"\"\n"
    "*CloseUI: *Tray\n"
    "*OpenUI *Bad/Key: PickOne\n"
    "*Bad/Key On: \"\"\n"
    "*CloseUI: *Bad/Key\n"
    "*OpenUI no colon here\n"
    "*CloseGroup: General\n"
    "*OpenGroup: InstallableOptions/Installed\n"
    "*OpenUI *Duplexer/Duplex Unit: Boolean\n"
    "*Duplexer True: \"\"\n"
    "*CloseUI: *Duplexer\n"
    "*CloseGroup: InstallableOptions\n"
    "*OpenGroup: Finishing\n"
    "*OpenUI *Duplexer: Boolean\n"
    "*Duplexer True/Yes: \"\"\n"
    "*Duplexer False/No: \"\"\n"
    "*CloseUI: *Duplexer\n"
    "*OpenUI *Unclosed: PickOne\n"
    "*Unclosed One: \"\"\n";

TEST(SpoolParsing, PpdOptionsKeepTheirGroupsChoicesAndDefaults) {
  const auto options = parse_ppd(sample_ppd);
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0], (PrinterOption{"Resolution", "Output Resolution", "General Settings",
                                       {{"300dpi", "300 DPI"}, {"600dpi", "600 DPI"}}, "600dpi"}));
  // A default naming no choice falls back to the first; lines of other keywords are not choices.
  EXPECT_EQ(options[1], (PrinterOption{"Tray", "Tray", "General Settings",
                                       {{"Upper", "Upper Tray"}, {"Lower", "Lower"}}, "Upper"}));
  // The installable-options group hides its blocks; the same keyword elsewhere is listed.
  EXPECT_EQ(options[2], (PrinterOption{"Duplexer", "Duplexer", "Finishing",
                                       {{"True", "Yes"}, {"False", "No"}}, "True"}));
}

TEST(SpoolParsing, LpoptionsLinesGiveTheStarredChoice) {
  EXPECT_EQ(parse_lpoptions("PageSize/Media Size: Letter *A4 Legal\r\n"
                            "Resolution: 300dpi *600dpi\n"
                            "NoStar/None: a b c\n"
                            "no colon *here\n"
                            "Tray/Tray: *Lower *Upper\n"),
            (Pairs{{"PageSize", "A4"}, {"Resolution", "600dpi"}, {"Tray", "Lower"}}));
}

// Options a printer takes in its job control header are declared in *JCLOpenUI blocks (the
// cups-filters PDF printer files declare all of theirs so) and are options like any other.
TEST(SpoolParsing, JclBlocksAreOptionsToo) {
  const auto options = parse_ppd(
      "*PPD-Adobe: \"4.3\"\n"
      "*JCLBegin: \"<1B>%-12345X@PJL JOB<0A>\"\n"
      "*OpenGroup: Job/Job Options\n"
      "*JCLOpenUI *HPJobRetention/Job Storage: PickOne\n"
      "*OrderDependency: 10 JCLSetup *HPJobRetention\n"
      "*DefaultHPJobRetention: HPJobRetentionQuickCopy\n"
      "*HPJobRetention HPJobRetentionOff/Off: \"\"\n"
      "*HPJobRetention HPJobRetentionQuickCopy/Quick Copy: \"@PJL SET HOLD=ON<0A>\"\n"
      "*JCLCloseUI: *HPJobRetention\n"
      "*CloseGroup: Job\n"
      "*JCLOpenUI *JCLDuplex/Two-Sided: PickOne\n"
      "*JCLDuplex None/Off: \"\"\n"
      "*JCLCloseUI: *JCLDuplex\n"
      "*OpenUI *ColorModel/Color Mode: PickOne\n"
      "*DefaultColorModel: Gray\n"
      "*ColorModel RGB/Color: \"\"\n"
      "*ColorModel Gray/Grayscale: \"\"\n"
      "*CloseUI: *ColorModel\n");
  EXPECT_EQ(options,
            (std::vector<PrinterOption>{
                {"HPJobRetention", "Job Storage", "Job Options",
                 {{"HPJobRetentionOff", "Off"}, {"HPJobRetentionQuickCopy", "Quick Copy"}},
                 "HPJobRetentionQuickCopy"},
                {"JCLDuplex", "Two-Sided", "", {{"None", "Off"}}, "None"},
                {"ColorModel", "Color Mode", "", {{"RGB", "Color"}, {"Gray", "Grayscale"}}, "Gray"}}));
}

// Without the PPD file the listing is all there is: its labels, its choices by key, the starred
// one current; reserved keys, bad keys and choices, and options left with no choice dropped.
TEST(SpoolParsing, LpoptionsListingGivesOptionsWithoutAFile) {
  EXPECT_EQ(lpoptions_options("PageSize/Media Size: Letter *A4 Legal\r\n"
                              "Resolution/Output Resolution: 300dpi *600dpi 300dpi\n"
                              "Tray: Upper Lower\n"
                              "Two Words/Blank In Key: *On\n"
                              "Odd/Odd Choices: a=b *\"q\" c:d\n"
                              "no colon *here\n"
                              "ColorModel/Color Mode: *Gray *RGB\n"),
            (std::vector<PrinterOption>{
                {"Resolution", "Output Resolution", "", {{"300dpi", "300dpi"}, {"600dpi", "600dpi"}},
                 "600dpi"},
                {"Tray", "Tray", "", {{"Upper", "Upper"}, {"Lower", "Lower"}}, "Upper"},
                {"ColorModel", "Color Mode", "", {{"Gray", "Gray"}, {"RGB", "RGB"}}, "Gray"}}));
}

TEST(SpoolParsing, PpdTextIsUtf8OrElseLatin1) {
  const std::string utf8 = "*OpenUI *X/Caf\xc3\xa9: PickOne";
  EXPECT_EQ(ppd_text(bytes_of(utf8)), utf8);
  EXPECT_EQ(ppd_text(bytes_of("Caf\xe9")), "Caf\xc3\xa9");
}

TEST(SpoolParsing, LpArgumentsFollowTheJob) {
  struct Case {
    const char* what;
    Job job;
    std::vector<std::string> want;
  };
  const std::vector<std::string> tail = {"-o", "fit-to-page=false"};
  auto with = [&](std::vector<std::string> head, std::vector<std::string> rest = {}) {
    head.insert(head.end(), tail.begin(), tail.end());
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  };
  Job none;
  none.copies = 0;
  none.title = "Report";
  Job many = none;
  many.copies = 5000;
  many.printer = "Office";
  many.collate = true;
  many.sides = 1;
  Job mono = none;
  mono.copies = 2;
  mono.monochrome = true;
  mono.sides = 2;
  Job options = none;
  options.media = "Letter";
  options.options = {{"Resolution", "600dpi"}, {"Duplex", "DuplexNoTumble"},
                     {"Tray", "Upper Tray"}, {"Slash", "a/b"},
                     {"Colon", "a:b"},       {"Quote", "a\"b"},
                     {"Equals", "a=b"},      {"", "x"},
                     {"Finish", "Staple"}};
  Job bad_media = none;
  bad_media.media = "US Letter";
  const std::vector<Case> cases = {
      {"no copies, default printer", none,
       with({"-n", "1", "-t", "Report", "-o", "collate=false", "-o", "sides=one-sided", "-o",
             "print-color-mode=color"})},
      {"5000 copies on a named printer", many,
       with({"-d", "Office", "-n", "999", "-t", "Report", "-o", "collate=true", "-o",
             "sides=two-sided-long-edge", "-o", "print-color-mode=color"})},
      {"monochrome", mono,
       with({"-n", "2", "-t", "Report", "-o", "collate=false", "-o", "sides=two-sided-short-edge",
             "-o", "print-color-mode=monochrome"})},
      {"media and options", options,
       with({"-n", "1", "-t", "Report", "-o", "collate=false", "-o", "sides=one-sided", "-o",
             "print-color-mode=color"},
            {"-o", "media=Letter", "-o", "Resolution=600dpi", "-o", "Finish=Staple"})},
      {"a media name with a blank", bad_media,
       with({"-n", "1", "-t", "Report", "-o", "collate=false", "-o", "sides=one-sided", "-o",
             "print-color-mode=color"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lp_args(c.job), c.want);
  }
}

TEST(SpoolParsing, PaperSizesHaveTheSpoolersMediaNames) {
  EXPECT_EQ(media_for(612, 792), "Letter");
  EXPECT_EQ(media_for(792, 612), "Letter");
  EXPECT_EQ(media_for(595.28, 841.89), "A4");
  EXPECT_EQ(media_for(1190.55, 841.89), "A3");
  EXPECT_EQ(media_for(419.53, 595.28), "A5");
  EXPECT_EQ(media_for(612, 1008), "Legal");
  EXPECT_EQ(media_for(792, 1224), "Tabloid");
  EXPECT_EQ(media_for(600, 800), std::nullopt);
}

TEST(SpoolParsing, TheJobMessageLosesTheFileCount) {
  struct Case {
    std::string output;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"request id is PDF-12 (0 file(s))\n", "request id is PDF-12"},
      {"  request id is PDF-3   (0 file(s))  ", "request id is PDF-3"},
      {"request id is PDF-4 (1 file(s))\n", "request id is PDF-4 (1 file(s))"},
      {" done \n", "done"},
      {"(0 file(s))", ""},
      {"bad \xff byte", "bad \xef\xbf\xbd byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(job_message(bytes_of(c.output)), c.want) << c.output;
}

TEST(PrintNumbers, FourDecimalsWithoutTrailingZeros) {
  struct Case {
    double value;
    const char* want;
  };
  const std::vector<Case> cases = {{0.5, "0.5"},       {2.0, "2"},         {1.23456, "1.2346"},
                                   {-0.00001, "0"},   {-0.0, "0"},        {-2.5, "-2.5"},
                                   {612, "612"},      {0.00005, "0.0001"}, {1e6, "1000000"},
                                   {-12.30004, "-12.3"}};
  for (const auto& c : cases) EXPECT_EQ(folvex_print::n(c.value), c.want) << c.value;
}

}  // namespace spool_parse_test

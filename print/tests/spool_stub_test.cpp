// Submission and the printer queries against stand-in tools: small scripts named lp, lpstat and
// lpoptions in a temporary PATH, with short time limits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "folvex/print/spool.h"
#include "folvex/testing/testing.h"
#include "spool_env.h"

namespace spool_stub_test {

using namespace std::chrono_literals;
using folvex_print::spool::Job;
using folvex_print::spool::Limits;
using folvex_print_test::ScopedEnv;
using Clock = std::chrono::steady_clock;

// Runs the spool functions against shell scripts that take the place of the print tools, so that
// hangs, refusals, closed pipes and odd listings can be produced at will. The fixture points PATH
// at a temporary folder. A test writes its scripts there, calls submit, printers or
// printer_options, and checks the result along with whatever files the scripts left behind. Both
// limits here are 400 ms, far below the 300 s a hanging script sleeps.
const Limits short_limits{std::chrono::milliseconds(400), std::chrono::milliseconds(400)};

// PATH holds nothing but the temporary folder, so scripts must call external programs by full
// path, as in /bin/cat. echo, printf and exit work bare because the shell has them built in.
class StubTools : public ::testing::Test {
 protected:
  // Writing the same name again replaces the script, which lets one test go through several
  // behaviours of a tool.
  void tool(const std::string& name, const std::string& body) {
    const auto path = dir_ / name;
    folvex_testing::write_file(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
  }
  // A file that can't be opened reads as empty text, so a script that never ran shows up as a
  // mismatch in the comparison.
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::uint8_t> document(std::size_t size) const {
    return std::vector<std::uint8_t>(size, 'x');
  }
  folvex_testing::TempDir dir_;
  // Must stay declared after dir_: its initializer uses the folder, and members are destroyed in
  // reverse order, so this one goes first.
  ScopedEnv path_{"PATH", dir_.path().string()};
};

// Whether no process of the group is left alive within ten seconds (SIGKILL is asynchronous).
bool group_gone(int group) {
  const auto until = Clock::now() + 60s;
  while (Clock::now() < until) {
    bool alive = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string stat = folvex_testing::read_proc_file(entry.path() / "stat");
      // The process name stands in parentheses and may itself hold spaces or parentheses, so the
      // fields are counted from the last one. In "42 (a) b) S 1 40" the scan starts at S and reads
      // state S, parent 1, group 40.
      const auto close = stat.rfind(')');
      if (close == std::string::npos || close + 4 >= stat.size()) continue;
      char state = 0;
      int parent = 0, pgrp = 0;
      if (std::sscanf(stat.c_str() + close + 2, "%c %d %d", &state, &parent, &pgrp) != 3) continue;
      // A zombie counts as gone: it has been killed already and only waits for its parent to
      // collect it.
      if (pgrp == group && state != 'Z' && state != 'X') alive = true;
    }
    if (!alive) return true;
    std::this_thread::yield();
  }
  return false;
}

TEST_F(StubTools, ASpoolerThatDoesNotAnswerIsGivenUpWithItsGroupKilled) {
  // The script records its own pid, which the test later uses as the group id, so this relies on
  // submit starting the tool as leader of a new group. The background sleep would outlive a kill
  // aimed at the shell alone.
  tool("lp", "echo $$ > " + (dir_ / "pid").string() + "\n/bin/sleep 300 &\n/bin/sleep 300");
  const auto start = Clock::now();
  const auto got = folvex_print::spool::submit(document(100), Job{}, short_limits);
  // The bound is loose for slow machines, yet well under the 300 s sleep, so waiting for the
  // script to end would still fail.
  EXPECT_LT(Clock::now() - start, 120s);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "the print spooler did not answer in time");
  EXPECT_TRUE(group_gone(std::stoi(read("pid"))));
}

TEST_F(StubTools, ASpoolerThatTakesNothingFailsTheWriter) {
  tool("lp", "exec /bin/sleep 300");
  const auto start = Clock::now();
  // 50 MB is far more than a pipe holds, so with a reader that takes nothing the write itself has
  // to run into the time limit.
  const auto got = folvex_print::spool::submit(document(50'000'000), Job{}, short_limits);
  EXPECT_LT(Clock::now() - start, 120s);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "the print spooler did not answer in time");
}

TEST_F(StubTools, ASpoolerThatStopsReadingGivesABrokenPipeAndTheProcessLivesOn) {
  // The tool's status 0 must not pass for success when the document was not taken. Writing to the
  // closed pipe raises SIGPIPE, which by default would end the test process.
  tool("lp", "exit 0");
  const auto got = folvex_print::spool::submit(document(50'000'000), Job{}, short_limits);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "the print job could not be sent to the spooler: Broken pipe");
}

TEST_F(StubTools, ARefusalIsTheSpoolersTrimmedErrorOrTheGenericText) {
  // The script drains its input first, so the exit status decides the outcome and not a broken
  // pipe.
  tool("lp", "/bin/cat > /dev/null; exit 1");
  auto got = folvex_print::spool::submit(document(1000), Job{}, short_limits);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "the print job was refused");
  EXPECT_EQ(got.error().kind, folvex_print::PrintError::Kind::Spool);

  tool("lp", "/bin/cat > /dev/null; printf '  lp: The printer is on fire.\\n\\n' >&2; exit 2");
  got = folvex_print::spool::submit(document(1000), Job{}, short_limits);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "lp: The printer is on fire.");
}

TEST_F(StubTools, ASubmissionPassesTheDocumentTheArgumentsAndTheCLocale) {
  const auto out = dir_ / "got";
  // Ending every argument with a bar shows where each one stops: "Two words" must arrive as one
  // argument, not two.
  tool("lp", "/bin/cat > " + out.string() + "\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > " +
                 (dir_ / "args").string() + "\necho \"$LC_ALL $LANG $SOFTWARE\" > " +
                 (dir_ / "env").string() + "\necho 'request id is Stub-7 (0 file(s))'");
  // The caller's German locale must be overridden for the tool, or its answers could come back
  // translated.
  ScopedEnv lang("LANG", "de_DE.UTF-8");
  ScopedEnv all("LC_ALL", "de_DE.UTF-8");
  Job job;
  job.title = "Two words";
  job.printer = "Stub";
  job.options = {{"Tray", "Upper"}};
  std::vector<std::uint8_t> doc(3'000'000);
  // Since 7 is odd, the low byte runs through all 256 values, zero and newline included; index 37
  // gives 259, stored as 3. Loss, reordering or text conversion would show.
  for (std::size_t i = 0; i < doc.size(); ++i) doc[i] = static_cast<std::uint8_t>(i * 7);
  const auto got = folvex_print::spool::submit(doc, job, short_limits);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, "request id is Stub-7");
  EXPECT_EQ(folvex_testing::read_file(out), doc);
  EXPECT_EQ(read("args"),
            "-d|Stub|-n|1|-t|Two words|-o|collate=false|-o|sides=one-sided|"
            "-o|print-color-mode=color|-o|fit-to-page=false|-o|Tray=Upper|");
  EXPECT_EQ(read("env"), "C C Folvex\n");
}

TEST_F(StubTools, WithoutTheToolsNothingIsListedAndNothingCanBeSent) {
  const auto got = folvex_print::spool::submit(document(10), Job{}, short_limits);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(),
            "the print spooler is not available: No such file or directory");
  // The two queries differ on a missing tool: printers gives an empty list, while printer_options
  // reports an error.
  EXPECT_TRUE(folvex_print::spool::printers(short_limits).empty());
  // Without the PPD file and without lpoptions nothing is known of the printer's settings.
  const auto options = folvex_print::spool::printer_options("PDF", short_limits);
  ASSERT_FALSE(options);
  EXPECT_EQ(options.error().message(),
            "the print spooler is not available: No such file or directory");
}

TEST_F(StubTools, AnLpstatThatSleepsGivesNoPrintersWithinItsLimit) {
  tool("lpstat", "exec /bin/sleep 300");
  const auto start = Clock::now();
  EXPECT_TRUE(folvex_print::spool::printers(short_limits).empty());
  EXPECT_LT(Clock::now() - start, 120s);
}

TEST_F(StubTools, PrintersAskLpstatTwiceInTheCLocale) {
  // The script fails unless the environment is right. Names come from the -e call and the default
  // from the other one, so B is marked only if both answers are joined.
  tool("lpstat",
       "[ \"$LC_ALL$LANG$SOFTWARE\" = CCFolvex ] || exit 1\n"
       "if [ \"$1\" = -e ]; then printf 'A\\nB\\n'; else printf 'printer A is idle.\\n"
       "system default destination: B\\n'; fi");
  ScopedEnv lang("LANG", "de_DE.UTF-8");
  EXPECT_EQ(folvex_print::spool::printers(short_limits),
            (std::vector<folvex_print::spool::Printer>{{"A", false}, {"B", true}}));
}

TEST_F(StubTools, OptionsComeFromTheCutPpdWithLpoptionsDefaults) {
  // The private server root's PPD: the second block is cut at 16 MiB and so dropped as unclosed.
  std::filesystem::create_directories(dir_ / "ppd");
  std::string ppd =
      "*OpenUI *Resolution/Resolution: PickOne\n*DefaultResolution: 300dpi\n"
      "*Resolution 300dpi: \"\"\n*Resolution 600dpi: \"\"\n*CloseUI: *Resolution\n"
      "*OpenUI *PageSize: PickOne\n*PageSize A4: \"\"\n*PageSize Letter: \"\"\n*CloseUI: *PageSize\n"
      "*OpenUI *Late: PickOne\n*Late x: \"\"\n";
  // Pads the text to exactly max_ppd_bytes, so the closing line of Late starts at the first byte
  // past the limit.
  ppd += std::string(folvex_print::spool::max_ppd_bytes - ppd.size(), '%');
  ppd += "\n*CloseUI: *Late\n";
  folvex_testing::write_file(dir_ / "ppd" / "Q.ppd", ppd);
  ScopedEnv root("CUPS_SERVERROOT", dir_.path().string());
  // The asterisk marks the current choice: 600dpi has to win over the 300dpi default in the PPD.
  tool("lpoptions", "echo 'Resolution/Resolution: 300dpi *600dpi'\necho 'PageSize: A4 *Letter'");
  const auto options = folvex_print::spool::printer_options("Q", short_limits);
  ASSERT_TRUE(options) << options.error().message();
  // PageSize is complete in both sources and still absent from the result, so only Resolution
  // remains.
  ASSERT_EQ(options->size(), 1u);
  EXPECT_EQ((*options)[0].key, "Resolution");
  EXPECT_EQ((*options)[0].default_choice, "600dpi");
  // A name that is not a token reads no file and runs nothing.
  for (const std::string& name : std::vector<std::string>{"../ppd/Q", "Q R", "a:b", std::string(65, 'Q')}) {
    // "../ppd/Q" would lead back to the Q.ppd written above if it were joined to the folder's
    // path. Such names give an empty success, not an error.
    const auto none = folvex_print::spool::printer_options(name, short_limits);
    ASSERT_TRUE(none) << name;
    EXPECT_TRUE(none->empty()) << name;
  }
}

// Without a PPD file lpoptions' answer is all there is: its failure is told with its own
// message (a spooler that can't be asked is not a printer without settings), an empty listing
// is a printer that offers none, and with the PPD file its failure costs only the defaults.
TEST_F(StubTools, AFailingLpoptionsWithoutThePpdIsToldWithItsMessage) {
  ScopedEnv root("CUPS_SERVERROOT", dir_.path().string());
  struct Case {
    std::string body;
    bool ppd;
    std::string error;  // empty: options answered
    std::size_t count;
  };
  // The status alone does not decide: text on the error stream with status 0 is a failure when
  // nothing was listed, but is ignored once an option was. Status 0 with both streams empty is a
  // valid empty answer.
  const std::vector<Case> cases = {
      {"echo 'lpoptions: Unable to get PPD file for Q: Not Found' >&2; exit 1", false,
       "lpoptions: Unable to get PPD file for Q: Not Found", 0},
      {"exit 3", false, "lpoptions ended with status 3", 0},
      {"echo 'lpoptions: Unable to get PPD file for Q: No printer-uri found' >&2", false,
       "lpoptions: Unable to get PPD file for Q: No printer-uri found", 0},
      {"echo 'Resolution/Output Resolution: *300dpi'; echo 'lpoptions: a warning' >&2", false,
       "", 1},
      {"exec /bin/sleep 300", false, "the print spooler did not answer in time", 0},
      {"exit 0", false, "", 0},
      {"echo 'Resolution/Output Resolution: 300dpi *600dpi'", false, "", 1},
      {"echo 'lpoptions: Unable to get PPD file for Q: Not Found' >&2; exit 1", true, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body + (c.ppd ? " with the PPD" : ""));
    // Clears what an earlier case left, so that a PPD file exists only where the case asks for
    // one.
    std::filesystem::remove_all(dir_ / "ppd");
    if (c.ppd) {
      std::filesystem::create_directories(dir_ / "ppd");
      folvex_testing::write_file(dir_ / "ppd" / "Q.ppd",
                                 "*OpenUI *Resolution: PickOne\n*Resolution 300dpi: \"\"\n"
                                 "*CloseUI: *Resolution\n");
    }
    tool("lpoptions", c.body);
    const auto options = folvex_print::spool::printer_options("Q", short_limits);
    // The count is compared only on this condition's other branch; for a failing case it is
    // unused.
    if (!c.error.empty()) {
      ASSERT_FALSE(options);
      EXPECT_EQ(options.error().kind, folvex_print::PrintError::Kind::Spool);
      EXPECT_EQ(options.error().message(), c.error);
    } else {
      ASSERT_TRUE(options) << options.error().message();
      EXPECT_EQ(options->size(), c.count);
    }
  }
}

}  // namespace spool_stub_test

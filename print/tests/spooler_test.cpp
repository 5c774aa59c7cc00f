// Printing against a private scheduler with a queue "PDF" on cups-pdf's PPD: the printer list,
// the queue's options against lpoptions and its PPD file, and jobs that come out as PDF files in
// the helper's folder, read back with pdfinfo and pdftotext. The scheduler and its backend run
// as root, so these tests need root.
// The spooler's tools run with the helper's empty home: the user's own ~/.cups/lpoptions (a
// default printer the private scheduler lacks, say) cannot change what they answer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/print/impose.h"
#include "folvex/print/spool.h"
#include "folvex/testing/documents.h"
#include "folvex/testing/testing.h"
#include "spool_env.h"

extern char** environ;

namespace spooler_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using folvex_print::spool::Job;
using folvex_testing::run_tool;
using Clock = std::chrono::steady_clock;

constexpr auto ready_limit = 60s;  // the helper starts a scheduler and makes a queue
constexpr auto job_limit = 60s;    // a job of a few pages prints in about a second

// The helper's scheduler, shared by the tests of one process.
struct Spooler {
  pid_t pid = -1;
  int input = -1;  // closing it stops the helper
  std::string server, root, home;
  std::string network_server;  // host:port, where the scheduler's files are out of reach
  std::string failure;
  bool home_replaced = false;
  std::optional<std::string> old_home;  // put back when the tests end
};

Spooler* spooler = nullptr;

std::string read_line(int fd, Clock::time_point until) {
  std::string line;
  char c = 0;
  while (Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line.empty() ? "no answer" : line;
}

void start_spooler() {
  spooler = new Spooler;
  int out[2], in[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) {
    spooler->failure = "no pipe";
    return;
  }
  // The helper dies with this process even when it ends without closing the pipe.
  std::vector<std::string> args = {"setpriv", "--pdeathsig", "KILL", "--", FOLVEX_PRIVATE_SPOOLER};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const int rc = ::posix_spawnp(&spooler->pid, "setpriv", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  spooler->input = in[1];
  if (rc != 0) {
    spooler->failure = "setpriv could not be started";
    ::close(out[0]);
    return;
  }
  const auto until = Clock::now() + ready_limit;
  for (int i = 0; i < 5; ++i) {
    const std::string line = read_line(out[0], until);
    if (line.starts_with("CUPS_SERVER_BY_NETWORK=")) {
      spooler->network_server = line.substr(23);
    } else if (line.starts_with("CUPS_SERVER=")) {
      spooler->server = line.substr(12);
    } else if (line.starts_with("CUPS_SERVERROOT=")) {
      spooler->root = line.substr(16);
    } else if (line.starts_with("HOME=")) {
      spooler->home = line.substr(5);
    } else if (line == "ready") {
      break;
    } else {
      spooler->failure = "the private spooler did not start: " + line;
      break;
    }
  }
  ::close(out[0]);
  if (spooler->failure.empty() &&
      (spooler->server.empty() || spooler->root.empty() || spooler->home.empty() ||
       spooler->network_server.empty()))
    spooler->failure = "the private spooler did not say where it is";
}

class PrivateSpooler : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) return;
    for (auto tool : {"cupsd", "lpadmin", "lp", "lpstat", "lpoptions", "setpriv", "pdfinfo",
                      "pdftotext", "qpdf"})
      if (!folvex_testing::require_tool(tool)) return;
    start_spooler();
    if (spooler->failure.empty()) {
      // Every tool this process runs, and the spool functions under test, use the private one.
      ::setenv("CUPS_SERVER", spooler->server.c_str(), 1);
      ::setenv("CUPS_SERVERROOT", spooler->root.c_str(), 1);
      if (const char* home = std::getenv("HOME")) spooler->old_home = home;
      ::setenv("HOME", spooler->home.c_str(), 1);
      spooler->home_replaced = true;
    }
  }
  static void TearDownTestSuite() {
    if (!spooler) return;
    ::unsetenv("CUPS_SERVER");
    ::unsetenv("CUPS_SERVERROOT");
    if (spooler->old_home)
      ::setenv("HOME", spooler->old_home->c_str(), 1);
    else if (spooler->home_replaced)
      ::unsetenv("HOME");
    if (spooler->input >= 0) ::close(spooler->input);
    if (spooler->pid > 0) {
      int status = 0;
      ::waitpid(spooler->pid, &status, 0);  // the helper gives the scheduler 10 s, then kills it
    }
    delete spooler;
    spooler = nullptr;
  }
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "needs root: the private scheduler and its backend run as root";
    ASSERT_NE(spooler, nullptr);
    ASSERT_EQ(spooler->failure, "");
  }

  // Four Letter pages of one word each, laid out two to a landscape Letter sheet.
  std::vector<std::uint8_t> two_up_letter() {
    std::vector<std::pair<std::uint32_t, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"},
        {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
    const std::vector<std::string> words = {"Alpha", "Bravo", "Charlie", "Delta"};
    for (std::uint32_t i = 0; i < 4; ++i) {
      const std::string content = "BT /F1 40 Tf 72 600 Td (" + words[i] + ") Tj ET";
      objects.emplace_back(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                                      std::to_string(8 + i) +
                                      " 0 R /Resources << /Font << /F1 7 0 R >> >> >>");
      objects.emplace_back(8 + i, "<< /Length " + std::to_string(content.size()) +
                                      " >>\nstream\n" + content + "\nendstream");
    }
    const auto doc = folvex_testing::open_objects(objects);
    folvex_print::Settings settings;
    settings.pages = {0, 1, 2, 3};
    settings.arrangement = folvex_print::Multiple{1, 2};
    auto imposed = folvex_print::impose(doc, settings);
    EXPECT_TRUE(imposed);
    return imposed ? *imposed : std::vector<std::uint8_t>{};
  }

  // A title no other job of any test process carries: the queue names its file after it.
  static std::string unique_title() {
    static int counter = 0;
    return "folvex" + std::to_string(::getpid()) + "x" + std::to_string(++counter);
  }

  // Waits until the request is among the completed jobs, then takes the queue's new file whose
  // name holds the title, and removes it. The helper's queue writes into the folder PDF of the
  // home it names.
  fs::path finished_file(const std::string& request, const std::string& title) {
    const fs::path out_dir = fs::path(spooler->home) / "PDF";
    const auto until = Clock::now() + job_limit;
    bool completed = false;
    while (!completed && Clock::now() < until) {
      const auto listed = run_tool({"lpstat", "-W", "completed", "-o", "PDF"});
      completed = std::regex_search(listed.output, std::regex("(^|\\n)" + request + " "));
      // The scheduler is asked again after a short pause rather than in a busy loop.
      if (!completed) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(completed) << request << " did not complete within a minute";
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(out_dir, ignored)) {
      if (entry.path().filename().string().find(title) == std::string::npos) continue;
      const fs::path kept = dir_ / "printed.pdf";
      fs::copy_file(entry.path(), kept, fs::copy_options::overwrite_existing);
      fs::remove(entry.path());
      return kept;
    }
    ADD_FAILURE() << "the queue wrote no file for " << title << " into " << out_dir;
    return {};
  }

  // The request id of "request id is PDF-7"; empty when the answer is another.
  static std::string request_of(const std::string& answer) {
    std::smatch m;
    if (std::regex_match(answer, m, std::regex("request id is (PDF-[0-9]+)"))) return m[1];
    return {};
  }

  folvex_testing::TempDir dir_;
};

TEST_F(PrivateSpooler, ListsThePdfQueueAsTheDefault) {
  EXPECT_EQ(folvex_print::spool::printers(),
            (std::vector<folvex_print::spool::Printer>{{"PDF", true}}));
}

// (key, starred choice) of each line of "lpoptions -p PDF -l", read by the test itself.
std::vector<std::pair<std::string, std::string>> listed_options() {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream lines(run_tool({"env", "LC_ALL=C", "lpoptions", "-p", "PDF", "-l"}).output);
  std::string line;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, std::min(colon, line.find('/')));
    const auto star = line.find(" *", colon);
    if (star == std::string::npos) continue;
    const auto end = line.find(' ', star + 2);
    out.emplace_back(key, line.substr(star + 2, end == std::string::npos ? end : end - star - 2));
  }
  return out;
}

TEST_F(PrivateSpooler, OptionsAreWhatLpoptionsListsLessTheReservedKeysGroupedAsThePpd) {
  // A default changed on the queue shows as that option's default.
  ASSERT_EQ(run_tool({"lpadmin", "-p", "PDF", "-o", "Resolution=600dpi"}).exit_code, 0);
  const auto read = folvex_print::spool::printer_options("PDF");
  ASSERT_TRUE(read) << read.error().message();
  const auto& options = *read;
  const auto listed = listed_options();
  std::vector<std::pair<std::string, std::string>> want;
  for (const auto& [key, starred] : listed)
    if (!folvex_print::spool::is_reserved_key(key)) want.emplace_back(key, starred);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& option : options) got.emplace_back(option.key, option.default_choice);
  EXPECT_EQ(got, want);
  ASSERT_GT(want.size(), 3u);
  EXPECT_NE(std::find(got.begin(), got.end(), std::pair<std::string, std::string>{
                                                  "Resolution", "600dpi"}),
            got.end());

  // The group of each option is the label of the *OpenGroup line its block stands under.
  std::ifstream ppd(fs::path(spooler->root) / "ppd" / "PDF.ppd");
  std::string line, group;
  std::map<std::string, std::string> group_of;
  while (std::getline(ppd, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("*OpenGroup:")) {
      const auto slash = line.find('/');
      group = slash == std::string::npos ? line.substr(12) : line.substr(slash + 1);
    } else if (line.starts_with("*CloseGroup")) {
      group.clear();
    } else if (line.starts_with("*OpenUI *")) {
      group_of[line.substr(9, line.find_first_of("/:", 9) - 9)] = group;
    }
  }
  bool some_group = false;
  for (const auto& option : options) {
    EXPECT_EQ(option.group, group_of[option.key]) << option.key;
    some_group = some_group || !option.group.empty();
  }
  EXPECT_TRUE(some_group);
}

// Every option line of "lpoptions -p QUEUE -l" as the test reads it: key, label, the choices
// without the asterisk, and the starred one.
std::vector<folvex_print::spool::PrinterOption> listed_in_full(const std::string& queue) {
  std::vector<folvex_print::spool::PrinterOption> out;
  std::istringstream lines(run_tool({"env", "LC_ALL=C", "lpoptions", "-p", queue, "-l"}).output);
  const std::regex line_re("([^/:]+)(?:/([^:]*))?: (.*)");
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (!std::regex_match(line, m, line_re)) continue;
    folvex_print::spool::PrinterOption option{m[1], m[2].matched ? m[2].str() : m[1].str(), "",
                                              {}, ""};
    std::istringstream words(m[3]);
    std::string word;
    while (words >> word) {
      if (word.starts_with('*')) option.default_choice = word = word.substr(1);
      option.choices.emplace_back(word, word);
    }
    out.push_back(std::move(option));
  }
  return out;
}

// The spool's control file of the request holds the option as the scheduler keeps it: the
// attribute's name, then its value with the value's two-byte length before it.
bool control_file_holds(const std::string& request, const std::string& key,
                        const std::string& value) {
  char name[16];
  std::snprintf(name, sizeof name, "c%05d", std::stoi(request.substr(request.rfind('-') + 1)));
  std::ifstream in(fs::path(spooler->root) / "spool" / name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string want = key;
  want += static_cast<char>(value.size() >> 8);
  want += static_cast<char>(value.size() & 0xFF);
  want += value;
  return bytes.find(want) != std::string::npos;
}

// Through the scheduler's socket with a server root that holds no PPD files, lpoptions can't
// read the queue's settings and says why: that message is the answer, not an empty list.
TEST_F(PrivateSpooler, WhenNeitherThePpdNorLpoptionsCanBeReadTheToolsMessageIsTheError) {
  folvex_print_test::ScopedEnv root("CUPS_SERVERROOT", dir_.path().string());
  // It exits with status 0 all the same, having listed nothing.
  const auto listed = run_tool({"env", "LC_ALL=C", "LANG=C", "lpoptions", "-p", "PDF", "-l"});
  EXPECT_EQ(listed.output, "");
  const auto direct = run_tool({"sh", "-c", "LC_ALL=C LANG=C lpoptions -p PDF -l 2>&1"});
  const auto options = folvex_print::spool::printer_options("PDF");
  ASSERT_FALSE(options);
  EXPECT_EQ(options.error().kind, folvex_print::PrintError::Kind::Spool);
  EXPECT_FALSE(options.error().message().empty());
  EXPECT_NE(direct.output.find(options.error().message()), std::string::npos)
      << direct.output << " / " << options.error().message();
}

// A spooler whose PPD files this process cannot read, as a remote one's (here the private
// scheduler reached through its loopback port, the server root one without PPD files): the
// options are those lpoptions lists, with their labels, choices and current values, and a job
// with one of them changed carries it into the spool's control file.
TEST_F(PrivateSpooler, WithoutThePpdFileTheOptionsAreLpoptionsListing) {
  folvex_print_test::ScopedEnv server("CUPS_SERVER", spooler->network_server);
  folvex_print_test::ScopedEnv root("CUPS_SERVERROOT", dir_.path().string());
  const auto read = folvex_print::spool::printer_options("PDF");
  ASSERT_TRUE(read) << read.error().message();
  const auto& options = *read;
  auto want = listed_in_full("PDF");
  std::erase_if(want, [](const auto& o) { return folvex_print::spool::is_reserved_key(o.key); });
  ASSERT_GT(want.size(), 3u);
  EXPECT_EQ(options, want);

  const auto other = std::find_if(options.begin(), options.end(),
                                  [](const auto& o) { return o.choices.size() > 1; });
  ASSERT_NE(other, options.end());
  const std::string chosen = other->choices[other->choices[0].first == other->default_choice].first;
  Job job;
  job.title = unique_title();
  job.printer = "PDF";
  job.options = {{other->key, chosen}};
  const auto answer = folvex_print::spool::submit(two_up_letter(), job);
  ASSERT_TRUE(answer) << answer.error().message();
  const std::string request = request_of(*answer);
  ASSERT_FALSE(finished_file(request, job.title).empty());
  // The scheduler writes its control files a moment after the job's state changes.
  const auto until = Clock::now() + job_limit;
  bool held = control_file_holds(request, other->key, chosen);
  while (!held && Clock::now() < until) {
    std::this_thread::sleep_for(100ms);
    held = control_file_holds(request, other->key, chosen);
  }
  EXPECT_TRUE(held) << request << " with " << other->key << "=" << chosen;
}

// A queue whose PPD declares job-header options in *JCLOpenUI blocks: they are listed as
// lpoptions lists them.
TEST_F(PrivateSpooler, JclOptionsOfAPpdAreListed) {
  const fs::path ppd = dir_ / "jcl.ppd";
  std::ofstream(ppd) << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
                        "*PCFileName: \"JCL.PPD\"\n*Manufacturer: \"Test\"\n"
                        "*Product: \"(Jcl)\"\n*ModelName: \"Jcl\"\n*NickName: \"Jcl\"\n"
                        "*PSVersion: \"(3010) 0\"\n"
                        "*JCLBegin: \"<1B>%-12345X@PJL JOB<0A>\"\n"
                        "*JCLToPDFInterpreter: \"@PJL ENTER LANGUAGE = PDF<0A>\"\n"
                        "*JCLEnd: \"<1B>%-12345X@PJL EOJ<0A>\"\n"
                        "*OpenGroup: Job/Job Options\n"
                        "*JCLOpenUI *HPJobRetention/Job Storage: PickOne\n"
                        "*OrderDependency: 10 JCLSetup *HPJobRetention\n"
                        "*DefaultHPJobRetention: Off\n"
                        "*HPJobRetention Off/Off: \"\"\n"
                        "*HPJobRetention QuickCopy/Quick Copy: \"@PJL SET HOLD=ON<0A>\"\n"
                        "*JCLCloseUI: *HPJobRetention\n"
                        "*JCLOpenUI *HPEconoMode/EconoMode: Boolean\n"
                        "*OrderDependency: 11 JCLSetup *HPEconoMode\n"
                        "*DefaultHPEconoMode: True\n"
                        "*HPEconoMode False/Off: \"@PJL SET ECONOMODE=OFF<0A>\"\n"
                        "*HPEconoMode True/On: \"@PJL SET ECONOMODE=ON<0A>\"\n"
                        "*JCLCloseUI: *HPEconoMode\n"
                        "*CloseGroup: Job\n"
                        "*OpenUI *PageSize/Media Size: PickOne\n"
                        "*OrderDependency: 10 AnySetup *PageSize\n"
                        "*DefaultPageSize: Letter\n"
                        "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                        "*CloseUI: *PageSize\n"
                        "*DefaultImageableArea: Letter\n*ImageableArea Letter: \"18 36 594 756\"\n"
                        "*DefaultPaperDimension: Letter\n*PaperDimension Letter: \"612 792\"\n";
  ASSERT_EQ(run_tool({"lpadmin", "-p", "Jcl", "-v", "file:///dev/null", "-P", ppd.string()})
                .exit_code,
            0);
  ASSERT_EQ(run_tool({"lpadmin", "-p", "Jcl", "-o", "HPEconoMode=False"}).exit_code, 0);
  const auto read = folvex_print::spool::printer_options("Jcl");
  ASSERT_TRUE(read) << read.error().message();
  const auto& options = *read;
  auto want = listed_in_full("Jcl");
  std::erase_if(want, [](const auto& o) { return folvex_print::spool::is_reserved_key(o.key); });
  std::vector<std::pair<std::string, std::string>> got_keys, want_keys;
  for (const auto& o : options) got_keys.emplace_back(o.key, o.default_choice);
  for (const auto& o : want) want_keys.emplace_back(o.key, o.default_choice);
  EXPECT_EQ(got_keys, want_keys);
  EXPECT_EQ(want_keys, (std::vector<std::pair<std::string, std::string>>{
                           {"HPJobRetention", "Off"}, {"HPEconoMode", "False"}}));
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].group, "Job Options");
  EXPECT_EQ(options[0].choices, (std::vector<std::pair<std::string, std::string>>{
                                    {"Off", "Off"}, {"QuickCopy", "Quick Copy"}}));
  EXPECT_EQ(run_tool({"lpadmin", "-x", "Jcl"}).exit_code, 0);
}

TEST_F(PrivateSpooler, ATwoUpLetterJobComesOutWithItsSheetsAndWords) {
  const auto document = two_up_letter();
  Job job;
  job.title = unique_title();
  job.printer = "PDF";
  job.media = "Letter";
  const auto answer = folvex_print::spool::submit(document, job);
  ASSERT_TRUE(answer) << answer.error().message();
  const std::string request = request_of(*answer);
  ASSERT_NE(request, "") << *answer;
  const auto printed = finished_file(request, job.title);
  ASSERT_FALSE(printed.empty());
  const auto info = run_tool({"pdfinfo", printed.string()}).output;
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  const auto words = run_tool({"pdftotext", printed.string(), "-"}).output;
  std::vector<std::size_t> at;
  for (auto word : {"Alpha", "Bravo", "Charlie", "Delta"}) at.push_back(words.find(word));
  for (auto a : at) EXPECT_NE(a, std::string::npos) << words;
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << words;
}

TEST_F(PrivateSpooler, ALetterJobOnAnA4QueueStaysLetter) {
  ASSERT_EQ(run_tool({"lpadmin", "-p", "PDF", "-o", "PageSize=A4"}).exit_code, 0);
  const auto document = two_up_letter();
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "with the paper named" : "without the paper");
    Job job;
    job.title = unique_title();
    if (named) job.media = "Letter";
    const auto answer = folvex_print::spool::submit(document, job);
    ASSERT_TRUE(answer) << answer.error().message();
    const auto printed = finished_file(request_of(*answer), job.title);
    ASSERT_FALSE(printed.empty());
    const auto info = run_tool({"pdfinfo", printed.string()}).output;
    const bool letter = info.find("Page size:       612 x 792 pts") != std::string::npos ||
                        info.find("Page size:       792 x 612 pts") != std::string::npos;
    // Without the paper the queue's A4 is used: the fault the paper's name mends.
    EXPECT_EQ(letter, named) << info;
  }
}

TEST_F(PrivateSpooler, AnUnknownDestinationGivesLpsOwnMessageInEnglish) {
  const auto said =
      run_tool({"sh", "-c", "LC_ALL=C lp -d NoSuch < /dev/null 2>&1 >/dev/null"}).output;
  std::string want(said);
  while (!want.empty() && std::isspace(static_cast<unsigned char>(want.back()))) want.pop_back();
  ASSERT_FALSE(want.empty());
  Job job;
  job.printer = "NoSuch";
  const std::vector<std::uint8_t> document = {'%', 'P', 'D', 'F'};
  auto got = folvex_print::spool::submit(document, job);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), want);
  folvex_print_test::ScopedEnv lang("LANG", "de_DE.UTF-8");
  folvex_print_test::ScopedEnv all("LC_ALL", "de_DE.UTF-8");
  got = folvex_print::spool::submit(document, job);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), want);
}

// The print-color-mode the scheduler keeps for a job, as ipptool asks it for the job's attributes.
std::string spooled_colour_mode(const std::string& queue, const std::string& request,
                                const fs::path& dir) {
  const fs::path test = dir / "get-job.test";
  std::ofstream(test) << "{ OPERATION Get-Job-Attributes\n"
                         "  GROUP operation-attributes-tag\n"
                         "  ATTR charset attributes-charset utf-8\n"
                         "  ATTR naturalLanguage attributes-natural-language en\n"
                         "  ATTR uri printer-uri $uri\n"
                         "  ATTR integer job-id $job\n"
                         "  ATTR name requesting-user-name root\n"
                         "  ATTR keyword requested-attributes all\n"
                         "  STATUS successful-ok\n}\n";
  // The scheduler listens on a socket: its path is the URI's host, percent-encoded.
  std::string host;
  for (char c : spooler->server) host += c == '/' ? std::string("%2F") : std::string(1, c);
  const auto answer =
      run_tool({"ipptool", "-tv", "-d", "job=" + request.substr(request.rfind('-') + 1),
                "ipp://" + host + "/printers/" + queue, test.string()});
  std::smatch m;
  if (std::regex_search(answer.output, m, std::regex("print-color-mode \\(keyword\\) = ([a-z]+)")))
    return m[1];
  return "none in: " + answer.output;
}

TEST_F(PrivateSpooler, ARawQueueKeepsTheColourModeTheJobAsked) {
  if (!folvex_testing::require_tool("ipptool")) return;
  // A queue without a driver, held so that its jobs stay to be looked at; its own default is
  // monochrome, which a colour job must not inherit.
  ASSERT_EQ(run_tool({"lpadmin", "-p", "Raw", "-E", "-v", "file:///dev/null"}).exit_code, 0);
  ASSERT_EQ(run_tool({"cupsdisable", "Raw"}).exit_code, 0);
  const std::vector<std::uint8_t> document = two_up_letter();
  for (const bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "grayscale" : "colour");
    Job job;
    job.title = unique_title();
    job.printer = "Raw";
    job.monochrome = grey;
    const auto answer = folvex_print::spool::submit(document, job);
    ASSERT_TRUE(answer) << answer.error().message();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(*answer, m, std::regex("request id is (Raw-[0-9]+)"))) << *answer;
    EXPECT_EQ(spooled_colour_mode("Raw", m[1], dir_.path()), grey ? "monochrome" : "color");
  }
  run_tool({"cancel", "-a", "Raw"});
  EXPECT_EQ(run_tool({"lpadmin", "-x", "Raw"}).exit_code, 0);
}

}  // namespace spooler_test

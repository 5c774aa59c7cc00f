// The filter grammar and matching, the line format, the pending lines and the file's cap.
#include "folvex/app/logging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "folvex/platform/thread_name.h"
#include "test_folder.h"

namespace lg = folvex::logging;
using folvex_app_testing::read_all;
using lg::Level;

namespace {

// Reads a stream from its start through the same handle that wrote it. The flush and rewind are
// needed because C requires a repositioning between writing and reading. The position ends up at
// the end of the file again.
std::string read_stream(std::FILE *file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
    text.append(buffer, n);
  return text;
}

// A logger whose standard-error lines go to a temporary file.
struct Captured {
  explicit Captured(std::string_view filter) : logger(lg::parse_filter(filter)) {
    // Member initialisers run before this body, so `echo` is already open here.
    logger.set_echo_for_tests(echo);
  }
  ~Captured() { std::fclose(echo); }
  std::FILE *echo = std::tmpfile();
  lg::AppLogger logger;
};

} // namespace

TEST(LogFilter, GrammarAndMatchingTable) {
  struct Case {
    std::string_view filter;
    Level level;
    std::string_view target;
    bool enabled;
  };
  // A plain target covers itself and its "::" children, so folvex_ui matches folvex_ui::i18n but
  // not folvex_uix; a star matches any name with that beginning. When a target is named twice, the
  // later level holds. A bare word that is no level, such as "chatty", turns that target up to
  // trace. Entries with an unknown level or an empty target are dropped, and blanks, empty entries
  // and letter case are tolerated.
  const Case cases[] = {
      {"debug", Level::Debug, "anything", true},
      {"debug", Level::Trace, "anything", false},
      {"folvex_ui=trace,info", Level::Trace, "folvex_ui", true},
      {"folvex_ui=trace,info", Level::Trace, "folvex_ui::i18n", true},
      {"folvex_ui=trace,info", Level::Trace, "folvex_uix", false},
      {"folvex_ui=trace,info", Level::Info, "folvex_uix", true},
      {"folvex_ui=trace,info", Level::Debug, "other", false},
      {"folvex*=info,folvex_ui::control=off", Level::Error, "folvex_ui::control", false},
      {"folvex*=info,folvex_ui::control=off", Level::Info, "folvex_ui", true},
      {"folvex*=info,folvex_ui::control=off", Level::Info, "folvexish", true},
      {"a=info,a=trace", Level::Trace, "a", true},
      {"a=trace,a=info", Level::Trace, "a", false},
      {"chatty", Level::Trace, "chatty", true},
      {"chatty", Level::Warn, "other", false},
      {"chatty", Level::Error, "other", true},
      {"x=loud", Level::Trace, "x", false},
      {"x=loud", Level::Error, "x", true},
      {"=info", Level::Info, "", false},
      {" , warn ,, b = DEBUG ", Level::Debug, "b::c", true},
      {" , warn ,, b = DEBUG ", Level::Info, "bc", false},
      {"warn,folvex*=info", Level::Info, "folvex", true},
      {"warn,folvex*=info", Level::Info, "engine", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.filter << " / " << c.target);
    EXPECT_EQ(lg::parse_filter(c.filter).enabled(c.level, c.target), c.enabled);
  }
  EXPECT_EQ(lg::parse_filter("x=loud").directives.size(), 0u);
  EXPECT_EQ(lg::parse_filter("=info").directives.size(), 0u);
  // Without a bare level in the filter, other targets are held to errors.
  EXPECT_EQ(lg::parse_filter("chatty").default_level, lg::LevelFilter::Error);
  // The maximum is the most talkative level among the default and the directives: Info from
  // "warn,folvex*=info", Trace from "error,a=trace".
  EXPECT_EQ(lg::parse_filter("warn,folvex*=info").max_level(), lg::LevelFilter::Info);
  EXPECT_EQ(lg::parse_filter("error,a=trace").max_level(), lg::LevelFilter::Trace);
}

TEST(LogFilter, EnvironmentValueUsedWhenUsable) {
  // An unset, blank or non-UTF-8 value gives the built-in filter, and a usable one is trimmed.
  EXPECT_EQ(lg::filter_from_environment(nullptr), "warn,folvex*=info");
  EXPECT_EQ(lg::filter_from_environment("  \t"), "warn,folvex*=info");
  EXPECT_EQ(lg::filter_from_environment("debug\xFF"), "warn,folvex*=info");
  EXPECT_EQ(lg::filter_from_environment(" debug "), "debug");
}

TEST(LogLine, Format) {
  using namespace std::chrono;
  // The extra 999 microseconds show that the time is cut, not rounded: the line must say .678, not
  // .679.
  auto when = sys_days{2025y / 1 / 2} + 3h + 4min + 5s + 678ms + 999us;
  EXPECT_EQ(lg::format_line(when, Level::Info, "main", "folvex", "hello\n"),
            "2025-01-02T03:04:05.678Z INFO  [main] folvex: hello\n");
  // A newline is added only when the message does not end in one, so both of these stay and no
  // third appears.
  EXPECT_EQ(lg::format_line(when, Level::Error, "?", "t", "two\n\n"),
            "2025-01-02T03:04:05.678Z ERROR [?] t: two\n\n");
  // Times before 1970 are shown as the epoch itself.
  EXPECT_EQ(lg::format_line(system_clock::time_point(-5s), Level::Trace, "w", "t", "m"),
            "1970-01-01T00:00:00.000Z TRACE [w] t: m\n");
  EXPECT_EQ(lg::format_line(sys_days{2024y / 2 / 29} + 23h + 59min + 59s, Level::Warn, "w", "t", ""),
            "2024-02-29T23:59:59.000Z WARN  [w] t: \n");
}

TEST(Logger, LinesShowThreadNamesAndGoToStandardError) {
  Captured c("info");
  c.logger.log(Level::Info, "folvex", "from main");
  c.logger.log(Level::Debug, "folvex", "refused");
  // Each thread is joined before the next starts, which fixes the order of the lines compared
  // below. A thread without a name is shown as "?".
  std::thread([&] { c.logger.log(Level::Warn, "x", "unnamed"); }).join();
  std::thread([&] {
    folvex_platform::thread_name::set("folvex-desktop-theme");
    c.logger.log(Level::Warn, "x", "named");
  }).join();
  std::string text = read_stream(c.echo);
  // The second group captures the thread name; the first allows only the levels expected here,
  // padded to five characters.
  std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (INFO |WARN ) \[([^\]]+)\] (folvex|x): .*)");
  std::vector<std::string> threads;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    threads.push_back(m[2]);
  }
  EXPECT_EQ(threads, (std::vector<std::string>{"main", "?", "folvex-desktop-theme"}));
  EXPECT_EQ(text.find("refused"), std::string::npos);
  // With no file set, accepted lines are also held in memory for a later one. The refused debug
  // line is not among them.
  c.logger.with_sink([](lg::Sink &sink) { EXPECT_EQ(sink.pending().size(), 3u); });
}

TEST(Logger, EarlyLinesBeyond512AreCountedThenReported) {
  Captured c("info");
  for (int i = 1; i <= 513; ++i)
    c.logger.log(Level::Info, "folvex", "early " + std::to_string(i));
  std::FILE *file = std::tmpfile();
  c.logger.with_sink([&](lg::Sink &sink) {
    EXPECT_EQ(sink.dropped(), 1u);
    // Setting the file writes out the held lines, then the notice about dropped ones, and resets
    // the count.
    sink.set_file(file);
    EXPECT_EQ(sink.dropped(), 0u);
  });
  c.logger.log(Level::Info, "folvex", "after");
  std::string text = read_stream(file);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  // 512 held lines, one notice and the line logged afterwards make 514.
  ASSERT_EQ(lines.size(), 514u);
  EXPECT_TRUE(lines[0].ends_with("folvex: early 1"));
  EXPECT_TRUE(lines[511].ends_with("folvex: early 512"));
  EXPECT_EQ(lines[512], "1 earlier log lines were dropped before the log file was opened");
  EXPECT_TRUE(lines[513].ends_with("folvex: after"));
  // All 513 still reached standard error.
  EXPECT_NE(read_stream(c.echo).find("early 513"), std::string::npos);
}

TEST(Logger, LineCrossingTheCapIsReplacedByTheNotice) {
  Captured c("info");
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  auto folder = std::filesystem::temp_directory_path() / ("folvex-cap-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::FILE *file = std::fopen((folder / "log").c_str(), "w");
  c.logger.with_sink([&](lg::Sink &sink) { sink.set_file(file); });
  std::string big(1 << 20, 'x');
  for (int i = 0; i < 16; ++i) // 16 lines of 1 MiB plus their prefixes cross the cap once
    c.logger.with_sink([&](lg::Sink &sink) { sink.append(big + "\n"); });
  c.logger.log(Level::Info, "folvex", "next");
  // The file is read by its path while the sink still has it open, so this also needs the sink to
  // have flushed its writes.
  std::string text = read_all(folder / "log");
  const std::string notice = "log file reached 16777216 bytes; later records go to standard error only\n";
  ASSERT_TRUE(text.ends_with(notice));
  // Each line is 1048577 bytes with its newline. Fifteen make 15728655, and a sixteenth would make
  // 16777232, past the cap of 16777216. That line is left out whole and the notice takes its
  // place.
  EXPECT_EQ(text.size(), 15 * ((1 << 20) + 1) + notice.size());
  EXPECT_EQ(text.find("next"), std::string::npos);
  EXPECT_NE(read_stream(c.echo).find("next"), std::string::npos);
  // A full sink keeps its file, unlike one whose file failed, and the later line reaches only
  // standard error.
  c.logger.with_sink([](lg::Sink &sink) {
    EXPECT_TRUE(sink.full());
    EXPECT_TRUE(sink.has_file());
  });
  std::filesystem::remove_all(folder);
}

TEST(Logger, FailingFileIsClosedAndLinesStillReachStandardError) {
  Captured c("info");
  // /dev/full opens normally and fails writes with "no space left", so the failure comes while
  // logging and not when the file is opened.
  std::FILE *full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  c.logger.with_sink([&](lg::Sink &sink) { sink.set_file(full); });
  c.logger.log(Level::Info, "folvex", "one");
  c.logger.log(Level::Info, "folvex", "two");
  c.logger.with_sink([](lg::Sink &sink) {
    EXPECT_FALSE(sink.has_file());
    EXPECT_EQ(sink.pending().size(), 1u); // back to memory after the failure
  });
  std::string text = read_stream(c.echo);
  // Both lines must be echoed, including the one whose write to the file failed.
  EXPECT_NE(text.find("folvex: one"), std::string::npos);
  EXPECT_NE(text.find("folvex: two"), std::string::npos);
}

// Portal addresses, filter globs, the scripted backend with its log, and the backend choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "folvex/platform/file_dialog.h"
#include "folvex/platform/json.h"
#include "folvex/platform/percent.h"
#include "folvex/testing/testing.h"

namespace {

namespace fd = folvex_platform::file_dialog;
namespace json = folvex_platform::json;

// Runs the helpers on fixed inputs and the dialog backends through show(), with no display or
// working desktop bus needed. Environment variables steer the backends, so EnvScope sets one for a
// block and puts the former state back afterwards. For the child programs, fake_program places a
// shell script in a folder at the head of PATH, and recorded_args reads back what that script was
// given. The outcomes kept apart are chosen paths, an empty list for a cancel, and an error whose
// kind tells a missing backend from a failed one.
TEST(FileDialog, FileAddressesDecodeOnlyLocalFiles) {
  struct Case {
    std::string_view uri;
    // No value marks an address that has to be refused.
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///home/u/a%20b.pdf", "/home/u/a b.pdf"},
      {"file://localhost/home/u/x.pdf", "/home/u/x.pdf"},
      {"FILE://LocalHost/x", "/x"},
      {"file:///caf%C3%A9", "/caf\xC3\xA9"},
      {"file:///raw%E9", "/raw\xE9"},  // bytes that are not UTF-8 stay the file's own
      {"file:///a%00b", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%zzb", std::nullopt},
      {"file://server/share/x.pdf", std::nullopt},
      {"file://localhost.evil/x", std::nullopt},
      {"http://host/x.pdf", std::nullopt},
      {"sftp:///x.pdf", std::nullopt},
      {"file:relative", std::nullopt},
      {"file:///a?b", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const auto got = fd::path_from_file_uri(c.uri);
    if (c.path) {
      ASSERT_TRUE(got) << got.error();
      // Compared as native bytes, so the lone byte E9 of "/raw%E9" must come through without any
      // conversion to UTF-8.
      EXPECT_EQ(got->native(), *c.path);
    } else {
      EXPECT_FALSE(got);
    }
  }
}

TEST(FileDialog, EscapesNeedTwoHexDigitsBeforeTheEnd) {
  struct Case {
    std::string_view text;
    // May lie at or past the end: "%20" is asked at 3, its length, and at 9, and both must give no
    // byte.
    std::size_t at;
    std::optional<char> byte;
  };
  // For "a%2F" at 1 the digits 2 and F make 0x2F, a slash. "%00" gives a byte that happens to be
  // zero, not an absent one, so refusing NUL in a path is a separate rule, checked in the address
  // table above.
  const Case cases[] = {
      {"%20", 0, ' '},     {"a%2F", 1, '/'},   {"%e9", 0, '\xE9'}, {"%00", 0, '\0'},
      {"%2", 0, std::nullopt},  {"%", 0, std::nullopt},  {"%g0", 0, std::nullopt},
      {"%0g", 0, std::nullopt}, {"a20", 0, std::nullopt}, {"%20", 3, std::nullopt},
      {"%20", 9, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(folvex_platform::percent::escape_at(c.text, c.at), c.byte);
  }
}

TEST(FileDialog, FiltersMatchExtensionsInAnyCase) {
  EXPECT_EQ(fd::any_case_glob("pdf"), "*.[pP][dD][fF]");
  // A digit has no other case and stands without brackets.
  EXPECT_EQ(fd::any_case_glob("J2K"), "*.[jJ]2[kK]");
  // A bare star would match any run of characters; inside brackets it matches just a star.
  EXPECT_EQ(fd::any_case_glob("a*b"), "*.[aA][*][bB]");
}

// Scopes nest: the last one made is undone first, so each finds the value it replaced.
struct EnvScope {
  EnvScope(const char* name, const std::string& value) : name_(name) {
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // A variable that was not set before is removed, not left behind as an empty string.
  ~EnvScope() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  // Just the pointer is kept, so the name must outlive the scope; the callers here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(FileDialog, TheScriptAnswersLineByLineAndLogsEachDialog) {
  folvex_testing::TempDir dir;
  const auto script = dir / "answers.txt";
  const auto log = dir / "dialogs.jsonl";
  // Tabs part the paths of one answer, so the space in "/a b/x.pdf" belongs to the path.
  folvex_testing::write_file(script, "/tmp/one.pdf\ncancel\n/a b/x.pdf\t/c.pdf\t/d.png\n/first\t/second\n");
  EnvScope forced("FOLVEX_FILE_DIALOG", "script:" + script.string());
  EnvScope logged("FOLVEX_FILE_DIALOG_LOG", log.string());
  // Made once the variables are set, and kept for all the dialogs below, since each show() must go
  // on from the script line after the last one used.
  const auto backend = fd::system_backend();
  const fd::Dialog open{fd::Kind::OpenFile, "Pick", {{"PDF", {"pdf"}}}, std::nullopt};
  const fd::Dialog several{fd::Kind::OpenFiles, std::nullopt, {}, std::nullopt};
  const fd::Dialog save{fd::Kind::SaveFile, std::nullopt, {{"CSV", {"csv"}}}, "report.csv"};
  using Paths = std::vector<std::filesystem::path>;
  EXPECT_EQ(backend->show(open).value(), Paths{"/tmp/one.pdf"});
  EXPECT_EQ(backend->show(open).value(), Paths{});
  EXPECT_EQ(backend->show(several).value(), (Paths{"/a b/x.pdf", "/c.pdf", "/d.png"}));
  EXPECT_EQ(backend->show(save).value(), Paths{"/first"});  // one path for a single choice
  EXPECT_EQ(backend->show(open).value(), Paths{});            // the end of the script cancels
  // ... and uses up no line: an answer added afterwards goes to the next dialog.
  {
    // The script already ends with a newline, so the appended text is a line of its own. The block
    // closes the stream, which flushes it before the next dialog reads the script.
    std::ofstream more(script, std::ios::app);
    more << "/later.pdf\n";
  }
  EXPECT_EQ(backend->show(open).value(), Paths{"/later.pdf"});
  EXPECT_EQ(backend->show(open).value(), Paths{});

  std::ifstream in(log);
  std::vector<json::Value> lines;
  for (std::string line; std::getline(in, line);) {
    auto v = json::parse(line, 16);
    ASSERT_TRUE(v) << line;
    lines.push_back(*v);
  }
  // One record for each show() above, including those that met the end of the script. The indexes
  // below follow the order of the calls: 0 is the first open, 2 is several, 3 is save.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(*lines[0].find("kind")->string(), "open_file");
  EXPECT_EQ(*lines[0].find("title")->string(), "Pick");
  const auto& filter = lines[0].find("filters")->array()->at(0);
  EXPECT_EQ(*filter.find("name")->string(), "PDF");
  EXPECT_EQ(*filter.find("extensions")->array()->at(0).string(), "pdf");
  // An option not given is logged as a null under its key, not left out.
  EXPECT_TRUE(lines[0].find("default_name")->is_null());
  EXPECT_EQ(*lines[2].find("kind")->string(), "open_files");
  EXPECT_TRUE(lines[2].find("title")->is_null());
  EXPECT_EQ(*lines[3].find("kind")->string(), "save_file");
  EXPECT_EQ(*lines[3].find("default_name")->string(), "report.csv");
}

TEST(FileDialog, AForcedChoiceThatIsMissingOrUnknownHasNoBackend) {
  {
    EnvScope forced("FOLVEX_FILE_DIALOG", "telepathy");
    // system_backend() has to return an object even for an unknown name, as the error is expected
    // from show().
    const auto answer = fd::system_backend()->show({});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, fd::DialogError::Kind::NoBackend);
  }
  folvex_testing::TempDir empty;
  // PATH holds one empty folder until the test ends, so neither program can be found, in the loop
  // or in the last case.
  EnvScope path("PATH", empty.path().string());
  for (const char* name : {"zenity", "kdialog"}) {
    SCOPED_TRACE(name);
    EnvScope forced("FOLVEX_FILE_DIALOG", name);
    const auto answer = fd::system_backend()->show({});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, fd::DialogError::Kind::NoBackend);
  }
  // Nothing at all: no bus, no programs.
  EnvScope bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (empty / "no-bus").string());
  ::unsetenv("FOLVEX_FILE_DIALOG");
  const auto answer = fd::system_backend()->show({});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, fd::DialogError::Kind::NoBackend);
}

// A stand-in for zenity or kdialog on PATH: it keeps its arguments one per NUL-ended record,
// prints FAKE_ANSWER and ends with FAKE_EXIT, so the arguments can be read back exactly.
std::filesystem::path fake_program(const std::filesystem::path& dir, const std::string& name) {
  const auto program = dir / name;
  folvex_testing::write_file(program,
                             "#!/bin/sh\n"
                             "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$FAKE_ARGS\"\n"
                             "printf '%s' \"$FAKE_ANSWER\"\n"
                             "exit \"$FAKE_EXIT\"\n");
  // Without the execute bit the script could not be started as a program.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  return program;
}

// Splitting at NUL brings arguments with spaces or newlines back whole, and an empty argument back
// as an empty string.
std::vector<std::string> recorded_args(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

// Titles and default names go to the child program as arguments of their own, never through
// a shell: text that a shell would run stays text.
TEST(FileDialog, ChildProgramsTakeTitlesVerbatimAndAnswerOrCancel) {
  struct Case {
    const char* program;
    std::shared_ptr<fd::Backend> (*backend)();
    // The consecutive arguments that carry the title: zenity takes one joined by "=", kdialog
    // takes two.
    std::vector<std::string> title_args;
  };
  const std::string title = "\"; touch x; $(touch y)";
  const std::vector<Case> cases = {
      {"zenity", fd::zenity_backend, {"--title=" + title}},
      {"kdialog", fd::kdialog_backend, {"--title", title}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    folvex_testing::TempDir bin;
    folvex_testing::TempDir work;
    fake_program(bin.path(), c.program);
    EnvScope path("PATH", bin.path().string() + ":/usr/bin:/bin");
    EnvScope args("FAKE_ARGS", (work / "args").string());
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(work.path());  // where a shell would have made the files
    // Declared after the temporary folders and therefore destroyed before them, so the process has
    // left the work folder by the time it is removed, even when an ASSERT returns early.
    struct Back {
      std::filesystem::path to;
      ~Back() { std::filesystem::current_path(to); }
    } back{old};

    {
      EnvScope answer("FAKE_ANSWER", "");
      EnvScope exit_code("FAKE_EXIT", "1");
      const auto got = c.backend()->show({fd::Kind::SaveFile, title, {}, std::string("`touch z`.pdf")});
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_TRUE(got->empty()) << "exit 1 is a cancel";
      const auto argv = recorded_args(work / "args");
      // Searches for a consecutive run, so for kdialog the title must directly follow "--title".
      const auto at = std::search(argv.begin(), argv.end(), c.title_args.begin(), c.title_args.end());
      EXPECT_NE(at, argv.end()) << "the title did not arrive as one argument";
      // A part of an argument is enough: the name must arrive unchanged, whatever option or folder
      // stands before it.
      EXPECT_NE(std::find_if(argv.begin(), argv.end(),
                             [](const std::string& a) { return a.find("`touch z`.pdf") != std::string::npos; }),
                argv.end());
    }
    // x and y come from the title, z from the default name.
    for (const char* name : {"x", "y", "z"}) EXPECT_FALSE(std::filesystem::exists(work / name)) << name;

    {
      const auto chosen = work / "Chosen File.pdf";
      // The newline ends the output and must not become part of the path, while the space inside
      // the name must stay.
      EnvScope answer("FAKE_ANSWER", chosen.string() + "\n");
      EnvScope exit_code("FAKE_EXIT", "0");
      const auto got = c.backend()->show({fd::Kind::OpenFile, std::string("Pick"), {{"PDF", {"pdf"}}}, std::nullopt});
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(*got, std::vector<std::filesystem::path>{chosen});
    }
    {
      EnvScope answer("FAKE_ANSWER", "");
      // The output is empty as in the cancel case, so the exit code alone makes this an error.
      EnvScope exit_code("FAKE_EXIT", "7");
      const auto got = c.backend()->show({fd::Kind::Folder, std::nullopt, {}, std::nullopt});
      ASSERT_FALSE(got) << "a crashed dialog is not a cancel";
      EXPECT_EQ(got.error().kind, fd::DialogError::Kind::Failed);
    }
  }
}

}  // namespace

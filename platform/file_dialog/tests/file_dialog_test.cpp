// Portal addresses, filter globs, the scripted backend with its log, and the backend choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "folvex/platform/file_dialog.h"
#include "folvex/platform/json.h"
#include "folvex/platform/percent.h"
#include "folvex/testing/testing.h"

namespace {

namespace fd = folvex_platform::file_dialog;
namespace json = folvex_platform::json;

TEST(FileDialog, FileAddressesDecodeOnlyLocalFiles) {
  struct Case {
    std::string_view uri;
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
      EXPECT_EQ(got->native(), *c.path);
    } else {
      EXPECT_FALSE(got);
    }
  }
}

TEST(FileDialog, EscapesNeedTwoHexDigitsBeforeTheEnd) {
  struct Case {
    std::string_view text;
    std::size_t at;
    std::optional<char> byte;
  };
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
  EXPECT_EQ(fd::any_case_glob("J2K"), "*.[jJ]2[kK]");
  EXPECT_EQ(fd::any_case_glob("a*b"), "*.[aA][*][bB]");
}

struct EnvScope {
  EnvScope(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvScope() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

TEST(FileDialog, TheScriptAnswersLineByLineAndLogsEachDialog) {
  folvex_testing::TempDir dir;
  const auto script = dir / "answers.txt";
  const auto log = dir / "dialogs.jsonl";
  folvex_testing::write_file(script, "/tmp/one.pdf\ncancel\n/a b/x.pdf\t/c.pdf\t/d.png\n/first\t/second\n");
  EnvScope forced("FOLVEX_FILE_DIALOG", "script:" + script.string());
  EnvScope logged("FOLVEX_FILE_DIALOG_LOG", log.string());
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

  std::ifstream in(log);
  std::vector<json::Value> lines;
  for (std::string line; std::getline(in, line);) {
    auto v = json::parse(line, 16);
    ASSERT_TRUE(v) << line;
    lines.push_back(*v);
  }
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(*lines[0].find("kind")->string(), "open_file");
  EXPECT_EQ(*lines[0].find("title")->string(), "Pick");
  const auto& filter = lines[0].find("filters")->array()->at(0);
  EXPECT_EQ(*filter.find("name")->string(), "PDF");
  EXPECT_EQ(*filter.find("extensions")->array()->at(0).string(), "pdf");
  EXPECT_TRUE(lines[0].find("default_name")->is_null());
  EXPECT_EQ(*lines[2].find("kind")->string(), "open_files");
  EXPECT_TRUE(lines[2].find("title")->is_null());
  EXPECT_EQ(*lines[3].find("kind")->string(), "save_file");
  EXPECT_EQ(*lines[3].find("default_name")->string(), "report.csv");
}

TEST(FileDialog, AForcedChoiceThatIsMissingOrUnknownHasNoBackend) {
  {
    EnvScope forced("FOLVEX_FILE_DIALOG", "telepathy");
    const auto answer = fd::system_backend()->show({});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind, fd::DialogError::Kind::NoBackend);
  }
  folvex_testing::TempDir empty;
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

}  // namespace

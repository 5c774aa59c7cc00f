// The command line, file addresses and the renderer choice.
#include "folvex/app/launch.h"

#include <gtest/gtest.h>

using folvex::Launch;

namespace {

// Reads arguments that should give a Launch. Any other result is recorded as a failure and an
// empty Launch is returned, so the remaining checks still run where std::get alone would throw.
Launch read(std::vector<std::string> args) {
  auto result = folvex::read_command_line(args);
  EXPECT_TRUE(std::holds_alternative<Launch>(result));
  return std::holds_alternative<Launch>(result) ? std::get<Launch>(result) : Launch{};
}

using Options = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST(CommandLine, OptionsFlagsAndFilesInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
    Options options;
    std::optional<std::string> control;
    bool create_images = false;
  };
  // An option takes the next argument as its value whatever it looks like, so "--theme --version"
  // sets a theme and shows no version. Pairs of dashes are stripped from the name: four leave
  // "theme", three leave "-theme". An option at the end gets an empty value, but a "--control" at
  // the end clears the path given earlier. Of two control paths the later one holds.
  const Case cases[] = {
      {{}, {}, {}, std::nullopt},
      {{"--theme", "--version"}, {}, {{"theme", "--version"}}, std::nullopt},
      {{"----theme", "dark"}, {}, {{"theme", "dark"}}, std::nullopt},
      {{"---theme", "dark"}, {}, {{"-theme", "dark"}}, std::nullopt},
      {{"a.pdf", "--zoom"}, {"a.pdf"}, {{"zoom", ""}}, std::nullopt},
      {{"--control", "/tmp/c.json", "b.pdf", "--control"}, {"b.pdf"}, {}, std::nullopt},
      {{"--control", "--theme"}, {}, {}, std::string("--theme")},
      {{"--control", "/a", "--control", "/b"}, {}, {}, std::string("/b")},
      {{"--new-window", "--create-images", "x.png"}, {"x.png"}, {}, std::nullopt, true},
      // Flags match exactly: a longer spelling is an option.
      {{"--versions", "1"}, {}, {{"versions", "1"}}, std::nullopt},
      {{"-v", "--"}, {"-v"}, {{"", ""}}, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Launch launch = read(c.args);
    EXPECT_EQ(launch.files, c.files);
    EXPECT_EQ(launch.options, c.options);
    EXPECT_EQ(launch.control, c.control);
    EXPECT_EQ(launch.create_images, c.create_images);
  }
}

TEST(CommandLine, VersionEndsReadingWhereverItStands) {
  // The file before the flag and the unfinished "--control" after it make no difference: the
  // result is ShowVersion, not a Launch.
  EXPECT_TRUE(std::holds_alternative<folvex::ShowVersion>(
      folvex::read_command_line({"a.pdf", "--version", "--control"})));
  EXPECT_EQ(folvex::version_line, "folvex 0.6.0\n");
}

TEST(FileAddress, DecodedOnlyWhenLocalAndUtf8) {
  // Only an empty host or "localhost" counts as local. A broken escape stays as written while the
  // rest is decoded, so "%zz" survives. If the decoded bytes are not UTF-8, as with %FF or the
  // overlong slash %C0%AF, the whole address comes back untouched, prefix included.
  const std::pair<std::string, std::string> cases[] = {
      {"file:///docs/a%20b.pdf", "/docs/a b.pdf"},
      {"file://localhost/docs/a%20b.pdf", "/docs/a b.pdf"},
      {"file://server/docs/a.pdf", "file://server/docs/a.pdf"},
      {"file://", "file://"},
      {"file://localhost", "file://localhost"},
      {"file:///a%zz%4", "/a%zz%4"},
      {"file:///a%", "/a%"},
      {"file:///a%2", "/a%2"},
      {"file:///%E6%97%A5%e6%9c%ac.pdf", "/\xE6\x97\xA5\xE6\x9C\xAC.pdf"},
      {"file:///bad%FF.pdf", "file:///bad%FF.pdf"},
      {"file:///ov%C0%AFer", "file:///ov%C0%AFer"},
      // A NUL would name a shorter path than the one given.
      {"file:///secret.pdf%00.txt", "file:///secret.pdf%00.txt"},
  };
  for (const auto &[address, path] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(folvex::decode_file_address(address), path);
    // The command line has to apply the same decoding to its file arguments.
    EXPECT_EQ(read({address}).files, std::vector<std::string>{path});
  }
  // Only the lower-case prefix is an address.
  EXPECT_EQ(read({"FILE:///a%20b"}).files, std::vector<std::string>{"FILE:///a%20b"});
}

TEST(FileArguments, MadeAbsoluteWithoutResolvingAndAsText) {
  std::vector<std::string> files = {"a.pdf", "/abs/b.pdf", "", "../c.pdf", "file://host/x",
                                    "bad\xFF.pdf"};
  folvex::make_files_absolute(files, "/home/u");
  // ".." is kept, because removing it by text could name another file when a folder on the way is
  // a link. The empty name stays empty, since joining it would name the folder itself. An address
  // still present here is treated like any relative name.
  EXPECT_EQ(files, (std::vector<std::string>{"/home/u/a.pdf", "/abs/b.pdf", "", "/home/u/../c.pdf",
                                             "/home/u/file://host/x", "/home/u/bad\xEF\xBF\xBD.pdf"}));
}

TEST(Renderer, ChoiceFromTheVariable) {
  using folvex::RendererChoice;
  // Blanks and letter case do not matter, so "  OpenGL " selects OpenGL. Unknown names and values
  // that are not UTF-8 fall back to Auto: "gl\xFF" is not repaired into "gl".
  const std::pair<const char *, RendererChoice> cases[] = {
      {nullptr, RendererChoice::Auto},     {"", RendererChoice::Auto},
      {"  OpenGL ", RendererChoice::OpenGl}, {"gl", RendererChoice::OpenGl},
      {"OPENGL3", RendererChoice::OpenGl}, {"Vulkan", RendererChoice::Gpu},
      {"metal", RendererChoice::Auto},     {"gl\xFF", RendererChoice::Auto},
  };
  for (const auto &[value, choice] : cases) {
    SCOPED_TRACE(value ? value : "(unset)");
    EXPECT_EQ(folvex::renderer_choice(value), choice);
  }
}

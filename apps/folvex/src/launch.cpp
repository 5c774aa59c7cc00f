/*
 * Turns the raw command line and the renderer setting into the values that start the application.
 * Arguments are read from left to right, with file addresses decoded to plain paths on the way;
 * making the paths absolute is a separate step that the caller runs afterwards.
 */
#include "folvex/app/launch.h"

#include <filesystem>

#include "folvex/platform/percent.h"

#include "text_io.h"
#include "utf8.h"

namespace folvex {

std::variant<Launch, ShowVersion> read_command_line(const std::vector<std::string> &args) {
  Launch launch;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    bool has_next = i + 1 < args.size();
    if (arg == "--version")
      return ShowVersion{};
    if (arg == "--control") {
      // As the last argument, --control has no value and leaves the control path unset, even if an
      // earlier one had set it.
      launch.control = has_next ? std::optional<std::string>(args[++i]) : std::nullopt;
    } else if (arg == "--new-window") {
      // Every launch runs its own window.
    } else if (arg == "--create-images") {
      launch.create_images = true;
    } else if (arg.starts_with("--")) {
      std::string_view key = arg;
      while (key.starts_with("--"))
        key.remove_prefix(2);
      // Any other option takes the next argument as its value, even one that itself starts with
      // dashes: "--a --b" gives key "a" with value "--b".
      launch.options.emplace_back(std::string(key), has_next ? args[++i] : std::string());
    } else if (arg.starts_with("file://")) {
      launch.files.push_back(decode_file_address(arg));
    } else {
      launch.files.push_back(arg);
    }
  }
  return launch;
}

std::string decode_file_address(std::string_view argument) {
  std::string_view rest = argument.substr(7);
  if (rest.starts_with("localhost"))
    rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/')
    return std::string(argument);
  std::string bytes;
  bytes.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A broken escape stays as written.
    if (const auto byte = folvex_platform::percent::escape_at(rest, i)) {
      bytes.push_back(*byte);
      // With the loop's own step this passes the percent sign and both hex digits.
      i += 2;
    } else {
      bytes.push_back(rest[i]);
    }
  }
  // A NUL would end the path early: the file opened would not be the one named.
  if (!utf8::valid(bytes) || bytes.find('\0') != std::string::npos)
    return std::string(argument);
  return bytes;
}

void make_files_absolute(std::vector<std::string> &files, std::string_view current_folder) {
  for (std::string &file : files) {
    if (file.empty())
      continue;
    std::filesystem::path path(file);
    if (path.is_relative())
      path = std::filesystem::path(current_folder) / path;
    file = utf8::lossy(path.string());
  }
}

RendererChoice renderer_choice(const char *value) {
  if (!value || !utf8::valid(value))
    return RendererChoice::Auto;
  std::string lower(text_io::trim(value));
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  if (lower == "gl" || lower == "opengl" || lower == "opengl3")
    return RendererChoice::OpenGl;
  if (lower == "vulkan")
    return RendererChoice::Gpu;
  return RendererChoice::Auto;
}

} // namespace folvex

#pragma once
// What start-up reads from the command line and the environment and hands to the creator.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace folvex {

constexpr std::string_view version_line = "folvex 0.6.0\n";

struct Launch {
  std::vector<std::string> files;                            // command-line order
  std::vector<std::pair<std::string, std::string>> options;  // "--key value", in order
  std::optional<std::string> control;                        // "--control path"
  bool create_images = false;
  bool unified_titlebar = false;  // the window keeps its normal title bar here
};

// "--version" was met: print the version and end.
struct ShowVersion {};

std::variant<Launch, ShowVersion> read_command_line(const std::vector<std::string> &args);

// A "file://" address decoded to its path; the argument unchanged when it has another host,
// nothing after the prefix, or decodes to bytes that are not UTF-8 or hold a NUL.
std::string decode_file_address(std::string_view argument);

// Each entry made absolute against `current_folder` (links left alone) and converted to UTF-8
// text with replacement characters; an empty entry stays as it was.
void make_files_absolute(std::vector<std::string> &files, std::string_view current_folder);

enum class RendererChoice { Auto, Gpu, OpenGl };

// From FOLVEX_RENDERER's value (none when unset).
RendererChoice renderer_choice(const char *value);

// Start-up's message when the modern-GPU renderer is forced in this build.
constexpr std::string_view gpu_missing_message =
    "the GPU renderer is not part of this build; unset FOLVEX_RENDERER or set it to gl";

} // namespace folvex

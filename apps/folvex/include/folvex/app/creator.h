#pragma once
// The application creator that the window shell runs once, when the window and its renderer
// exist, and the pieces of start-up it uses.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/app/apple_events.h"
#include "folvex/app/launch.h"
#include "folvex/platform/window.h"

namespace folvex {

// The desktop's "keep windows on quit" default: `program` run with its arguments, at most
// 500 ms (polled every 5 ms); "1", "yes", "YES" or "true" give true, anything else false.
bool read_quit_default(const std::string &program = "/usr/bin/defaults",
                       std::chrono::milliseconds limit = std::chrono::milliseconds{500});

// The control file's text: {"pid":…,"port":…,"token":"…"}.
std::string control_file_text(std::int64_t pid, std::uint16_t port, std::string_view token);

// Writes `text` to `path` through an exclusively created owner-only temporary sibling and one
// rename, so a reader finds the whole file or none.
std::expected<void, std::string> write_control_file(const std::filesystem::path &path,
                                                    std::string_view text);
// The temporary sibling's name for one attempt (test seam).
std::string control_temp_name(std::string_view file_name, std::uint64_t k0, std::uint64_t k1,
                              std::uint64_t attempt);
// Test seam: the write draws this key instead of a random one.
void set_control_key_for_tests(std::uint64_t k0, std::uint64_t k1);

// The error text the creator fails with when the control file cannot be used.
std::string control_failure(std::string_view path, std::string_view error);

// Shared between main and the creator on the main thread: the creator sets it first.
using CreatedFlag = std::shared_ptr<bool>;

struct CreatorSeams {
  std::string quit_default_program = "/usr/bin/defaults";
  bool fail_after_created_for_tests = false; // FOLVEX_TEST_CREATOR_FAIL=1
  std::string close_file_for_tests;          // FOLVEX_TEST_CLOSE_FILE: closes once it exists
  double autosave_seconds = 60;              // FOLVEX_TEST_AUTOSAVE_SECONDS: a shorter interval
  // FOLVEX_TEST_SPOOL_LIMIT_MS: a shorter time limit for every print spooler tool.
  std::optional<std::chrono::milliseconds> spool_limit;
};

folvex_platform::window::Creator app_creator(Launch launch, CreatedFlag created,
                                             apple_events::AppleEvents &events,
                                             std::filesystem::path store_folder,
                                             CreatorSeams seams = {});

// The window shell's options for this program.
folvex_platform::window::Options native_options(bool use_gpu,
                                                const std::filesystem::path &settings_folder);

} // namespace folvex

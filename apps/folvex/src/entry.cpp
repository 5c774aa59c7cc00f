#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "folvex/app/apple_events.h"
#include "folvex/app/creator.h"
#include "folvex/app/internal_error.h"
#include "folvex/app/launch.h"
#include "folvex/app/logging.h"
#include "folvex/app/main.h"
#include "folvex/app/settings_folder.h"
#include "folvex/engine/session.h"
#include "folvex/ui/app/portable.h"
#include "folvex/ui/optimize_ui/optimize_ui.h"
#include "folvex/ui/print_ui/print_ui.h"

namespace folvex {
namespace {

namespace window = folvex_platform::window;
constexpr std::string_view target = "folvex";

bool env_flag(const char *name) {
  const char *value = std::getenv(name);
  return value && std::string_view(value) == "1";
}

// Longer than any test waits for a first page; a hold nobody releases only delays the summary.
constexpr auto summary_hold_limit = std::chrono::seconds(300);

// Set once, before any file opens.
std::filesystem::path &summary_hold_file() {
  static std::filesystem::path path;
  return path;
}

// A test seam: the rest of each opening's summary (its comments among it), and an XFA form's
// opening steps (its layout and scripts), wait on their own thread until the file named by
// FOLVEX_TEST_HOLD_SUMMARY exists, so that a test can see what is drawn before they arrive.
void hold_summary(folvex_engine::OpenStep step) {
  if (step != folvex_engine::OpenStep::SummaryRest && step != folvex_engine::OpenStep::XfaLayout)
    return;
  const auto until = std::chrono::steady_clock::now() + summary_hold_limit;
  std::error_code ec;
  while (!std::filesystem::exists(summary_hold_file(), ec) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::filesystem::path &optimize_hold_file() {
  static std::filesystem::path path;
  return path;
}

// A test seam: each stage of an optimisation job waits, on the job's thread, until the file
// named by FOLVEX_TEST_HOLD_OPTIMIZE exists, so that a test can see the overlay of a job that
// would otherwise end before a frame is taken.
void hold_until(const std::filesystem::path &release) {
  const auto until = std::chrono::steady_clock::now() + summary_hold_limit;
  std::error_code ec;
  while (!std::filesystem::exists(release, ec) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void hold_optimize() { hold_until(optimize_hold_file()); }

std::filesystem::path &print_hold_file() {
  static std::filesystem::path path;
  return path;
}

// A test seam: each print copy waits, on its worker, until the file named by
// FOLVEX_TEST_HOLD_PRINT exists, so that a test can see the window while the copy is made.
void hold_print() { hold_until(print_hold_file()); }

std::optional<std::filesystem::path> settle_settings_folder() {
  const folvex_ui::portable::State &portable = folvex_ui::portable::current();
  if (portable.data_folder) {
    logging::info("folvex_ui::portable", fmt::format("portable mode: settings are kept in {}",
                                                     portable.data_folder->string()));
    return portable.data_folder;
  }
  auto folder = user_settings_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (folder)
    move_earlier_folder(*folder);
  return folder;
}

} // namespace

int main(const std::vector<std::string> &args) {
  logging::AppLogger *logger =
      logging::install(logging::filter_from_environment(std::getenv("FOLVEX_LOG")));
  install_internal_error_hook();

  auto read = read_command_line(args);
  if (std::holds_alternative<ShowVersion>(read)) {
    [[maybe_unused]] auto written = ::write(1, version_line.data(), version_line.size());
    return 0;
  }
  Launch launch = std::get<Launch>(std::move(read));

  std::optional<std::filesystem::path> settings = settle_settings_folder();
  if (settings && logger)
    if (auto opened = open_log_file(*logger, *settings); !opened)
      logging::warn(target, fmt::format("no log file: {}", opened.error()));

  std::error_code ec;
  make_files_absolute(launch.files, std::filesystem::current_path(ec).string());

  RendererChoice choice = renderer_choice(std::getenv("FOLVEX_RENDERER"));
  if (choice == RendererChoice::Gpu) {
    logging::error(target, gpu_missing_message);
    return 1;
  }
  apple_events::AppleEvents events = apple_events::AppleEvents::register_events();
  CreatedFlag created = std::make_shared<bool>(false);
  CreatorSeams seams;
  seams.fail_after_created_for_tests = env_flag("FOLVEX_TEST_CREATOR_FAIL");
  if (const char *close_file = std::getenv("FOLVEX_TEST_CLOSE_FILE"))
    seams.close_file_for_tests = close_file;
  if (const char *seconds = std::getenv("FOLVEX_TEST_AUTOSAVE_SECONDS")) {
    // A test seam: a positive number of seconds replaces the minute between autosaves.
    char *end = nullptr;
    const double value = std::strtod(seconds, &end);
    if (end != seconds && *end == '\0' && value > 0 && value <= 60)
      seams.autosave_seconds = value;
  }
  if (const char *limit = std::getenv("FOLVEX_TEST_SPOOL_LIMIT_MS")) {
    // A test seam: a positive number of milliseconds, at most a minute.
    char *end = nullptr;
    const long value = std::strtol(limit, &end, 10);
    if (end != limit && *end == '\0' && value > 0 && value <= 60000)
      seams.spool_limit = std::chrono::milliseconds(value);
  }
  std::filesystem::path store_folder = settings.value_or(std::filesystem::path());
  if (const char *hold = std::getenv("FOLVEX_TEST_HOLD_SUMMARY"); hold && *hold) {
    summary_hold_file() = hold;
    folvex_engine::set_open_hook_for_testing(&hold_summary);
  }
  if (const char *hold = std::getenv("FOLVEX_TEST_HOLD_OPTIMIZE"); hold && *hold) {
    optimize_hold_file() = hold;
    folvex_ui::optimize_ui::set_stage_hook_for_testing(&hold_optimize);
  }
  if (const char *hold = std::getenv("FOLVEX_TEST_HOLD_PRINT"); hold && *hold) {
    print_hold_file() = hold;
    folvex_ui::print_ui::set_copy_hook_for_testing(&hold_print);
  }

  // Only the modern-GPU renderer can fail to start before the application exists; this build
  // draws with OpenGL at once, and FOLVEX_TEST_GPU_START_FAIL stands in for that failure.
  window::Options options = native_options(choice != RendererChoice::OpenGl, store_folder);
  options.fail_gpu_start_for_tests =
      choice == RendererChoice::Auto && env_flag("FOLVEX_TEST_GPU_START_FAIL");
  auto result = window::run("Folvex", std::move(options),
                            app_creator(launch, created, events, store_folder, seams));
  if (!result && result.error().kind == window::WindowError::Kind::GpuStart &&
      choice == RendererChoice::Auto && !*created) {
    logging::error(target, fmt::format("the GPU renderer did not start ({}); starting with OpenGL "
                                       "instead. Set FOLVEX_RENDERER=gl to skip the GPU renderer",
                                       result.error().message()));
    result = window::run("Folvex", native_options(false, store_folder),
                         app_creator(launch, created, events, store_folder, seams));
  }
  if (const char *linger = std::getenv("FOLVEX_TEST_EXIT_DELAY_SECONDS")) {
    // A test seam: the application is gone but the automation channel's threads still answer,
    // so that a test can see what a client gets in that moment.
    const double seconds = std::strtod(linger, nullptr);
    if (seconds > 0 && seconds <= 30)
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
  if (!result) {
    std::string line = fmt::format("folvex: {}\n", result.error().message());
    [[maybe_unused]] auto written = ::write(2, line.data(), line.size());
    return 1;
  }
  return 0;
}

} // namespace folvex

#include "folvex/app/creator.h"

#include <fmt/format.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "folvex/app/logging.h"
#include "folvex/platform/desktop_theme.h"
#include "folvex/platform/thread_name.h"
#include "folvex/ui/app.h"
#include "folvex/ui/app/autosave.h"
#include "folvex/ui/app/portable.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/canvas/window_textures.h"
#include "folvex/ui/control/control_channel.h"
#include "folvex/ui/look/icons.h"

namespace folvex {
namespace {

namespace window = folvex_platform::window;
constexpr std::string_view log_target = "folvex";
// The window icon's side in pixels; the window manager scales it down as it needs.
constexpr int app_icon_side = 1024;

// The application as the window shell sees it: every frame runs the state's raw-input hook,
// logic and drawing; the desktop's events and theme readings reach the logic through the
// state's sources.
class FolvexWindow : public window::App {
public:
  FolvexWindow(folvex_ui::FolvexApp app, folvex_platform::desktop_theme::DesktopTheme theme)
      : app_(std::move(app)),
        theme_(std::make_shared<folvex_platform::desktop_theme::DesktopTheme>(std::move(theme))) {
    app_.desktop_theme_change = [watcher = theme_] { return watcher->take_change(); };
  }

  // The views' page textures go while the renderer still lives.
  ~FolvexWindow() override { app_.views.clear(); }
  FolvexWindow(const FolvexWindow &) = delete;
  FolvexWindow &operator=(const FolvexWindow &) = delete;

  folvex_ui::FolvexApp &app() { return app_; }
  // The page canvas's textures live in the window's renderer.
  void make_page_textures(window::CreationContext &context) {
    page_textures_ = std::make_unique<folvex_ui::canvas::WindowTextures>(
        context.textures(), context.waker(), context.renderer().max_texture_size);
    app_.texture_maker = page_textures_.get();
  }
  void set_event_source(apple_events::Drain drain) {
    app_.event_source = [drain = std::move(drain)] {
      std::vector<folvex_ui::ShellEvent> events;
      for (apple_events::Event &event : drain()) {
        if (auto *open = std::get_if<apple_events::OpenDocuments>(&event))
          events.push_back({false, std::move(open->paths)});
        else
          events.push_back({true, {}});
      }
      return events;
    };
  }
  void set_close_file_for_tests(std::string path) { close_file_ = std::move(path); }

  void raw_input_hook(window::Frame &frame) override { app_.raw_input_hook(frame); }

  void logic(window::Frame &frame) override {
    work_start_ = std::chrono::steady_clock::now();
    work_cpu_start_ = thread_cpu_ms();
    app_.logic(frame);
    if (!close_file_.empty()) {
      std::error_code ec;
      if (std::filesystem::exists(close_file_, ec))
        frame.send(window::ViewportCommand::close());
      else
        frame.request_redraw_after(std::chrono::milliseconds{50});
    }
  }

  void ui(window::Frame &frame) override {
    app_.ui(frame);
    const std::chrono::duration<double, std::milli> wall =
        std::chrono::steady_clock::now() - work_start_;
    app_.frame_work.add({wall.count(), thread_cpu_ms() - work_cpu_start_});
  }

  bool take_screenshot(std::uint64_t user_data,
                       const std::shared_ptr<const window::Image> &image) override {
    return app_.take_screenshot(user_data, image);
  }

  std::array<float, 4> clear_color() const override { return folvex_ui::FolvexApp::clear_color(); }

  void save(window::Store &store) override { store.set("folvex", app_.persist()); }
  void on_exit() override { app_.on_exit(); }

private:
  // The window thread's processor time: the app's work without what other threads took.
  static double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }

  folvex_ui::FolvexApp app_;
  std::shared_ptr<folvex_platform::desktop_theme::DesktopTheme> theme_;
  std::unique_ptr<folvex_ui::canvas::WindowTextures> page_textures_;
  std::string close_file_; // test seam: the window closes once this file exists
  std::chrono::steady_clock::time_point work_start_;
  double work_cpu_start_ = 0;
};

void restore_settings(folvex_ui::FolvexApp &app, window::Store *store,
                      const std::filesystem::path &store_folder) {
  if (!store)
    return;
  std::optional<std::string> text = store->get("folvex");
  if (!text)
    text = store->get("tamberlyne");
  if (!text)
    return;
  // Settings that cannot be read are kept aside before the defaults replace them on saving.
  if (auto warning = folvex_ui::keep_unreadable_settings(store_folder, *text))
    logging::warn(log_target, *warning);
  app.restore(*text);
}

void report_renderer(const window::RendererInfo &info) {
  logging::info(log_target, fmt::format("renderer: {} ({}; {}; {}; GL_MAX_TEXTURE_SIZE {})", info.name,
                                    info.vendor, info.renderer, info.version,
                                    info.max_texture_size));
}

} // namespace

window::Creator app_creator(Launch launch, CreatedFlag created, apple_events::AppleEvents &events,
                            std::filesystem::path store_folder, CreatorSeams seams) {
  return [launch = std::move(launch), created = std::move(created), &events,
          store_folder = std::move(store_folder),
          seams = std::move(seams)](window::CreationContext &context)
             -> std::expected<std::unique_ptr<window::App>, std::string> {
    *created = true;
    if (seams.fail_after_created_for_tests)
      return std::unexpected(std::string("the creator was told to fail"));
    auto shell = std::make_unique<FolvexWindow>(
        folvex_ui::FolvexApp::make(), folvex_platform::desktop_theme::DesktopTheme::start());
    folvex_ui::FolvexApp &app = shell->app();
    app.textures = &context.textures();
    shell->make_page_textures(context);
    shell->set_close_file_for_tests(seams.close_file_for_tests);
    app.reopen_last_session = read_quit_default(seams.quit_default_program);
    restore_settings(app, context.store(), store_folder);
    app.unified_titlebar = launch.unified_titlebar;
    app.interface_scale = 1.0f;
    // A finished file dialog wakes the window so that its answer runs without other input.
    app.pickers.set_waker(context.waker());
    // The print dialog lists printers on a worker with this lister.
    if (seams.spool_limit) app.print_limits = {*seams.spool_limit, *seams.spool_limit};
    app.printer_lister = [limits = app.print_limits] {
      return folvex_print::spool::printers(limits);
    };
    shell->set_event_source(
        events.connect([waker = context.waker()] { waker.request_redraw(); }));
    if (launch.control) {
      // The channel: the plug-in and the UI side first, then the listener, then the file that
      // tells clients where it is.
      auto attached = folvex_ui::control::attach(context);
      auto served = folvex_ui::control::serve(std::move(attached.client));
      std::expected<void, std::string> written =
          served ? write_control_file(*launch.control,
                                      control_file_text(::getpid(), served->port, served->token))
                 : std::unexpected(served.error());
      if (!written) {
        std::string error = control_failure(*launch.control, written.error());
        logging::error(log_target, error);
        return std::unexpected(error);
      }
      app.control = std::move(attached.control);
      logging::info(log_target, fmt::format("UI control channel on 127.0.0.1:{} (connection details in {})",
                                        served->port, *launch.control));
    }
    // Crash recovery: copies left by a crash are offered before the last session reopens, so
    // that a file with a copy opens from it and not a second time.
    folvex_ui::set_autosave_interval_for_tests(seams.autosave_seconds);
    if (auto folder = folvex_ui::recovery::RecoveryStore::default_dir())
      app.enable_recovery(*folder);
    report_renderer(context.renderer());
    const folvex_ui::portable::State &portable = folvex_ui::portable::current();
    if (portable.unwritable)
      app.notify_fmt("Portable mode is off: {folder} can't be written ({error}). Settings are kept "
                     "in your user folder instead.",
                     {{"folder", portable.unwritable->folder.string()},
                      {"error", portable.unwritable->error}});
    if (launch.create_images) {
      std::vector<std::filesystem::path> images(launch.files.begin(), launch.files.end());
      if (auto begun = app.begin_image_import_paths(images); !begun) app.notify_error(begun.error());
    } else {
      std::vector<std::filesystem::path> files(launch.files.begin(), launch.files.end());
      app.reopen_last_files(files);
      app.open_paths(files);
    }
    for (const auto &[key, value] : launch.options)
      if (auto set = app.set_option(key, value); !set)
        logging::warn(log_target, fmt::format("--{} {}: {}", key, value, set.error()));
    return shell;
  };
}

window::Options native_options(bool, const std::filesystem::path &settings_folder) {
  window::Options options;
  options.title = "Folvex";
  options.window_class = "Folvex";
  options.inner_size = {1440, 920};
  options.min_inner_size = {820, 520};
  options.settings_folder = settings_folder;
  options.warn = [](std::string_view message) { logging::warn("folvex_platform::window", message); };
  // Drawn on a thread of its own while the window opens: the shell sets it once the window first
  // has nothing to do, and waits for the thread then (or when the run ends before).
  options.icon_later = std::async(std::launch::async, []() -> std::optional<window::Image> {
                         try {
                           folvex_platform::thread_name::set("folvex-app-icon");
                           return folvex_ui::icons::app_icon(app_icon_side);
                         } catch (...) {
                           return std::nullopt;
                         }
                       }).share();
  return options;
}

} // namespace folvex

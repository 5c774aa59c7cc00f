// Another instance for the recovery tests, started by them (see ready_child.h) and killed once it
// has answered on descriptor 3:
//   app --folder F [--clock SECONDS] --open FILE... [--password PW] [--rotate-each]
//     an application that keeps its copies in F, opens each file (answering the password prompt),
//     rotates the first page of every open document and autosaves;
//   store --folder F
//     a running instance's folder: its lock held, one copy written and one being written.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "folvex/engine/edit.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/recovery/recovery.h"

namespace {

namespace fs = std::filesystem;

constexpr int answer_fd = 3;
// No test runs longer than ctest's 600 s limit: a helper older than that has lost its test.
constexpr unsigned life_limit_seconds = 600;

struct Options {
  std::string mode;
  fs::path folder;
  std::optional<std::uint64_t> clock;
  std::vector<fs::path> open;
  std::optional<std::string> password;
  bool rotate_each = false;
};

std::optional<Options> parse(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  Options o;
  o.mode = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--folder" && has_value) {
      o.folder = argv[++i];
    } else if (a == "--clock" && has_value) {
      o.clock = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--open" && has_value) {
      o.open.emplace_back(argv[++i]);
    } else if (a == "--password" && has_value) {
      o.password = argv[++i];
    } else if (a == "--rotate-each") {
      o.rotate_each = true;
    } else {
      std::fprintf(stderr, "recovery child: unknown argument %s\n", argv[i]);
      return std::nullopt;
    }
  }
  if (o.folder.empty() || (o.mode != "app" && o.mode != "store")) return std::nullopt;
  return o;
}

std::string toast_text(const folvex_ui::FolvexApp& app) {
  return app.toast ? app.toast->text : std::string("(no toast)");
}

bool run_app(const Options& o, folvex_ui::FolvexApp& app) {
  if (o.clock) app.wall_clock = [now = *o.clock] { return now; };
  app.enable_recovery(o.folder);
  for (const auto& path : o.open) {
    app.open_path(path);
    if (o.password) {
      if (!app.password_prompt) {
        std::fprintf(stderr, "recovery child: no password prompt for %s\n", path.c_str());
        return false;
      }
      app.submit_password(*o.password);
    }
  }
  if (app.views.size() != o.open.size()) {
    std::fprintf(stderr, "recovery child: %zu tabs open: %s\n", app.views.size(),
                 toast_text(app).c_str());
    return false;
  }
  if (o.rotate_each)
    for (std::size_t i = 0; i < app.views.size(); ++i) {
      app.active_view = i;
      if (!app.apply_edit(folvex_engine::edits::RotatePages{{0}, 90})) {
        std::fprintf(stderr, "recovery child: the rotation of tab %zu failed\n", i);
        return false;
      }
    }
  app.autosave_now();
  return true;
}

bool run_store(const Options& o, folvex_ui::recovery::RecoveryStore& store) {
  namespace rc = folvex_ui::recovery;
  if (auto held = store.hold_lock(); !held) {
    std::fprintf(stderr, "recovery child: no lock: %s\n", held.error().c_str());
    return false;
  }
  const auto pid = static_cast<std::uint64_t>(::getpid());
  const std::string_view live = "live";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(live.data()),
                                            live.size());
  if (!store.write({rc::make_key(1, pid, 1), "live.pdf", std::nullopt, 1, false}, bytes)) {
    std::fprintf(stderr, "recovery child: the copy was not written\n");
    return false;
  }
  folvex_testing::write_file(o.folder / fmt::format("2-{}-2.pdf", pid), "half-written");
  return true;
}

// Answers, then waits to be killed; the end of standard input means the test is gone. Ends
// without unwinding, as a crash would: the copies, the lock file and the open documents stay
// as they are.
[[noreturn]] void answer_and_wait(bool ok) {
  const char answer = ok ? 'y' : 'n';
  if (::write(answer_fd, &answer, 1) != 1) ::_exit(3);
  ::close(answer_fd);
  for (;;) {
    char c;
    const ssize_t n = ::read(0, &c, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  ::alarm(life_limit_seconds);
  const auto options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: %s app --folder F [--clock S] --open FILE... [--password PW] "
                 "[--rotate-each] | store --folder F\n",
                 argv[0]);
    return 2;
  }
  // The application and the store live until the kill, as in a running instance.
  if (options->mode == "app") {
    auto app = folvex_ui::FolvexApp::make();
    answer_and_wait(run_app(*options, app));
  }
  folvex_ui::recovery::RecoveryStore store(options->folder);
  answer_and_wait(run_store(*options, store));
}

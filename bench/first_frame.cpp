// Start-up time: from exec to the end of a run that closes at its first drawn frame, for the
// folvex program and for a bare window-shell program (this one with --bare) in the same run.
// Needs a display: bench/first-frame.sh runs it on a private virtual one.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "folvex/platform/window.h"

extern char **environ;
namespace w = folvex_platform::window;

namespace {

std::string self_path;

class BareApp : public w::App {
public:
  void ui(w::Frame &frame) override { frame.send(w::ViewportCommand::close()); }
};

int bare_main() {
  w::Options options;
  options.title = "Bare";
  auto result = w::run("Bare", std::move(options), [](w::CreationContext &)
                           -> std::expected<std::unique_ptr<w::App>, std::string> {
    return std::make_unique<BareApp>();
  });
  return result ? 0 : 1;
}

void run_to_exit(benchmark::State &state, std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start the program");
      return;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program failed");
      return;
    }
  }
}

void BM_BareWindowProgram(benchmark::State &state) { run_to_exit(state, {self_path, "--bare"}); }

void BM_FolvexProgram(benchmark::State &state) {
  // The program closes at its first frame once this file exists; its settings go to a fresh
  // home so that each run starts the same way.
  std::filesystem::path home = std::filesystem::temp_directory_path() / "folvex-bench-home";
  std::filesystem::create_directories(home);
  std::ofstream(home / "close") << "";
  setenv("HOME", home.c_str(), 1);
  setenv("FOLVEX_TEST_CLOSE_FILE", (home / "close").c_str(), 1);
  run_to_exit(state, {FOLVEX_PROGRAM});
}

} // namespace

BENCHMARK(BM_BareWindowProgram)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FolvexProgram)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv) {
  self_path = std::filesystem::canonical("/proc/self/exe").string();
  if (argc > 1 && std::string_view(argv[1]) == "--bare")
    return bare_main();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Fuzz entry point for the docking form: the input is JSON text, read as a stored workspace and
// given as the arguments of a docking command on the default workspace. Nothing may crash, an
// accepted workspace must survive writing and reading, and every accepted command must leave a
// valid workspace.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "folvex/ui/docking/command.h"

namespace {

namespace json = folvex_platform::json;
using namespace folvex_ui::docking;

constexpr std::size_t max_args_depth = 64;  // the automation channel's arguments are shallow

void check_stored(std::string_view text) {
  auto w = read_workspace_text(text);
  if (!w || !w->validate()) return;
  auto back = read_workspace_text(json::write(write_workspace(*w)));
  if (!back || !(*back == *w)) __builtin_trap();
}

void check_command(std::string_view text, std::uint8_t selector) {
  auto args = json::parse(text, max_args_depth);
  if (!args) return;
  Workspace workspace = Workspace::make_default();
  SidePanels app;
  app.left_open = (selector & 1) != 0;
  if (selector & 2) app.right = folvex_ui::RightPanel::Comments;
  const bool reset = (selector & 4) != 0 && (selector & 8) != 0;
  const Workspace before = workspace;
  const auto answer = command(app, workspace, reset, *args);
  if (answer) {
    if (!workspace.validate()) __builtin_trap();
  } else if (!(workspace == before)) {
    __builtin_trap();  // a refusal must change nothing
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_stored(text);
  check_command(text, size > 0 ? data[size - 1] : 0);
  return 0;
}

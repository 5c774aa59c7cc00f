// zenity's file selection, started as a child program.
#include <fmt/format.h>

#include "backends.h"
#include "child.h"

namespace folvex_platform::file_dialog {

namespace {

class Zenity final : public Backend {
public:
  Answer show(const Dialog &dialog) override {
    // Looked up at each show, so a zenity installed while the program runs is found. Absence is
    // NoBackend, not Failed, which keeps the chain going.
    if (!detail::on_path("zenity"))
      return std::unexpected(detail::missing("zenity is not installed"));
    std::vector<std::string> argv = {"zenity", "--file-selection"};
    // Option and text form one argument, so a title that starts with a dash isn't taken for an
    // option.
    if (dialog.title)
      argv.push_back("--title=" + *dialog.title);
    switch (dialog.kind) {
    case Kind::OpenFile:
      break;
    case Kind::OpenFiles:
      argv.push_back("--multiple");
      // zenity's default separator is '|', which may occur in a file name. A line feed also fits
      // answer_lines, which splits there.
      argv.push_back("--separator=\n");
      break;
    case Kind::Folder:
      argv.push_back("--directory");
      break;
    case Kind::SaveFile:
      argv.push_back("--save");
      argv.push_back("--confirm-overwrite");
      if (dialog.default_name)
        argv.push_back("--filename=" + *dialog.default_name);
      break;
    }
    // The name stands before the '|', the globs after it with spaces between: "Images |
    // *.[pP][nN][gG] *.[jJ][pP][gG]". Each filter is an option of its own.
    for (const auto &filter : dialog.filters) {
      std::string spec = filter.name + " |";
      for (const auto &ext : filter.extensions)
        spec += " " + any_case_glob(ext);
      argv.push_back("--file-filter=" + spec);
    }
    auto run = detail::run_child(argv);
    if (!run)
      return std::unexpected(DialogError{DialogError::Kind::Failed, run.error()});
    if (run->exit_code == 1)
      return std::vector<std::filesystem::path>{}; // cancelled
    // A zenity ended by a signal has the code -1 and is reported here as well.
    if (run->exit_code != 0)
      return std::unexpected(
          DialogError{DialogError::Kind::Failed, fmt::format("zenity ended with {}", run->exit_code)});
    std::vector<std::filesystem::path> paths;
    for (auto &line : detail::answer_lines(run->output))
      paths.emplace_back(std::move(line));
    // For the kinds with a single answer, lines after the first are dropped.
    return detail::paths_for(dialog.kind, std::move(paths));
  }
};

} // namespace

std::shared_ptr<Backend> zenity_backend() { return std::make_shared<Zenity>(); }

} // namespace folvex_platform::file_dialog

// kdialog's file dialogs, started as a child program.
#include <fmt/format.h>

#include "backends.h"
#include "child.h"

namespace folvex_platform::file_dialog {

namespace {

// "PDF (*.[pP][dD][fF])" lines, one a filter.
std::string filter_text(const std::vector<Filter> &filters) {
  std::string text;
  for (const auto &filter : filters) {
    // Line feeds go between filters only, so the text has no empty line at its end. "Images" with
    // png and jpg becomes "Images (*.[pP][nN][gG] *.[jJ][pP][gG])".
    if (!text.empty())
      text += "\n";
    text += filter.name + " (";
    for (std::size_t i = 0; i < filter.extensions.size(); ++i)
      text += (i ? " " : "") + any_case_glob(filter.extensions[i]);
    text += ")";
  }
  return text;
}

class Kdialog final : public Backend {
public:
  Answer show(const Dialog &dialog) override {
    // Checked before the start so that an absent program counts as NoBackend, which lets the chain
    // move on; an error from run_child counts as Failed and stops it.
    if (!detail::on_path("kdialog"))
      return std::unexpected(detail::missing("kdialog is not installed"));
    std::vector<std::string> argv = {"kdialog"};
    if (dialog.title) {
      argv.push_back("--title");
      argv.push_back(*dialog.title);
    }
    switch (dialog.kind) {
    case Kind::OpenFile:
      // The "." is the start folder. It has to be given even without a preference, because the
      // filter is the positional argument after it.
      argv.insert(argv.end(), {"--getopenfilename", "."});
      break;
    case Kind::OpenFiles:
      // With --separate-output each chosen file is on a line of its own, which is what
      // answer_lines splits; names with spaces stay whole.
      argv.insert(argv.end(), {"--getopenfilename", ".", "--multiple", "--separate-output"});
      break;
    case Kind::Folder:
      argv.insert(argv.end(), {"--getexistingdirectory", "."});
      break;
    case Kind::SaveFile:
      // The suggested name takes the place of the start folder, so the dialog opens with it filled
      // in.
      argv.insert(argv.end(), {"--getsavefilename", dialog.default_name.value_or(".")});
      break;
    }
    // Comes last, after the start path. The folder dialog takes no filter argument.
    if (dialog.kind != Kind::Folder && !dialog.filters.empty())
      argv.push_back(filter_text(dialog.filters));
    auto run = detail::run_child(argv);
    if (!run)
      return std::unexpected(DialogError{DialogError::Kind::Failed, run.error()});
    // Exit code 1 is the user's cancel: a success with no paths, not an error.
    if (run->exit_code == 1)
      return std::vector<std::filesystem::path>{};
    // Also catches -1, a kdialog that was ended by a signal.
    if (run->exit_code != 0)
      return std::unexpected(DialogError{DialogError::Kind::Failed,
                                         fmt::format("kdialog ended with {}", run->exit_code)});
    std::vector<std::filesystem::path> paths;
    for (auto &line : detail::answer_lines(run->output))
      paths.emplace_back(std::move(line));
    return detail::paths_for(dialog.kind, std::move(paths));
  }
};

} // namespace

std::shared_ptr<Backend> kdialog_backend() { return std::make_shared<Kdialog>(); }

} // namespace folvex_platform::file_dialog

#pragma once
// Runs a dialog program by argument vector (never through a shell) and reads its answer.
#include <expected>
#include <string>
#include <vector>

namespace folvex_platform::file_dialog::detail {

struct ChildResult {
  int exit_code = -1; // -1: ended by a signal
  std::string output; // standard output, read to its end
};

// argv[0] is looked up on PATH. Standard input is /dev/null, standard error is inherited, no
// other descriptor of ours reaches the child. Output beyond max_answer_bytes is an error.
std::expected<ChildResult, std::string> run_child(const std::vector<std::string> &argv);

// Whether a program of that name is on PATH and executable.
bool on_path(const std::string &program);

// Lines of an answer, split at line feeds, empty lines dropped.
std::vector<std::string> answer_lines(const std::string &output);

} // namespace folvex_platform::file_dialog::detail

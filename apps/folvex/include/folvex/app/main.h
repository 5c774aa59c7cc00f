#pragma once
// The process entry.
#include <string>
#include <vector>

namespace folvex {

// Runs start-up and the window; the process's exit status.
int main(const std::vector<std::string> &args);

} // namespace folvex

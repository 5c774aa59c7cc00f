// Lists what the Combine tab's folder walk takes from a folder, one path a line relative to it.
// The walk tests start it inside a mount namespace of its own, where a test can bind-mount folders
// without touching the machine's mounts:
//   folder_walk_child FOLDER
#include <cstdio>
#include <exception>

#include "folvex/ui/combine/staging.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: folder_walk_child FOLDER\n", stderr);
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    const auto files = folvex_ui::combine_ui::combinable_in(folder, true);
    for (const auto& path : files.paths)
      std::printf("%s\n", path.lexically_relative(folder).c_str());
    if (files.cut_short) std::puts("(cut short)");
    return 0;
  } catch (...) {
    std::fputs("folder_walk_child: the walk failed\n", stderr);
    return 1;
  }
}

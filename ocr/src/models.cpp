// Where the model files are looked for, and which folder holds both.
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

#include "folvex/ocr/ocr.h"

namespace folvex_ocr {

namespace {

// Finds the folder that supplies the two model files. search_dirs lists the candidates in order,
// in_dir accepts a folder only when both files are there, and find returns the first accepted, so
// the two models never come from different folders.
std::filesystem::path model_file(const std::filesystem::path& dir, std::string_view stem) {
  return dir / (std::string(stem) + std::string(model_extension));
}

bool regular_file(const std::filesystem::path& path) {
  std::error_code ec;
  // With the error code, a failed lookup gives false instead of throwing.
  return std::filesystem::is_regular_file(path, ec);  // follows links
}

std::mutex test_dirs_lock;
std::optional<std::vector<std::filesystem::path>> test_dirs;

}  // namespace

void Models::set_search_dirs_for_testing(std::optional<std::vector<std::filesystem::path>> dirs) {
  std::lock_guard guard(test_dirs_lock);
  test_dirs = std::move(dirs);
}

std::vector<std::filesystem::path> Models::dirs_beside_exe(const std::filesystem::path& exe_dir) {
  return {exe_dir / "models", exe_dir / "../Resources/models", exe_dir / "../share/folvex/models"};
}

std::vector<std::filesystem::path> Models::search_dirs() {
  {
    std::lock_guard guard(test_dirs_lock);
    // A set list replaces the whole search, the variable included, and an empty one finds nothing.
    if (test_dirs) return *test_dirs;
  }
  std::vector<std::filesystem::path> dirs;
  if (const char* env = std::getenv("FOLVEX_MODELS"))
    dirs.emplace_back(env);
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, only the folders beside the program are left out.
  if (!ec && exe.has_parent_path())
    for (auto& dir : dirs_beside_exe(exe.parent_path()))
      dirs.push_back(std::move(dir));
#ifdef FOLVEX_BUILD_MODELS
  dirs.emplace_back(FOLVEX_BUILD_MODELS);
#endif
  return dirs;
}

std::optional<Models> Models::in_dir(const std::filesystem::path& dir) {
  Models found{model_file(dir, "text-detection"), model_file(dir, "text-recognition")};
  if (regular_file(found.detection) && regular_file(found.recognition))
    return found;
  return std::nullopt;
}

std::optional<Models> Models::find() {
  for (const auto& dir : search_dirs())
    if (auto found = in_dir(dir))
      return found;
  return std::nullopt;
}

}  // namespace folvex_ocr

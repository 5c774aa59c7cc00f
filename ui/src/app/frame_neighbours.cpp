// The operations of the documents-and-session, Combine and scripting work that the frame calls,
// in the least form that keeps the frame's behaviour true until that work lands.
#include <fmt/format.h>

#include <utility>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/app.h"

namespace folvex_ui {

namespace w = folvex_platform::window;

void FolvexApp::add_folder_to_combine(const std::filesystem::path& folder, bool subfolders) {
  handed_over.push_back(
      fmt::format("add_folder_to_combine {} {}", folder.string(), subfolders ? "with" : "without"));
}

}  // namespace folvex_ui

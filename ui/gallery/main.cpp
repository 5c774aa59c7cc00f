// ui-gallery: shows the interface gallery; with --shots FOLDER it writes gallery-light.png and
// gallery-dark.png there and exits.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "folvex/platform/window_png.h"
#include "gallery.h"

namespace w = folvex_platform::window;

int main(int argc, char** argv) {
  std::string shots;
  for (int i = 1; i < argc; ++i) {
    // `++i` also steps over the folder. Given last, without a folder, --shots is ignored like any
    // unknown argument and the gallery just opens.
    if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) shots = argv[++i];
  }
  w::Options options;
  options.title = "Folvex interface gallery";
  options.window_class = "folvex-ui-gallery";
  options.inner_size = {1100, 860};
  // True from the start when there is nothing to write. With --shots it stays false until the
  // images arrive, so closing the window early exits with 1.
  bool wrote = shots.empty();
  auto result = w::run("ui-gallery", options, [&](w::CreationContext& context)
                           -> std::expected<std::unique_ptr<w::App>, std::string> {
    // Left empty without --shots, which keeps the gallery open and uncaptured.
    std::function<void(std::vector<folvex_ui::gallery::Shot>)> capture;
    if (!shots.empty()) {
      // Captures `shots` and `wrote` by reference; both live in main() until after w::run()
      // returns.
      capture = [&](std::vector<folvex_ui::gallery::Shot> list) {
        wrote = true;
        for (const auto& shot : list) {
          const std::string path =
              shots + (shot.kind == folvex_ui::theme::ThemeKind::Dark ? "/gallery-dark.png"
                                                                       : "/gallery-light.png");
          const auto png = w::encode_png(*shot.image);
          std::ofstream out(path, std::ios::binary);
          out.write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
          // One failed file fails the run, but the other is still tried.
          if (!out) wrote = false;
        }
      };
    }
    return std::make_unique<folvex_ui::gallery::GalleryApp>(context, capture);
  });
  if (!result) {
    std::fprintf(stderr, "ui-gallery: %s\n", result.error().message().c_str());
    return 1;
  }
  return wrote ? 0 : 1;
}

#pragma once
// The print dialog's settings region (its choices and the sheet preview) kept from one quiet
// frame and shown again, unchanged, in the quiet frames after it while nothing it shows from has
// changed. A frame is quiet when it brings no input at all and nothing in the toolkit is active,
// hovered, being navigated or popped up: such frames come from timers, arriving work and the
// automation channel while the dialog waits, and drawing sixty controls again for each of them
// would cost as much as the rest of the window.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/print_ui/print_ui.h"

namespace folvex_ui::print_ui {

class KeptRegion {
 public:
  // Everything the region is drawn from besides the page images, read before it is drawn.
  struct Key {
    PrintDraft draft;
    std::uint64_t layout = 0;  // Laid::generation
    std::uint64_t page_count = 0;
    const void* sizes = nullptr;
    std::size_t size_count = 0;
    theme::Tokens tokens;
    const void* language = nullptr;
    float zoom = 1;
    ImVec2 display, window_pos, window_size, scroll, cursor;
    ImFont* font = nullptr;
    float font_size = 0;
    std::uint64_t fonts = 0;  // theme::fonts_installed()
    ImTextureID atlas = nullptr;
    int atlas_width = 0, atlas_height = 0;
    bool operator==(const Key&) const;
  };
  // The key of a region drawn from these at `start` in the current window.
  static Key key_of(const folvex_platform::window::Frame& frame, const PrintDraft& draft,
                    const Laid& laid, std::uint64_t page_count,
                    std::span<const std::pair<double, double>> sizes,
                    const theme::Tokens& tokens, ImVec2 start);

  // True when the kept picture was put in this frame in place of drawing the region: the key is
  // the kept one, the frame is quiet, and every page image the region showed is still the one it
  // showed (each is asked for again, so that the view keeps them).
  bool show_kept(folvex_platform::window::Frame& frame, const Key& key, const PageImage& image);
  // Around drawing the region: the page images it asks for go through `recording`.
  void begin(folvex_platform::window::Frame& frame, const Key& key);
  PageImage recording(const PageImage& image);
  // `size` is the region's outer size; a frame that was not quiet throughout keeps nothing.
  void end(folvex_platform::window::Frame& frame, ImVec2 size, const Key& key_after);
  void forget() { kept_.reset(); }
  bool holds() const { return kept_.has_value(); }
  // How many frames were shown from what it kept.
  std::uint64_t shown() const { return shown_; }

  static bool quiet(const folvex_platform::window::Frame& frame);

 private:
  struct Command {
    ImVec4 clip;
    ImTextureID texture = nullptr;
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;  // into `vertices`
  };
  struct Kept {
    Key key;
    std::vector<Command> commands;
    std::vector<folvex_platform::window::WidgetNode> nodes;
    std::vector<std::pair<std::size_t, std::optional<std::uintptr_t>>> images;
    ImVec2 size;
    int frame = 0;  // the toolkit's frame that last drew or showed it
  };
  struct Marks {
    ImDrawList* list = nullptr;
    int indices = 0;
    std::size_t nodes = 0;
    bool quiet = false;
    std::optional<Key> key;
  };
  std::optional<Kept> kept_;
  Marks marks_;
  std::uint64_t shown_ = 0;
  std::vector<std::pair<std::size_t, std::optional<std::uintptr_t>>> asked_;
};

}  // namespace folvex_ui::print_ui

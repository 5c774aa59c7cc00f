#pragma once
// The interface gallery: every shared widget and state, all icons, both notices and a
// right-to-left title, drawn in the light and then the dark theme, each captured as a
// screenshot. The ui-gallery program and the gallery test run it.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "folvex/platform/window.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/notices.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::gallery {

namespace w = folvex_platform::window;

// Where the gallery drew its probes in the last frame, in points.
struct Layout {
  w::Rect blank;           // a stretch of bare panel
  w::Rect primary_pill;    // not under the pointer
  w::Rect secondary_pill;  // not under the pointer
  std::vector<w::Rect> icon_cells;
};

struct Shot {
  theme::ThemeKind kind = theme::ThemeKind::Light;
  std::shared_ptr<const w::Image> image;
  Layout layout;
  std::size_t missing_glyphs = 0;
};

class GalleryApp final : public w::App {
 public:
  // With `capture`, takes a light and a dark screenshot, hands them over and closes.
  GalleryApp(w::CreationContext& context, std::function<void(std::vector<Shot>)> capture);

  void logic(w::Frame& frame) override;
  void ui(w::Frame& frame) override;
  std::array<float, 4> clear_color() const override;
  bool persist_gui_memory() const override { return false; }

  // The gallery's drawing alone (the bench draws it without a window).
  void draw(w::Frame& frame);
  const Layout& layout() const { return layout_; }

 private:
  void capture_step(w::Frame& frame);

  icons::ImageLoaders loaders_;
  std::function<void(std::vector<Shot>)> capture_;
  std::vector<Shot> shots_;
  std::optional<widgets::ToastSlot> toast_;
  widgets::ProgressRecord progress_;
  Layout layout_;
  bool dark_ = false;
  bool started_ = false;
  int stage_ = 0;
  std::uint64_t stage_pass_ = 0;
  bool selected_tab_ = true;
};

// The gallery's frame without the window: fonts and theme installed by the caller.
void draw_gallery(w::Frame& frame, Layout& layout, std::optional<widgets::ToastSlot>& toast,
                  const widgets::ProgressRecord& progress);

}  // namespace folvex_ui::gallery

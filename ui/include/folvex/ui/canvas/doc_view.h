#pragma once
// The view state of one document tab as the shell sets it: page, zoom and fit, layout, cover,
// rotation, highlighting, organiser, notice, find bar, selected comment and page selection. The
// drawing of the page canvas reads these fields.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/engine/document.h"

namespace folvex_ui::canvas {

enum class Fit : std::uint8_t { Width, Page, Height, None };

enum class PageLayout : std::uint8_t { Continuous, TwoUp, Single };

// "continuous", "two-up" or "single", white space at both ends trimmed, ASCII letters in any
// case; none otherwise.
std::optional<PageLayout> try_parse_layout(std::string_view text);
std::string_view layout_name(PageLayout layout);

// The defaults given to newly opened documents.
struct ViewDefaults {
  // Fit width, fit page, or a zoom factor.
  enum class ZoomKind : std::uint8_t { FitWidth, FitPage, Factor };
  ZoomKind zoom_kind = ZoomKind::FitWidth;
  float zoom = 1.0f;  // the factor of ZoomKind::Factor
  PageLayout layout = PageLayout::Continuous;
  bool highlight_fields = false;

  // "fit-page" or "fit-width" (any case), or a percentage from 8 to 6400 with one optional
  // trailing "%"; white space trimmed. Layout and highlighting are carried over.
  static std::optional<ViewDefaults> with_zoom(const ViewDefaults& current, std::string_view text);
  // "fit-width", "fit-page", or the factor times 100 rounded, followed by "%".
  static std::string zoom_name(const ViewDefaults& defaults);

  bool operator==(const ViewDefaults&) const = default;
};

// The zoom a view accepts, as a factor.
constexpr float min_zoom = 0.08f;
constexpr float max_zoom = 64.0f;

struct DocView {
  folvex_engine::DocId doc;
  std::size_t page_count = 0;
  std::size_t page = 0;  // the current page, 0-based
  std::vector<std::size_t> history;  // pages left by go_to_page, oldest first
  float zoom = 1.0f;
  Fit fit = Fit::Width;
  PageLayout layout = PageLayout::Continuous;
  bool cover = false;          // the first page alone in the two-up layout
  std::uint16_t rotation = 0;  // 0, 90, 180, 270
  bool highlight_fields = false;
  bool organize = false;       // the page organiser is shown
  bool notice_hidden = false;
  float grid_zoom = 1.0f;      // the organiser's thumbnail factor
  std::optional<std::pair<std::size_t, std::size_t>> selected_comment;  // page, index (0-based)
  bool find_open = false;
  std::string find_query;
  std::uint64_t find_runs = 0;  // searches started; the canvas runs the newest
  std::vector<std::size_t> selected_pages;
  std::optional<std::size_t> drop_at;  // where files hovering over the organiser would go
  std::uint64_t content_generation = 0;  // raised when the rendered pages must be drawn again
  std::optional<std::pair<float, float>> zoom_anchor;  // the screen point of the last zoom

  // A new tab on the first page with the default zoom and layout.
  static DocView make(folvex_engine::DocId id, const folvex_render::inspect::DocInfo& info,
                      const ViewDefaults& defaults);

  // Shows the page, clamped to the last one, and records the move.
  void go_to_page(std::size_t page);
  void select_pages(std::vector<std::size_t> pages);
  void rerun_find();
  void invalidate_content();
  // Sets the zoom keeping the anchor fixed; set_zoom keeps the centre of the view fixed.
  void zoom_at(float factor, std::pair<float, float> anchor);
  void set_zoom(float factor);
};

}  // namespace folvex_ui::canvas

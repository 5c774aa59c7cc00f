#pragma once
// What the application keeps for the page views it opens: the defaults a new view starts from
// and the canvas the views last drew in. Apart from the view itself (doc_view.h), so that the
// application state's header need not carry the whole view.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/ui/canvas/page_xform.h"

namespace folvex_ui::canvas {

enum class Fit : std::uint8_t { Width, Page, Height, None };

enum class PageLayout : std::uint8_t { Continuous, TwoUp, Single };

// "continuous", "two-up" or "single", white space at both ends trimmed, ASCII letters in any
// case; none otherwise.
std::optional<PageLayout> try_parse_layout(std::string_view text);
// The name in settings and commands.
std::string_view layout_name(PageLayout layout);
std::string_view debug_name(PageLayout layout);
std::string_view debug_name(Fit fit);

// The defaults given to newly opened documents.
struct ViewDefaults {
  float zoom = 1.0f;  // meaningful with Fit::None
  Fit fit = Fit::Width;
  PageLayout layout = PageLayout::Continuous;
  bool highlight_fields = false;

  // "fit-page" or "fit-width" (any case), or a percentage from 8 to 6400 with one optional
  // trailing "%"; white space trimmed. Layout and highlighting are carried over.
  static std::optional<ViewDefaults> with_zoom(const ViewDefaults& current, std::string_view text);
  // "fit-width" (also for the height fit), "fit-page", or the zoom times 100 rounded half away
  // from zero, followed by "%".
  static std::string zoom_name(const ViewDefaults& defaults);

  bool operator==(const ViewDefaults&) const = default;
};

// The zoom a view accepts, as a factor.
constexpr float min_zoom = 0.08f;
constexpr float max_zoom = 64.0f;
// Interface points per PDF point at zoom 1.
constexpr float points_per_pdf_point = 4.0f / 3.0f;

// What the page view last drew in.
struct CanvasSeen {
  std::optional<Vec2> size;    // points; none before the first frame of a document
  float pixels_per_point = 0;  // 0 before the first frame
  float scrollbar = 0;         // the width of a vertical scroll bar
};

}  // namespace folvex_ui::canvas

#pragma once
// The floating find bar over the pages: query field, match counter, previous and next, search
// options and close.
#include <cstddef>
#include <string>

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::canvas {

struct DocView;
struct Find;

// The counter: "{c} of {n}{more}", "Searching… {s}/{p}", "No matches", or nothing for a blank
// query. s: pages searched so far, p: the page count.
std::string find_status(const Find& find, std::size_t searched, std::size_t pages);

// Pages searched so far: texts held, texts that failed, and texts searched and dropped.
std::size_t pages_searched(const DocView& view);

// The shortcut texts the bar's step buttons show in their tooltips ("Ctrl+Shift+G"), made by
// the caller from the command keys.
struct FindBarKeys {
  std::string previous, next;
};

// Draws the bar at the cursor, then carries out its close and step requests and reruns the
// search when the query or an option changed.
void find_bar(DocView& view, folvex_platform::window::Frame& frame, const FindBarKeys& keys);

// The bar's size in points, for placing it.
inline constexpr float find_bar_width = 520, find_bar_height = 40;
// The narrowest the bar becomes over a narrow page area: the field keeps room for a word.
inline constexpr float find_bar_min_width = 380;

}  // namespace folvex_ui::canvas

#pragma once
// One tab of the document tab strip: its name cut to 28 characters, the label fitted under the
// strip's width cap, its natural width, and the tab itself with its unsaved dot and close box.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/quarn-ui/buttons.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui::chrome {

using folvex_platform::window::Frame;
using quarn_ui::buttons::Response;

inline constexpr std::size_t tab_name_chars = 28;
// Room around the label: the icon before it, the close box after it.
inline constexpr float tab_padding = 64;

// The name whole when it has at most 28 characters, else its first 27 and "…".
std::string tab_name(std::string_view name);
// Control characters (U+0000–U+001F, U+007F–U+009F) as spaces: a document title may hold line
// breaks, which would break the one-line tab and its width.
std::string one_line(std::string_view text);
// The label (logical order) cut from its end until it fits `cap` − 64 points, with "…" after the
// rest; `measure` gives the width of a logical text drawn in display order. Without a cap only
// the 28-character cut applies.
std::string fit_label(std::string_view label, std::optional<float> cap,
                      const std::function<float(std::string_view)>& measure);
// The width of a logical text in display order in the tab's 13-point face.
float label_width(std::string_view logical);
// The width the tab takes without a cap: tab_name(name) + 64.
float tab_natural_width(std::string_view name);

struct TabInput {
  std::uint32_t id = 0;  // stable across frames and reorders
  std::string_view icon;
  std::string_view label;
  std::optional<float> cap;
  float height = 26;
  std::optional<std::string_view> second_line;  // shown under the label in the hover text
  bool unsaved = false;
  bool active = false;
  std::size_t index = 0;  // written into the close slot by the close box
};

// The hover text: the label (and the second line under it), "— unsaved changes" after it when
// unsaved. Logical texts in, display order out.
std::string tab_hover_text(std::string_view label, std::optional<std::string_view> second_line,
                           bool unsaved);

// Draws the tab at the cursor; a click on its close box writes the index into `close_slot` and
// is not a click of the returned response.
Response tab(Frame& frame, const TabInput& input, std::optional<std::size_t>& close_slot);

}  // namespace folvex_ui::chrome

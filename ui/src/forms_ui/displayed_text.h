#pragma once
// The toolkit's text field neither shapes nor reorders: a field's text with right-to-left letters
// is painted here instead, in the display order and joined forms its appearance shows, with the
// caret beside the character it follows in the typed (logical) text.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace folvex_ui::forms_ui::displayed_text {

// The x offset of a caret before logical code point `caret` of a line whose characters were
// displayed at `shown_at` (their index in display order, see text::displayed_map), `rtl` telling
// which stand in right-to-left stretches, with `edges[i]` the left edge of displayed code point i
// and edges.back() the line's end.
float caret_x(std::size_t caret, const std::vector<std::size_t> &shown_at,
              const std::vector<bool> &rtl, const std::vector<float> &edges);

// Paints `text` (lines split at line feeds) with its top-left corner at `origin`, `step` apart,
// clipped to `clip`; the caret (a code point index into `text`, line feeds counted) when given.
// A single line whose caret would leave the clip is shifted to keep it in view.
void paint(ImDrawList *list, ImFont *font, float size, ImVec2 origin, float step,
           const ImVec4 &clip, ImU32 colour, std::string_view text,
           std::optional<std::size_t> caret);

} // namespace folvex_ui::forms_ui::displayed_text

// The form editor's font size from the field's default appearance and the page's scale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "folvex/ui/forms_ui/filling.h"

namespace folvex_ui::forms_ui {

namespace {

constexpr float auto_factor = 0.6f;  // an automatic size fills most of a one-line widget
constexpr float auto_min = 6, auto_max = 12;
constexpr float screen_min = 6, screen_max = 64;  // smaller is unreadable, larger is a poster

bool da_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}

}  // namespace

std::optional<float> da_font_size(std::string_view da) {
  std::string_view before;
  std::size_t i = 0;
  bool first = true;
  while (i < da.size()) {
    while (i < da.size() && da_space(da[i])) ++i;
    const std::size_t start = i;
    while (i < da.size() && !da_space(da[i])) ++i;
    if (start == i) break;
    const std::string_view token = da.substr(start, i - start);
    if (token == "Tf") {
      if (first) return std::nullopt;
      float size = 0;
      const auto [end, ec] = std::from_chars(before.data(), before.data() + before.size(), size);
      if (ec != std::errc() || end != before.data() + before.size() || !std::isfinite(size) ||
          size <= 0)
        return std::nullopt;
      return size;
    }
    before = token;
    first = false;
  }
  return std::nullopt;
}

float editor_points(std::string_view da, float widget_height) {
  if (const auto size = da_font_size(da)) return *size;
  return std::clamp(std::abs(widget_height) * auto_factor, auto_min, auto_max);
}

float editor_screen_size(float points, float page_scale) {
  const float scale = std::isfinite(page_scale) ? std::max(page_scale, 1.0f) : 1.0f;
  return std::clamp(points * scale, screen_min, screen_max);
}

}  // namespace folvex_ui::forms_ui

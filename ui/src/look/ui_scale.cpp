// The interface size: parsing its text, the zoom factor on a display and the push into the
// toolkit.
#include "folvex/ui/look/ui_scale.h"

#include <imgui.h>

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "folvex/platform/window_frame.h"

namespace folvex_ui::ui_scale {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool is_auto(std::string_view s) {
  if (s.size() != 4) return false;
  constexpr std::string_view word = "auto";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool in_range(float v) { return std::isfinite(v) && v >= min_size && v <= max_size; }

class FrameTarget final : public Target {
 public:
  explicit FrameTarget(folvex_platform::window::Frame& frame) : frame_(frame) {}
  float current_zoom() const override { return frame_.input().zoom; }
  void set_pending_zoom(float zoom) override { frame_.set_zoom(zoom); }
  void request_redraw() override { frame_.request_redraw(); }
  void disable_keyboard_zoom() override { ImGui::GetIO().FontAllowUserScaling = false; }

 private:
  folvex_platform::window::Frame& frame_;
};

}  // namespace

std::expected<Size, std::string> parse(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (is_auto(trimmed)) return Size{};
  std::string_view number = trimmed;
  while (!number.empty() && number.back() == '%') number.remove_suffix(1);
  number = trim(number);
  // from_chars reads the C locale's decimal point whatever the process locale is.
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, value);
  if (number.empty() || ec == std::errc::invalid_argument || ptr != end) {
    return std::unexpected(fmt::format("ui-scale must be auto or a percentage, not {}", trimmed));
  }
  const float size = ec == std::errc::result_out_of_range ? INFINITY : static_cast<float>(value / 100.0);
  if (!in_range(size)) {
    return std::unexpected(fmt::format("ui-scale must be between {}% and {}%", 50, 300));
  }
  return Size{size};
}

Size checked(std::optional<double> value) {
  if (!value) return std::nullopt;
  const auto f = static_cast<float>(*value);
  return in_range(f) ? Size{f} : std::nullopt;
}

float zoom_factor(Size size, float automatic_factor, float native_pixels_per_point) {
  if (size) {
    const bool usable = std::isnormal(native_pixels_per_point) && native_pixels_per_point > 0;
    return *size / (usable ? native_pixels_per_point : 1.0f);
  }
  return in_range(automatic_factor) ? automatic_factor : 1.0f;
}

void sync(Target& target, std::optional<float>& last_applied, float zoom) {
  if (last_applied && *last_applied == zoom) return;
  if (!last_applied) target.disable_keyboard_zoom();
  if (target.current_zoom() != zoom) {
    target.set_pending_zoom(zoom);
    target.request_redraw();
  }
  last_applied = zoom;
}

void sync(folvex_platform::window::Frame& frame, std::optional<float>& last_applied, float zoom) {
  FrameTarget target(frame);
  sync(target, last_applied, zoom);
}

}  // namespace folvex_ui::ui_scale

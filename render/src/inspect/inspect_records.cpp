// The summary records' own operations: page geometry between view and user space, date display
// and the wording of open errors.
#include <cmath>

#include <fmt/format.h>

#include "folvex/render/inspect/inspect.h"

namespace folvex_render {

std::string OpenError::message() const {
  switch (kind) {
  case Kind::Unreadable:
    return fmt::format("the file is not a readable PDF: {}", detail);
  case Kind::PasswordRequired:
    return "the document is protected by a password";
  case Kind::WrongPassword:
    return "the password is incorrect";
  case Kind::Unsupported:
    return detail;
  }
  // Reached only by a `kind` value that has no case above.
  return detail;
}

namespace inspect {

namespace {

constexpr float min_view_side = 0.001f; // a zero or NaN view size must not divide by zero

// The comparison is written so that NaN, for which it is false, selects the minimum.
float at_least_min_side(float v) { return v > min_view_side ? v : min_view_side; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// The view point becomes a fraction of the view, is turned back by the page rotation and is then
// scaled to the page bounds. With rotation 90 and bounds 0 0 600 800, view point (0, 0) gives u =
// 0 and v = 1, hence user point (0, 0), the lower left corner.
Point PageInfo::view_to_user(Point view) const {
  const float x0 = bounds[0], y0 = bounds[1], x1 = bounds[2], y1 = bounds[3];
  const float width = x1 - x0, height = y1 - y0;
  const float fx = view.x / at_least_min_side(view_width);
  const float fy = view.y / at_least_min_side(view_height);
  float u = fx, v = fy;
  switch (rotation) {
  case 90:
    u = fy;
    v = 1.0f - fx;
    break;
  case 180:
    u = 1.0f - fx;
    v = 1.0f - fy;
    break;
  case 270:
    u = 1.0f - fy;
    v = fx;
    break;
  default:
    break;
  }
  // `v` runs down from the top edge while user space runs upwards, so it is subtracted from y1.
  return {x0 + width * u, y1 - height * v};
}

std::array<double, 8> PageInfo::view_rect_to_quad(float left, float top, float right,
                                                  float bottom) const {
  // The order is upper left, upper right, lower left, lower right as seen in the view. All four
  // are converted singly because a rotated page moves each to a different corner in user space.
  const Point corners[4] = {view_to_user({left, top}), view_to_user({right, top}),
                            view_to_user({left, bottom}), view_to_user({right, bottom})};
  std::array<double, 8> quad{};
  for (std::size_t i = 0; i < 4; ++i) {
    quad[2 * i] = static_cast<double>(corners[i].x);
    quad[2 * i + 1] = static_cast<double>(corners[i].y);
  }
  return quad;
}

// "D:YYYYMMDDhhmm" becomes "YYYY-MM-DD hh:mm"; seconds and time zone are dropped. Text without
// twelve leading digits comes back unchanged, prefix included. Only digits are checked, so a month
// of 13 passes.
std::string pretty_date(std::string_view date) {
  std::string_view rest = date;
  while (rest.starts_with("D:"))
    rest.remove_prefix(2);
  if (rest.size() < 12)
    return std::string(date);
  for (std::size_t i = 0; i < 12; ++i) {
    if (!is_digit(rest[i]))
      return std::string(date);
  }
  return fmt::format("{}-{}-{} {}:{}", rest.substr(0, 4), rest.substr(4, 2), rest.substr(6, 2),
                     rest.substr(8, 2), rest.substr(10, 2));
}

} // namespace inspect
} // namespace folvex_render

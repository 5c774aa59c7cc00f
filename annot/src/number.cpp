// The one number writer of the annotation library, and the watch of the appearance being built.
#include <cmath>
#include <cstdio>

#include "folvex/annot/basics.h"
#include "watch.h"

namespace folvex_annot {
namespace detail {
namespace {
thread_local WatchScope *current = nullptr;
} // namespace

WatchScope::WatchScope() : outer_(current) { current = this; }
WatchScope::~WatchScope() { current = outer_; }

void report_non_finite() {
  if (current)
    current->non_finite_ = true;
}

bool spend(std::uint64_t segments) {
  if (!current)
    return true;
  if (current->over_ || segments > max_segments - current->segments_) {
    current->over_ = true;
    return false;
  }
  current->segments_ += segments;
  return true;
}

} // namespace detail

void append_n(std::string &out, double value) {
  if (!std::isfinite(value)) {
    detail::report_non_finite();
    out.push_back('0');
    return;
  }
  if (std::fabs(value) < 0.0005)
    value = 0;
  // %.3f rounds the exact binary value, exact ties to even; the largest double needs 309 digits.
  char buffer[400];
  const int length = std::snprintf(buffer, sizeof buffer, "%.3f", value);
  std::size_t end = length > 0 ? static_cast<std::size_t>(length) : 0;
  while (end > 0 && buffer[end - 1] == '0')
    --end;
  if (end > 0 && buffer[end - 1] == '.')
    --end;
  const std::string_view text(buffer, end);
  if (text == "-0" || text.empty()) {
    out.push_back('0');
    return;
  }
  out.append(text);
}

std::string n(double value) {
  std::string out;
  append_n(out, value);
  return out;
}

} // namespace folvex_annot

#pragma once
// What one appearance being built has written so far: whether a number that is not finite was
// asked for, and how many path segments were drawn. The builder opens a scope for each
// appearance; the number writer and the drawing loops report into the innermost one, so that a
// hostile annotation ends with no appearance instead of an infinity in the content or a billion
// curves.
#include <cstdint>

namespace folvex_annot::detail {

constexpr std::uint64_t max_segments = 1000000;    // drawn segments per appearance
constexpr std::uint64_t max_content = 16777216;    // 16 MiB of content text per appearance

class WatchScope {
public:
  WatchScope();
  ~WatchScope();
  WatchScope(const WatchScope &) = delete;
  WatchScope &operator=(const WatchScope &) = delete;

  // False once a number that is not finite was written or the segment budget ran out.
  bool sound() const { return !non_finite_ && !over_; }

private:
  friend void report_non_finite();
  friend bool spend(std::uint64_t segments);
  bool non_finite_ = false;
  bool over_ = false;
  std::uint64_t segments_ = 0;
  WatchScope *outer_ = nullptr;
};

// Called by the number writer for a value that is not finite.
void report_non_finite();
// Takes segments from the budget of the open scope; false (and the scope marked) when they do
// not fit. Without an open scope every amount fits.
bool spend(std::uint64_t segments);

} // namespace folvex_annot::detail

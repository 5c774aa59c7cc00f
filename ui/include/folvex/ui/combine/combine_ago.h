#pragma once
// How long ago a moment was, as the file lists say it ("5 min ago", "yesterday", a date), and
// the moment itself in UTC.
#include <cstdint>
#include <string>

namespace folvex_ui::combine_ui {

// Measured against the system clock.
std::string ago(std::int64_t seconds, std::uint32_t nanos);
// Measured against `now` (seconds since 1970).
std::string ago_at(std::int64_t seconds, std::int64_t now);
// "2023-11-14 22:13 UTC"; a moment before 1970 gives its own day, not the epoch.
std::string utc_stamp(std::int64_t seconds, std::uint32_t nanos = 0);

}  // namespace folvex_ui::combine_ui

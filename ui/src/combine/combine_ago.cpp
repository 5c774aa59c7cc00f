// Relative ages of file times.
#include "folvex/ui/combine/combine_ago.h"

#include <chrono>
#include <fmt/format.h>

#include "folvex/ui/i18n/i18n.h"

namespace folvex_ui::combine_ui {

// The second argument is ignored: ages are told in whole seconds. Reading the clock here keeps
// ago_at a function of its arguments alone.
std::string ago(std::int64_t seconds, std::uint32_t) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  return ago_at(seconds, now);
}

// Each step relies on the earlier ones having returned, and the divisions round down: 3599 seconds
// is 59 min, 3600 is 1 h.
std::string ago_at(std::int64_t seconds, std::int64_t now) {
  const auto lang = i18n::CURRENT;
  // A time in the future, as from a clock set wrong, also counts as "just now", so `d` below is at
  // least 60.
  if (seconds > now || now - seconds < 60) return std::string(i18n::t("just now"));
  const std::int64_t d = now - seconds;
  if (d < 3600) return i18n::trn(lang, static_cast<std::uint64_t>(d / 60), "{n} min ago", "{n} min ago");
  if (d < 86400) return i18n::trn(lang, static_cast<std::uint64_t>(d / 3600), "{n} h ago", "{n} h ago");
  // Means 24 to 48 hours ago, whatever the calendar day.
  if (d < 2 * 86400) return std::string(i18n::t("yesterday"));
  if (d < 7 * 86400) return i18n::trn(lang, static_cast<std::uint64_t>(d / 86400), "{n} days ago", "{n} days ago");
  // The UTC date, year-month-day.
  return utc_stamp(seconds).substr(0, 10);
}

std::string utc_stamp(std::int64_t seconds, std::uint32_t) {
  // Days and the time of day are floored, so a moment before 1970 keeps its own civil date.
  const std::chrono::sys_seconds at{std::chrono::seconds{seconds}};
  // For -1 this gives 1969-12-31 and leaves 23:59 as the time; rounding towards zero would give
  // 1970-01-01 and a negative time.
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss time{at - day};
  // ago_at keeps the first ten characters as the date, so the zero padding and the order of the
  // fields matter there.
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} UTC", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     time.hours().count(), time.minutes().count());
}

}  // namespace folvex_ui::combine_ui

// The session's date settings and today's date, through the date functions with the clock and
// the local time zone's offset at this instant.
#include <ctime>

#include "folvex/engine/session.h"
#include "folvex/engine/sources.h"

namespace folvex_engine {

namespace {

// Seconds east of UTC at the given instant in the system's local time zone; 0 when unknown.
std::int64_t utc_offset_at(std::int64_t secs) {
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm local{};
  if (!localtime_r(&t, &local))
    return 0;
  return local.tm_gmtoff;
}

dates::DateSettings settings_of(const Session &session) {
  return {session.date_format, session.date_language};
}

} // namespace

std::expected<void, std::string> Session::set_date_format(std::string_view text) {
  auto settings = settings_of(*this);
  auto result = dates::set_date_format(settings, text);
  if (result)
    date_format = std::move(settings.date_format);
  return result;
}

std::expected<void, std::string> Session::set_date_language(std::optional<std::string_view> code) {
  auto settings = settings_of(*this);
  auto result = dates::set_date_language(settings, code);
  if (result)
    date_language = std::move(settings.date_language);
  return result;
}

dates::Day Session::today() const {
  const auto secs = dates::clock_secs();
  return dates::today_from(secs, utc_offset_at(secs));
}

std::expected<std::string, std::string>
Session::today_text(std::optional<std::string_view> format,
                    std::optional<std::string_view> language) const {
  return dates::today_text(settings_of(*this), today(), format, language);
}

std::expected<std::string, std::string>
Session::today_text_for_pdf(std::optional<std::string_view> format,
                            std::optional<std::string_view> language) const {
  return dates::today_text_for_pdf(settings_of(*this), today(), format, language);
}

std::string Session::signing_date() const {
  const auto secs = dates::clock_secs();
  return dates::signing_date_from(secs, utc_offset_at(secs));
}

std::string Session::stamp_by_line(std::string_view author) const {
  const auto secs = dates::clock_secs();
  return stamp_by_line_at(author, secs, utc_offset_at(secs));
}

std::uint64_t Session::now_secs() { return dates::now_secs_from(dates::clock_secs()); }

} // namespace folvex_engine

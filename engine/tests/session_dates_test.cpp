// The session's date settings and today's date, checked against the system's date command in
// the same time zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::Session;

std::string date_command(const std::string &format) {
  auto out = folvex_testing::run_tool({"date", "+" + format}).output;
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

// A time zone that is neither UTC nor a whole number of hours away, for this process and the
// tools it starts.
class SessionDatesInKolkata : public ::testing::Test {
protected:
  void SetUp() override {
    const char *old = std::getenv("TZ");
    if (old)
      saved_ = old;
    setenv("TZ", "IST-5:30", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(SessionDatesInKolkata, TodayMatchesTheDateCommand) {
  ASSERT_TRUE(folvex_testing::require_tool("date"));
  Session session;
  struct Case {
    std::optional<std::string> format;
    const char *command;
  };
  const Case cases[] = {
      {std::nullopt, "%-m/%-d/%Y"}, // the default "m/d/yyyy"
      {"yyyy-mm-dd", "%Y-%m-%d"},
      {"dddd, d mmmm yy", "%A, %-d %B %y"},
      {"ddd mmm dd yyyy", "%a %b %d %Y"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    // The date command runs before and after: at midnight either day is right.
    const auto before = date_command(c.command);
    const auto text = c.format ? session.today_text(*c.format, "en") : session.today_text();
    const auto after = date_command(c.command);
    ASSERT_TRUE(text) << text.error();
    EXPECT_TRUE(*text == before || *text == after) << *text << " / " << before << " / " << after;
  }
  const auto before = date_command("%Y%m%d");
  const auto day = session.today();
  const auto after = date_command("%Y%m%d");
  const auto text = fmt::format("{:04}{:02}{:02}", day.year, day.month, day.day);
  EXPECT_TRUE(text == before || text == after) << text << " / " << before << " / " << after;
}

TEST_F(SessionDatesInKolkata, SigningDateCarriesTheLocalOffset) {
  ASSERT_TRUE(folvex_testing::require_tool("date"));
  Session session;
  // The minute before and after: the date may be taken on either side of a minute's turn.
  const auto before = "D:" + date_command("%Y%m%d%H%M");
  const auto signing = session.signing_date();
  const auto after = "D:" + date_command("%Y%m%d%H%M");
  const auto minute = signing.substr(0, before.size());
  EXPECT_TRUE(minute == before || minute == after) << signing << " / " << before << " / " << after;
  EXPECT_TRUE(signing.ends_with("+05'30'")) << signing;
  const auto now = static_cast<std::uint64_t>(std::time(nullptr));
  EXPECT_LE(Session::now_secs() - now, 2u);
}

TEST(SessionDates, SettingsAreCheckedAndStored) {
  Session session;
  ASSERT_TRUE(session.set_date_format("  dd.mm.yyyy "));
  EXPECT_EQ(session.date_format, "dd.mm.yyyy");
  const auto refused = session.set_date_format("   ");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the date format is empty");
  EXPECT_EQ(session.date_format, "dd.mm.yyyy");
  ASSERT_TRUE(session.set_date_format("m/d/yyyy"));
  EXPECT_FALSE(session.date_format.has_value());

  ASSERT_TRUE(session.set_date_language(" DE "));
  EXPECT_EQ(session.date_language, "de");
  const auto unknown = session.set_date_language("xx");
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(unknown.error().starts_with("unknown date language \"xx\"")) << unknown.error();
  EXPECT_EQ(session.date_language, "de");

  // The stored settings are what today's text uses.
  ASSERT_TRUE(session.set_date_format("mmmm"));
  const auto month = session.today_text();
  ASSERT_TRUE(month);
  const auto german = folvex_engine::dates::date_language("de");
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(*month, german->months[session.today().month - 1]);
  ASSERT_TRUE(session.set_date_language(std::nullopt));
  EXPECT_FALSE(session.date_language.has_value());

  // Text that WinAnsi cannot hold is refused for the PDF but shown on screen.
  const auto russian = session.today_text_for_pdf("mmmm", "ru");
  ASSERT_FALSE(russian);
  EXPECT_NE(russian.error().find("can't be written into the PDF yet"), std::string::npos);
  EXPECT_TRUE(session.today_text("mmmm", "ru"));
}

} // namespace
} // namespace folvex_engine_tests

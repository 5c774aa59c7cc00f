// The document script run: pre-scan, read-back, errors and what a failed run keeps.
#include <gtest/gtest.h>

#include "js_test_support.h"

namespace {

using folvex_js::Event;
using folvex_js::Outcome;
using folvex_js_test::run_script;
using folvex_js_test::text_field;

TEST(JsRun, EmptyScriptRunsAndKeepsTheEvent) {
  Event event = Event::field("Keystroke", "a", "v");
  event.change = "c";
  const Outcome out = folvex_js::run("", event, {}, {text_field("a")}, {}, 1000, 256);
  EXPECT_FALSE(out.error) << *out.error;
  EXPECT_FALSE(out.result);
  EXPECT_TRUE(out.rc);
  EXPECT_EQ(out.value, "v");
  EXPECT_EQ(out.change, "c");
}

TEST(JsRun, ReadsBackValueRcAndResult) {
  struct Case {
    const char *script;
    const char *value;
    bool rc;
    std::optional<std::string> result;
  };
  const Case cases[] = {
      {"event.value = 5;", "5", true, "5"},
      {"event.value = null;", "", true, ""},
      {"event.rc = 0;", "", false, "0"},
      {"event.rc = '';", "", false, ""},
      {"event.rc = null;", "", false, ""},
      {"event.rc = '0';", "", true, "0"},
      {"null", "", true, ""},
      {"var x = 1;", "", true, std::nullopt},
      {"var e = event; event = {value: 'no', rc: false}; e.value = 'yes';", "yes", true, "yes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome out = run_script(c.script);
    EXPECT_FALSE(out.error) << out.error.value_or("");
    EXPECT_EQ(out.value, c.value);
    EXPECT_EQ(out.rc, c.rc);
    EXPECT_EQ(out.result, c.result);
  }
}

} // namespace

// The checks before a script run, and the pending script output of a document.
#include <gtest/gtest.h>

#include "folvex/engine/session.h"
#include "session_test_support.h"

namespace {

using folvex_engine::DocId;
using folvex_engine::Session;
using folvex_engine_tests::buffer_of;
using folvex_engine_tests::one_page_pdf;

TEST(SessionScripts, RunsAreCheckedInOrderAndAPlainLineChangesNothing) {
  Session session;
  const auto id = session.open("a.pdf", std::nullopt, buffer_of(one_page_pdf()), std::nullopt);
  ASSERT_TRUE(id);
  // This session has opened one document, so an identity 7 above it belongs to none.
  const DocId unknown{id->value + 7};

  auto ran = session.run_javascript(*id, "1+1", std::nullopt);
  // The streamed message is evaluated only on failure, so error() is not called on a result that
  // holds a value.
  ASSERT_TRUE(ran) << ran.error().message();
  EXPECT_EQ(ran->result, "2");
  EXPECT_EQ(session.run_javascript(unknown, "1+1", "f").error().message(), "no such document");

  // The switch belongs to the session and stays on to the end of this test, so the successful run
  // has to come first.
  session.javascript_off = true;
  // Turned off wins over everything else, also for an unknown document.
  EXPECT_EQ(session.run_javascript(*id, "1+1", std::nullopt).error().message(),
            "JavaScript is turned off (Preferences ▸ JavaScript)");
  EXPECT_EQ(session.run_javascript(unknown, "1+1", std::nullopt).error().message(),
            "JavaScript is turned off (Preferences ▸ JavaScript)");

  // Scripts are still off here, yet the missing document is what gets reported: this call does not
  // answer with the switch's message as run_javascript does.
  EXPECT_EQ(session.auto_detect_fields(unknown, {}).error().message(), "no such document");
  // Nothing was changed by any of them.
  EXPECT_FALSE(session.find(*id)->unsaved);
  // The evaluated 1+1 must not leave an undo step.
  EXPECT_TRUE(session.find(*id)->editor->undo.empty());
}

TEST(SessionScripts, TakingThePendingOutputLeavesItEmpty) {
  Session session;
  const auto id = session.open("a.pdf", std::nullopt, buffer_of(one_page_pdf()), std::nullopt);
  ASSERT_TRUE(id);
  // Filling the record directly tests the hand-over without running a script.
  session.find(*id)->pending_js.alerts.push_back("hi");
  session.find(*id)->pending_js.errors.push_back("oops");
  const auto taken = session.take_js_output(*id);
  EXPECT_EQ(taken.alerts, std::vector<std::string>{"hi"});
  EXPECT_EQ(taken.errors, std::vector<std::string>{"oops"});
  EXPECT_TRUE(session.find(*id)->pending_js.empty());
  EXPECT_TRUE(session.take_js_output(*id).empty());
  // An unknown document gives empty output, not an error.
  EXPECT_TRUE(session.take_js_output(DocId{id->value + 1}).empty());
}

}  // namespace

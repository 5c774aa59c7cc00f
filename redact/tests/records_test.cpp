// The texts users see for each redaction failure.
#include "folvex/redact/records.h"

#include <gtest/gtest.h>

namespace folvex_redact {
namespace {

// Texts are compared whole, so a change of wording must be made here too; the sanitize tests also
// expect some of them.
TEST(RedactError, EachFailureHasItsText) {
  EXPECT_EQ(RedactError::no_marks().message(), "there are no redaction marks to apply");
  // The page number is printed as given, so callers pass it counted from one.
  EXPECT_EQ(RedactError::unreadable(3).message(),
            "page 3 has content that can't be read, so it can't be redacted safely");
  EXPECT_EQ(RedactError::unverified(2).message(),
            "redaction could not be verified: 2 item(s) were still found under the marks, so "
            "nothing was changed");
  EXPECT_EQ(RedactError::nothing_hidden().message(),
            "the document has none of the chosen kinds of hidden information");
  // An edit error's own message passes through with nothing added.
  EXPECT_EQ(RedactError::edit(folvex_edit::EditError::message_of("no room")).message(), "no room");
}

} // namespace
} // namespace folvex_redact

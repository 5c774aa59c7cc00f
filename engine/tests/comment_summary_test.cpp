// The text of a comment summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/engine/comment_summary.h"

namespace folvex_engine_tests {
namespace {

using folvex_render::inspect::Annotation;

Annotation comment(std::uint64_t page, std::optional<std::string> author, std::string subtype,
                   std::optional<std::string> name = std::nullopt,
                   std::optional<std::string> parent = std::nullopt,
                   std::optional<std::string> contents = std::nullopt) {
  Annotation a;
  a.page = page;
  a.author = std::move(author);
  a.subtype = std::move(subtype);
  a.name = std::move(name);
  a.in_reply_to = std::move(parent);
  a.contents = std::move(contents);
  a.modified = "D:2024";
  return a;
}

TEST(CommentSummary, NoComments) {
  EXPECT_EQ(folvex_engine::comment_summary("a.pdf", {}, 0),
            "Summary of Comments on a.pdf\n\nThis document has no comments.\n");
}

TEST(CommentSummary, ByPageWithRepliesAndStatusMarksLeftOut) {
  std::vector<Annotation> records = {
      comment(0, "Ann", "Text", "n1", std::nullopt, "first"),
      comment(0, "Bo", "Highlight"),
      comment(2, std::nullopt, "Square"),
      comment(0, "Cy", "Text", "r1", "n1", "line one\r\nline two"),
      comment(0, "Dee", "Text", std::nullopt, "r1", "deeper"),
      comment(0, "Eve", "Text", std::nullopt, "missing", "orphan"),
  };
  auto status = comment(0, "Bo", "Text", std::nullopt, "n1", "Accepted set by Bo");
  status.state = "Accepted";
  records.push_back(status);
  EXPECT_EQ(folvex_engine::comment_summary("a.pdf", records, 0),
            "Summary of Comments on a.pdf\n\n"
            "Page: 1\nNumber: 1\n  Author: Ann  Subject: Sticky Note  Date: D:2024\nfirst\n"
            "    Author: Cy  Subject: Reply  Date: D:2024\n    line one\n    line two\n"
            "        Author: Dee  Subject: Reply  Date: D:2024\n        deeper\n\n"
            "Number: 2\n  Author: Bo  Subject: Highlight  Date: D:2024\n\n"
            "Page: 3\nNumber: 1\n  Author:   Subject: Rectangle  Date: D:2024\n\n");
}

TEST(CommentSummary, ByAuthorKeepsNumbersAndPageOrder) {
  const std::vector<Annotation> records = {comment(0, "Bo", "Text"), comment(0, std::nullopt, "Square"),
                                           comment(1, "Bo", "Circle")};
  const auto text = folvex_engine::comment_summary("b", records, 1);
  EXPECT_EQ(text, "Summary of Comments on b\n\n"
                  "Number: 2\n  Author:   Subject: Rectangle  Page: 1  Date: D:2024\n\n"
                  "Number: 1\n  Author: Bo  Subject: Sticky Note  Page: 1  Date: D:2024\n\n"
                  "Number: 1\n  Author: Bo  Subject: Oval  Page: 2  Date: D:2024\n\n");
}

// Records that share one key would multiply the text at every level; each is written once.
TEST(CommentSummary, RepeatedKeysWriteEachRecordOnce) {
  std::vector<Annotation> records = {comment(0, "Ann", "Text", "k")};
  for (int i = 0; i < 200; ++i)
    records.push_back(comment(0, "R", "Text", "k", "k", "x"));
  const auto text = folvex_engine::comment_summary("c", records, 0);
  std::size_t replies = 0;
  for (std::size_t at = text.find("Subject: Reply"); at != std::string::npos; at = text.find("Subject: Reply", at + 1))
    ++replies;
  EXPECT_EQ(replies, 200u);
}

// Replies naming each other or themselves, and thousands of comments sharing one name with
// thousands of replies to it: each reply is written once, under the first comment of its name.
TEST(CommentSummary, LoopsAndSharedNamesNeitherRepeatNorMultiply) {
  std::vector<Annotation> records = {comment(0, "Ann", "Text", "a"),
                                     comment(0, "R", "Text", "b", "a", "x"),
                                     comment(0, "R", "Text", "a", "b", "x"),
                                     comment(0, "R", "Text", "s", "s", "x")};
  constexpr int shared = 20000;
  for (int i = 0; i < shared; ++i) {
    records.push_back(comment(0, "Top", "Text", "same"));
    records.push_back(comment(0, "R", "Text", "same", "same", "x"));
  }
  const auto text = folvex_engine::comment_summary("c", records, 0);
  std::size_t replies = 0;
  for (std::size_t at = text.find("Subject: Reply"); at != std::string::npos;
       at = text.find("Subject: Reply", at + 1))
    ++replies;
  // The two replies of the a–b loop under "Ann", and the shared name's replies; the reply to
  // itself has no comment to hang under.
  EXPECT_EQ(replies, 2u + shared);
}

} // namespace
} // namespace folvex_engine_tests

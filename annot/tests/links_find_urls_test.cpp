/*
 * Checks which stretches of a text find_urls takes for web or mail addresses, and which target it
 * gives each. Inputs are written as UTF-8 and decoded to UTF-32 first, because matches are
 * positions in the decoded text. One helper returns the raw matches for checks on positions; the
 * other turns them into "text -> target" strings that a table can compare. The remaining tests
 * cover running time on a hostile-looking repeated prefix and what happens after a candidate is
 * turned down.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "folvex/annot/links.h"
#include "folvex/cos/utf8.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_annot::links::find_urls;
using folvex_annot::links::UrlMatch;

// The decoded text lives only inside this call, so callers can use the positions but can't cut the
// matched text out of it.
std::vector<UrlMatch> scan(std::string_view utf8) {
  const std::u32string text = folvex_cos::utf8::decode(utf8);
  return find_urls(text);
}

// The matched texts and targets, as "text -> target" strings.
std::vector<std::string> found(std::string_view utf8) {
  const std::u32string text = folvex_cos::utf8::decode(utf8);
  std::vector<std::string> out;
  // The end position is exclusive, hence the length m.end - m.start. The cut must be made in the
  // decoded text; the same numbers applied to the UTF-8 input would be off after any non-ASCII
  // character.
  for (const UrlMatch &m : find_urls(text))
    out.push_back(folvex_cos::utf8::encode(std::u32string_view(text).substr(m.start, m.end - m.start)) +
                  " -> " + m.target);
  return out;
}

TEST(FindUrls, TableOfAddressCases) {
  // The part before the @ may have up to 64 characters. The two strings sit on either side of that
  // limit.
  const std::string local64(64, 'a');
  const std::string local65(65, 'a');
  // 253 characters: four labels of 62 letters, three dots and ".com" would be 256; build it.
  const std::string label62(62, 'b');
  // Three labels of 62 with their dots make 189, 61 more make 250, and ".de" brings it to 253, the
  // longest domain accepted.
  const std::string domain253 = label62 + "." + label62 + "." + label62 + "." + std::string(61, 'c') + ".de";
  ASSERT_EQ(domain253.size(), 253u);
  // The extra letter makes the first label 63 long, which DNS still allows, so the total of 254 is
  // the only ground for refusing it.
  const std::string domain254 = "x" + domain253;
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"See www.example.com.", {"www.example.com -> http://www.example.com"}},
      {"HTTPS://EXAMPLE.COM/A", {"HTTPS://EXAMPLE.COM/A -> HTTPS://EXAMPLE.COM/A"}},
      {"WWW.Example.org", {"WWW.Example.org -> http://WWW.Example.org"}},
      {"https://localhost/path", {}},
      {"www.a", {}},
      {"(http://example.com/x)", {"http://example.com/x -> http://example.com/x"}},
      {"xhttp://example.com", {}},
      {"9www.example.com", {}},
      {"éwww.example.com", {}},
      {"write to jane.doe@example.com today",
       {"jane.doe@example.com -> mailto:jane.doe@example.com"}},
      {"a..b@example.com", {}},
      {".ab@example.com", {}},
      {"ab.@example.com", {}},
      {"ab@example.c", {}},
      {"ab@localhost", {}},
      {"ab@-bad.example.com", {}},
      {"_ab@example.com", {"_ab@example.com -> mailto:_ab@example.com"}},
      {"x _ab@example.com", {"_ab@example.com -> mailto:_ab@example.com"}},
      {"ab@example.com_", {}},
      {"ab@example.com.", {"ab@example.com -> mailto:ab@example.com"}},
      {local64 + "@example.com", {local64 + "@example.com -> mailto:" + local64 + "@example.com"}},
      {local65 + "@example.com", {}},
      {"a@" + domain253, {"a@" + domain253 + " -> mailto:a@" + domain253}},
      {"a@" + domain254, {}},
      {"end http://example.com/x", {"http://example.com/x -> http://example.com/x"}},
      {"two www.one.com and www.two.com!",
       {"www.one.com -> http://www.one.com", "www.two.com -> http://www.two.com"}},
      {"http://example.com\u00a0next", {"http://example.com -> http://example.com"}},
      {"\"http://q.example\"", {"http://q.example -> http://q.example"}},
      {"", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(found(c.text), c.expected);
  }
}

TEST(FindUrls, RangesAreCharactersNotBytes) {
  const auto matches = scan("ééé www.example.com");
  ASSERT_EQ(matches.size(), 1u);
  // Three accented letters and a space put the start at 4, and the 15 characters of the address
  // end at 19. Counted in bytes the start would be 7, as each accented letter takes two.
  EXPECT_EQ(matches[0].start, 4u);
  EXPECT_EQ(matches[0].end, 19u);
}

TEST(FindUrls, LongRunOfPrefixesWithoutFullStopIsScannedOnce) {
  // Without the skip every "http://" would be extended to the end again: quadratic.
  std::u32string text;
  for (int i = 0; i < 50000; ++i)
    text += U"http://";
  text += U" mail@example.com";
  // Processor time is measured instead of elapsed time, so a busy machine doesn't make the limit
  // fail.
  const auto start = folvex_testing::process_cpu_time();
  const auto matches = find_urls(text);
  const auto elapsed = folvex_testing::process_cpu_time() - start;
  // The mail address after the long run must still be found: skipping the run may not end the
  // scan.
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].target, "mailto:mail@example.com");
  // 350,000 characters; a quadratic scan takes minutes, a linear one well under this.
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST(FindUrls, RejectedCandidateDoesNotHideTheNextOne) {
  // The first two prefixes lead to a host without a full stop and yield nothing, yet the scan has
  // to resume early enough to catch the valid address after the space.
  EXPECT_EQ(found("http://http://x http://example.com"),
            std::vector<std::string>{"http://example.com -> http://example.com"});
  EXPECT_EQ(found("www.x@example.com"),
            std::vector<std::string>{"www.x@example.com -> http://www.x@example.com"});
}

} // namespace

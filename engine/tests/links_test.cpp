// Which document addresses the program opens, and how their hosts are shown; the host parser is
// checked against Node's URL class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/engine/links.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_engine::links::BlockedLink;
using folvex_engine::links::document_url;
using folvex_engine::links::display_host;
using folvex_engine::links::Writing;

struct UrlCase {
  std::string input;
  std::string expected; // the address returned, or the refusal's text
  bool passes;
};

std::string address_of_length(std::size_t n) {
  std::string text = "https://example.com/";
  text.append(n - text.size(), 'a');
  return text;
}

TEST(DocumentUrl, AllowsWebAndMailAddressesAndRefusesTheRestWithTheirTexts) {
  const std::string incomplete = "the address isn't a complete web or email address";
  const std::string hidden = "the address contains hidden or invisible characters";
  const std::string attach = "it asks your email app to attach or insert a file from your computer";
  const std::string encoded =
      "it contains encoded text that some email apps turn into other instructions";
  const std::vector<UrlCase> cases = {
      {"  https://example.com/a b/c  ", "https://example.com/a b/c", true},
      {"HTTP://Example.COM:8080/x?y#z", "HTTP://Example.COM:8080/x?y#z", true},
      {"mailto:ann@example.com?subject=Hello", "mailto:ann@example.com?subject=Hello", true},
      {"https://exa mple.com/", incomplete, false},
      {"", "the address is empty", false},
      {" \u3000 ", "the address is empty", false},
      {"https://example.com/a\u200Bb", hidden, false},
      {"https://example.com/\u202Etxt.exe", hidden, false},
      {"https://example.com/a\tb", hidden, false},
      {"https://example.com/a\u00A0b", hidden, false},
      {"JaVaScRiPt:alert(1)", "it is a \u201cjavascript:\u201d address", false},
      {"file:///etc/passwd", "it is a \u201cfile:\u201d address", false},
      {"http:example.com", incomplete, false},
      {"http:/example.com", incomplete, false},
      {"mailto:", incomplete, false},
      {"example.com", incomplete, false},
      {":foo", incomplete, false},
      {"1http://example.com", incomplete, false},
      {"ht_tp://example.com", incomplete, false},
      {"https://user@/path", incomplete, false},
      {"https://[::1/", incomplete, false},
      {"https://[::1::2]/", incomplete, false},
      {"https://example.com:99999/", incomplete, false},
      {"https://a<b.com/", incomplete, false},
      {address_of_length(2048), address_of_length(2048), true},
      {address_of_length(2049), "the address is 2049 characters long", false},
      {"mailto:a@example.com?attach=/etc/passwd", attach, false},
      {"mailto:a@example.com?%61ttach=/etc/passwd", attach, false},
      {"mailto:a@example.com?%2561ttach=/etc/passwd", attach, false},
      {"mailto:a@example.com?Attachment =/etc/passwd", attach, false},
      {"mailto:a@example.com?body=x&insertfile\"+'=x", attach, false},
      {"mailto:a@example.com?subject=attach", "mailto:a@example.com?subject=attach", true},
      {"mailto:a@example.com?attac=x", "mailto:a@example.com?attac=x", true},
      {"mailto:a@example.com?subject==?utf-8?B?SGk=?=", encoded, false},
      {"mailto:a@example.com?subject=\\x41", encoded, false},
      {"mailto:a@example.com?subject=\\7", encoded, false},
      {"mailto:a@example.com?subject=a\\\\x", "mailto:a@example.com?subject=a\\\\x", true},
      {"mailto:a@example.com?subject=%3D%3Fx%3F%3D", encoded, false},
  };
  for (const auto &c : cases) {
    const auto result = document_url(c.input);
    if (c.passes) {
      ASSERT_TRUE(result) << c.input << ": " << result.error().message();
      EXPECT_EQ(*result, c.expected) << c.input;
    } else {
      ASSERT_FALSE(result) << c.input;
      EXPECT_EQ(result.error().message(), c.expected) << c.input;
    }
  }
}

TEST(DocumentUrl, CountsCharactersNotBytes) {
  std::string text = "https://example.com/";
  while (text.size() < 20 + 2 * 2028)
    text += "\u00e9"; // two bytes, one character
  ASSERT_TRUE(document_url(text)) << "2048 characters in 4076 bytes";
  const auto longer = document_url(text + "\u00e9");
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error(), (BlockedLink{BlockedLink::Kind::TooLong, 2049, {}}));
}

TEST(MailParameters, DecodesAtMostEightTimes) {
  // "a" encoded nine times over: the eighth decoding still shows "%61ttach", which passes.
  std::string word = "%61";
  for (int i = 0; i < 8; ++i)
    word = "%25" + word.substr(1);
  EXPECT_FALSE(folvex_engine::links::check_mail_parameters("?" + word + "ttach=x"));
  std::string seven = "%61";
  for (int i = 0; i < 7; ++i)
    seven = "%25" + seven.substr(1);
  EXPECT_TRUE(folvex_engine::links::check_mail_parameters("?" + seven + "ttach=x"));
}

TEST(HostParts, AuthorityAndHost) {
  using folvex_engine::links::authority;
  using folvex_engine::links::host;
  EXPECT_EQ(authority("HTTPS://u:p@Ex.com:81/x"), "u:p@Ex.com:81");
  EXPECT_EQ(authority("http://ex.com\\x"), "ex.com");
  EXPECT_EQ(authority("http://"), "");
  EXPECT_FALSE(authority("ftp://ex.com"));
  EXPECT_FALSE(authority("http:/ex.com"));
  EXPECT_EQ(host("http://u@v@Ex.com:81/"), "Ex.com");
  EXPECT_EQ(host("http://[::1]:80/"), "[::1]");
  EXPECT_FALSE(host("http://[::1/"));
  EXPECT_FALSE(host("http://:80/"));
}

TEST(DisplayHost, WarnsAboutInternationalAndMixedHosts) {
  struct Case {
    std::string url;
    std::string host;
    bool international;
    bool mixed;
  };
  const std::vector<Case> cases = {
      {"http://Example.COM/", "example.com", false, false},
      {"http://xn--80ak6aa92e.com/", "xn--80ak6aa92e.com", true, false}, // all Cyrillic
      {"http://\u043f\u0440\u0438\u043c\u0435\u0440.com/", "xn--e1afmkfd.com", true, false},
      {"http://p\u0430ypal.com/", "xn--pypal-4ve.com", true, true},      // Cyrillic а
      {"http://abc\u6f22\u5b57\u3072\u3089.jp/", "xn--abc-3c4bpe917zn72a.jp", true, false},
      {"http://abc\u6f22\u5b57.cn/", "xn--abc-269er78f.cn", true, false},
      {"http://\u03b1\u0431.com/", "xn--mxa0x.com", true, true}, // Greek with Cyrillic
      // Does not decode: browsers refuse it, this parser keeps it as written and the prompt
      // warns.
      {"http://xn--zz.com/", "xn--zz.com", true, true},
      {"http://xn--a-.com/", "xn--a-.com", true, true},           // decodes to plain "a"
      // Decodes to control characters: the same.
      {"http://xn--abc.com/", "xn--abc.com", true, true},
      {"http://127.0.0.1:8080/", "127.0.0.1", false, false},
      {"http://[2001:DB8::1]/", "[2001:db8::1]", false, false},
  };
  for (const auto &c : cases) {
    const auto shown = display_host(c.url);
    ASSERT_TRUE(shown) << c.url;
    EXPECT_EQ(shown->host, c.host) << c.url;
    EXPECT_EQ(shown->international, c.international) << c.url;
    EXPECT_EQ(shown->mixed, c.mixed) << c.url;
  }
  EXPECT_FALSE(display_host("http://exa mple.com/"));
  EXPECT_FALSE(display_host("mailto:a@example.com"));
}

TEST(WritingSystems, ScriptsAndCombinedSystems) {
  using folvex_engine::links::writing_systems;
  const Writing latin{Writing::Kind::Script, "Latn"};
  const Writing japanese{Writing::Kind::Japanese, {}};
  const Writing korean{Writing::Kind::Korean, {}};
  const Writing chinese{Writing::Kind::Chinese, {}};
  EXPECT_EQ(writing_systems(U'a'), std::vector<Writing>{latin});
  EXPECT_FALSE(writing_systems(U'1')) << "digits are Common";
  EXPECT_FALSE(writing_systems(U'\u0301')) << "combining marks are Inherited";
  const auto han = writing_systems(U'\u6f22');
  ASSERT_TRUE(han);
  EXPECT_EQ(*han, (std::vector<Writing>{{Writing::Kind::Script, "Hani"}, japanese, korean, chinese}));
  const auto hangul = writing_systems(U'\ud55c');
  ASSERT_TRUE(hangul);
  EXPECT_EQ(*hangul, (std::vector<Writing>{{Writing::Kind::Script, "Hang"}, korean}));
  // The prolonged sound mark belongs to Hiragana and Katakana.
  const auto mark = writing_systems(U'\u30fc');
  ASSERT_TRUE(mark);
  EXPECT_EQ(*mark, (std::vector<Writing>{
                       {Writing::Kind::Script, "Hira"}, japanese, {Writing::Kind::Script, "Kana"}}));
}

// The hosts as Node's WHATWG URL writes them (null for a failed parse) next to ours.
TEST(UrlHosts, AgreeWithNode) {
  ASSERT_TRUE(folvex_testing::require_tool("node"));
  const std::vector<std::string> urls = {
      "http://Example.COM/", "http://B\u00fccher.de/", "http://xn--bcher-kva.de/",
      "http://XN--BCHER-KVA.de/", "http://fa\u00df.de/", "http://\uff25\uff38\uff21\uff2d\uff30\uff2c\uff25.com/",
      "http://example\u3002com/", "http://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/",
      "http://\u4f8b\u3048.\u30c6\u30b9\u30c8/", "http://%E4%BE%8B.com/", "http://a%41.com/",
      "http://\u2603.net/", "http://xn--a-.com/", "http://a\u200db.com/",
      "http://a..b/", "http://-a-.com/", "http://ab--c.com/", "http://a%25b.com/",
      "http://a<b.com/", "http://exa mple.com/", "http://user:pass@Example.com:8080/",
      "http://0x7f.1/", "http://127.0.0.1/", "http://2130706433/", "http://0177.0.0.1/",
      "http://1.2.3/", "http://1.256/", "http://999999999999/", "http://1.2.3.4.5/",
      "http://256.0.0.1/", "http://1.2.3.4./", "http://0x/", "http://1.2.3.09/",
      "http://foo.09/", "http://foo.0x10/", "http://0x100000000/", "http://4294967295/",
      "http://[::1]/", "http://[0:0:0:0:0:0:0:1]/", "http://[2001:db8::ff00:42:8329]/",
      "http://[2001:DB8:0:0:1:0:0:1]/", "http://[::ffff:1.2.3.4]/", "http://[1:0:0:2::3:0]/",
      "http://[::]/", "http://[1::]/", "http://[:1]/", "http://[1:2:3:4:5:6:7:8:9]/",
      "http://[::1.2.3.4x]/", "http://[1::2::3]/", "http://[0:0::0:0:8]/", "http://[::1.2.3]/",
      "http://[1:2:3:4:5:6:1.2.3.4]/", "http://[::01.2.3.4]/", "http://[12345::]/",
      "https://example.com:443/", "http://[1:0:0:0:1:0:0:0]/",
  };
  std::string script = "const u=JSON.parse(process.argv[1]);for(const s of u){let h='(fail)';"
                       "try{h=new URL(s).hostname}catch(e){}console.log(h)}";
  std::string list = "[";
  for (std::size_t i = 0; i < urls.size(); ++i) {
    if (i)
      list += ',';
    list += '"';
    for (const char c : urls[i]) {
      if (c == '"' || c == '\\')
        list += '\\';
      list += c;
    }
    list += '"';
  }
  list += ']';
  const auto run = folvex_testing::run_tool({"node", "-e", script, list});
  ASSERT_EQ(run.exit_code, 0);
  std::vector<std::string> theirs;
  for (std::size_t at = 0; at < run.output.size();) {
    std::size_t end = run.output.find('\n', at);
    if (end == std::string::npos)
      end = run.output.size();
    theirs.push_back(run.output.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(theirs.size(), urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const auto ours = display_host(urls[i]);
    const std::string mine = ours ? ours->host : "(fail)";
    EXPECT_EQ(mine, theirs[i]) << urls[i];
  }
}

} // namespace

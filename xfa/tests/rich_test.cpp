// Rich text: paragraphs, breaks, styles and embedded references from XHTML.
#include <gtest/gtest.h>

#include "folvex/xfa/parse.h"

namespace {

namespace xm = folvex_xfa::model;

// The wrapper makes XHTML the default namespace and binds the xfa prefix, so a case can write
// plain p and span elements and xfa:embed attributes without declaring anything.
xm::RichText rich(const std::string &body) {
  const std::string text = "<exData contentType=\"text/html\"><body "
                           "xmlns=\"http://www.w3.org/1999/xhtml\" "
                           "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">" +
                           body + "</body></exData>";
  auto doc = folvex_platform::xml::read_view(text);
  EXPECT_TRUE(doc) << doc.error();
  // A failed read is recorded by the expectation above and gives an empty RichText, so a test goes
  // on to its own comparisons and doc is not dereferenced without a value.
  return doc ? folvex_xfa::parse::parse_rich(doc->root().child("body")) : xm::RichText{};
}

// Each paragraph's runs as text, "|" between runs; "[ref]" for an embedded reference.
std::vector<std::string> shape(const xm::RichText &r) {
  std::vector<std::string> out;
  for (const auto &p : r.paragraphs) {
    std::string line;
    for (std::size_t i = 0; i < p.runs.size(); ++i) {
      if (i > 0)
        line += "|";
      // The embed is asked first, so a run that carries a reference shows it in brackets even if
      // it has text too.
      line += p.runs[i].embed ? "[" + *p.runs[i].embed + "]" : p.runs[i].text;
    }
    out.push_back(line);
  }
  return out;
}

TEST(XfaRichText, ParagraphsAndBreaks) {
  struct Case {
    const char *body;
    std::vector<std::string> paragraphs;
  };
  // Two breaks in a row leave an empty paragraph between them, while a blank paragraph or a break
  // after the last one adds nothing. An empty element gives no run. The comment and the processing
  // instruction give no text, but they part "a " and "b" into two runs. The embed loses its
  // leading "#".
  const Case cases[] = {
      {"<p>One</p><p>Two</p>", {"One", "Two"}},
      {"<p>a<br/><br/>b</p>", {"a", "", "b"}},
      {"<p>kept</p><p> </p>", {"kept"}},
      {"<p>kept</p><br/>", {"kept"}},
      {"<p><span xfa:embed=\"#som(a)\" xfa:embedType=\"som\"/></p>", {"[som(a)]"}},
      {"plain <b>bold</b> <u></u>", {"plain |bold| "}},
      {"<p>a <!-- not text --><?pi x?>b</p>", {"a |b"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(shape(rich(c.body)), c.paragraphs);
  }
  EXPECT_EQ(rich("<p>a<br/><br/>b</p>").plain(), "a\n\nb");
}

TEST(XfaRichText, StylesAndAlignment) {
  const auto r = rich("<p style=\"text-align:center\"><span style=\"font-weight:700; "
                      "font-size:12pt\">A</span><span style=\"font-size:0\">B</span>"
                      "<b style=\"font-weight:normal\">C</b><i style=\"font-style:normal\">D</i>"
                      "<span style=\"text-decoration: line-through underline;font-style:oblique;"
                      "font-weight:+600\">E</span><span style=\"font-weight:550;bad;"
                      "font-size:1em\">F</span></p>"
                      "<p style=\"text-align: middle ; color:red\">G</p>"
                      "<p style=\"font-size:9pt;text-align:bogus;text-align:right\">"
                      "<span style=\"font-size:7pt\"><span>H</span></span>I</p>");
  ASSERT_EQ(r.paragraphs.size(), 3u);
  EXPECT_EQ(r.paragraphs[0].align, xm::HAlign{xm::HAlign::Center});
  // "middle" is no alignment here, so the paragraph is left without one.
  EXPECT_EQ(r.paragraphs[1].align, std::nullopt);
  // A value that is not understood is passed over, so the later declaration holds.
  EXPECT_EQ(r.paragraphs[2].align, xm::HAlign{xm::HAlign::Right});
  const auto &runs = r.paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0].bold, true);
  EXPECT_EQ(runs[0].size, 12);
  // A size of zero counts as no size.
  EXPECT_EQ(runs[1].size, std::nullopt);
  EXPECT_EQ(runs[2].bold, true) << "the element wins over its style";
  EXPECT_EQ(runs[3].italic, true);
  EXPECT_EQ(runs[4].underline, true);
  EXPECT_EQ(runs[4].italic, true);
  // The weight may have a plus sign: 600 is bold, while the 550 of the next run is not.
  EXPECT_EQ(runs[4].bold, true);
  EXPECT_EQ(runs[5].bold, false);
  EXPECT_EQ(runs[5].size, std::nullopt) << "a bad size does not keep the parent's";
  const auto &inner = r.paragraphs[2].runs;
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[0].size, 7);
  EXPECT_EQ(inner[1].size, 9);
  EXPECT_EQ(inner[1].bold, std::nullopt);
}

TEST(XfaRichText, TextNestedDeeperThanSixtyFourIsLeftOut) {
  const auto nested = [](int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
      open += "<span>";
      close += "</span>";
    }
    return open + "deep" + close;
  };
  EXPECT_EQ(shape(rich(nested(64))), std::vector<std::string>{"deep"});
  // One level more and the text is dropped, and no empty paragraph is left in its place.
  EXPECT_TRUE(rich(nested(65)).paragraphs.empty());
}

} // namespace

// The check's document and page rules, its statuses and the cap on findings.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "folvex/a11y/check.h"

namespace folvex_a11y::test {
namespace check_test {

const std::string text_line = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";

// Value-initialized pages, used where the page count matters and the content does not.
std::vector<TestPage> blank_pages(std::size_t n) { return std::vector<TestPage>(n); }

TEST(Options, DefaultsEnableEveryRuleButColorContrast) {
  const Options options = Options::default_options();
  EXPECT_FALSE(options.pages);
  // The 32 rules less ColorContrast, the one that has to be enabled by hand.
  EXPECT_EQ(options.rules.size(), 31u);
  EXPECT_FALSE(options.rules.contains(Rule::ColorContrast));
  // The texts of a few rules, and the categories in rule order without gaps.
  EXPECT_EQ(name(Rule::PrimaryLanguage), "Primary language");
  EXPECT_EQ(passed_text(Rule::HeadingNesting), "Appropriate nesting");
  EXPECT_EQ(passed_text(Rule::TableRows), "TR must be a child of Table, THead, TBody, or TFoot");
  EXPECT_EQ(display_label(Status::Manual), "Needs manual check");
  EXPECT_EQ(short_name(Status::Manual), "Manual");
  // Each rule's category may equal the last one or be one higher, so a category that is skipped or
  // that comes back later in the rule order fails here.
  std::size_t last = 0;
  for (const Rule rule : all_rules()) {
    const auto c = static_cast<std::size_t>(category(rule));
    EXPECT_TRUE(c == last || c == last + 1) << name(rule);
    last = c;
  }
  EXPECT_EQ(display_name(category(Rule::HeadingNesting)), "Headings");
}

// The result list has a fixed shape: one entry per rule, in rule order, whatever the options
// enable. A maintainer who adds a rule has to keep that true, since the loop compares positions
// and not just contents.
TEST(Check, ThirtyTwoResultsInRuleOrderWithManualAndSkippedRules) {
  const auto doc = build("", {{text_line}});
  // Default-constructed, unlike default_options(), so it stands for a check with no rules chosen.
  Options none;
  Options all = Options::default_options();
  all.rules.insert(Rule::ColorContrast);
  for (const Options &options : {Options::default_options(), none, all}) {
    const auto results = check(doc, options);
    ASSERT_EQ(results.size(), rule_count);
    for (std::size_t i = 0; i < rule_count; ++i) {
      EXPECT_EQ(results[i].rule, rule_at(i));
      // Holds in both directions: a failed rule has at least one finding, and a rule with any
      // other status has none.
      EXPECT_EQ(results[i].status == Status::Failed, !results[i].findings.empty());
      if (!options.rules.contains(rule_at(i)))
        EXPECT_EQ(results[i].status, Status::Skipped);
    }
  }
  const auto defaults = check(doc, Options::default_options());
  EXPECT_EQ(result_of(defaults, Rule::ColorContrast).status, Status::Skipped);
  // These rules cannot be decided from the file, so when enabled they are reported as Manual with
  // no findings.
  for (const Rule rule : {Rule::ReadingOrder, Rule::ScreenFlicker, Rule::Scripts,
                          Rule::TimedResponses, Rule::NavigationLinks}) {
    EXPECT_EQ(result_of(defaults, rule).status, Status::Manual) << name(rule);
    EXPECT_TRUE(result_of(defaults, rule).findings.empty());
  }
  // Enabling ColorContrast turns its status from Skipped to Manual, not to a pass or a failure.
  EXPECT_EQ(result_of(check(doc, all), Rule::ColorContrast).status, Status::Manual);
}

TEST(Check, DocumentRulesAndTheirMessages) {
  struct Case {
    const char *name;
    std::string catalog;
    std::vector<TestPage> pages;
    Rule rule;
    // Compared as a whole list, so the wording, the order and the number of messages all count. An
    // empty list means the rule finds nothing.
    std::vector<std::string> expected;
    Objects more = {};
    // The title case replaces this to add an Info reference, since the document title is read from
    // there.
    std::string trailer = "/Root 1 0 R";
  };
  // The bookmark cases fix the limit: 20 pages need no outlines and 21 do. First only has to be
  // present, so a reference to object 99, which the case does not define, is enough. A Lang of
  // blanks counts as no language. Pages with no content at all do not count as images of pages,
  // but a page that draws a picture and no text does.
  const std::vector<Case> cases = {
      {"21 pages without outlines",
       "",
       blank_pages(21),
       Rule::Bookmarks,
       {"21 pages and no bookmarks"}},
      {"20 pages need none", "", blank_pages(20), Rule::Bookmarks, {}},
      {"outlines without First",
       "/Outlines << /Type /Outlines >>",
       blank_pages(21),
       Rule::Bookmarks,
       {"21 pages and no bookmarks"}},
      {"outlines with First, whatever it is",
       "/Outlines << /First 99 0 R >>",
       blank_pages(21),
       Rule::Bookmarks,
       {}},
      {"neither tags nor MarkInfo",
       "",
       {{text_line}},
       Rule::TaggedPdf,
       {"The document has no tags (structure tree)",
        "The document isn't marked as tagged (MarkInfo Marked)"}},
      {"Marked true but no tree",
       "/MarkInfo << /Marked true >>",
       {{text_line}},
       Rule::TaggedPdf,
       {"The document has no tags (structure tree)"}},
      {"Marked through a reference",
       "/StructTreeRoot 50 0 R /MarkInfo << /Marked 51 0 R >>",
       {{text_line}},
       Rule::TaggedPdf,
       {"The document isn't marked as tagged (MarkInfo Marked)"},
       {{50, "<< /Type /StructTreeRoot >>"}, {51, "true"}}},
      {"no language", "", {{text_line}}, Rule::PrimaryLanguage, {"No document language is set"}},
      {"blank language",
       "/Lang (  )",
       {{text_line}},
       Rule::PrimaryLanguage,
       {"No document language is set"}},
      {"language given", "/Lang (en-US)", {{text_line}}, Rule::PrimaryLanguage, {}},
      {"no title nor display",
       "",
       {{text_line}},
       Rule::Title,
       {"The document has no title",
        "The window shows the file name, not the title (Initial View > Show)"}},
      {"title shown",
       "/ViewerPreferences << /DisplayDocTitle true >>",
       {{text_line}},
       Rule::Title,
       {},
       {{60, "<< /Title (Report) >>"}},
       "/Root 1 0 R /Info 60 0 R"},
      {"text on a page", "", {{text_line}}, Rule::ImageOnly, {}},
      {"blank pages are not image-only", "", blank_pages(2), Rule::ImageOnly, {}},
      {"only a picture",
       "",
       {{"q 100 0 0 100 0 0 cm /Im1 Do Q", "", "<< /XObject << /Im1 70 0 R >> >>"}},
       Rule::ImageOnly,
       {"No page has text: the document appears to be images of pages"},
       {{70, stream_of("\x7f", "/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                               "/ColorSpace /DeviceGray /BitsPerComponent 8")}}},
      {"unencrypted", "", {{text_line}}, Rule::AccessibilityPermission, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto doc = build(c.catalog, c.pages, c.more, c.trailer);
    // Only the messages of the case's own rule are compared, so findings of other rules in these
    // small documents do not matter.
    EXPECT_EQ(messages(doc, c.rule), c.expected);
  }
}

TEST(Check, BookmarksCountEveryPageWhateverTheSelection) {
  const auto doc = build("", blank_pages(21));
  Options first = Options::default_options();
  // Index 40 lies beyond the 21 pages and must do no harm. The message still says 21, because this
  // rule counts the document's pages and not the selected ones.
  first.pages = std::vector<std::size_t>{0, 40};
  EXPECT_EQ(messages(doc, Rule::Bookmarks, first),
            std::vector<std::string>{"21 pages and no bookmarks"});
}

// The owner password lifts restrictions for the person who opens the file, but the rule is about
// what the file grants to readers. It therefore has to look at the stored permission and not at
// the rights of the current session.
TEST(Check, EncryptedWithoutScreenReaderAccessFailsEvenWithTheOwnerPassword) {
  if (!folvex_testing::require_tool("qpdf"))
    return;
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "plain.pdf", pdf_text("", {{text_line}}));
  // Revision 3 (128-bit RC4): qpdf ignores the accessibility choice for the AES formats.
  for (const std::string &access : {"n", "y"}) {
    SCOPED_TRACE(access);
    const auto out = (dir / ("enc-" + access + ".pdf")).string();
    // "u" is the user password and "owner" the owner password. qpdf asks for --allow-weak-crypto
    // before it writes RC4 encryption.
    const auto run = folvex_testing::run_tool(
        {"qpdf", "--allow-weak-crypto", "--encrypt", "u", "owner", "128", "--use-aes=n",
         "--accessibility=" + access, "--", (dir / "plain.pdf").string(), out});
    // qpdf exits with a code other than 0 even for warnings, so this also catches output that was
    // written but is questionable.
    ASSERT_EQ(run.exit_code, 0);
    const auto bytes = folvex_testing::read_file(out);
    auto doc = folvex_cos::document::Document::open_with_stream_limit(
        std::make_shared<const folvex_cos::bytes::Buffer>(bytes), "owner",
        folvex_cos::document::max_stream_limit);
    ASSERT_TRUE(doc);
    // The "y" run is the control: the encryption is the same and only the permission differs, so
    // encryption alone must not cause the finding.
    const auto expected = access == "n"
                              ? std::vector<std::string>{"The security settings don't allow "
                                                         "screen readers to read the text"}
                              : std::vector<std::string>{};
    EXPECT_EQ(messages(*doc, Rule::AccessibilityPermission), expected);
  }
}

TEST(Check, UntaggedContentIsOneFindingWithoutTagsAndOnePerPageWithThem) {
  // Three items lie outside marked content: the filled rectangle, (a) and (c). The text (b) is
  // inside the P sequence and is not counted.
  const std::string three = "0 0 1 1 re f (a) Tj /P <</MCID 0>> BDC (b) Tj EMC (c) Tj";
  // In order: everything tagged, three untagged items, one untagged item, and an empty page. Only
  // the second and third may give a finding.
  const std::vector<TestPage> pages = {
      {"/P <</MCID 0>> BDC (a) Tj EMC"}, {three}, {"(d) Tj"}, {""}};
  const auto untagged = build("", pages);
  EXPECT_EQ(messages(untagged, Rule::TaggedContent),
            std::vector<std::string>{"The document isn't tagged, so none of its content is"});
  // The tree root has no kids, so this rule judges by the marked sequences on the page and does
  // not ask whether an element refers to them.
  const auto tagged = build(tagged_catalog(), pages, {{50, "<< /Type /StructTreeRoot >>"}});
  const auto results = check(tagged, Options::default_options());
  const auto &found = result_of(results, Rule::TaggedContent).findings;
  ASSERT_EQ(found.size(), 2u);
  // Finding holds the zero-based page index, while the message counts from 1, so index 1 goes with
  // "Page 2". The next line also covers the singular "item".
  EXPECT_EQ(found[0], (Finding{1, "Page 2: 3 untagged content items"}));
  EXPECT_EQ(found[1], (Finding{2, "Page 3: 1 untagged content item"}));
  // Selected pages only, in the order given.
  Options first = Options::default_options();
  // The first page is fully tagged, so limiting the check to it leaves no finding.
  first.pages = std::vector<std::size_t>{0};
  EXPECT_TRUE(messages(tagged, Rule::TaggedContent, first).empty());
}

// One set of annotations is used for five rules. Each annotation without a StructParent belongs to
// just one of the three tagging rules, by its subtype, so the expected lists show where the lines
// between them run.
TEST(Check, AnnotationRulesTabOrderAndFieldDescriptions) {
  const std::string widget = "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /Parent 80 0 R >>";
  // Widgets 72 and 73 are two appearances of one field, 80, which is itself a child of 81. Only 75
  // has a StructParent, and 82 is a field and a widget in one dictionary with a description of its
  // own.
  const Objects objects = {
      {50, "<< /Type /StructTreeRoot >>"},
      {70, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"},
      {71, "<< /Type /Annot /Subtype /Popup /Rect [0 0 10 10] >>"},
      {72, widget},
      {73, widget},
      {74, "<< /Type /Annot /Subtype /Screen /Rect [0 0 10 10] >>"},
      {75, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /StructParent 4 >>"},
      {76, "<< /Type /Annot /Rect [0 0 10 10] >>"},
      {80, "<< /T (b) /Parent 81 0 R /Kids [72 0 R 73 0 R] >>"},
      {81, "<< /T (a) /Kids [80 0 R] >>"},
      {82, "<< /Type /Annot /Subtype /Widget /T (c) /TU (Your name) /Rect [0 0 1 1] >>"},
  };
  const std::vector<TestPage> pages = {
      {text_line, "/Annots [70 0 R 72 0 R 74 0 R 75 0 R 76 0 R 82 0 R << /Subtype /Link >>]"},
      {text_line, "/Annots [71 0 R]"},
      {text_line, "/Annots [73 0 R] /Tabs /R"},
      {text_line, "/Annots [70 0 R] /Tabs /S"}};
  const auto doc = build(tagged_catalog(), pages, objects);
  using V = std::vector<std::string>;
  // Annotation 76 has no subtype and is named Unknown. Object 70 is listed on pages 1 and 4 and is
  // reported for each. The pop-up on page 2 and the Link written directly into the array on page 1
  // add nothing.
  EXPECT_EQ(messages(doc, Rule::TaggedAnnotations), (V{"Link annotation on page 1 isn't tagged",
                                                       "Unknown annotation on page 1 isn't tagged",
                                                       "Link annotation on page 4 isn't tagged"}));
  // The Screen annotation appears here and not in the list above, so it is not reported twice.
  EXPECT_EQ(messages(doc, Rule::TaggedMultimedia), (V{"Screen annotation on page 1 isn't tagged"}));
  // The two on page 1 are 72 and 82, and the one on page 3 is 73. Unlike the descriptions below,
  // this rule counts widgets and not fields.
  EXPECT_EQ(messages(doc, Rule::TaggedFormFields),
            (V{"Form field on page 1 isn't tagged", "Form field on page 1 isn't tagged",
               "Form field on page 3 isn't tagged"}));
  // A page whose only annotation is a pop-up needs no tab order; /R is not the structure.
  EXPECT_EQ(messages(doc, Rule::TabOrder),
            (V{"Page 1 doesn't tab in structure order", "Page 3 doesn't tab in structure order"}));
  // The field with two widgets is named once, on the first page, by its full name.
  EXPECT_EQ(messages(doc, Rule::FieldDescriptions),
            (V{"Field \"a.b\" on page 1 has no description (tooltip)"}));
}

TEST(Check, FontsWithoutUnicodeMapping) {
  struct Case {
    const char *name;
    std::string font;
    bool fails;
    Objects more = {};
  };
  // Flags 4 is the symbolic bit of a font descriptor, and the non-symbolic case below uses 32.
  const std::string symbolic = "/FontDescriptor << /Flags 4 >>";
  // Identity-H fails even with the Japan1 ordering, while 90ms-RKSJ-H with the same ordering
  // passes, so the ordering alone is not enough. A ToUnicode entry settles it for Identity-H, and
  // its presence suffices: the test adds no object 95. For the simple fonts, an Encoding or the
  // well-known Symbol name saves a symbolic font, and a missing BaseFont does not stop the
  // finding.
  const std::vector<Case> cases = {
      {"Type0 Identity-H",
       "/Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H "
       "/DescendantFonts [<< /CIDSystemInfo << /Ordering (Japan1) >> >>]",
       true},
      {"Type0 with a predefined CMap",
       "/Subtype /Type0 /BaseFont /Foo /Encoding /90ms-RKSJ-H "
       "/DescendantFonts [<< /CIDSystemInfo << /Ordering (Japan1) >> >>]",
       false},
      {"Type0 of another ordering",
       "/Subtype /Type0 /BaseFont /Foo /Encoding /UniX "
       "/DescendantFonts [<< /CIDSystemInfo << /Ordering (Other) >> >>]",
       true},
      {"Type0 with a ToUnicode",
       "/Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /ToUnicode 95 0 R", false},
      {"Type3 without Encoding", "/Subtype /Type3 /BaseFont /Foo", true},
      {"Type3 with Encoding", "/Subtype /Type3 /BaseFont /Foo /Encoding << >>", false},
      {"symbolic TrueType", "/Subtype /TrueType /BaseFont /Foo " + symbolic, true},
      {"symbolic with an encoding",
       "/Subtype /TrueType /BaseFont /Foo /Encoding /WinAnsiEncoding " + symbolic, false},
      {"Symbol itself", "/Subtype /Type1 /BaseFont /Symbol " + symbolic, false},
      {"non-symbolic", "/Subtype /Type1 /BaseFont /Foo /FontDescriptor << /Flags 32 >>", false},
      {"unnamed symbolic", "/Subtype /TrueType " + symbolic, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Object 91 is the one that both pages name as F2 in their resources.
    Objects more = {{91, "<< /Type /Font " + c.font + " >>"}};
    // The font is used on two pages and reported once, on the first.
    const TestPage page{"BT /F2 12 Tf (x) Tj ET", "", "<< /Font << /F2 91 0 R >> >>"};
    const auto doc = build("", {page, page}, more);
    const auto found = messages(doc, Rule::CharacterEncoding);
    // The comparison is with a list of exactly one message, so a second report for page 2 would
    // fail. The name goes through string_view because comparing a const char pointer with a
    // literal would compare addresses.
    if (c.fails)
      EXPECT_EQ(found, std::vector<std::string>{fmt::format(
                           "Font {} on page 1 doesn't map its characters to Unicode",
                           std::string_view(c.name) == "unnamed symbolic" ? "(unnamed)" : "Foo")});
    else
      EXPECT_TRUE(found.empty()) << found.front();
  }
}

TEST(Check, MoreThanTwoHundredFindingsEndWithHowManyWereLeftOut) {
  std::string annots;
  Objects objects;
  // Makes objects 200 to 449, each a Link without a StructParent, so each gives one finding. The
  // document has no tags either, yet this rule still reports every annotation separately.
  for (std::uint32_t i = 0; i < 250; ++i) {
    objects.emplace_back(200 + i, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>");
    annots += fmt::format("{} 0 R ", 200 + i);
  }
  const auto doc = build("", {{text_line, "/Annots [" + annots + "]"}}, objects);
  // result is a copy and not a reference, because the vector that check() returns is gone at the
  // end of this statement.
  const auto result = result_of(check(doc, Options::default_options()), Rule::TaggedAnnotations);
  // 200 findings are kept and one closing line is added, so the last index is 200 and the count it
  // gives is 250 less 200, which is 50.
  ASSERT_EQ(result.findings.size(), 201u);
  EXPECT_EQ(result.findings[199].message, "Link annotation on page 1 isn't tagged");
  // The closing line stands for findings that may lie on different pages, so it carries no page
  // index.
  EXPECT_EQ(result.findings[200], (Finding{std::nullopt, "\u2026 and 50 more"}));
  EXPECT_EQ(result.status, Status::Failed);
}

} // namespace check_test
} // namespace folvex_a11y::test

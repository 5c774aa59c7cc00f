// The template parser: lengths, occurrences, page sizes, fields, pictures and the refusals.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/cos/base64.h"
#include "folvex/testing/testing.h"
#include "folvex/xfa/parse.h"

namespace {

namespace xm = folvex_xfa::model;
using folvex_xfa::parse::measure;
using folvex_xfa::parse::parse;

// Wraps a body in a root subform, a template and an xdp envelope. The attributes are placed
// directly after the closing quote of the name, so a non-empty root_attrs must start with a blank.
std::string in_template(std::string_view root_body, std::string_view root_attrs = "") {
  return fmt::format("<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">"
                     "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
                     "<subform name=\"form1\"{}>{}</subform></template></xdp:xdp>",
                     root_attrs, root_body);
}

// Parses a text that is expected to be good. A refusal is recorded with its message and an empty
// Parsed is returned, so the caller goes on; callers that index into the result need their own
// check of its size.
folvex_xfa::parse::Parsed parsed(const std::string &text) {
  auto out = parse(text);
  EXPECT_TRUE(out) << (out ? "" : out.error().message());
  return out ? std::move(*out) : folvex_xfa::parse::Parsed{};
}

// Looks at the root's direct children only, not into nested subforms. The reference points into p,
// so p must be a named object that outlives it.
const xm::Field &first_field(const folvex_xfa::parse::Parsed &p) {
  // Static, so that the reference returned when there is no field stays valid after the call.
  static const xm::Field none;
  for (const xm::Node &node : p.form.root.children)
    if (const auto *f = node.as<xm::Field>())
      return *f;
  ADD_FAILURE() << "no field";
  return none;
}

TEST(XfaParse, MeasuresEveryUnitAndRefusesOthers) {
  struct Case {
    const char *text;
    std::optional<double> points;
  };
  // Results are in points: an inch is 72, a pica 12, a pixel 0.75, and a bare number is taken as
  // points. 10mm is 10 * 72 / 25.4. Values are clamped to 100000 either way, so -5000in, which is
  // -360000, gives -100000. Units are case-sensitive, and percentages, exponents and a unit
  // without a number are refused.
  const Case cases[] = {
      {"8.5in", 612},      {"10mm", 28.346456692913385}, {"12", 12},      {" 3 pt ", 3},
      {"2cm", 56.69291338582677}, {"4px", 3},            {"2pc", 24},     {"-1in", -72},
      {"1000000", 100000},   {"-5000in", -100000},         {"50%", {}},     {"IN", {}},
      {"3IN", {}},         {"1e5pt", {}},                {"2em", {}},     {"abc", {}},
      {"", {}},            {"pt", {}},                   {"1.2.3mm", {}}, {"inf", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = measure(c.text);
    // Ends the test when one side has a value and the other has none, so the dereference below has
    // both.
    ASSERT_EQ(got.has_value(), c.points.has_value());
    if (got)
      EXPECT_DOUBLE_EQ(*got, *c.points);
  }
}

TEST(XfaParse, OccurrencesAreBoundedAndOrdered) {
  struct Case {
    const char *occur;
    std::uint32_t min;
    std::optional<std::uint32_t> max;
    std::uint32_t initial;
  };
  // A missing max follows min, and a max below min is raised to it: 3 and 1 give 3 and 3. A max of
  // -1 means no upper limit. The initial count defaults to min and is held between min and max, or
  // to 1000 when there is no max. A negative min becomes 0, and numbers that cannot be read, or
  // are too long to hold, count as missing.
  const Case cases[] = {
      {"", 1, 1, 1},
      {"<occur min=\"2\"/>", 2, 2, 2},
      {"<occur min=\"3\" max=\"1\"/>", 3, 3, 3},
      {"<occur initial=\"5000\"/>", 1, 1, 1},
      {"<occur max=\"-1\" initial=\"5000\"/>", 1, std::nullopt, 1000},
      {"<occur min=\"0\" max=\"4\" initial=\" +2 \"/>", 0, 4, 2},
      {"<occur min=\"x\" max=\"99999999999999999999\"/>", 1, 1, 1},
      {"<occur min=\"-4\" max=\"5000\"/>", 0, 1000, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.occur);
    const auto p = parsed(in_template(fmt::format("<subform name=\"s\">{}</subform>", c.occur)));
    // The occur element sets members of the subform and does not become a node of its own.
    ASSERT_EQ(p.form.root.children.size(), 1u);
    const auto *s = p.form.root.children[0].as<xm::Subform>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->min, c.min);
    EXPECT_EQ(s->max, c.max);
    EXPECT_EQ(s->initial, c.initial);
  }
}

TEST(XfaParse, PageSizesFollowTheMediumAndContentAreasStayOnThePage) {
  struct Case {
    const char *area;
    double width, height;
    xm::Rect content;
  };
  // Landscape makes the long side the width. Sides are held between 1 and 14400 points, so 1000in,
  // which is 72000, becomes 14400. Without a medium the page is 612 by 792. A content area's size
  // is limited to that of the page without taking off its offset: at x 10 the width is still 612.
  // An unreadable height such as 50% becomes the page height.
  const Case cases[] = {
      {"<medium short=\"8.5in\" long=\"11in\" orientation=\"landscape\"/>", 792, 612,
       {0, 0, 792, 612}},
      {"<medium short=\"8.5in\" long=\"11in\"/>", 612, 792, {0, 0, 612, 792}},
      // Short and long are taken as given, not put in order.
      {"<medium short=\"11in\" long=\"8.5in\"/>", 792, 612, {0, 0, 792, 612}},
      {"<medium short=\"0\" long=\"1000in\"/><contentArea x=\"1in\" w=\"10000pt\" h=\"-3\"/>", 1,
       14400, {72, 0, 1, 1}},
      {"<contentArea x=\"10\" y=\"20\" w=\"10000\" h=\"50%\"/>", 612, 792, {10, 20, 612, 792}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.area);
    const auto p = parsed(in_template(
        fmt::format("<pageSet><pageArea name=\"P\">{}<draw name=\"d\"/></pageArea></pageSet>",
                    c.area)));
    ASSERT_TRUE(p.form.root.page_set);
    ASSERT_EQ(p.form.root.page_set->areas.size(), 1u);
    const auto &area = p.form.root.page_set->areas[0];
    EXPECT_EQ(area.width, c.width);
    EXPECT_EQ(area.height, c.height);
    // There is one content area in each case, also where the template writes none; it then covers
    // the whole page.
    ASSERT_EQ(area.content_areas.size(), 1u);
    EXPECT_EQ(area.content_areas[0].x, c.content.x);
    EXPECT_EQ(area.content_areas[0].y, c.content.y);
    EXPECT_EQ(area.content_areas[0].w, c.content.w);
    EXPECT_EQ(area.content_areas[0].h, c.content.h);
    EXPECT_EQ(area.name, "P");
    EXPECT_EQ(area.children.size(), 1u) << "the draw is the page's fixed content";
  }
}

TEST(XfaParse, BreaksLeadersColumnsAndSpans) {
  struct Case {
    const char *subform;
    bool before, after;
  };
  // A break without a target type counts, as do the targets pageArea and contentArea; others are
  // ignored. From the older break element the before attribute is taken, while its after attribute
  // sets nothing. A break inside a nested subform does not reach the outer one.
  const Case breaks[] = {
      {"<breakBefore/>", true, false},
      {"<breakBefore targetType=\"pageArea\"/><breakAfter targetType=\"contentArea\"/>", true,
       true},
      {"<breakBefore targetType=\"subform\"/><breakAfter targetType=\"x\"/>", false, false},
      {"<break before=\"pageArea\" after=\"pageArea\"/>", true, false},
      {"<break before=\"auto\"/>", false, false},
      {"<subform><breakBefore/></subform>", false, false},
  };
  for (const Case &c : breaks) {
    SCOPED_TRACE(c.subform);
    // The case is put into a subform below the root, so the flags are read from the root's first
    // child.
    const auto p = parsed(in_template(fmt::format("<subform>{}</subform>", c.subform)));
    const auto *s = p.form.root.children.at(0).as<xm::Subform>();
    EXPECT_EQ(s->break_before, c.before);
    EXPECT_EQ(s->break_after, c.after);
  }
  // Four widths are written but three are kept: the unreadable one is dropped, which moves 10mm up
  // to index 2, while -2 stays in its place as 0. Column spans accept a plus sign; zero, negative,
  // unreadable and too large values become 1.
  const auto p = parsed(in_template(
      "<subform layout=\"table\" columnWidths=\" 1in  -2 bad 10mm \"><overflow leader=\"hdr\"/>"
      "<draw colSpan=\"+5\"/><draw colSpan=\"-1\"/><draw colSpan=\"0\"/><draw colSpan=\"x\"/>"
      "<draw colSpan=\"99999999999999999999\"/></subform>"));
  const auto *table = p.form.root.children.at(0).as<xm::Subform>();
  EXPECT_EQ(table->layout.value, xm::Layout::Table);
  // The size is checked before the three elements are indexed.
  ASSERT_EQ(table->column_widths.size(), 3u);
  EXPECT_EQ(table->column_widths[0], 72);
  EXPECT_EQ(table->column_widths[1], 0);
  EXPECT_DOUBLE_EQ(table->column_widths[2], 720 / 25.4);
  EXPECT_EQ(table->overflow_leader, "hdr");
  std::vector<std::uint32_t> spans;
  for (const auto &n : table->children)
    spans.push_back(n.common().col_span);
  EXPECT_EQ(spans, (std::vector<std::uint32_t>{5, 1, 1, 1, 1}));
}

// Text is cut by where a character starts, not by where it ends, so the result can run a little
// past the bound but does not end in half a UTF-8 sequence.
TEST(XfaParse, ElementTextStopsAfterTheCharacterStartingBeforeOneMebibyte) {
  const auto text_of = [](const std::string &xml) {
    auto doc = folvex_platform::xml::read_view(xml);
    EXPECT_TRUE(doc) << doc.error();
    return doc ? folvex_xfa::parse::text_of(doc->root()) : std::string();
  };
  // One byte less than 1 MiB, so that exactly one more character may still start.
  const std::string almost(1048575, 'a');
  // "\xc3\xa9" starts at byte 1,048,575 and stays whole; nothing after it is kept.
  EXPECT_EQ(text_of("<t>" + almost + "<b>\xc3\xa9</b>zz</t>"), almost + "\xc3\xa9");
  // Exactly 1,048,576 bytes are kept whole.
  EXPECT_EQ(text_of("<t>" + almost + "a</t>"), almost + "a");
  // Text of nested elements is joined in document order with its blanks kept: " a ", "b" and " c "
  // make " a b c ".
  EXPECT_EQ(text_of("<t> a <b>b</b><c/> c </t>"), " a b c ");
}

TEST(XfaParse, FindsTheTemplateWrappedOrBareAndTakesItsPageSet) {
  const std::string bare = "<template><subform name=\"r\" layout=\"tb\"/><pageSet>"
                           "<pageArea/><pageSet><pageArea name=\"inner\"/></pageSet></pageSet>"
                           "</template>";
  // The page set stands beside the root subform here, not inside it, and still ends up as the
  // root's page set. The page set nested in it is flattened, so its area follows as the second
  // one.
  const auto p = parsed(bare);
  EXPECT_EQ(p.form.root.common.name, "r");
  EXPECT_EQ(p.form.root.layout.value, xm::Layout::Tb);
  ASSERT_TRUE(p.form.root.page_set);
  ASSERT_EQ(p.form.root.page_set->areas.size(), 2u);
  EXPECT_EQ(p.form.root.page_set->areas[1].name, "inner");
  // A prefixed template in the template namespace, after another namespace's template.
  const auto q = parsed("<x><t:template xmlns:t=\"urn:other\"><t:a/></t:template>"
                        "<q:template xmlns:q=\"http://www.xfa.org/schema/xfa-template/2.8/\">"
                        "<q:subform name=\"two\"><q:subformSet layout=\"lr-tb\"/></q:subform>"
                        "</q:template></x>");
  // The first element called template belongs to another namespace and has no subform, so it is
  // passed over. The second is found although it has a prefix and a different version number in
  // its namespace.
  EXPECT_EQ(q.form.root.common.name, "two");
  ASSERT_EQ(q.form.root.children.size(), 1u);
  EXPECT_EQ(q.form.root.children[0].as<xm::Subform>()->layout.value, xm::Layout::Tb)
      << "a subform set is laid out top to bottom whatever it says";
}

TEST(XfaParse, ChoiceListsKeepTwoItemListsAndAThousandItems) {
  // The list marked as saved comes first here, so the mark and not the order tells the two apart.
  // It is one entry shorter than the shown list; "Maybe" has no partner and is saved as itself.
  const auto two = parsed(in_template(
      "<field name=\"c\"><ui><choiceList open=\"multiSelect\" textEntry=\"1\"/></ui>"
      "<items save=\"1\"><text>1</text><text>0</text></items>"
      "<items><text>Yes</text><text>No</text><text>Maybe</text></items></field>"));
  const auto &f = first_field(two);
  EXPECT_EQ(f.ui, xm::UiKind::ChoiceList);
  EXPECT_EQ(f.items, (std::vector<std::string>{"Yes", "No", "Maybe"}));
  EXPECT_EQ(f.save_items, (std::vector<std::string>{"1", "0", "Maybe"}));
  EXPECT_TRUE(f.multi_select && f.list_open && f.text_entry);
  EXPECT_TRUE(two.warnings.empty());
  const auto one = parsed(in_template("<field><ui><choiceList/></ui><items><text>a</text></items>"
                                      "</field>"));
  // With a single list there are no separate saved values, and save_items stays empty instead of
  // repeating the items.
  EXPECT_TRUE(first_field(one).save_items.empty());
  EXPECT_FALSE(first_field(one).list_open);

  std::string many;
  // Items are numbered from 0, so after the cut to 1000 the last one kept is "999".
  for (int i = 0; i < 1500; ++i)
    many += fmt::format("<text>{}</text>", i);
  // The warning names the field when it has a name and speaks of a choice list otherwise.
  for (const auto &[attrs, named] : {std::pair{" name=\"Items\"", "the choice list Items"},
                                     std::pair{"", "a choice list"}}) {
    const auto big = parsed(in_template(fmt::format(
        "<field{}><ui><choiceList/></ui><items>{}</items><items save=\"1\">{}</items></field>",
        attrs, many, many)));
    ASSERT_EQ(first_field(big).items.size(), 1000u);
    EXPECT_EQ(first_field(big).items.back(), "999");
    EXPECT_EQ(first_field(big).save_items.size(), 1000u);
    // Both lists are too long, but the field gives one warning and not one for each list. Cutting
    // both at the same length keeps their indexes paired.
    EXPECT_EQ(big.warnings, std::vector<std::string>{std::string(named) +
                                                     " has more than 1000 items; the rest are "
                                                     "left out"});
  }
}

TEST(XfaParse, ReadsAFieldsWidgetCaptionScriptsAndFormat) {
  // One field that sets many attributes at once, several of them out of range or padded with
  // blanks, to show which are limited, which are trimmed and which count as missing.
  const auto p = parsed(in_template(
      "<field name=\"n\" id=\"\" x=\"1in\" w=\"2in\" colSpan=\"99\" access=\"readOnly\">"
      "<ui><picture>num{9}</picture><numericEdit><border><edge thickness=\"2pt\" "
      "stroke=\"dashDot\"/><edge><color value=\"255,0,0\"/></edge></border>"
      "<margin leftInset=\"2mm\"/></numericEdit></ui>"
      "<font typeface=\" Arial \" size=\"0\" weight=\"bold\" underline=\"1\"><fill><color "
      "value=\"0,0,255\"/></fill></font><para hAlign=\"right\" vAlign=\"middle\" "
      "lineHeight=\"12pt\"/>"
      "<caption placement=\"top\" reserve=\"-1\"><value><text>Name</text></value></caption>"
      "<value><integer maxChars=\" +8 \">42</integer></value>"
      "<assist><toolTip>  Tip </toolTip></assist>"
      "<event activity=\"exit\"><script contentType=\"application/x-JavaScript\"> go() "
      "</script></event><event><script>x</script></event><event activity=\"change\"/>"
      "<calculate><script>a+b</script></calculate>"
      "<validate><message><text>first</text><text name=\"scriptTest\"> Bad </text></message>"
      "<script>true</script></validate></field>"));
  const auto &f = first_field(p);
  EXPECT_EQ(f.common.name, "n");
  EXPECT_EQ(f.common.id, "");
  EXPECT_EQ(f.common.x, 72);
  EXPECT_EQ(f.common.w, 144);
  // The written span of 99 is limited to 64.
  EXPECT_EQ(f.common.col_span, 64u);
  EXPECT_EQ(f.access, xm::Access::ReadOnly);
  EXPECT_EQ(f.ui, xm::UiKind::NumericEdit);
  EXPECT_TRUE(f.numeric);
  EXPECT_EQ(f.picture, "num{9}");
  ASSERT_TRUE(f.widget_border);
  EXPECT_EQ(f.widget_border->edges[0].thickness, 2);
  // The model has no kind of its own for dashDot; it is read as Dashed.
  EXPECT_EQ(f.widget_border->edges[0].stroke, xm::Stroke::Dashed);
  EXPECT_EQ(f.widget_border->edges[2].stroke, xm::Stroke::Dashed) << "two edges: top and bottom";
  // With two edges written the second one serves the sides, so edges 1 and 3 have its red, just as
  // edges 0 and 2 share the first.
  EXPECT_EQ(f.widget_border->edges[1].color, (xm::Color{1, 0, 0}));
  EXPECT_EQ(f.widget_border->edges[3].color, (xm::Color{1, 0, 0}));
  // 2mm in points: 72 / 25.4 is the length of one millimetre.
  EXPECT_DOUBLE_EQ(f.widget_margin.left, 72 / 25.4 * 2);
  EXPECT_EQ(f.common.font.typeface, "Arial");
  // A size of 0 is treated as not given, and so is the negative caption reserve further down.
  EXPECT_FALSE(f.common.font.size);
  EXPECT_EQ(f.common.font.bold, true);
  // A style the template does not mention has no value, which differs from false: the reader of
  // the model can then still apply a default.
  EXPECT_EQ(f.common.font.italic, std::nullopt);
  EXPECT_EQ(f.common.font.underline, true);
  EXPECT_EQ(f.common.font.color, (xm::Color{0, 0, 1}));
  EXPECT_EQ(f.common.para->h_align, xm::HAlign{xm::HAlign::Right});
  EXPECT_EQ(f.common.para->v_align, xm::VAlign::Middle);
  EXPECT_EQ(f.common.para->line_height, 12);
  ASSERT_TRUE(f.caption);
  EXPECT_EQ(f.caption->placement, xm::Placement::Top);
  EXPECT_FALSE(f.caption->reserve);
  EXPECT_EQ(std::get<xm::Value::Text>(f.caption->value.content).text, "Name");
  // An integer value is kept as text, so its digits are not changed by a conversion.
  EXPECT_EQ(std::get<xm::Value::Text>(f.value.content).text, "42");
  EXPECT_EQ(f.max_chars, std::nullopt) << "maxChars is read from a text value only";
  EXPECT_EQ(f.tool_tip, "Tip");
  // Three events are written, but the one for change has no script and is left out.
  ASSERT_EQ(f.events.size(), 2u);
  EXPECT_EQ(f.events[0].activity, "exit");
  EXPECT_EQ(f.events[0].source, "go()");
  EXPECT_FALSE(f.events[0].formcalc);
  // An event without an activity is taken as click, and a script without a content type as
  // FormCalc. The first event names JavaScript, so its flag is false.
  EXPECT_EQ(f.events[1].activity, "click");
  EXPECT_TRUE(f.events[1].formcalc);
  ASSERT_TRUE(f.calculate && f.validate);
  EXPECT_EQ(f.calculate->activity, "calculate");
  EXPECT_EQ(f.validate->source, "true");
  // The text named scriptTest is taken although an unnamed one comes before it, and it is trimmed.
  EXPECT_EQ(f.validate_message, "Bad");
}

TEST(XfaParse, DropsNodesDeeperThanSixtyFourLevelsWithoutAWarning) {
  // The loop starts at 1, so nested(64) makes 63 subforms and puts the field on level 64 below the
  // root.
  const auto nested = [](int levels) {
    std::string open, close;
    for (int i = 1; i < levels; ++i) {
      open += "<subform>";
      close += "</subform>";
    }
    return in_template(open + "<field name=\"deep\"/>" + close);
  };
  // Follows the first child downwards until it meets a field or an empty subform. It relies on the
  // input from nested, where a child is either a subform or a field; with another kind of node the
  // pointer would be null.
  const auto has_field = [](const folvex_xfa::parse::Parsed &p) {
    const xm::Subform *s = &p.form.root;
    while (!s->children.empty()) {
      if (s->children[0].as<xm::Field>())
        return true;
      s = s->children[0].as<xm::Subform>();
    }
    return false;
  };
  const auto at64 = parsed(nested(64));
  EXPECT_TRUE(has_field(at64));
  const auto at65 = parsed(nested(65));
  // The field on level 65 is gone, and the subforms above it remain, so the walk ends at an empty
  // one. The loss shows up neither as an error nor as a warning.
  EXPECT_FALSE(has_field(at65));
  EXPECT_TRUE(at65.warnings.empty());
}

TEST(XfaParse, RefusesWhatIsNoTemplate) {
  folvex_testing::TempDir dir;
  // The entity in the doctype case points to a file with this text. If it were ever expanded, the
  // text could turn up in the output, so each error message is searched for it.
  const std::string marker = "SECRET-MARKER-7731";
  folvex_testing::write_file(dir / "secret.txt", marker);
  const std::string doctype = "<!DOCTYPE t [<!ENTITY e SYSTEM \"" + (dir / "secret.txt").string() +
                              "\">]><template><subform><field><caption><value><text>&e;</text>"
                              "</value></caption></field></subform></template>";
  // The template and its subform, then elements up to one node past the bound.
  std::string many = "<template><subform>";
  // With the template and the subform this makes 2,000,001 nodes, one more than the bound of
  // 2,000,000.
  for (int i = 0; i < 1999999; ++i)
    many += "<a/>";
  many += "</subform></template>";
  std::string deep = "<template><subform>";
  // 300 nested elements go past the 256 levels the XML reader allows. That limit refuses the
  // document, unlike the 64 levels of the form tree, where deeper nodes are dropped.
  for (int i = 0; i < 300; ++i)
    deep += "<a>";
  for (int i = 0; i < 300; ++i)
    deep += "</a>";
  deep += "</subform></template>";
  const std::string prefix = "the XFA template could not be read: ";
  struct Case {
    const char *what;
    std::string text;
    std::string message;
  };
  // The text with the NUL is built with its length, 20 + 1 + 11 = 32 bytes, as it would otherwise
  // end at the NUL. The two cases without a subform differ by namespace: a foreign template is not
  // recognised at all, while one in the XFA namespace is found and then refused for its missing
  // root.
  const Case cases[] = {
      {"doctype", doctype, "template XML: a document type declaration is not accepted"},
      {"nul", std::string("<template><subform/>\0</template>", 32),
       "template XML: the XML holds a NUL character"},
      {"another namespace's template without a subform",
       "<template xmlns=\"urn:x\"><draw/></template>", "no <template> element"},
      {"a template without a root subform",
       "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.0/\"><pageSet/></template>",
       "the template has no root subform"},
      {"too many nodes", many, "template XML: the XML holds more than 2000000 nodes"},
      {"too deep for the reader", deep, "template XML: elements nest deeper than 256 levels"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto out = parse(c.text);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message(), prefix + c.message);
    EXPECT_EQ(out.error().message().find(marker), std::string::npos);
  }
  // At the bound itself the template reads.
  many.replace(many.find("<a/>"), 4, "");
  // One element was removed, so exactly 2,000,000 nodes remain and the text is accepted. Unknown
  // elements add nothing to the form, so the root has no children.
  const auto at_bound = parse(many);
  ASSERT_TRUE(at_bound) << at_bound.error().message();
  EXPECT_EQ(at_bound->form.root.children.size(), 0u);
}

TEST(XfaParse, BrokenXmlIsRefusedWhereXmllintRefusesIt) {
  ASSERT_TRUE(folvex_testing::require_tool("xmllint"));
  folvex_testing::TempDir dir;
  struct Case {
    const char *text;
    const char *message;
  };
  // The positions count bytes from 0. The first text is 26 bytes long and fails at its last byte,
  // 25. In the second the wrong end tag starts at 19 and its name at 21. In the third the unquoted
  // value starts at 24.
  const Case cases[] = {
      {"<template><subform><field>", "Start-end tags mismatch at byte 25"},
      {"<template><subform></template></subform>", "Start-end tags mismatch at byte 21"},
      {"<template><subform name=form1/></template>", "Error parsing element attribute at byte 24"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    folvex_testing::write_file(dir / "t.xml", c.text);
    // xmllint has to refuse the same text, which shows that the input is broken XML and not merely
    // something this parser dislikes.
    EXPECT_NE(folvex_testing::run_tool({"xmllint", "--noout", "--nonet", (dir / "t.xml").string()})
                  .exit_code,
              0);
    const auto out = parse(c.text);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message(),
              std::string("the XFA template could not be read: template XML: ") + c.message);
  }
}

TEST(XfaParse, PicturesDecodeUpToTheirBoundAndWarnOnce) {
  // 40,000,000 Base64 characters (30,000,000 bytes) are within the bound, broken over lines.
  std::vector<std::uint8_t> bytes(30000000, 0x5A);
  // 30,000,000 is divisible by 3, so the encoding is exactly 4/3 as long and has no padding.
  std::string b64 = folvex_cos::base64::encode(bytes);
  ASSERT_EQ(b64.size(), 40000000u);
  // The line feed and blanks split the data after 76 characters; the decoder has to skip them for
  // the bytes to match.
  b64.insert(76, "\n  ");
  auto p = parsed(in_template("<draw><value><image contentType=\"image/png\">" + b64 +
                              "</image></value></draw>"));
  const auto *draw = p.form.root.children.at(0).as<xm::Draw>();
  ASSERT_TRUE(draw);
  const auto &image = std::get<xm::Value::Image>(draw->value.content);
  EXPECT_EQ(image.content_type, "image/png");
  // Compares the decoded bytes themselves, not the pointer.
  EXPECT_EQ(*image.data, bytes);
  EXPECT_TRUE(p.warnings.empty());
  b64.clear();
  bytes.clear();

  const std::string too_long = "an image is larger than 32 MB; it is left out";
  const std::string bad = "an image's base64 data could not be decoded; it is left out";
  // 50,000,000 characters stand for 37,500,000 bytes, more than 32 MB.
  std::string big(50000000, 'A');
  const auto large = parsed(in_template("<draw><value><image>" + big + "</image></value></draw>"));
  EXPECT_EQ(large.warnings, std::vector<std::string>{too_long});
  // The picture is left out but its draw stays in the tree with an empty value, so the layout
  // still has the element.
  EXPECT_TRUE(std::holds_alternative<xm::Value::Empty>(
      large.form.root.children.at(0).as<xm::Draw>()->value.content));
  big.clear();

  // Many broken pictures with the two faults in turn add each text once.
  std::string broken;
  // The character @ is not in the Base64 alphabet, so these pictures fail to decode. The two
  // oversized ones come in between, so the faults alternate and comparing with just the previous
  // warning would not be enough to avoid repeats.
  for (int i = 0; i < 400; ++i) {
    broken += "<draw><value><image>@@@@</image></value></draw>";
    // 32 MiB take 44,739,244 Base64 characters, so this text is one character too long.
    if (i == 100 || i == 300)
      broken += "<draw><value><image>" + std::string(44739245, 'A') + "</image></value></draw>";
  }
  const auto many = parsed(in_template(broken));
  // Warnings stand in the order in which each fault first appeared: the undecodable data at once,
  // the oversized picture after index 100.
  EXPECT_EQ(many.warnings, (std::vector<std::string>{bad, too_long}));
  // The 400 undecodable pictures and the 2 oversized ones keep their draws.
  EXPECT_EQ(many.form.root.children.size(), 402u);
}

} // namespace

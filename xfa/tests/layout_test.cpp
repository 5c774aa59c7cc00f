// The layout over templates written for each behaviour: page areas, flowing and splitting,
// tables with leader rows, measuring, drawing, names, actions and the whole-run limits.
#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "folvex/cos/base64.h"
#include "folvex/xfa/data.h"
#include "folvex/xfa/layout.h"
#include "folvex/xfa/parse.h"

namespace {

namespace xl = folvex_xfa::layout;

// attrs follows the name directly and so has to begin with a space. The body goes in unescaped and
// must be well-formed XML. The root is named form1, which is why the expected paths begin with
// form1[0].
std::string laid_template(std::string_view body, std::string_view attrs = "") {
  return fmt::format("<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">"
                     "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
                     "<subform name=\"form1\"{}>{}</subform></template></xdp:xdp>",
                     attrs, body);
}

// One page area of the size with one content area.
std::string page_set(double w, double h, std::string_view area, std::string_view content = "") {
  // `area` is the attribute list of the content area. `content` sits beside that area inside the
  // page area, so it is drawn on each page made from it, as the footer test needs. The result is
  // put in front of a body.
  return fmt::format("<pageSet><pageArea name=\"P\"><medium short=\"{}\" long=\"{}\"/>"
                     "<contentArea {}/>{}</pageArea></pageSet>",
                     w, h, area, content);
}

std::expected<xl::Form, folvex_xfa::XfaError> try_lay(std::string_view body,
                                                      std::string_view attrs = "") {
  // A template that does not parse is a mistake in the test and is recorded as a failure here. A
  // layout error is returned without one, so that tests of the limits can look at it.
  auto parsed = folvex_xfa::parse::parse(laid_template(body, attrs));
  EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().message());
  if (!parsed)
    return std::unexpected(parsed.error());
  // The null pointer stands for a form without data.
  return xl::layout(parsed->form, nullptr);
}

// For tests that expect success. After a failure it returns an empty form, so callers assert the
// number of pages or widgets before they index into them.
xl::Form lay(std::string_view body, std::string_view attrs = "") {
  auto form = try_lay(body, attrs);
  EXPECT_TRUE(form) << (form ? "" : form.error().message());
  return form ? std::move(*form) : xl::Form{};
}

// The layout over a datasets packet whose data element holds the text.
xl::Form lay_data(std::string_view body, std::string_view data, std::string_view attrs = "") {
  auto parsed = folvex_xfa::parse::parse(laid_template(body, attrs));
  EXPECT_TRUE(parsed);
  // The data text is inserted as it is, so it may hold elements such as <form1>, which then match
  // the root subform by name.
  const auto tree = folvex_xfa::data::parse_datasets(fmt::format(
      "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data>{}"
      "</xfa:data></xfa:datasets>",
      data));
  EXPECT_TRUE(tree);
  // The expectations above do not stop the function, so this keeps the dereferences below from
  // running on an error.
  if (!parsed || !tree)
    return {};
  // The template and the data tree end with this function, so the returned form must not point
  // into either.
  auto form = xl::layout(parsed->form, &*tree);
  EXPECT_TRUE(form) << (form ? "" : form.error().message());
  return form ? std::move(*form) : xl::Form{};
}

// Lists the widgets page by page, in item order. The pointers lead into the form, which therefore
// has to outlive the list.
std::vector<const xl::Widget *> widgets(const xl::Form &form) {
  std::vector<const xl::Widget *> out;
  for (const auto &page : form.pages)
    for (const auto &item : page.items)
      if (const auto *w = std::get_if<xl::Widget>(&item.kind))
        out.push_back(w);
  return out;
}

// The same for one page and one kind of item; T must be one of the alternatives of the item's
// kind.
template <typename T> std::vector<const T *> items_of(const xl::Page &page) {
  std::vector<const T *> out;
  for (const auto &item : page.items)
    if (const auto *t = std::get_if<T>(&item.kind))
      out.push_back(t);
  return out;
}

// Each run is closed by a bar, so a page without text gives an empty string and neighbouring runs
// stay apart.
std::string texts(const xl::Page &page) {
  std::string out;
  for (const auto *t : items_of<xl::TextRun>(page))
    out += t->text + "|";
  return out;
}

// The piece is a format pattern whose {} becomes the index, counted from 0. A literal brace in it
// would have to be doubled. Zero times gives an empty string.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += fmt::format(fmt::runtime(piece), i);
  return out;
}

// A PNG file's signature and header chunk: enough for its pixel size.
std::string png_header_base64(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> b = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,
                                 0,    0,    0,    13,   'I',  'H',  'D',  'R'};
  // PNG numbers are big-endian, so the highest byte goes first: 400 becomes 00 00 01 90.
  for (std::uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8)
      b.push_back(static_cast<std::uint8_t>(v >> s));
  // Bit depth 8 and colour type 2 (RGB), then zeros for the three method bytes and for the four
  // bytes of the checksum, which is thus not a computed one.
  for (std::uint8_t v : {8, 2, 0, 0, 0, 0, 0, 0, 0})
    b.push_back(v);
  return folvex_cos::base64::encode(b);
}

TEST(XfaLayout, WithoutPageSetUsesLetterPagesAndTheirContentArea) {
  const auto form = lay("<field name=\"a\" w=\"200\"/>", " layout=\"tb\"");
  ASSERT_EQ(form.pages.size(), 1u);
  EXPECT_EQ(form.pages[0].width, 612);
  EXPECT_EQ(form.pages[0].height, 792);
  const auto w = widgets(form);
  ASSERT_EQ(w.size(), 1u);
  // Positions are measured on the page from its top left corner, so the first field lands on the
  // corner of the content area.
  EXPECT_DOUBLE_EQ(w[0]->x, 36);
  EXPECT_DOUBLE_EQ(w[0]->y, 36);
  EXPECT_DOUBLE_EQ(w[0]->width, 200);
  EXPECT_EQ(w[0]->som, "form1[0].a[0]");
  EXPECT_EQ(form.field_count, 1u);

  // A root that takes no part in the layout leaves the first page alone.
  const auto hidden = lay("<field name=\"a\"/>", " layout=\"tb\" presence=\"hidden\"");
  // The page exists although nothing is placed on it.
  EXPECT_EQ(hidden.pages.size(), 1u);
  EXPECT_TRUE(hidden.pages[0].items.empty());
}

TEST(XfaLayout, MeasuresFieldsByTheirKind) {
  // The height of the first field shows as where the second one starts.
  struct Case {
    const char *field;
    // Insets add to the plain height: 15.5 + 2 + 3 = 20.5. A picture given only a width keeps its
    // shape: 400 × 200 at a width of 100 is 50 high.
    double height;
  } cases[] = {
      {"<field name=\"a\"/>", 15.5},
      {"<field name=\"a\"><ui><textEdit multiLine=\"1\"/></ui></field>", 38.5},
      {"<field name=\"a\"><font size=\"12pt\"/><ui><checkButton/></ui></field>", 13.8},
      {"<field name=\"a\"><ui><checkButton size=\"20pt\"/></ui></field>", 20},
      {"<field name=\"a\"><ui><textEdit><margin topInset=\"2\" bottomInset=\"3\"/></textEdit>"
       "</ui></field>",
       20.5},
      {"<draw name=\"a\" w=\"100\"><value><image contentType=\"image/png\">IMG</image>"
       "</value></draw>",
       50},
  };
  for (const auto &c : cases) {
    std::string field = c.field;
    // The table holds plain literals, so the picture is put in here, in place of its marker.
    if (const auto at = field.find("IMG"); at != std::string::npos)
      field.replace(at, 3, png_header_base64(400, 200));
    SCOPED_TRACE(field);
    const auto form = lay(field + "<field name=\"b\"/>", " layout=\"tb\"");
    const auto w = widgets(form);
    ASSERT_FALSE(w.empty());
    // The stack starts at 36, so what is left of b's position is the height of a. A draw makes no
    // widget, which is why b is taken as the last widget and not as the second.
    EXPECT_NEAR(w.back()->y - 36, c.height, 1e-9);
  }
}

TEST(XfaLayout, BlocksMoveWholeOrSplitAtTheAreaBottom) {
  // The content area runs from 36 to 136 on the page, the bounds the checks below rely on.
  const std::string area = page_set(612, 792, "x=\"36\" y=\"36\" w=\"540\" h=\"100\"");
  // 80 points placed leave 20: a 30-point block moves on whole.
  const auto moved =
      lay(area + "<draw h=\"80\" w=\"10\"/><draw name=\"b\" h=\"30\" w=\"100\"><value><text>moved"
                 "</text></value></draw>",
          " layout=\"tb\"");
  ASSERT_EQ(moved.pages.size(), 2u);
  EXPECT_EQ(texts(moved.pages[0]), "");
  ASSERT_EQ(texts(moved.pages[1]), "moved|");
  // Within the first 30 points of the area: the block starts at the top of the new page.
  EXPECT_LT(items_of<xl::TextRun>(moved.pages[1])[0]->y, 36 + 30);

  // A filled block taller than the area: the fill is cut at the bottom, the text line across
  // the bottom goes to the next page whole.
  std::string lines;
  for (int i = 0; i < 12; ++i)
    lines += fmt::format("line{}\n", i);
  const auto split = lay(area + "<draw name=\"d\" w=\"200\" h=\"150\"><border><edge presence="
                                "\"hidden\"/><fill><color value=\"200,200,200\"/></fill></border>"
                                "<value><text>" +
                             lines + "</text></value></draw>",
                         " layout=\"tb\"");
  ASSERT_EQ(split.pages.size(), 2u);
  // The border's edge is hidden, so the fill is the only rectangle expected on either page.
  const auto fills0 = items_of<xl::FilledRect>(split.pages[0]);
  const auto fills1 = items_of<xl::FilledRect>(split.pages[1]);
  ASSERT_EQ(fills0.size(), 1u);
  ASSERT_EQ(fills1.size(), 1u);
  // The cut lies where the first line that does not fit begins, so that line starts page 2.
  const double cut = fills0[0]->y + fills0[0]->h;
  // The cut moves up from the bottom at 136, but by less than one line.
  EXPECT_LT(cut, 136);
  EXPECT_GT(cut, 136 - 15);
  EXPECT_DOUBLE_EQ(fills1[0]->y, 36);
  // The two parts add up to the full height, so no strip of the fill is lost or drawn twice.
  EXPECT_NEAR(fills0[0]->h + fills1[0]->h, 150, 1e-9);
  // A run's y is its baseline. The line reaches about 0.2 of its size below that and 0.8 above, so
  // no line on the first page may cross the cut, and the first line of the second page has its top
  // at 36.
  for (const auto *t : items_of<xl::TextRun>(split.pages[0]))
    EXPECT_LE(t->y + 0.2 * t->size, cut + 0.01) << t->text;
  const auto next = items_of<xl::TextRun>(split.pages[1]);
  ASSERT_FALSE(next.empty());
  EXPECT_NEAR(next[0]->y - 0.8 * next[0]->size, 36, 1e-9);
  // Only the lengths are compared: a line that was dropped, or drawn on both pages, would change
  // the sum.
  EXPECT_EQ(texts(split.pages[0]).size() + texts(split.pages[1]).size(),
            std::string("line0|line1|line2|line3|line4|line5|line6|line7|line8|line9|line10|"
                        "line11|")
                .size());
}

TEST(XfaLayout, PageAreasAreUsedUpToTheirMaximum) {
  const std::string areas =
      "<pageSet><pageArea name=\"A\"><occur max=\"1\"/><medium short=\"300\" long=\"400\"/>"
      "<contentArea x=\"0\" y=\"0\" w=\"300\" h=\"400\"/></pageArea><pageArea name=\"B\">"
      "<occur max=\"1\"/><medium short=\"500\" long=\"600\"/><contentArea x=\"0\" y=\"0\" "
      "w=\"500\" h=\"600\"/></pageArea></pageSet>";
  const auto form = lay(areas + repeat("<subform name=\"s{}\" layout=\"tb\"><breakAfter/>"
                                       "<draw h=\"5\" w=\"5\"/></subform>",
                                       3),
                        " layout=\"tb\"");
  ASSERT_EQ(form.pages.size(), 4u); // the last break leaves a trailing page
  // A serves once, then B once. With both maxima used up the last area goes on serving, so pages
  // three and four are B again.
  const double widths[] = {300, 500, 500, 500};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(form.pages[i].width, widths[i]) << i;
}

TEST(XfaLayout, TablesRepeatTheirLeaderRowOnEveryFurtherPage) {
  const std::string area = page_set(612, 792, "x=\"36\" y=\"36\" w=\"540\" h=\"100\"");
  // The leader names the header row, which is also the first row of the table. Five rows of 20
  // fill an area of 100 exactly and must still count as fitting; the repeated head then takes the
  // place of one cell row on each further page.
  const auto form = lay(
      area + "<subform name=\"t\" layout=\"table\" columnWidths=\"100 100\"><overflow leader="
             "\"hdr\"/><subform name=\"hdr\" layout=\"row\"><draw name=\"h\" h=\"20\"><value>"
             "<text>Head</text></value></draw></subform><subform name=\"r\" layout=\"row\">"
             "<occur initial=\"10\" max=\"-1\"/><draw name=\"c\" h=\"20\"><value><text>cell</text>"
             "</value></draw></subform></subform>",
      " layout=\"tb\"");
  // 11 rows of 20 in areas of 100: the head and 4 rows, then head and 4 rows, then head and 2.
  ASSERT_EQ(form.pages.size(), 3u);
  EXPECT_EQ(texts(form.pages[0]), "Head|cell|cell|cell|cell|");
  EXPECT_EQ(texts(form.pages[1]), "Head|cell|cell|cell|cell|");
  EXPECT_EQ(texts(form.pages[2]), "Head|cell|cell|");
}

TEST(XfaLayout, InstancesAreCutAtFifty) {
  const auto form = lay("<subform name=\"s\" layout=\"tb\"><occur initial=\"80\" max=\"-1\"/>"
                        "<field name=\"f\" w=\"50\" h=\"5\"/></subform>",
                        " layout=\"tb\"");
  // 80 instances are asked for and 50 made. Paths count from 0, so the last one is s[49].
  EXPECT_EQ(form.field_count, 50u);
  const auto w = widgets(form);
  ASSERT_EQ(w.size(), 50u);
  EXPECT_EQ(w.back()->som, "form1[0].s[49].f[0]");
}

TEST(XfaLayout, DataRecordsRepeatSubformsAndFillFields) {
  const std::string rows = "<subform name=\"row\" layout=\"tb\"><occur initial=\"2\" max=\"-1\"/>"
                           "<field name=\"f\" w=\"50\" h=\"5\"/></subform>";
  // The records decide the number of instances: 80 are cut to 50, and 3 give 3 although the
  // template starts with 2. Without records the initial 2 remain.
  struct Case {
    int records;
    std::size_t fields;
  } cases[] = {{80, 50}, {3, 3}, {0, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.records);
    const auto form = lay_data(rows, "<form1>" + repeat("<row><f>v{}</f></row>", c.records) +
                                         "</form1>",
                               " layout=\"tb\"");
    const auto w = widgets(form);
    ASSERT_EQ(w.size(), c.fields);
    if (c.records > 0) {
      // The second instance takes the second record, since the values are numbered from 0.
      EXPECT_EQ(w[1]->value, "v1");
      EXPECT_EQ(w[1]->som, "form1[0].row[1].f[0]");
    }
  }
  // A subform that occurs once never asks the data.
  const auto once = lay_data("<subform name=\"row\" layout=\"tb\"><field name=\"f\" w=\"50\" "
                             "h=\"5\"/></subform>",
                             "<form1><row/><row/><row/></form1>", " layout=\"tb\"");
  // Three records are there, but without an occur element the subform stays single.
  EXPECT_EQ(widgets(once).size(), 1u);

  const auto kinds = lay_data(
      "<exclGroup name=\"g\" layout=\"tb\"><field name=\"r1\" w=\"50\" h=\"12\"><ui>"
      "<checkButton/></ui><items><text>1</text></items></field><field name=\"r2\" w=\"50\" "
      "h=\"12\"><ui><checkButton/></ui></field></exclGroup>"
      "<field name=\"c\" w=\"50\" h=\"12\"><ui><checkButton/></ui><items><text>Y</text>"
      "<text>N</text></items></field>"
      "<field name=\"d\" w=\"100\" h=\"20\"><ui><dateTimeEdit/><picture>date{MM/DD/YYYY}"
      "</picture></ui></field>",
      "<form1><g>2</g><c>Y</c><d>2024-03-05</d></form1>", " layout=\"tb\"");
  const auto w = widgets(kinds);
  // The widgets come in template order: the two radio buttons r1 and r2, the check box, the date.
  ASSERT_EQ(w.size(), 4u);
  const auto &r2 = std::get<xl::WidgetKind::Radio>(w[1]->kind.value);
  EXPECT_EQ(r2.on, "2"); // no items: its place in the group
  // The data value 2 of the group equals the on value of r2, so that button is set and r1 has no
  // value.
  EXPECT_EQ(w[1]->value, "2");
  EXPECT_FALSE(w[0]->value);
  EXPECT_EQ(w[2]->value, "Y");
  EXPECT_EQ(w[2]->items, (std::vector<std::string>{"Y", "N"}));
  // The wrapper date{} is dropped and the letters are lowered. The data holds an ISO date, which
  // is written out in the field's own pattern: 2024-03-05 becomes 03/05/2024.
  EXPECT_EQ(std::get<xl::WidgetKind::Date>(w[3]->kind.value).pattern, "mm/dd/yyyy");
  EXPECT_EQ(w[3]->value, "03/05/2024");
}

TEST(XfaLayout, FieldsThatCannotBeWidgetsWarnOnce) {
  std::string long_text;
  for (int i = 0; i < 2000; ++i)
    long_text += fmt::format("line {}\n", i);
  // Each row gives a field, the text its data holds and the exact list of warnings, in order. In
  // the bitmap row the text must decode in spite of its blanks, otherwise the warning would be the
  // one about base64.
  struct Case {
    std::string field;
    std::string data; // the field's data text
    std::vector<std::string> warnings;
  } cases[] = {
      {"<field name=\"notes\" w=\"300\"><ui><textEdit multiLine=\"1\"/></ui></field>",
       long_text,
       {"notes: its text is longer than a page; it is shown across pages and can't be edited "
        "here"}},
      {"<field name=\"photo\" w=\"100\" h=\"100\"><ui><imageEdit/></ui></field>", "@@@@",
       {"photo: the data holds no readable picture (not base64) and is left out",
        "image fields show their picture; a new picture can't be chosen yet"}},
      {"<field name=\"photo\" w=\"100\" h=\"100\"><ui><imageEdit/></ui></field>",
       "Qk0 6AAAA AAAA", // "BM" and more: a bitmap
       {"photo: the picture in the data is not a JPEG, PNG or GIF and is left out",
        "image fields show their picture; a new picture can't be chosen yet"}},
      {"<field name=\"code\" w=\"100\" h=\"20\"><ui><barcode/></ui></field>", "12345",
       {"barcode fields show their value as text, not as bars"}},
      {"<field name=\"odd\" w=\"100\" h=\"20\"><ui><signaturePad/></ui></field>", "x",
       {"a field of an unknown kind is left blank"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.field);
    // The name starts at offset 13, just after `<field name="`, and ends at the next quote, so
    // every field in the table has to begin with exactly that text. The name then serves as the
    // data element.
    const std::string name = c.field.substr(13, c.field.find('"', 13) - 13);
    // The same field twice: each warning is listed once.
    const auto form = lay_data(c.field + c.field,
                               fmt::format("<form1><{0}>{1}</{0}><{0}>{1}</{0}></form1>", name,
                                           c.data),
                               " layout=\"tb\"");
    EXPECT_EQ(form.warnings, c.warnings);
    // None of these kinds counts as a field, not even the barcode whose value is shown as text.
    EXPECT_EQ(form.field_count, 0u);
  }
  // The long text went onto pages of its own, as text.
  const auto spread = lay_data(cases[0].field, "<form1><notes>" + long_text + "</notes></form1>",
                               " layout=\"tb\"");
  // One field of 2,000 lines, placed without its twin, has to run over many pages and leave no
  // widget behind.
  EXPECT_GT(spread.pages.size(), 10u);
  EXPECT_TRUE(widgets(spread).empty());
}

TEST(XfaLayout, OneDataPictureIsDecodedOnceForAllItsFields) {
  // Unnamed subforms bind every instance's field to the same data node.
  const auto form = lay_data("<subform layout=\"tb\"><occur initial=\"40\" max=\"-1\"/>"
                             "<field name=\"photo\" w=\"20\" h=\"10\"><ui><imageEdit/></ui>"
                             "</field></subform>",
                             "<form1><photo>" + png_header_base64(4, 2) + "</photo></form1>",
                             " layout=\"tb\"");
  // Collects the addresses of the picture bytes. All items are alive at once, so separate copies
  // would show up as separate addresses.
  std::set<const void *> shared;
  std::size_t shown = 0;
  for (const auto &page : form.pages)
    for (const auto *image : items_of<xl::ImageItem>(page)) {
      shared.insert(image->bytes.get());
      ++shown;
      EXPECT_DOUBLE_EQ(image->w, 2 * image->h); // the picture's shape within the field
    }
  // Counted apart from the set, since a single address alone would not show that all 40 fields
  // drew their picture.
  EXPECT_EQ(shown, 40u);
  EXPECT_EQ(shared.size(), 1u);
}

TEST(XfaLayout, NamesAreUniqueInTheForm) {
  const auto form = lay("<field name=\"a.b\" h=\"5\"/><field name=\"a.b\" h=\"5\"/>"
                        "<field name=\"a.b\" h=\"5\"/><field name=\"a_b_1\" h=\"5\"/>"
                        "<field name=\"a.b\" h=\"5\"/><field name=\"&#1;&#2;\" h=\"5\"/>",
                        " layout=\"tb\"");
  // Dots become underscores and repeats get the first free number: a_b, a_b_1, a_b_2. The real
  // a_b_1 then finds its name taken and becomes a_b_1_1, and the next a.b goes on with a_b_3. A
  // name of control characters alone falls back to "field".
  std::vector<std::string> names;
  for (const auto *w : widgets(form))
    names.push_back(w->name);
  // A field already called a_b_1 never shares its name with a generated one.
  EXPECT_EQ(names, (std::vector<std::string>{"a_b", "a_b_1", "a_b_2", "a_b_1_1", "a_b_3",
                                             "field"}));
  const auto clash = lay("<field name=\"a_b_1\" h=\"5\"/><field name=\"a.b\" h=\"5\"/>"
                         "<field name=\"a.b\" h=\"5\"/>",
                         " layout=\"tb\"");
  names.clear();
  for (const auto *w : widgets(clash))
    names.push_back(w->name);
  // Here the real a_b_1 comes first, so the second a.b has to skip that number and becomes a_b_2.
  EXPECT_EQ(names, (std::vector<std::string>{"a_b_1", "a_b", "a_b_2"}));
}

TEST(XfaLayout, PushButtonsTakeTheActionOfTheirClickScript) {
  // An empty kind means that the button carries no action. A launch with a variable instead of a
  // quoted address gives none, while a script that does two things, or sets a value, is kept as a
  // general click.
  struct Case {
    const char *script;
    std::optional<xl::ActionKind> kind;
    const char *url = "";
  } cases[] = {
      {"xfa.host.print(1, \"0\", \"0\", 0, 1, 0, 0, 0);", xl::ActionKind::Print},
      {"xfa.host.print(1)", xl::ActionKind::Print},
      {"app.launchURL('file.pdf', true)", xl::ActionKind::Url, "file.pdf"},
      {"app.launchURL(url)", std::nullopt},
      {"xfa.host.resetData(); xfa.host.print(1)", xl::ActionKind::Click},
      {"xfa.host.resetData()", xl::ActionKind::Reset},
      {"app.execMenuItem(\"SaveAs\")", xl::ActionKind::SaveAs},
      {"form1.total.rawValue = 3", xl::ActionKind::Click},
      {"  ", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    // The script goes into the XML unescaped, so the scripts in the table must not contain < or &.
    const auto form = lay(fmt::format("<field name=\"b\" w=\"80\" h=\"20\"><ui><button/></ui>"
                                      "<caption><value><text>Go</text></value></caption>"
                                      "<event activity=\"click\"><script>{}</script></event>"
                                      "</field>",
                                      c.script),
                          " layout=\"tb\"");
    const auto w = widgets(form);
    ASSERT_EQ(w.size(), 1u);
    // The field stays a push button with its caption even when its script leads to no action.
    ASSERT_TRUE(std::holds_alternative<xl::WidgetKind::PushButton>(w[0]->kind.value));
    EXPECT_EQ(std::get<xl::WidgetKind::PushButton>(w[0]->kind.value).caption, "Go");
    // Presence is compared first and asserted, because the checks below dereference the action.
    ASSERT_EQ(w[0]->action.has_value(), c.kind.has_value());
    if (c.kind) {
      EXPECT_EQ(w[0]->action->kind, *c.kind);
      EXPECT_EQ(w[0]->action->url, c.url);
    }
  }
}

TEST(XfaLayout, DrawsTextShrunkToFitAndLeavesTinyFieldsOut) {
  std::string lines;
  // 40 lines in a height of 100 would need a size far below 7, so the shrinking has to stop at its
  // floor: 0.7 × 10 = 7.
  for (int i = 0; i < 40; ++i)
    lines += fmt::format("line {}\n", i);
  const auto form = lay("<draw name=\"d\" w=\"200\" h=\"100\"><font size=\"10pt\"/><value><text>" +
                            lines +
                            "</text></value></draw><field name=\"tiny\" w=\"0.5\" h=\"20\"/>",
                        " layout=\"tb\"");
  const auto runs = items_of<xl::TextRun>(form.pages[0]);
  ASSERT_FALSE(runs.empty());
  for (const auto *t : runs)
    EXPECT_DOUBLE_EQ(t->size, 7); // never below 0.7 of the size
  // The field is only half a point wide, so it is neither counted nor given a widget.
  EXPECT_EQ(form.field_count, 0u);
  EXPECT_TRUE(widgets(form).empty());
}

TEST(XfaLayout, FootersShowTheirPageAndThePageCount) {
  // The footer names its two numbers by the ids of hidden fields, whose ready scripts ask for the
  // page and the page count. The count is the same on every page, so it must be that of the
  // finished layout.
  const std::string footer =
      "<draw name=\"foot\" x=\"36\" y=\"760\" w=\"300\" h=\"20\"><value><exData contentType="
      "\"text/html\"><body xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:xfa=\"http://www.xfa.org/"
      "schema/xfa-data/1.0/\"><p>Page <span xfa:embed=\"#pn\"/> of <span xfa:embed=\"#pc\"/>"
      "</p></body></exData></value></draw>";
  const auto form =
      lay(page_set(612, 792, "x=\"36\" y=\"36\" w=\"540\" h=\"700\"", footer) +
              "<field name=\"pn\" id=\"pn\" presence=\"hidden\"><event activity=\"ready\">"
              "<script>this.rawValue = xfa.layout.page(this)</script></event></field>"
              "<field name=\"pc\" id=\"pc\" presence=\"hidden\"><event activity=\"ready\">"
              "<script>this.rawValue = xfa.layout.pageCount()</script></event></field>" +
              repeat("<subform name=\"s{}\" layout=\"tb\"><breakBefore/><draw w=\"5\" h=\"5\"/>"
                     "</subform>",
                     3),
          " layout=\"tb\"");
  // Three subforms break before themselves, yet there are three pages and not four: the break
  // before the first one leaves no blank page in front.
  ASSERT_EQ(form.pages.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The runs are joined without bars, since the sentence may be drawn as several runs.
    std::string joined;
    for (const auto *t : items_of<xl::TextRun>(form.pages[i]))
      joined += t->text;
    EXPECT_EQ(joined, fmt::format("Page {} of 3", i + 1));
  }
}

TEST(XfaLayout, StopsAtTheWholeRunLimits) {
  struct Case {
    std::string body;
    const char *error;
  };
  std::string empty = "";
  // 60 levels of 50 instances each could never be laid out one by one, so the depth has to be
  // noticed without expanding them.
  for (int i = 0; i < 60; ++i)
    empty = "<subform layout=\"tb\"><occur initial=\"50\" max=\"-1\"/>" + empty + "</subform>";
  // The draws have no height, so they add objects without filling pages; otherwise the page limit
  // could be met first.
  std::string lines = "<draw w=\"1\" h=\"0\"><border><edge/></border></draw>";
  // A positioned subform draws its child once; the three levels below repeat it 50 x 50 x 50.
  for (int i = 0; i < 4; ++i)
    lines = "<subform layout=\"tb\"><occur initial=\"50\" max=\"-1\"/>" + lines + "</subform>";
  // The first case stays within 50 instances at each level but breaks 50 × 11 = 550 times, which
  // is past 500 pages.
  const Case cases[] = {
      {"<subform name=\"p\" layout=\"tb\"><occur initial=\"50\" max=\"-1\"/>"
       "<subform name=\"q\" layout=\"tb\"><occur initial=\"11\" max=\"-1\"/>"
       "<subform name=\"r\" layout=\"tb\"><breakAfter/><draw w=\"5\" h=\"5\"/></subform>"
       "</subform></subform>",
       "the form lays out to more than 500 pages"},
      {"<subform layout=\"position\" w=\"10\" h=\"10\">" + lines + "</subform>",
       "the form has too many objects to lay out"},
      {empty, "the form is nested too deeply to lay out"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.error);
    const auto form = try_lay(c.body, " layout=\"tb\"");
    // Asserted because reading the error of a form that did succeed would be undefined.
    ASSERT_FALSE(form);
    EXPECT_EQ(form.error().message(), c.error);
  }
  // Errors in the template carry a fixed opening, unlike the limit messages above, which stand
  // alone.
  const auto template_error = folvex_xfa::XfaError::template_error("the template has no page area");
  EXPECT_EQ(template_error.message(),
            "the XFA template could not be read: the template has no page area");
}

// Reads the highest resident memory of the process so far from Linux's /proc, in KiB, and gives 0
// when the file or the line is absent. The mark never falls, so the difference of two readings
// shows only growth beyond the earlier peak.
long peak_kib() {
  std::FILE *f = std::fopen("/proc/self/status", "r");
  long kib = 0;
  char line[256];
  while (f && std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
      break;
  if (f)
    std::fclose(f);
  return kib;
}

TEST(XfaLayout, TextsOfAllInstancesShareOneBudget) {
  // A 1 MiB default in 50 x 50 instances would keep 5 GB of copies.
  const std::string big(std::size_t{1} << 20, 'x');
  const std::string body = "<subform layout=\"tb\"><occur initial=\"50\" max=\"-1\"/>"
                           "<subform layout=\"tb\"><occur initial=\"50\" max=\"-1\"/>"
                           "<field name=\"f\" w=\"50\" h=\"5\"><value><text>" +
                           big + "</text></value></field></subform></subform>";
  // Parsed here and not through `try_lay`, so that the first reading is taken after parsing and
  // the growth measured is that of the layout.
  auto parsed = folvex_xfa::parse::parse(laid_template(body, " layout=\"tb\""));
  ASSERT_TRUE(parsed);
  const long before = peak_kib();
  const auto form = xl::layout(parsed->form, nullptr);
  ASSERT_FALSE(form);
  EXPECT_EQ(form.error().message(), "the form has too many objects to lay out");
  // The shift turns bytes into KiB. Up to twice the budget is allowed, far less than 2,500 copies
  // of the text would take.
  EXPECT_LT(peak_kib() - before, 2 * static_cast<long>(xl::max_layout_bytes >> 10));
}

TEST(XfaLayout, DeepNestingIsCutNotFailed) {
  std::string body = "<field name=\"deep\" w=\"5\" h=\"5\"/>";
  // Builds from the inside out: n99 is the outermost subform, and "deep" lies under all 100. Each
  // level also has a field of its own, so the count shows how many levels were laid out.
  for (int i = 0; i < 100; ++i)
    body = fmt::format("<subform name=\"n{}\" layout=\"tb\">{}<field name=\"at{}\" w=\"5\" "
                       "h=\"5\"/></subform>",
                       i, body, i);
  const auto form = lay(body, " layout=\"tb\"");
  EXPECT_GT(form.field_count, 0u);
  // Of 101 fields at most 64 remain, and the form still counts as laid out. The cut takes the
  // inner levels, so the innermost field must be among those missing.
  EXPECT_LE(form.field_count, 64u);
  for (const auto *w : widgets(form))
    EXPECT_NE(w->name, "deep");
}

} // namespace

// New fields: the dictionaries each kind writes, generated and given names, radio groups, the
// form dictionary made or completed, and every refusal in the order it is tested.
#include <gtest/gtest.h>

#include <cmath>

#include "folvex/forms/author.h"
#include "support.h"

namespace author_new_tests {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;
using folvex_forms::author::NewField;
using folvex_forms_tests::form_doc;
using folvex_forms_tests::pdf_text;
namespace author = folvex_forms::author;

// The stored dictionary without its /AP and /P, whose references depend on numbering.
std::string entries_of(const Document &doc, ObjRef ref) {
  // Works on a copy, so taking /AP out leaves the document as it was. Nothing else is removed: /P
  // stays in the text, which is why the expected strings carry /P 3 0 R.
  Dict d = *doc.get(ref.num)->dict_or_stream_dict();
  d.remove("AP");
  return pdf_text(folvex_cos::object::Object(std::move(d)));
}

// The decoded normal appearance of a widget: one stream, or each state's.
std::string normal_bytes(const Document &doc, ObjRef widget) {
  // The widget must already have an /AP with an /N, because each step of the chain is dereferenced
  // unchecked; the test that calls this looks for both entries first. Both are resolved, so either
  // may be a reference or a direct value.
  const Dict w = *doc.get(widget.num)->dict_or_stream_dict();
  const auto n = doc.resolve(*doc.resolve(*w.get("AP"))->as_dict()->get("N"));
  const auto decoded = [&](const folvex_cos::object::Object &o) {
    // The limit of 1 << 20 is 1048576 decoded bytes. The result is dereferenced at once, so the
    // appearances drawn in these tests have to decode within it.
    const auto data = doc.resolve(o)->as_stream()->decoded_within(1 << 20);
    return std::string(data->begin(), data->end());
  };
  // as_stream() is null when /N is a dictionary of states, as for check boxes and radio buttons,
  // and that alone separates the two shapes.
  if (n->as_stream())
    return decoded(*n);
  // Each state adds its key, a colon, its bytes and a newline in dictionary order, so a renamed
  // state, another order or a changed drawing makes the text differ.
  std::string out;
  for (const auto &e : n->as_dict()->iter())
    out += e.key + ":" + decoded(e.value) + "\n";
  return out;
}

// Null when no field has that name. Callers that read through the pointer keep the Fields value in
// a local variable; the one call on a temporary only compares the result with nullptr.
const folvex_forms::Field *listed(const folvex_forms::Fields &fields, const std::string &name) {
  return folvex_forms_tests::field_named(fields, name);
}

// Each case starts from a new one-page document, so the object numbers in the expected text are
// fixed: the page is 3, and a radio button takes 5 for its widget and 6 for its group. Creating
// objects in another order can therefore break the radio row even when the entries are right.
TEST(AddField, EachKindWritesItsEntriesInOrder) {
  struct Case {
    const char *what;
    NewField kind;
    std::string field;  // the field and widget dictionary (the group's for a radio button)
    // Empty for a kind whose field and widget are one dictionary; the loop then skips the second
    // comparison.
    std::string widget; // a radio button's own widget
  };
  // The entries shared by most kinds. The comparison is on text, so entry order counts as well as
  // values. The button and image rows spell out their own start because their /MK differs: a
  // darker background with a /CA caption, and a lone /TP.
  const std::string head = "/Type/Annot/Subtype/Widget/Rect[100 680 200 700]/P 3 0 R/F 4"
                           "/MK<</BC[0.55 0.55 0.55]/BG[1 1 1]>>/BS<</W 1/S/S>>";
  // The /Ff values are sums of PDF flag bits: an editable combo is 131072 (combo) + 262144 (edit)
  // = 393216, and a radio group is 32768 (radio) + 16384 (no toggle to off) = 49152. A plain list
  // still writes /Ff 0, while a plain text field writes no /Ff.
  const Case cases[] = {
      {"text", {NewField::Text{false}}, "<<" + head + "/FT/Tx/DA(/Helv 12 Tf 0 g)/T(Text1)>>", ""},
      {"multi-line text",
       {NewField::Text{true}},
       "<<" + head + "/FT/Tx/DA(/Helv 12 Tf 0 g)/Ff 4096/T(Text1)>>",
       ""},
      {"date",
       {NewField::Date{}},
       "<<" + head +
           "/FT/Tx/DA(/Helv 12 Tf 0 "
           "g)/AA<</F<</S/JavaScript/JS(AFDate_FormatEx\\(\"mm/dd/yyyy\"\\);)>>"
           "/K<</S/JavaScript/JS(AFDate_KeystrokeEx\\(\"mm/dd/yyyy\"\\);)>>>>/T(Date1)>>",
       ""},
      {"check box",
       {NewField::CheckBox{}},
       "<<" + head + "/FT/Btn/V/Off/AS/Off/DA(/ZaDb 0 Tf 0 g)/T(Check Box1)>>",
       ""},
      {"editable combo",
       {NewField::Combo{{"b", "a"}, true}},
       "<<" + head + "/FT/Ch/DA(/Helv 12 Tf 0 g)/Ff 393216/Opt[(b)(a)]/T(Dropdown1)>>",
       ""},
      {"combo",
       {NewField::Combo{{"x"}, false}},
       "<<" + head + "/FT/Ch/DA(/Helv 12 Tf 0 g)/Ff 131072/Opt[(x)]/T(Dropdown1)>>",
       ""},
      {"list",
       {NewField::List{{"x"}, false}},
       "<<" + head + "/FT/Ch/DA(/Helv 12 Tf 0 g)/Ff 0/Opt[(x)]/T(List Box1)>>",
       ""},
      {"multi-select list",
       {NewField::List{{"x"}, true}},
       "<<" + head + "/FT/Ch/DA(/Helv 12 Tf 0 g)/Ff 2097152/Opt[(x)]/T(List Box1)>>",
       ""},
      {"button",
       {NewField::Button{"Go"}},
       "<</Type/Annot/Subtype/Widget/Rect[100 680 200 700]/P 3 0 R/F 4"
       "/MK<</BC[0.55 0.55 0.55]/BG[0.86 0.86 0.86]/CA(Go)>>/BS<</W 1/S/S>>"
       "/FT/Btn/Ff 65536/DA(/Helv 0 Tf 0 g)/T(Button1)>>",
       ""},
      {"image",
       {NewField::Image{}},
       "<</Type/Annot/Subtype/Widget/Rect[100 680 200 700]/P 3 0 R/F 4/MK<</TP 1>>"
       "/BS<</W 1/S/S>>/FT/Btn/Ff 65536/DA(/Helv 0 Tf 0 g)"
       "/A<</S/JavaScript/JS(event.target.buttonImportIcon\\(\\);)>>/T(Image1)>>",
       ""},
      {"signature", {NewField::Signature{}}, "<<" + head + "/FT/Sig/T(Signature1)>>", ""},
      {"radio",
       {NewField::Radio{"Red", std::nullopt}},
       "<</FT/Btn/Ff 49152/T(Group1)/V/Off/DA(/ZaDb 0 Tf 0 g)/Kids[5 0 R]>>",
       "<<" + head + "/AS/Off/Parent 6 0 R>>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = form_doc("", {""}, {});
    // The corners are passed upper right first, yet each row expects /Rect[100 680 200 700], so
    // this also covers putting the smaller coordinates first.
    const auto name = author::add_field(doc, 0, {200, 700, 100, 680}, c.kind, std::nullopt);
    // A failed ASSERT returns from the whole test, so the rows after it do not run; the trace
    // above names the row that stopped it.
    ASSERT_TRUE(name) << name.error().message();
    const auto fields = folvex_forms::fields_with_adopted(doc);
    const auto *f = listed(fields, *name);
    ASSERT_NE(f, nullptr);
    // For a radio button f->id is the group, object 6, and its widget is compared separately
    // below. For the other kinds this one dictionary holds both the field and the widget entries.
    EXPECT_EQ(entries_of(doc, f->id), c.field);
    ASSERT_EQ(f->widgets.size(), 1u);
    EXPECT_EQ(f->widgets[0].page, std::optional<std::size_t>(0));
    if (!c.widget.empty())
      EXPECT_EQ(entries_of(doc, f->widgets[0].id), c.widget);
    // Every new widget has a normal appearance of its own.
    const Dict w = *doc.get(f->widgets[0].id.num)->dict_or_stream_dict();
    // Fatal, because the next line dereferences /AP.
    ASSERT_NE(w.get("AP"), nullptr);
    EXPECT_NE(doc.resolve(*w.get("AP"))->as_dict()->get("N"), nullptr);
    // Drawn as the field reads back from the form.
    const std::string drawn = normal_bytes(doc, f->widgets[0].id);
    // Redrawing starts from the stored entries, while the first drawing was made during creation.
    // Equal bytes show that nothing used for the first drawing was left out of the dictionary.
    // normal_bytes looks the widget up again, so the second call sees the redrawn streams.
    ASSERT_TRUE(author::redraw_field(doc, *name));
    EXPECT_EQ(normal_bytes(doc, f->widgets[0].id), drawn);
  }
}

// Generated names count up from 1 for each kind's own prefix and take the first free number.
TEST(AddField, GeneratedGivenAndTrimmedNames) {
  struct Case {
    const char *what;
    // A name with a period, such as "Text2.street", stands for a parent "Text2" with a kid
    // "street", which the loop builds by hand.
    std::vector<std::string> existing; // text fields already on the page
    NewField kind;
    std::optional<std::string> name;
    std::string expected;
  };
  // In the second row "Text2" is only a parent, but its name is still taken, so the result is
  // Text3. In the last row "Text10" merely begins with "Text1", which must not make Text1 count as
  // taken. A blank name is treated like no name.
  const Case cases[] = {
      {"first text field", {}, {NewField::Text{}}, std::nullopt, "Text1"},
      {"beside a field and a parent",
       {"Text1", "Text2.street"},
       {NewField::Text{}},
       std::nullopt,
       "Text3"},
      {"list box", {}, {NewField::List{{"a"}, false}}, std::nullopt, "List Box1"},
      {"combo box", {}, {NewField::Combo{{"a"}, false}}, std::nullopt, "Dropdown1"},
      {"second check box", {"Check Box1"}, {NewField::CheckBox{}}, std::nullopt, "Check Box2"},
      {"trimmed", {}, {NewField::Text{}}, "  Address ", "Address"},
      {"blank name", {}, {NewField::Text{}}, "   ", "Text1"},
      {"only Text10 taken", {"Text10"}, {NewField::Text{}}, std::nullopt, "Text1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = form_doc("", {""}, {});
    for (const auto &n : c.existing) {
      // add_field refuses a name with a period, so a dotted one cannot be passed on whole and is
      // split here.
      const auto dot = n.find('.');
      if (dot == std::string::npos) {
        ASSERT_TRUE(author::add_field(doc, 0, {0, 0, 50, 20}, {NewField::Text{}}, n));
        continue;
      }
      // A parent with one kid: add the kid, then hang it under a new parent.
      ASSERT_TRUE(author::add_field(doc, 0, {0, 0, 50, 20}, {NewField::Text{}}, n.substr(dot + 1)));
      const auto fields = folvex_forms::fields_with_adopted(doc);
      const auto kid = listed(fields, n.substr(dot + 1))->id;
      const auto form = author::ensure_form(doc);
      Dict parent;
      parent.set("T", folvex_cos::object::Object::string(n.substr(0, dot)));
      parent.set("Kids", folvex_cos::object::Object(folvex_cos::object::Array{kid}));
      // The parent gets its number only now, so /Kids could be filled in beforehand but the kid's
      // /Parent has to be set afterwards. Both links are needed for the full name "Text2.street".
      const auto pref = doc.add(folvex_cos::object::Object(parent));
      ASSERT_TRUE(doc.update_dict(kid, [&](Dict &d) { d.set("Parent", pref); }));
      // This replaces the whole array, so "Text1" is no longer listed in /Fields. The row still
      // expects Text3, which means a field known only from its widget on the page keeps its name.
      ASSERT_TRUE(doc.update_dict(*form, [&](Dict &d) {
        d.set("Fields", folvex_cos::object::Object(folvex_cos::object::Array{pref}));
      }));
    }
    const auto name = author::add_field(doc, 0, {0, 0, 50, 20}, c.kind, c.name);
    ASSERT_TRUE(name) << name.error().message();
    EXPECT_EQ(*name, c.expected);
    EXPECT_NE(listed(folvex_forms::fields_with_adopted(doc), c.expected), nullptr);
  }
}

// For a radio button the group decides the field name. The second call passes "other" as the name
// and " Colour " as the group; the group is trimmed, matches the existing field, and "Colour" is
// returned.
TEST(AddField, RadioButtonsMakeAndJoinAGroup) {
  Document doc = form_doc("", {""}, {});
  const auto first =
      author::add_field(doc, 0, {0, 0, 20, 20}, {NewField::Radio{"Red", "Colour"}}, std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "Colour");
  const auto second =
      author::add_field(doc, 0, {30, 0, 50, 20}, {NewField::Radio{"Blue", " Colour "}}, "other");
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(*second, "Colour");
  const auto fields = folvex_forms::fields_with_adopted(doc);
  // Joining adds a widget and not a second field of the same name. The widgets keep the order in
  // which they were added, and each one's on state is its export value.
  ASSERT_EQ(fields.fields.size(), 1u);
  const auto &f = fields.fields[0];
  EXPECT_EQ(f.kind, folvex_forms::FieldKind::Radio);
  ASSERT_EQ(f.widgets.size(), 2u);
  EXPECT_EQ(f.widgets[0].on_state, std::optional<std::string>("Red"));
  EXPECT_EQ(f.widgets[1].on_state, std::optional<std::string>("Blue"));

  // Joining needs a radio field of that name; a text field of that name is a clash.
  ASSERT_TRUE(author::add_field(doc, 0, {0, 40, 50, 60}, {NewField::Text{}}, "Size"));
  const auto clash =
      author::add_field(doc, 0, {0, 70, 20, 90}, {NewField::Radio{"S", "Size"}}, std::nullopt);
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().message(), "a field named \"Size\" already exists");
}

// Most rows break a rule that is tested early together with one tested later, so the message shows
// which comes first. The first row has a missing page, a 1 by 1 rectangle and a dotted name, and
// must report the page.
TEST(AddField, RefusalsInTheOrderTheyAreTested) {
  struct Case {
    const char *what;
    std::uint64_t page;
    std::array<double, 4> rect;
    NewField kind;
    std::optional<std::string> name;
    std::string message;
  };
  const double nan = std::nan("");
  // Page numbers are counted from 0 in the call and from 1 in the message, so page 1 of this
  // one-page document gives "page 2". The NaN row matters because NaN compares false with
  // everything: a bare "width < 4" would let it through. "Off" with group "a.b" shows that the
  // period is tested before the export value.
  const Case cases[] = {
      {"page first", 1, {0, 0, 1, 1}, {NewField::Text{}}, "a.b", "page 2 does not exist"},
      {"too narrow", 0, {0, 0, 3.99, 20}, {NewField::Text{}}, "a.b", "the field is too small"},
      {"not finite",
       0,
       {0, 0, nan, 20},
       {NewField::Text{}},
       std::nullopt,
       "the field is too small"},
      {"period",
       0,
       {0, 0, 50, 20},
       {NewField::Text{}},
       "a.b",
       "field names can't contain a period"},
      {"group with period",
       0,
       {0, 0, 50, 20},
       {NewField::Radio{"Off", "a.b"}},
       std::nullopt,
       "field names can't contain a period"},
      {"taken",
       0,
       {0, 0, 50, 20},
       {NewField::Text{}},
       "Taken",
       "a field named \"Taken\" already exists"},
      {"export Off",
       0,
       {0, 0, 50, 20},
       {NewField::Radio{"Off", std::nullopt}},
       std::nullopt,
       "a radio button needs an export value other than Off"},
      {"blank export",
       0,
       {0, 0, 50, 20},
       {NewField::Radio{" ", std::nullopt}},
       std::nullopt,
       "a radio button needs an export value other than Off"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = form_doc("", {""}, {});
    // Added for every row, though only the "taken" row clashes with it.
    ASSERT_TRUE(author::add_field(doc, 0, {0, 0, 50, 20}, {NewField::Text{}}, "Taken"));
    const auto result = author::add_field(doc, c.page, c.rect, c.kind, c.name);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, folvex_forms::FormError::Kind::Invalid);
    EXPECT_EQ(result.error().message(), c.message);
  }
  // Exactly four points is enough, and 'Off ' is an export value.
  Document doc = form_doc("", {""}, {});
  // 14 - 10 = 4 in both directions, the smallest size accepted; the table refuses 3.99.
  EXPECT_TRUE(author::add_field(doc, 0, {10, 10, 14, 14}, {NewField::Text{}}, std::nullopt));
  // The export value is compared with Off untrimmed, so the trailing space makes it a different
  // value, while a value of spaces alone is refused above.
  EXPECT_TRUE(
      author::add_field(doc, 0, {0, 0, 20, 20}, {NewField::Radio{"Off ", std::nullopt}}, {}));
}

TEST(EnsureForm, RefusesWithoutRootOrCatalog) {
  Document doc = form_doc("", {""}, {});
  // Object 99 is not in this small document, so /Root is present but leads to no dictionary. That
  // is reported apart from a missing /Root, which the lines below test.
  doc.trailer.set("Root", folvex_cos::object::Object(ObjRef{99, 0}));
  EXPECT_EQ(author::ensure_form(doc).error().message(), "object 99 0 R is not a dictionary");
  doc.trailer.remove("Root");
  EXPECT_EQ(author::ensure_form(doc).error().message(), "the document has no form fields");
}

// An existing form dictionary is completed in place when the catalog refers to it. A direct one is
// moved to an object of its own, and anything that is not a dictionary is replaced by a new form.
TEST(EnsureForm, MakesMovesAndCompletesTheFormDictionary) {
  struct Case {
    const char *what;
    std::string acroform;
    folvex_forms_tests::Objects objects;
    std::string expected; // the form dictionary afterwards
    bool moved;           // a new object holds it
  };
  const std::string fonts =
      "/Helv<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"
      "/TiRo<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding/WinAnsiEncoding>>"
      "/Cour<</Type/Font/Subtype/Type1/BaseFont/Courier/Encoding/WinAnsiEncoding>>";
  // Present entries win over defaults: /DA (x) and the existing /Helv stay, and only /TiRo and
  // /Cour are added. In the last row nothing is missing, so /DR remains the reference 11 0 R.
  const Case cases[] = {
      {"none", "", {}, "<</Fields[]/DA(/Helv 0 Tf 0 g)/DR<</Font<<" + fonts + ">>>>>>", true},
      {"direct",
       "<< /NeedAppearances true /Fields [] >>",
       {},
       "<</NeedAppearances true/Fields[]/DA(/Helv 0 Tf 0 g)/DR<</Font<<" + fonts + ">>>>>>",
       true},
      {"reference to an array",
       "10 0 R",
       {{10, "[1 2]"}},
       "<</Fields[]/DA(/Helv 0 Tf 0 g)/DR<</Font<<" + fonts + ">>>>>>",
       true},
      {"Helv kept",
       "10 0 R",
       {{10, "<< /Fields [] /DA (x) /DR << /Font << /Helv 11 0 R >> >> >>"}, {11, "<< >>"}},
       "<</Fields[]/DA(x)/DR<</Font<</Helv 11 0 R"
       "/TiRo<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding/WinAnsiEncoding>>"
       "/Cour<</Type/Font/Subtype/Type1/BaseFont/Courier/Encoding/WinAnsiEncoding>>>>>>>>",
       false},
      {"all three, indirect /DR",
       "10 0 R",
       {{10, "<< /Fields [] /DA (x) /DR 11 0 R >>"},
        {11, "<< /Font << /Helv 1 0 R /TiRo 1 0 R /Cour 1 0 R >> >>"}},
       "<</Fields[]/DA(x)/DR 11 0 R>>",
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = form_doc(c.acroform, {""}, c.objects);
    const auto form = author::ensure_form(doc);
    ASSERT_TRUE(form) << form.error().message();
    EXPECT_EQ(folvex_forms_tests::stored_text(doc, *form), c.expected);
    // Object 10 is the one the catalog names in the indirect rows, so any other number means that
    // a new object holds the form.
    EXPECT_EQ(form->num != 10, c.moved);
    // Whether or not the form moved, the catalog has to refer to the object that ensure_form
    // returned.
    const auto catalog = folvex_forms_tests::stored_text(doc, *doc.trailer.reference("Root"));
    EXPECT_NE(catalog.find("/AcroForm " + std::to_string(form->num) + " 0 R"), std::string::npos)
        << catalog;
  }
  // The array the catalog named stays as it was.
  Document doc = form_doc("10 0 R", {""}, {{10, "[1 2]"}});
  ASSERT_TRUE(author::ensure_form(doc));
  EXPECT_EQ(folvex_forms_tests::stored_text(doc, {10, 0}), "[1 2]");
}

TEST(DaString, FontColourAndClampedSize) {
  struct Case {
    author::FieldFont font;
    author::Rgb color;
    double size;
    std::string expected;
  };
  // Sizes are held to 0 through 100, so 250 becomes 100 and -3 becomes 0. A component of 0.0004 is
  // written as 0, and black is still written with three components and rg.
  const Case cases[] = {
      {author::FieldFont::Courier, {0, 0, 1}, 10.5, "/Cour 10.5 Tf 0 0 1 rg"},
      {author::FieldFont::Helvetica, {0, 0, 0}, 250, "/Helv 100 Tf 0 0 0 rg"},
      {author::FieldFont::Times, {0.0004, 0.5, 1}, -3, "/TiRo 0 Tf 0 0.5 1 rg"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(author::da_string(c.font, c.color, c.size), c.expected);
}

} // namespace author_new_tests

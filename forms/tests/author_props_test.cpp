// Field properties: every refusal in the order it is tested, the lock, renaming, flags, combs,
// sorted options, looks, rotation and the native scripts with the calculation order.
#include <gtest/gtest.h>

#include <cmath>

#include "folvex/forms/author.h"
#include "support.h"

namespace author_props_tests {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;
using folvex_forms::author::FieldProps;
using folvex_forms::author::LookPatch;
using folvex_forms_tests::form_doc;
using folvex_forms_tests::stored_text;
namespace author = folvex_forms::author;
namespace af = folvex_forms::af;

std::string entry_text(const Document &doc, ObjRef ref, std::string_view key) {
  // The object must exist, since the result of get is dereferenced. An object that is no
  // dictionary and a missing entry both give "", so comparing with "" tests that the entry is
  // absent. The value is not resolved: a reference prints as one.
  const Dict *d = doc.get(ref.num)->dict_or_stream_dict();
  const auto *v = d ? d->get(key) : nullptr;
  return v ? folvex_forms_tests::pdf_text(*v) : std::string();
}

// A form of a text field "Address.street" (widget 11, /MaxLen 5), a top-level text field "city"
// (merged, 12), a check box "agree" (13), a combo box "pick" (14) and a list "many" (15).
Document form() {
  // The starting values carry the tests below. /Ff 12288 is 4096 (multi-line) + 8192 (password),
  // /F 132 is 4 (print) + 128 (locked), so "city" starts out locked, and /CO lists "pick" before
  // "city". "many" mixes an export and display pair with a plain string.
  return form_doc(
      "<< /Fields [10 0 R 12 0 R 13 0 R 14 0 R 15 0 R] /CO [14 0 R 12 0 R] >>",
      {"[11 0 R 12 0 R 13 0 R 14 0 R 15 0 R]", ""},
      {{10, "<< /T (Address) /Kids [11 0 R] >>"},
       {11, "<< /FT /Tx /T (street) /Parent 10 0 R /Ff 12288 /MaxLen 5 /DA (/Helv 9 Tf 0 g) "
            "/Subtype /Widget /P 3 0 R /Rect [0 0 100 20] /F 4 >>"},
       {12, "<< /FT /Tx /T (city) /Subtype /Widget /P 3 0 R /Rect [0 30 100 50] /F 132 >>"},
       {13, "<< /FT /Btn /T (agree) /Subtype /Widget /P 3 0 R /Rect [0 60 20 80] "
            "/AP << /N << /Yes 16 0 R /Off 16 0 R >> >> >>"},
       {14, "<< /FT /Ch /Ff 131072 /T (pick) /Opt [(b) (A) (c)] /Subtype /Widget /P 3 0 R "
            "/Rect [0 90 100 110] >>"},
       {15, "<< /FT /Ch /T (many) /Opt [[(1) (one)] (Two)] /Subtype /Widget /P 3 0 R "
            "/Rect [0 120 100 140] >>"},
       {16, "<< >> stream\nendstream"}});
}

std::string saved_state(const Document &doc) {
  std::string out;
  // 16 is the highest object number in form(), so the bound has to grow with it. Objects added
  // later are not printed themselves; they show only through a changed entry in one of these.
  for (std::uint32_t n = 1; n <= 16; ++n)
    out += stored_text(doc, {n, 0}) + "\n";
  return out;
}

// The first six rows name a field that does not exist, so getting their own message and not "there
// is no field" proves that the request is checked before the look-up.
TEST(SetProps, RefusalsInTheOrderOfTheTable) {
  struct Case {
    const char *what;
    std::string name;
    FieldProps props;
    std::string message;
  };
  // Starts from an empty request, so each row sets only the members it is about.
  const auto with = [](auto change) {
    FieldProps p;
    change(p);
    return p;
  };
  LookPatch bright;
  bright.background = {author::Rgb{1.0001, 0, 0}};
  LookPatch thick;
  thick.border_width = 12.5;
  // The order of the rows matters: the second loop below picks the first ten by position.
  const Case cases[] = {
      {"NaN font size", "nobody", with([](FieldProps &p) { p.font_size = std::nan(""); }),
       "font size must be a finite, non-negative number"},
      {"patch and look", "nobody", with([](FieldProps &p) {
         // Both are left at their defaults, because being present together is enough for the
         // refusal, whatever they contain.
         p.look_patch = LookPatch{};
         p.look = author::Look{};
       }),
       "give an appearance patch or a complete look, not both"},
      {"colour above 1", "nobody", with([&](FieldProps &p) { p.look_patch = bright; }),
       "appearance colours must be finite RGB values between 0 and 1"},
      {"border 12.5", "nobody", with([&](FieldProps &p) { p.look_patch = thick; }),
       "border width must be between 0 and 12 points"},
      {"comment end in a calculation", "nobody",
       with([](FieldProps &p) { p.calculate = af::Calculate{af::Calculate::Notation{"a */ b"}}; }),
       "a calculation can't contain */ or EVCALC"},
      {"end mark in a calculation", "nobody",
       with([](FieldProps &p) { p.calculate = af::Calculate{af::Calculate::Notation{"EVCALC"}}; }),
       "a calculation can't contain */ or EVCALC"},
      {"no field", "nobody", with([](FieldProps &p) { p.read_only = true; }),
       "there is no field named \"nobody\""},
      {"rotation 45", "Address.street", with([](FieldProps &p) {
         p.rotation = std::pair<std::size_t, std::int64_t>{0, 45};
       }),
       "rotation must be 0, 90, 180 or 270 degrees"},
      {"rotation widget", "Address.street", with([](FieldProps &p) {
         // Widgets are counted from 0 in the request and from 1 in the message. This field has a
         // single widget, so index 1 is reported as widget 2.
         p.rotation = std::pair<std::size_t, std::int64_t>{1, 90};
       }),
       "Address.street has no widget 2"},
      {"locked", "city", with([](FieldProps &p) { p.tooltip = "tip"; }),
       "city is locked: unlock it first"},
      {"rename with period", "Address.street", with([](FieldProps &p) { p.name = "a.b"; }),
       "field names can't be empty or contain a period"},
      {"rename empty", "Address.street", with([](FieldProps &p) { p.name = " "; }),
       "field names can't be empty or contain a period"},
      {"comb without limit", "Address.street", with([](FieldProps &p) {
         // 16777216 is 1 << 24, the comb flag. The stored field has /MaxLen 5, but the same
         // request takes the limit away, so the comb is judged by the values that would result and
         // not by the stored ones.
         p.flags = {{16777216, true}};
         p.max_len = std::optional<std::size_t>();
       }),
       "a comb of characters needs a character limit"},
      {"comb with limit 0", "Address.street", with([](FieldProps &p) {
         // A limit of 0 leaves no cells to divide the field into, so it is refused like a missing
         // one.
         p.flags = {{16777216, true}};
         p.max_len = std::optional<std::size_t>(0);
       }),
       "a comb of characters needs a character limit"},
      {"alignment 3", "Address.street", with([](FieldProps &p) { p.alignment = 3; }),
       "alignment is 0 (left), 1 (centre) or 2 (right)"},
      {"no options", "pick", with([](FieldProps &p) { p.options = std::vector<std::string>{}; }),
       "a list needs at least one option"},
      {"check style on text", "Address.street",
       with([](FieldProps &p) { p.check_style = author::CheckStyle{author::CheckStyle::Star}; }),
       "only check boxes and radio buttons have a check style"},
      {"rectangle widget", "Address.street", with([](FieldProps &p) {
         p.rect = std::pair<std::size_t, std::array<double, 4>>{3, {0, 0, 50, 50}};
       }),
       "Address.street has no widget 4"},
      {"rectangle too small", "Address.street", with([](FieldProps &p) {
         // The height of 3 is below the same 4 point minimum that applies to new fields.
         p.rect = std::pair<std::size_t, std::array<double, 4>>{0, {0, 0, 50, 3}};
       }),
       "the field is too small"},
      {"scripts on a check box", "agree", with([](FieldProps &p) {
         p.validate = af::Validate{af::Validate::Range{0, 1}};
       }),
       "only text fields and drop-down lists have format, validate and calculate scripts"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = form();
    const auto before = saved_state(doc);
    const auto result = author::set_props(doc, c.name, c.props);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.message);
  }
  // The request-only checks, the look-up, rotation and lock refuse before writing anything.
  for (std::size_t i = 0; i < 10; ++i) {
    // Rows 0 to 9 end with "locked". A row inserted before that one pushes it out of this check
    // unless the bound is raised too. The later rows are tested for their message only.
    SCOPED_TRACE(cases[i].what);
    Document doc = form();
    const auto before = saved_state(doc);
    ASSERT_FALSE(author::set_props(doc, cases[i].name, cases[i].props));
    EXPECT_EQ(saved_state(doc), before);
  }
}

// An empty request succeeds even on the locked "city" and returns the full name; the lock stands
// in the way of changes, not of the call.
TEST(SetProps, EmptyRequestAndLock) {
  Document doc = form();
  const auto before = saved_state(doc);
  EXPECT_EQ(author::set_props(doc, "city", FieldProps{}), "city");
  EXPECT_EQ(author::set_props(doc, "Address.street", FieldProps{}), "Address.street");
  EXPECT_EQ(saved_state(doc), before);

  FieldProps lock;
  // Locking adds 128 to the stored /F of 4, giving 132, and leaves the print bit alone.
  lock.locked = true;
  ASSERT_TRUE(author::set_props(doc, "Address.street", lock));
  EXPECT_EQ(entry_text(doc, {11, 0}, "F"), "132");
  EXPECT_EQ(entry_text(doc, {11, 0}, "AP"), ""); // nothing redrawn

  FieldProps unlock_and_tip;
  // The tooltip alone is refused in the table above. Unlocking in the same request lets it
  // through, and /F goes from 132 back to 4.
  unlock_and_tip.locked = false;
  unlock_and_tip.tooltip = "Where";
  ASSERT_TRUE(author::set_props(doc, "city", unlock_and_tip));
  EXPECT_EQ(entry_text(doc, {12, 0}, "F"), "4");
  EXPECT_EQ(entry_text(doc, {12, 0}, "TU"), "(Where)");
}

// The new name replaces only the last part of the full name, so "road" turns "Address.street" into
// "Address.road" and /T holds just "road".
TEST(SetProps, Renaming) {
  struct Case {
    std::string from, to;
    std::string result;
    std::string t; // the /T written ("" when unchanged)
  };
  // A field does not clash with itself, so renaming "street" to "street" succeeds. " city " is
  // trimmed and gives "Address.city", which does not clash with the top-level "city" because full
  // names are compared.
  const Case cases[] = {
      {"Address.street", "road", "Address.road", "(road)"},
      {"Address.street", "street", "Address.street", "(street)"},
      {"Address.street", " city ", "Address.city", "(city)"},
      {"pick", " a ", "a", "(a)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.to);
    Document doc = form();
    FieldProps p;
    p.name = c.to;
    const auto result = author::set_props(doc, c.from, p);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, c.result);
    const auto fields = folvex_forms::fields_with_adopted(doc);
    const auto *f = folvex_forms_tests::field_named(fields, c.result);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(entry_text(doc, f->id, "T"), c.t);
  }
  Document doc = form();
  FieldProps p;
  // Both fields are at the top level, so here the full names do collide.
  p.name = "pick";
  EXPECT_EQ(author::set_props(doc, "many", p).error().message(),
            "a field named \"pick\" already exists");
}

// The steps share one document and build on each other: the sort flag set on "many" and the comb
// set on "Address.street" are still in force in later requests.
TEST(SetProps, FlagsCombSortAndDefaults) {
  Document doc = form();
  FieldProps comb;
  // Each flag is a mask with the state it should take. The comb is allowed because /MaxLen 5 is
  // still stored.
  comb.flags = {{16777216, true}};
  comb.multiline = true; // cleared again by the comb
  ASSERT_TRUE(author::set_props(doc, "Address.street", comb));
  EXPECT_EQ(entry_text(doc, {11, 0}, "Ff"), "16777216"); // Multiline and Password gone

  FieldProps sorted;
  // 524288 is the sort flag; added to the combo's 131072 it gives the 655360 expected below.
  sorted.flags = {{524288, true}};
  sorted.multiline = true; // not a text field: ignored
  ASSERT_TRUE(author::set_props(doc, "pick", sorted));
  EXPECT_EQ(entry_text(doc, {14, 0}, "Opt"), "[(A)(b)(c)]");
  EXPECT_EQ(entry_text(doc, {14, 0}, "Ff"), "655360");
  ASSERT_TRUE(author::set_props(doc, "many", sorted));
  // A pair moves as one option, so the export value "1" stays with its display text "one".
  EXPECT_EQ(entry_text(doc, {15, 0}, "Opt"), "[[(1)(one)](Two)]");
  FieldProps same_key;
  // No flag is sent, but "many" is already marked as sorted, so new options are sorted too. Case
  // is ignored and equal keys keep their given order: b, B, a becomes a, b, B, where a plain byte
  // comparison would give B, a, b.
  same_key.options = std::vector<std::string>{"b", "B", "a"};
  ASSERT_TRUE(author::set_props(doc, "many", same_key));
  EXPECT_EQ(entry_text(doc, {15, 0}, "Opt"), "[(a)(b)(B)]");

  FieldProps dv;
  // The same request is written by kind: a check box stores the name /Yes, which matches its state
  // in /AP, and a text field stores the string (Yes).
  dv.default_value = std::optional<std::string>("Yes");
  ASSERT_TRUE(author::set_props(doc, "agree", dv));
  EXPECT_EQ(entry_text(doc, {13, 0}, "DV"), "/Yes");
  ASSERT_TRUE(author::set_props(doc, "Address.street", dv));
  EXPECT_EQ(entry_text(doc, {11, 0}, "DV"), "(Yes)");
  // An optional without a string asks for /DV to be removed. Leaving the member unset would ask
  // for nothing.
  dv.default_value = std::optional<std::string>();
  ASSERT_TRUE(author::set_props(doc, "Address.street", dv));
  EXPECT_EQ(entry_text(doc, {11, 0}, "DV"), "");

  FieldProps align;
  align.alignment = 2;
  align.max_len = std::optional<std::size_t>();
  // The comb set earlier has to be cleared in the same request that removes /MaxLen, since a comb
  // without a limit is refused.
  align.flags = {{16777216, false}};
  ASSERT_TRUE(author::set_props(doc, "Address.street", align));
  EXPECT_EQ(entry_text(doc, {11, 0}, "Q"), "2");
  EXPECT_EQ(entry_text(doc, {11, 0}, "MaxLen"), "");

  FieldProps star;
  star.check_style = author::CheckStyle{author::CheckStyle::Star};
  ASSERT_TRUE(author::set_props(doc, "agree", star));
  const auto fields = folvex_forms::fields_with_adopted(doc);
  EXPECT_EQ(author::check_style(doc, *folvex_forms_tests::field_named(fields, "agree")).value,
            author::CheckStyle::Star);
}

TEST(SetProps, FontSizeAndLooks) {
  Document doc = form();
  FieldProps size;
  // Negative zero passes the non-negative test and must be written as 0, without a sign. Only the
  // size in /DA changes; the font and "0 g" stay.
  size.font_size = -0.0;
  ASSERT_TRUE(author::set_props(doc, "Address.street", size));
  EXPECT_EQ(entry_text(doc, {11, 0}, "DA"), "(/Helv 0 Tf 0 g)");

  FieldProps look;
  look.font_size = 250;
  look.locked = false;
  // A complete look is held to the limits, so its width of 20 becomes 12, whereas a patch with
  // 12.5 is refused. The missing background leaves /BG out of /MK, and the size of 250 becomes
  // 100.
  look.look = author::Look{author::Rgb{0, 0, 1},        std::nullopt, 20,
                           author::BorderStyle::Dashed, {1, 0, 0},    author::FieldFont::Courier};
  ASSERT_TRUE(author::set_props(doc, "city", look));
  EXPECT_EQ(entry_text(doc, {12, 0}, "DA"), "(/Cour 100 Tf 1 0 0 rg)");
  EXPECT_EQ(entry_text(doc, {12, 0}, "BS"), "<</W 12/S/D/D[3]>>");
  EXPECT_EQ(entry_text(doc, {12, 0}, "MK"), "<</BC[0 0 1]>>");
  const auto fields = folvex_forms::fields_with_adopted(doc);
  EXPECT_EQ(author::look(doc, *folvex_forms_tests::field_named(fields, "city")).font,
            author::FieldFont::Courier);

  FieldProps patch;
  // A patch touches only what it names: the font and the size 0 from the first step stay in /DA,
  // and /BS gets a width but no style. 12 is the largest width accepted.
  patch.look_patch = LookPatch{};
  patch.look_patch->text_color = author::Rgb{0, 1, 0};
  patch.look_patch->border_width = 12;
  ASSERT_TRUE(author::set_props(doc, "Address.street", patch));
  EXPECT_EQ(entry_text(doc, {11, 0}, "DA"), "(/Helv 0 Tf 0 1 0 rg)");
  EXPECT_EQ(entry_text(doc, {11, 0}, "BS"), "<</W 12>>");
}

TEST(SetProps, RotationTurnsTheRectangle) {
  Document doc = form();
  FieldProps turn;
  // The rectangle turns about its centre. [0 0 100 20] has its centre at (50, 10), and with width
  // and height swapped it reaches 10 to each side and 50 up and down: [40 -40 60 60]. The negative
  // edge is kept, not moved back onto the page.
  turn.rotation = std::pair<std::size_t, std::int64_t>{0, 90};
  ASSERT_TRUE(author::set_props(doc, "Address.street", turn));
  EXPECT_EQ(entry_text(doc, {11, 0}, "Rect"), "[40 -40 60 60]");
  EXPECT_EQ(entry_text(doc, {11, 0}, "MK"), "<</R 90>>");
  // Turning back restores the exact rectangle. A rotation of 0 is not stored, and /MK goes as well
  // because /R was its only entry.
  turn.rotation = std::pair<std::size_t, std::int64_t>{0, 0};
  ASSERT_TRUE(author::set_props(doc, "Address.street", turn));
  EXPECT_EQ(entry_text(doc, {11, 0}, "Rect"), "[0 0 100 20]");
  EXPECT_EQ(entry_text(doc, {11, 0}, "MK"), "");

  Document thin =
      form_doc("<< /Fields [10 0 R] >>", {"[10 0 R]"},
               {{10, "<< /FT /Tx /T (t) /Subtype /Widget /P 3 0 R /Rect [0 0 100 3] >>"}});
  // The rectangle is 3 points high, so turned it would be 3 wide, and the turn is refused under
  // the 4 point minimum.
  turn.rotation = std::pair<std::size_t, std::int64_t>{0, 90};
  EXPECT_EQ(author::set_props(thin, "t", turn).error().message(), "the field is too small");
}

// Setting a calculation takes the field out of /CO and appends it at the end, so a field set again
// moves to the last place and is not listed twice.
TEST(SetProps, ScriptsAndTheCalculationOrder) {
  Document doc = form();
  FieldProps calc;
  calc.calculate = af::Calculate{af::Calculate::Simple{af::SimpleOp::Sum, {"Address.street"}}};
  calc.format = af::Format{af::Format::Number{2, 0, 0, "", true}};
  // "city" is locked in form(), so without this the scripts would be refused.
  calc.locked = false;
  ASSERT_TRUE(author::set_props(doc, "city", calc));
  // Reads /CO afresh on each call and gives "" when there is no form or no /CO.
  const auto order = [&] {
    const auto form = folvex_forms::acroform(doc);
    const auto *co = form ? form->get("CO") : nullptr;
    return co ? folvex_forms_tests::pdf_text(*co) : std::string();
  };
  // "city" was already last, so the order looks unchanged. Setting "pick" next moves 14 behind 12.
  EXPECT_EQ(order(), "[14 0 R 12 0 R]");
  ASSERT_TRUE(author::set_props(doc, "pick", calc));
  EXPECT_EQ(order(), "[12 0 R 14 0 R]");
  auto fields = folvex_forms::fields_with_adopted(doc);
  const auto *city = folvex_forms_tests::field_named(fields, "city");
  EXPECT_EQ(city->actions.calculate, *calc.calculate);
  EXPECT_EQ(city->actions.format, *calc.format);

  FieldProps none;
  // Clearing a calculation removes the field from /CO, and once both are gone the entry itself is
  // dropped instead of staying as an empty array.
  none.calculate = af::Calculate{af::Calculate::None{}};
  ASSERT_TRUE(author::set_props(doc, "city", none));
  ASSERT_TRUE(author::set_props(doc, "pick", none));
  EXPECT_EQ(order(), "");
  EXPECT_EQ(entry_text(doc, {12, 0}, "AA").find("/C<<"), std::string::npos);

  // A calculation over a name that is not plain ASCII reads back equal.
  FieldProps notation;
  notation.calculate = af::Calculate{af::Calculate::Notation{"Größe * 2"}};
  ASSERT_TRUE(author::set_props(doc, "city", notation));
  // Assigning a new list ends the use of the "city" pointer taken from the old one, so the field
  // is looked up again by name.
  fields = folvex_forms::fields_with_adopted(doc);
  EXPECT_EQ(folvex_forms_tests::field_named(fields, "city")->actions.calculate,
            *notation.calculate);
}

} // namespace author_props_tests

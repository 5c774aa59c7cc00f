// Reading the field tree: names, inheritance, widgets, values, options and hostile trees.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/forms/read.h"
#include "support.h"

namespace tree_tests {

using namespace folvex_forms;
using folvex_cos::object::ObjRef;
using folvex_forms_tests::field_named;
using folvex_forms_tests::form_doc;
using folvex_forms_tests::names_of;
using Names = std::vector<std::string>;

// Writes small PDF forms as object texts, reads each with fields_with_adopted and checks the
// fields that come back. The listing holds what is reached downwards from /Fields, followed by
// fields adopted from page widgets that the walk did not reach, which are found by climbing
// /Parent. The test objects start at 10 because form_doc uses the low numbers for the catalog,
// page tree and pages. An empty annotation text means a page without /Annots, so such cases
// exercise /Fields alone. The later tests cover loops, depth limits and the bound on the work of
// one listing.
TEST(FieldTree, NamesJoinDownTheTreeInKidsOrder) {
  const auto doc = form_doc("<< /Fields [10 0 R 14 0 R] >>", {"[11 0 R 12 0 R 13 0 R]"},
                            {{10, "<< /T (a) /FT /Tx /Kids [11 0 R 12 0 R 13 0 R] >>"},
                             {11, "<< /T (b) /Parent 10 0 R /Rect [0 0 1 1] >>"},
                             {12, "<< /T (c) /Parent 10 0 R /Rect [0 0 1 1] >>"},
                             // A plain widget among named kids is neither read nor adopted.
                             {13, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 0 1 1] >>"},
                             {14, "<< /FT /Tx /Rect [0 0 1 1] >>"}});
  const auto fields = fields_with_adopted(doc);
  // Node a has named kids, so it only lends its name to them and is not listed itself. Object 14
  // has no /T and is still listed, under an empty name.
  EXPECT_EQ(names_of(fields), (Names{"a.b", "a.c", ""}));
  EXPECT_EQ(fields.adopted, 0u);
  ASSERT_EQ(fields.fields.size(), 3u);
  EXPECT_EQ(fields.fields[0].id, (ObjRef{11, 0}));
  EXPECT_EQ(fields.fields[0].widgets.size(), 1u);
  // A field merged with its widget is one object, so the field and its only widget have the same
  // id.
  EXPECT_EQ(fields.fields[0].widgets[0].id, (ObjRef{11, 0}));
}

TEST(FieldTree, TerminalFieldWithWidgetKids) {
  const auto doc =
      form_doc("<< /Fields [10 0 R] >>", {"[12 0 R 11 0 R]"},
               {{10, "<< /T (t) /FT /Tx /Kids [11 0 R 12 0 R << /Subtype /Widget >>] >>"},
                {11, "<< /Subtype /Widget /Parent 10 0 R /Rect [100 50 20 10] /F 132 >>"},
                {12, "<< /Subtype /Widget /Parent 10 0 R /Rect [1 2 3] /F 34 >>"}});
  const auto fields = fields_with_adopted(doc);
  ASSERT_EQ(fields.fields.size(), 1u);
  const auto &w = fields.fields[0].widgets;
  // The third kid is a dictionary written inline. It has no object number to refer to and is left
  // out.
  ASSERT_EQ(w.size(), 2u);
  // Widgets follow the order of /Kids, here 11 then 12, even though /Annots lists them the other
  // way round.
  EXPECT_EQ(w[0].id, (ObjRef{11, 0}));
  // The corners of /Rect may come in any order; they are sorted so that the lower left comes
  // first: [100 50 20 10] becomes 20, 10, 100, 50.
  EXPECT_EQ(w[0].rect, (std::array<double, 4>{20, 10, 100, 50}));
  // In the PDF annotation flags 132 is 128 + 4, Locked and Print, and the 34 of the other widget
  // is 32 + 2, NoView and Hidden.
  EXPECT_TRUE(w[0].locked);
  EXPECT_FALSE(w[0].hidden);
  // A /Rect with three numbers gives an all-zero rectangle; the widget itself is kept.
  EXPECT_EQ(w[1].rect, (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(w[1].locked);
  EXPECT_TRUE(w[1].hidden);
  EXPECT_EQ(w[0].page, 0u);
  // Annotation order: 12 comes first in /Annots.
  EXPECT_EQ(w[1].tab, 0u);
  EXPECT_EQ(w[0].tab, 1u);
}

TEST(FieldTree, InheritanceAndItsLimits) {
  const auto doc = form_doc(
      "<< /Fields [10 0 R] /DA (/Cour 9 Tf 0 g) /Q 2 >>", {""},
      {{10, "<< /T (p) /FT /Tx /Ff 4096 /MaxLen 10 /V (pv) /Kids [11 0 R 12 0 R 13 0 R 14 0 R "
            "15 0 R 16 0 R] >>"},
       {11, "<< /T (ff_big) /Ff 4294967296 /Rect [0 0 1 1] >>"},
       {12, "<< /T (ff_neg) /Ff -1 /MaxLen -1 /Rect [0 0 1 1] >>"},
       {13, "<< /T (q_real) /Q 1.0 /Ff 2.0 /MaxLen 4.0 /Rect [0 0 1 1] >>"},
       {14, "<< /T (q_half) /Q 1.5 /MaxLen (5) /Rect [0 0 1 1] /DA (/Helv 12 Tf 0 g) >>"},
       {15, "<< /T (ft) /FT 20 0 R /Rect [0 0 1 1] >>"},
       {16, "<< /T (maxlen_ref) /MaxLen 21 0 R /Q 21 0 R /Ff 4294967295 /Rect [0 0 1 1] >>"},
       {20, "/Ch"},
       {21, "7"}});
  const auto fields = fields_with_adopted(doc);
  EXPECT_EQ(names_of(fields),
            (Names{"p.ff_big", "p.ff_neg", "p.q_real", "p.q_half", "p.ft", "p.maxlen_ref"}));
  struct Expect {
    std::string name;
    std::uint32_t flags;
    std::optional<std::size_t> max_len;
    std::int64_t quadding;
    std::string da;
  };
  // A flag value outside 32 bits is passed over: 4294967296 is 2^32 and -1 is negative, so both
  // leave the inherited 4096, while 4294967295 just fits. Whole reals count as integers, so 2.0
  // gives 2. /Q 1.5 is not whole and falls back to the form's 2.
  const Expect expected[] = {
      {"p.ff_big", 4096, 10, 2, "/Cour 9 Tf 0 g"},
      {"p.ff_neg", 4096, std::nullopt, 2, "/Cour 9 Tf 0 g"},
      {"p.q_real", 2, 4, 1, "/Cour 9 Tf 0 g"},
      {"p.q_half", 4096, 10, 2, "/Helv 12 Tf 0 g"},
      // /FT by reference does not count: the inherited Tx stays.
      {"p.ft", 4096, 10, 2, "/Cour 9 Tf 0 g"},
      {"p.maxlen_ref", 4294967295u, 7, 7, "/Cour 9 Tf 0 g"},
  };
  for (const auto &e : expected) {
    SCOPED_TRACE(e.name);
    const Field *f = field_named(fields, e.name);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->flags, e.flags);
    // A negative /MaxLen is not passed over like a negative /Ff: it ends the search, so p.ff_neg
    // has no limit instead of the inherited 10. The string (5) is passed over, and a reference to
    // 7 is followed.
    EXPECT_EQ(f->max_len, e.max_len);
    // The number is handed on without a range check, which is why the 7 of p.maxlen_ref comes
    // through.
    EXPECT_EQ(f->quadding, e.quadding);
    EXPECT_EQ(f->da, e.da);
    // None of the kids has a /V, so each takes the parent's.
    EXPECT_EQ(f->values, (Names{"pv"}));
  }
  const Field *ft = field_named(fields, "p.ft");
  ASSERT_TRUE(ft);
  // Had the reference been followed, object 20 would have made this a choice field. /MaxLen and /Q
  // do follow references, so the strictness belongs to /FT.
  EXPECT_EQ(ft->kind, FieldKind::Text);
}

TEST(FieldTree, DefaultAppearanceWhenNoneIsFound) {
  const auto doc =
      form_doc("<< /Fields [10 0 R] >>", {""}, {{10, "<< /T (a) /FT /Tx /Rect [0 0 1 1] >>"}});
  const auto fields = fields_with_adopted(doc);
  ASSERT_EQ(fields.fields.size(), 1u);
  // Neither the field nor the form dictionary has a /DA here, so a fixed one is supplied. /Q
  // likewise falls back to 0, while a missing /MaxLen or /TU stays distinguishable from a value.
  EXPECT_EQ(fields.fields[0].da, "/Helv 0 Tf 0 g");
  EXPECT_EQ(fields.fields[0].quadding, 0);
  EXPECT_EQ(fields.fields[0].max_len, std::nullopt);
  EXPECT_EQ(fields.fields[0].tooltip, std::nullopt);
}

TEST(FieldTree, KindsThatCannotBeDecidedAreLeftOut) {
  // The kind depends on /FT and on /Ff. 98304 is 65536 + 32768, the push button and radio bits
  // together, and push button wins. 131072 is the combo bit; a /Ch without it is a list.
  const auto doc =
      form_doc("<< /Fields [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R] >>", {""},
               {{10, "<< /T (none) /Rect [0 0 1 1] >>"},
                {11, "<< /T (foo) /FT /Foo /Rect [0 0 1 1] >>"},
                {12, "<< /T (push) /FT /Btn /Ff 98304 /Rect [0 0 1 1] >>"},
                {13, "<< /T (list) /FT /Ch /Rect [0 0 1 1] >>"},
                {14, "<< /T (combo) /FT /Ch /Ff 131072 /Rect [0 0 1 1] >>"},
                {15, "<< /T (sig) /FT /Sig /Rect [0 0 1 1] >>"},
                {16, "(not a dictionary)"}});
  const auto fields = fields_with_adopted(doc);
  // The field without /FT, the one with an unknown type and the string object are skipped, and
  // reading goes on with the entries after them. The indexes below count only the fields that are
  // left.
  EXPECT_EQ(names_of(fields), (Names{"push", "list", "combo", "sig"}));
  EXPECT_EQ(fields.fields[0].kind, FieldKind::PushButton);
  EXPECT_EQ(fields.fields[1].kind, FieldKind::List);
  EXPECT_EQ(fields.fields[2].kind, FieldKind::Combo);
  EXPECT_EQ(fields.fields[3].kind, FieldKind::Signature);
}

TEST(FieldTree, ValuesOptionsStatesAndTooltips) {
  const auto doc =
      form_doc("<< /Fields [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] >>", {""},
               {{10, "<< /T (off) /FT /Btn /V /Off /DV [/Off] /Rect [0 0 1 1] "
                     "/AP << /N << /Off 20 0 R /Yes 20 0 R >> >> /AS /Yes >>"},
                {11, "<< /T (text) /FT /Tx /V 21 0 R /DV (d\\351f) /TU <FEFF00E9> /Rect [0 0 1 1] "
                     "/AP << /N << /Off 20 0 R /Yes 20 0 R >> >> >>"},
                {12, "<< /T (opts) /FT /Ch /V [(a) /b 5 (Off)] /Opt [(x) [(e) (d)] [(only)] 5 22 0 "
                     "R [/n 23 0 R]] "
                     "/Rect [0 0 1 1] >>"},
                {13, "<< /T (long) /FT /Tx /V 24 0 R /Rect [0 0 1 1] >>"},
                {14, "<< /T (named) /FT /Tx /V /A#20B /TU /tip /Rect [0 0 1 1] >>"},
                {15, "<< /T /nm#23 /FT /Btn /Rect [0 0 1 1] /AP << /N 25 0 R >> >>"},
                {20, "<< /Length 0 >>\nstream\n\nendstream"},
                {21, "(by reference)"},
                {22, "(indirect)"},
                {23, "(shown)"},
                {24, "<< /Length 11 /Filter /ASCIIHexDecode >>\nstream\n48656C6C6F>\nendstream"},
                {25, "<< /On 20 0 R /Length 0 >>\nstream\n\nendstream"}});
  const auto fields = fields_with_adopted(doc);
  const Field *off = field_named(fields, "off");
  ASSERT_TRUE(off);
  // A button whose /V is the name Off has no value at all, but the same name inside the /DV array
  // is kept.
  EXPECT_EQ(off->values, Names{});
  EXPECT_EQ(off->defaults, Names{"Off"});
  ASSERT_EQ(off->widgets.size(), 1u);
  // The on-state is the key of /AP /N that is not Off. The current state on the next line comes
  // from /AS.
  EXPECT_EQ(off->widgets[0].on_state, "Yes");
  EXPECT_EQ(off->widgets[0].state, "Yes");
  const Field *text = field_named(fields, "text");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->values, Names{"by reference"});
  // Octal 351 is byte E9, é in PDFDocEncoding, which becomes C3 A9 in UTF-8. The literal is split
  // because the compiler would otherwise read the f as another digit of the hex escape.
  EXPECT_EQ(text->defaults, Names{"d\xc3\xa9"
                                  "f"});
  // The bytes FE FF mark UTF-16BE, so 00E9 is é again.
  EXPECT_EQ(text->tooltip, "\xc3\xa9");
  EXPECT_EQ(text->widgets[0].on_state, std::nullopt); // only buttons have on-states
  const Field *opts = field_named(fields, "opts");
  ASSERT_TRUE(opts);
  // Strings and names both count as values, and the number 5 is skipped.
  EXPECT_EQ(opts->values, (Names{"a", "b", "Off"}));
  using Options = std::vector<std::pair<std::string, std::string>>;
  // A single text serves as both export value and label, and a pair gives them in that order: [(e)
  // (d)] exports e and shows d. The one-element array and the number are skipped without shifting
  // the others, and references are followed at either level.
  EXPECT_EQ(opts->options,
            (Options{{"x", "x"}, {"e", "d"}, {"indirect", "indirect"}, {"n", "shown"}}));
  const Field *long_value = field_named(fields, "long");
  ASSERT_TRUE(long_value);
  // A /V may be a stream; its data is decoded first, here from the hex digits 48656C6C6F.
  EXPECT_EQ(long_value->values, Names{"Hello"});
  const Field *named = field_named(fields, "named");
  ASSERT_TRUE(named);
  // In a PDF name #20 stands for a space.
  EXPECT_EQ(named->values, Names{"A B"});
  EXPECT_EQ(named->tooltip, "tip");
  const Field *stream_ap = field_named(fields, "nm#23");
  ASSERT_TRUE(stream_ap);
  // Here /N is a stream instead of a dictionary of states. Its own dictionary is searched, and On
  // is taken although /Length is a key there too.
  EXPECT_EQ(stream_ap->widgets[0].on_state, "On");
}

TEST(FieldTree, WidgetRotation) {
  struct Case {
    std::string mk;
    std::int64_t rotation;
  };
  // Angles are rounded to whole degrees, brought into 0 to 359 and kept only when they are a
  // multiple of 90. So -90 gives 270, 450 gives 90, and -89.5 rounds to -90 and gives 270. 45 and
  // the huge or non-numeric values give 0. In the last row both /MK and /R are references, leading
  // to -180 and so to 180.
  const Case cases[] = {
      {"", 0},
      {"/MK << >>", 0},
      {"/MK << /R 90 >>", 90},
      {"/MK << /R -90 >>", 270},
      {"/MK << /R 450 >>", 90},
      {"/MK << /R 45 >>", 0},
      {"/MK << /R 180.0 >>", 180},
      {"/MK << /R 269.5 >>", 270},
      {"/MK << /R -89.5 >>", 270},
      {"/MK << /R 1e300 >>", 0},
      {"/MK << /R 2000000.5 >>", 0},
      {"/MK << /R (90) >>", 0},
      {"/MK 20 0 R", 180},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mk);
    const auto doc = form_doc("<< /Fields [10 0 R] >>", {""},
                              {{10, "<< /T (r) /FT /Tx /Rect [0 0 1 1] " + c.mk + " >>"},
                               {20, "<< /R 21 0 R >>"},
                               {21, "-180"}});
    const auto fields = fields_with_adopted(doc);
    ASSERT_EQ(fields.fields.size(), 1u);
    EXPECT_EQ(fields.fields[0].widgets[0].rotation, c.rotation);
  }
}

TEST(FieldTree, NativeFunctionsAndScriptsOfTheActions) {
  const auto doc = form_doc(
      "<< /Fields [10 0 R 11 0 R 12 0 R 14 0 R] >>", {""},
      {{10, "<< /T (n) /FT /Tx /Rect [0 0 1 1] /AA << "
            "/K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"\", true\\);) >> "
            "/F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", true\\);) >> "
            "/V << /S /JavaScript /JS (AFRange_Validate\\(true, 0, true, 10\\);) >> "
            "/C << /S /JavaScript /JS (AFSimple_Calculate\\(\"SUM\", \"a, b\"\\);) >> >> >>"},
       // No format: the keystroke mask becomes the format; unknown scripts are kept as text.
       {11, "<< /T (m) /FT /Tx /Rect [0 0 1 1] /AA << "
            "/F << /S /JavaScript /JS (  ) >> "
            "/K << /S /JavaScript /JS (AFSpecial_KeystrokeEx\\(\"999\"\\);) >> "
            "/V << /S /JavaScript /JS (check\\(\\);) >> "
            "/C << /S /JavaScript /JS (event.value = 1;) >> >> >>"},
       {12, "<< /T (k) /FT /Tx /Kids [13 0 R] >>"},
       // A terminal field with one widget and no /AA of its own takes the widget's.
       {13, "<< /Subtype /Widget /Parent 12 0 R /Rect [0 0 1 1] /AA << "
            "/F << /S /JavaScript /JS (custom\\(\\);) >> "
            "/K << /S /JavaScript /JS (AFPercent_Keystroke\\(1, 0\\);) >> >> >>"},
       {14, "<< /T (p) /FT /Tx /Rect [0 0 1 1] /AA << "
            "/K << /S /JavaScript /JS (AFDate_FormatEx\\(\"mm\"\\);) >> "
            "/C << /S /JavaScript /JS (/** BVCALC a*b EVCALC **/) >> >> >>"}});
  const auto fields = fields_with_adopted(doc);
  using af::Format;
  const Field *n = field_named(fields, "n");
  ASSERT_TRUE(n);
  // The script has six arguments and the format five members: the fourth argument, the currency
  // style, is not kept.
  EXPECT_EQ(n->actions.format, (Format{Format::Number{2, 0, 0, "", true}}));
  // The two true arguments switch the limits on, and the numbers after them become the range.
  EXPECT_EQ(n->actions.validate, (af::Validate{af::Validate::Range{0, 10}}));
  // The field list is one string in the script; it is split at the comma and the blank after it is
  // removed.
  EXPECT_EQ(n->actions.calculate,
            (af::Calculate{af::Calculate::Simple{af::SimpleOp::Sum, {"a", "b"}}}));
  // The keystroke script of this field is not reported either, since a format was found.
  EXPECT_TRUE(n->actions.scripted.empty());
  const Field *m = field_named(fields, "m");
  ASSERT_TRUE(m);
  // The blank /F script counts as no format, which lets the mask of the /K script take its place.
  EXPECT_EQ(m->actions.format, (Format{Format::Mask{"999"}}));
  EXPECT_EQ(m->actions.format_script, std::nullopt); // blank
  EXPECT_EQ(m->actions.validate_script, "check();");
  EXPECT_EQ(m->actions.calculate_script, "event.value = 1;");
  // Only actions kept as script text are named here. The keystroke is missing because it was
  // turned into the mask.
  EXPECT_EQ(m->actions.scripted, (Names{"validate", "calculate"}));
  const Field *k = field_named(fields, "k");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->actions.format_script, "custom();");
  // Keystroke functions are not read as formats: with no format found the script is kept.
  EXPECT_EQ(k->actions.keystroke_script, "AFPercent_Keystroke(1, 0);");
  EXPECT_EQ(k->actions.scripted, (Names{"format", "keystroke"}));
  const Field *p = field_named(fields, "p");
  ASSERT_TRUE(p);
  // A keystroke script giving a format other than a mask is dropped.
  EXPECT_TRUE(p->actions.format.is_none());
  EXPECT_EQ(p->actions.keystroke_script, std::nullopt);
  // The formula is the text between BVCALC and EVCALC with the blanks around it removed.
  EXPECT_EQ(p->actions.calculate, (af::Calculate{af::Calculate::Notation{"a*b"}}));
}

TEST(FieldTree, KidsCycleEndsAtTheSeenSet) {
  const auto doc = form_doc("<< /Fields [10 0 R 10 0 R] >>", {""},
                            {{10, "<< /T (a) /FT /Tx /Kids [11 0 R] >>"},
                             {11, "<< /T (b) /Kids [10 0 R 12 0 R] >>"},
                             {12, "<< /T (c) /Rect [0 0 1 1] >>"}});
  // The walk goes from 10 to 11, skips 10 as already seen and goes on to 12. The second entry for
  // 10 in /Fields is skipped for the same reason, so the field appears once.
  EXPECT_EQ(names_of(fields_with_adopted(doc)), (Names{"a.b.c"}));
}

TEST(FieldTree, SixtyFourLevelsBelowARootAreRead) {
  // A chain of 70 nodes, each with /T; node i is object 10 + i and the last has a widget.
  const auto chain = [](std::size_t nodes) {
    folvex_forms_tests::Objects objects;
    for (std::size_t i = 0; i < nodes; ++i) {
      const bool last = i + 1 == nodes;
      // Node i is object 10 + i, so its kid is object 11 + i. The upper nodes have a /Rect as
      // well, so that one of them could pass for a field if the walk treated it as terminal.
      objects.emplace_back(
          static_cast<std::uint32_t>(10 + i),
          fmt::format("<< /T (n{}) /FT /Tx {} >>", i,
                      last ? std::string("/Rect [0 0 1 1]")
                           : fmt::format("/Kids [{} 0 R] /Rect [0 0 1 1]", 11 + i)));
    }
    return form_doc("<< /Fields [10 0 R] >>", {""}, objects);
  };
  // 65 nodes: the last is at depth 64 and is read.
  const auto read = fields_with_adopted(chain(65));
  ASSERT_EQ(read.fields.size(), 1u);
  EXPECT_TRUE(read.fields[0].name.ends_with(".n64"));
  // The last node is now at depth 65 and is not read. The nodes above it are not listed in its
  // place.
  EXPECT_TRUE(fields_with_adopted(chain(66)).fields.empty());
  EXPECT_TRUE(fields_with_adopted(chain(70)).fields.empty());
}

TEST(FieldTree, AdoptsAFieldThatFieldsOmitsOnce) {
  const auto doc =
      form_doc("<< /Fields [10 0 R] >>", {"[10 0 R 12 0 R]", "[13 0 R 14 0 R 15 0 R]"},
               {{10, "<< /T (listed) /FT /Tx /Rect [0 0 1 1] /Subtype /Widget >>"},
                {11, "<< /T (group) /Kids [16 0 R] >>"},
                {16, "<< /T (omitted) /FT /Tx /Parent 11 0 R /Kids [12 0 R 13 0 R] >>"},
                {12, "<< /Subtype /Widget /Parent 16 0 R /Rect [0 0 1 1] >>"},
                {13, "<< /Subtype /Widget /Parent 16 0 R /Rect [0 0 1 1] >>"},
                // No /FT, /T or /Parent: never adopted.
                {14, "<< /Subtype /Widget /Rect [0 0 1 1] >>"},
                // /Subtype by reference does not make a widget.
                {15, "<< /Subtype 17 0 R /T (ref) /FT /Tx /Rect [0 0 1 1] >>"},
                {17, "/Widget"}});
  const auto fields = fields_with_adopted(doc);
  EXPECT_EQ(names_of(fields), (Names{"listed", "group.omitted"}));
  // Widget 12 is not reached from /Fields, so the climb goes 12, 16, 11 and the walk down from 11
  // reads the field with both widgets. When page 1 then offers 13 it is already taken, so one
  // field is counted, not two.
  EXPECT_EQ(fields.adopted, 1u);
  ASSERT_EQ(fields.fields.size(), 2u);
  ASSERT_EQ(fields.fields[1].widgets.size(), 2u);
  EXPECT_EQ(fields.fields[1].widgets[0].page, 0u);
  EXPECT_EQ(fields.fields[1].widgets[1].page, 1u);
}

TEST(FieldTree, WithoutAFormDictionaryEveryFieldIsAdopted) {
  const auto doc =
      form_doc("", {"[10 0 R]"}, {{10, "<< /Subtype /Widget /T (w) /FT /Tx /Rect [0 0 1 1] >>"}});
  const auto fields = fields_with_adopted(doc);
  EXPECT_EQ(names_of(fields), (Names{"w"}));
  // The catalog has no form dictionary at all here, so the page's widget is the only way to the
  // field.
  EXPECT_EQ(fields.adopted, 1u);
}

// Unlisted widgets 10 and 13: 10 under a /Parent loop, 13 under a chain of `parents` nodes.
folvex_cos::document::Document parent_chains(std::size_t parents) {
  folvex_forms_tests::Objects objects = {
      {10, "<< /Subtype /Widget /FT /Tx /Parent 11 0 R /Rect [0 0 1 1] >>"},
      {11, "<< /T (a) /Parent 12 0 R /Kids [10 0 R] >>"},
      {12, "<< /T (b) /Parent 11 0 R /Kids [11 0 R] >>"},
      {13, "<< /Subtype /Widget /Parent 100 0 R /Rect [0 0 1 1] >>"}};
  // Node 100 + i has the object one number lower as its kid, or widget 13 for the first, and the
  // next higher one as its parent. The last has no /Parent and is the top: with 63 parents that is
  // object 162, named p62.
  for (std::size_t i = 0; i < parents; ++i) {
    const bool top = i + 1 == parents;
    objects.emplace_back(static_cast<std::uint32_t>(100 + i),
                         fmt::format("<< /T (p{}) /FT /Tx /Kids [{} 0 R] {} >>", i,
                                     i == 0 ? 13 : 99 + i,
                                     top ? std::string() : fmt::format("/Parent {} 0 R", 101 + i)));
  }
  return form_doc("<< /Fields [] >>", {"[10 0 R 13 0 R]"}, objects);
}

TEST(FieldTree, ParentLoopsAndLongChainsAboveUnlistedWidgets) {
  // The widget and 63 parents make 64 references: the top is walked. The leaf is 63 levels down.
  const auto climbed = fields_with_adopted(parent_chains(63));
  ASSERT_EQ(climbed.fields.size(), 1u);
  EXPECT_TRUE(climbed.fields[0].name.starts_with("p62.p61."));
  EXPECT_EQ(climbed.adopted, 1u);
  // One more parent is too long a chain; the loop above widget 10 is cut where it closes, and
  // none of its nodes has a type.
  EXPECT_TRUE(fields_with_adopted(parent_chains(64)).fields.empty());
  EXPECT_TRUE(fields_with_adopted(parent_chains(70)).fields.empty());
}

TEST(FieldTree, WidgetOnTwoPagesTakesTheFirst) {
  const auto doc = form_doc(
      "<< /Fields [10 0 R] >>", {"[11 0 R 10 0 R]", "[10 0 R]", "[10 0 R]"},
      {{10, "<< /T (w) /FT /Tx /Rect [0 0 1 1] >>"}, {11, "<< /Subtype /Text /Rect [0 0 1 1] >>"}});
  const auto fields = fields_with_adopted(doc);
  ASSERT_EQ(fields.fields.size(), 1u);
  EXPECT_EQ(fields.fields[0].widgets[0].page, 0u);
  // Object 11 comes first in /Annots but is a text note and not a widget, so it uses up no tab
  // number.
  EXPECT_EQ(fields.fields[0].widgets[0].tab, 0u);
  EXPECT_EQ(fields.fields[0].widgets[0].pages, (std::vector<std::size_t>{0, 1, 2}));
  // Listed twice on one page, that page counts once.
  const auto twice =
      fields_with_adopted(form_doc("<< /Fields [10 0 R] >>", {"[10 0 R 10 0 R]", "[]", "[10 0 R]"},
                                   {{10, "<< /T (w) /FT /Tx /Rect [0 0 1 1] >>"}}));
  // The middle page has an empty /Annots and is missing from the list, which holds page indexes
  // and not a running count.
  EXPECT_EQ(twice.fields[0].widgets[0].pages, (std::vector<std::size_t>{0, 2}));
}

// Shapes of damaged trees: each gives the fields (full name, widget objects) listed, in order.
TEST(FieldTree, DamagedTrees) {
  struct Case {
    std::string name;
    std::string acroform;
    // Empty in several cases, so that the fields can be reached through /Fields alone and adoption
    // cannot hide a loss in the walk.
    std::string annots;
    folvex_forms_tests::Objects objects;
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> fields;
  };
  // In the first case 11 would be called Group1.Group1 if its repeated /T made it a field of its
  // own. In the sixth, object 12 is read under 10 as a.c; when 20 offers it again it is skipped,
  // and 20 does not turn into a field b. In the last the climb goes 10, 11, 12 and finds 11 again,
  // so 12 is the top and the name is b.a.
  const Case cases[] = {
      {"a widget repeating its group's /T without /Parent belongs to the group",
       "<< /Fields [10 0 R] >>",
       "[11 0 R 12 0 R]",
       {{10, "<< /T (Group1) /FT /Btn /Ff 49152 /Kids [11 0 R 12 0 R] >>"},
        {11, "<< /Subtype /Widget /T (Group1) /Rect [0 0 1 1] >>"},
        {12, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 0 1 1] >>"}},
       {{"Group1", {11, 12}}}},
      {"/Fields lists widgets whose parent holds the field",
       "<< /Fields [11 0 R 12 0 R] >>",
       "[11 0 R 12 0 R]",
       {{10, "<< /T (Name) /FT /Tx /V (Ada) /Kids [11 0 R 12 0 R] >>"},
        {11, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 0 1 1] >>"},
        {12, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 0 1 1] >>"}},
       {{"Name", {11, 12}}}},
      {"/Fields lists a kid before its parent: the kid keeps its full name",
       "<< /Fields [11 0 R 10 0 R] >>",
       "",
       {{10, "<< /T (a) /FT /Tx /Kids [11 0 R] >>"},
        {11, "<< /T (b) /Parent 10 0 R /Rect [0 0 1 1] >>"}},
       {{"a.b", {11}}}},
      {"a field among its own kids keeps the widgets before and after it",
       "<< /Fields [10 0 R] >>",
       "",
       {{10, "<< /T (Sig1) /FT /Sig /Kids [11 0 R 10 0 R 12 0 R] >>"},
        {11, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 0 1 1] >>"},
        {12, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 0 1 1] >>"}},
       {{"Sig1", {11, 12}}}},
      {"a kid naming its parent as a kid is a terminal field",
       "<< /Fields [10 0 R] >>",
       "",
       {{10, "<< /T (Outer) /FT /Tx /Kids [11 0 R] >>"},
        {11, "<< /T (Inner) /Parent 10 0 R /Kids [10 0 R 12 0 R] >>"},
        {12, "<< /Subtype /Widget /Parent 11 0 R /Rect [0 0 1 1] >>"}},
       {{"Outer.Inner", {12}}}},
      {"a field walked already is not a kid that makes a node terminal",
       "<< /Fields [10 0 R 20 0 R] >>",
       "",
       {{10, "<< /T (a) /FT /Tx /Kids [12 0 R] >>"},
        {20, "<< /T (b) /FT /Tx /Kids [12 0 R] >>"},
        {12, "<< /T (c) /Parent 10 0 R /Rect [0 0 1 1] >>"}},
       {{"a.c", {12}}}},
      {"a listed widget that is its own parent",
       "<< /Fields [10 0 R] >>",
       "[10 0 R]",
       {{10, "<< /Subtype /Widget /T (Loop) /FT /Tx /Parent 10 0 R /Rect [0 0 1 1] >>"}},
       {{"Loop", {10}}}},
      {"an unlisted widget that is its own parent is adopted",
       "<< /Fields [] >>",
       "[10 0 R]",
       {{10, "<< /Subtype /Widget /T (Sig2) /FT /Sig /Parent 10 0 R /Rect [0 0 1 1] >>"}},
       {{"Sig2", {10}}}},
      {"an unlisted widget under a /Parent cycle: the cycle is cut at its last new node",
       "<< /Fields [] >>",
       "[10 0 R]",
       {{10, "<< /Subtype /Widget /Parent 11 0 R /Rect [0 0 1 1] >>"},
        {11, "<< /T (a) /FT /Tx /Parent 12 0 R /Kids [10 0 R] >>"},
        {12, "<< /T (b) /Parent 11 0 R /Kids [11 0 R] >>"}},
       {{"b.a", {10}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto fields = fields_with_adopted(form_doc(c.acroform, {c.annots}, c.objects));
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> got;
    for (const Field &f : fields.fields) {
      std::vector<std::uint32_t> widgets;
      for (const Widget &w : f.widgets)
        widgets.push_back(w.id.num);
      got.emplace_back(f.name, std::move(widgets));
    }
    // Comparing whole lists also catches additional fields, repeated widgets and a changed order.
    EXPECT_EQ(got, c.fields);
  }
}

TEST(FieldTree, BrokenFormsListWhatCanBeRead) {
  // The shapes are a form that is not a dictionary, a /Fields that is not an array, entries that
  // are not references, and references to object 20, which is null. Each leaves the walk without a
  // field, so the page's widget has to be adopted.
  const std::string forms[] = {
      "(string)", "<< /Fields 5 >>",       "<< /Fields [1 2 (x)] >>", "<< /Fields 20 0 R >>",
      "20 0 R",   "<< /Fields [20 0 R] >>"};
  for (const auto &form : forms) {
    SCOPED_TRACE(form);
    const auto doc =
        form_doc(form, {"[10 0 R]"},
                 {{10, "<< /Subtype /Widget /T (w) /FT /Tx /Rect [0 0 1 1] >>"}, {20, "null"}});
    const auto fields = fields_with_adopted(doc);
    EXPECT_EQ(names_of(fields), (Names{"w"}));
    EXPECT_EQ(fields.adopted, 1u);
  }
}

// Nodes that share one huge /Kids array: the walk examines every entry of every node it enters,
// so the listing stops once 16,777,216 entries have been examined.
folvex_cos::document::Document shared_kids(std::size_t nodes, std::size_t entries) {
  folvex_forms_tests::Objects objects;
  std::string fields = "[";
  for (std::size_t i = 0; i < nodes; ++i) {
    fields += fmt::format("{} 0 R ", 100 + i);
    // The nodes refer to one array in object 10, so the document stays small while the work grows
    // as nodes times entries.
    objects.emplace_back(static_cast<std::uint32_t>(100 + i),
                         fmt::format("<< /T (n{}) /FT /Tx /Kids 10 0 R >>", i));
  }
  // Object 11 comes last in /Fields, so its field is listed only if the walk gets through all the
  // nodes before it.
  fields += "11 0 R]";
  std::string kids = "[";
  kids.reserve(entries * 8);
  // 7919 has no factor in common with 100 or 1,000, the node counts used, so the entries run
  // through all nodes in a scattered order before any repeats.
  for (std::size_t i = 0; i < entries; ++i)
    kids += fmt::format("{} 0 R ", 100 + (i * 7919) % nodes);
  kids += "]";
  objects.emplace_back(10, kids);
  objects.emplace_back(11, "<< /T (after) /FT /Tx /Rect [0 0 1 1] >>");
  return form_doc("<< /Fields " + fields + " >>", {""}, objects);
}

// 100 × 100,000 is 10,000,000 entries, below the bound of 16,777,216. The nodes themselves are not
// listed because their kids are named fields. Past the bound the listing ends early without an
// error, and what comes after is simply absent.
TEST(FieldTree, SharedKidsArraysStopTheListingAtTheBound) {
  // 100 nodes × 100,000 entries stays under the bound: the field after them is read.
  EXPECT_EQ(names_of(fields_with_adopted(shared_kids(100, 100000))), (Names{"after"}));
  // 1,000 nodes × 100,000 entries would be 10^8: the listing stops before the field after them.
  EXPECT_TRUE(fields_with_adopted(shared_kids(1000, 100000)).fields.empty());
}

} // namespace tree_tests

// Form fields: names, kinds, values and pages against qpdf's reading of the form on corpus files
// and on a generated form; the walk's rules for kids, depth, cycles and orphan widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/testing/testing.h"
#include "summary_fixture.h"

namespace {

using folvex_render::inspect::DocInfo;
using folvex_render::inspect::Field;
using folvex_render::inspect::FieldKind;
using folvex_render_tests::Doc;
using folvex_render_tests::summarise;

// One line per field as qpdf reads the form: name, kind, value ("-" when none) and the one-based
// page of the field's first widget, tab-separated; fields listed once, lines sorted.
constexpr const char *qpdf_fields = R"(
import json, sys
form = json.load(open(sys.argv[1]))["acroform"]
seen, lines = set(), []
def value(v, ft):
    if v is None: return "-"
    if isinstance(v, list): return ", ".join(x[2:] for x in v if isinstance(x, str) and x[:2] in ("u:", "b:"))
    if v.startswith("u:"): return v[2:]
    if v.startswith("/"): return v[1:]
    if v.endswith(" R") and ft == "/Sig": return "signed"
    return "-"
for f in form["fields"]:
    if f["fullname"] in seen: continue
    seen.add(f["fullname"])
    ft, ff = f["fieldtype"], f["fieldflags"]
    if ft == "/Tx": kind = "Text"
    elif ft == "/Btn": kind = "Radio" if f["isradiobutton"] else "CheckBox" if f["ischeckbox"] else "PushButton"
    elif ft == "/Ch": kind = "Combo" if ff & 131072 else "List"
    elif ft == "/Sig": kind = "Signature"
    else: kind = "Unknown"
    lines.append("%s\t%s\t%s\t%s" % (f["fullname"], kind, value(f["value"], ft), f["pageposfrom1"]))
print("\n".join(sorted(lines)))
)";

// Builds the same tab-separated lines as the Python script, so that the two readings can be
// compared as plain strings. A change to the format has to be made in both places.
std::string our_fields(const DocInfo &info) {
  std::vector<std::string> lines;
  for (const Field &f : info.fields) {
    // Our pages count from zero and qpdf's from one, hence the + 1. A missing value is written as
    // "-", as in the script.
    lines.push_back(fmt::format("{}\t{}\t{}\t{}", f.name,
                                folvex_render::inspect::debug_text(f.kind), f.value.value_or("-"),
                                f.page ? std::to_string(*f.page + 1) : "-"));
  }
  // The script sorts its lines too. The order in which the fields are found therefore plays no
  // part in this comparison.
  std::ranges::sort(lines);
  // Every line ends in a newline, also the last one, because Python's print adds one at the end.
  std::string out;
  for (const std::string &l : lines)
    out += l + "\n";
  return out;
}

// Runs qpdf to get the form as JSON, then the script to reduce that JSON to one line per field.
std::string qpdf_reading(const std::filesystem::path &file) {
  // Only the form is requested, since the script reads nothing but the "acroform" part.
  auto json = folvex_testing::run_tool({"qpdf", "--json", "--json-key=acroform", file.string()});
  EXPECT_TRUE(json.exit_code == 0 || json.exit_code == 3) << "3: qpdf read it with warnings";
  // The script opens its input by path, so the JSON has to be on disk. The directory must stay in
  // scope until Python has finished.
  folvex_testing::TempDir tmp;
  folvex_testing::write_file(tmp / "form.json", json.output);
  auto lines =
      folvex_testing::run_tool({"python3", "-c", qpdf_fields, (tmp / "form.json").string()});
  EXPECT_EQ(lines.exit_code, 0);
  return lines.output;
}

// A two-page form with every kind of field, a hierarchy, a radio group, a widget without "P" and
// an orphan field that "Fields" does not list.
std::string generated_form() {
  Doc doc;
  // The two entries are the pages' own "Annots"; the pages themselves are the objects 3 and 4 that
  // "P" refers to. Field 23 has no "P" and can be placed only through the second of these arrays.
  doc.page_extra = {"/Annots [10 0 R 12 0 R 15 0 R 16 0 R 18 0 R 19 0 R 21 0 R]",
                    "/Annots [13 0 R 17 0 R 20 0 R 23 0 R 24 0 R]"};
  // Only the roots are listed: 12, 13, 15 and 16 are reached through their parents, and 24 is left
  // out on purpose as the orphan.
  doc.catalog_extra =
      "/AcroForm << /Fields [10 0 R 11 0 R 14 0 R 17 0 R 18 0 R 19 0 R 20 0 R 21 0 R 23 0 R] >>";
  const std::string w = "/Type /Annot /Subtype /Widget";
  // The "Ff" values choose the kind within a type: 32768 makes a button a radio button, 65536 a
  // push button, and 131072 makes a choice field a combo box. Street and City have no "FT" of
  // their own and inherit text from Address. The buttons 15 and 16 have no "T", so they are
  // widgets of Choice and not fields.
  doc.objects = {
      {10, "<< " + w +
               " /T (Name) /FT /Tx /V (Jane) /TU (Your name) /Rect [10 10 100 30] "
               "/P 3 0 R >>"},
      {11, "<< /T (Address) /FT /Tx /Kids [12 0 R 13 0 R] >>"},
      {12, "<< " + w + " /T (Street) /Parent 11 0 R /V (Main St) /Rect [10 40 100 60] /P 3 0 R >>"},
      {13, "<< " + w +
               " /T (City) /Parent 11 0 R /V <FEFF004F0073006C006F> /Rect [10 40 100 60] "
               "/P 4 0 R >>"},
      {14, "<< /T (Choice) /FT /Btn /Ff 32768 /V /B /Kids [15 0 R 16 0 R] >>"},
      {15, "<< " + w + " /Parent 14 0 R /Rect [10 70 20 80] /P 3 0 R /AS /Off >>"},
      {16, "<< " + w + " /Parent 14 0 R /Rect [30 70 40 80] /P 3 0 R /AS /B >>"},
      {17, "<< " + w + " /T (Agree) /FT /Btn /V /Off /Rect [10 90 20 100] /P 4 0 R >>"},
      {18, "<< " + w +
               " /T (Go) /FT /Btn /Ff 65536 /Rect [10 110 50 130] /P 3 0 R "
               "/A << /S /JavaScript /JS (app.alert(1)) >> >>"},
      {19, "<< " + w +
               " /T (Pick) /FT /Ch /Ff 131072 /Opt [(a) (b)] /V (b) /Rect [10 140 90 160] "
               "/P 3 0 R >>"},
      {20, "<< " + w +
               " /T (Many) /FT /Ch /Opt [(a) (b) (c)] /V [(a) (c)] /Rect [10 170 90 200] "
               "/P 4 0 R >>"},
      {21, "<< " + w + " /T (Sign) /FT /Sig /V 22 0 R /Rect [10 210 90 240] /P 3 0 R >>"},
      {22, "<< /Type /Sig /Filter /Adobe.PPKLite >>"},
      {23, "<< " + w + " /T (NoP) /FT /Tx /V (x) /Rect [10 250 90 270] >>"},
      {24, "<< " + w + " /T (Orphan) /FT /Tx /Rect [10 280 90 300] /P 4 0 R >>"},
  };
  return doc.text();
}

// Terminal fields of one full name: three radio buttons that are each their own field "size",
// two text fields "city", and a text field whose last name is "size" in a group; qpdf folds the
// first two by name, and the summary lists each name once.
std::string same_named_form() {
  Doc doc;
  doc.page_extra = {"/Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 16 0 R]"};
  // All three text and button groups hang directly below "Fields"; only 16 is nested, through 15.
  doc.catalog_extra = "/AcroForm << /Fields [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R] >>";
  const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R";
  // The flags 49152 are 32768 + 16384, so the radio bit is set. The last field is called "size" as
  // well, but its full name is "order.size", so it must not be folded into the buttons. Six
  // widgets thus give three records: size, city and order.size.
  doc.objects = {
      {10, "<< " + w + " /T (size) /FT /Btn /Ff 49152 /V /Opt1 /Rect [20 20 40 40] /AS /Opt1 >>"},
      {11, "<< " + w + " /T (size) /FT /Btn /Ff 49152 /V /Opt1 /Rect [60 20 80 40] /AS /Off >>"},
      {12, "<< " + w + " /T (size) /FT /Btn /Ff 49152 /V /Opt1 /Rect [100 20 120 40] /AS /Off >>"},
      {13, "<< " + w + " /T (city) /FT /Tx /V (Lyon) /Rect [20 60 140 80] >>"},
      {14, "<< " + w + " /T (city) /FT /Tx /V (Lyon) /Rect [20 100 140 120] >>"},
      {15, "<< /T (order) /Kids [16 0 R] >>"},
      {16, "<< " + w + " /T (size) /FT /Tx /Parent 15 0 R /Rect [160 60 280 80] >>"},
  };
  return doc.text();
}

// The two generated forms add hierarchies, repeated names and an orphan to the signed files of the
// corpus.
TEST(SummaryFields, MatchQpdfOnCorpusAndGeneratedForms) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("python3"));
  folvex_testing::TempDir tmp;
  folvex_testing::write_file(tmp / "form.pdf", generated_form());
  folvex_testing::write_file(tmp / "same-named.pdf", same_named_form());
  // The paths point into the temporary directory, so `tmp` has to outlive the loop.
  const std::vector<std::filesystem::path> files = {
      tmp / "form.pdf",
      tmp / "same-named.pdf",
      folvex_testing::corpus_dir() / "qpdf/digitally-signed.pdf",
      folvex_testing::corpus_dir() / "qpdf/minimal-signed-restricted.pdf",
      folvex_testing::corpus_dir() / "qpdf/minimal-signed-restrictions-removed.pdf",
  };
  for (const auto &file : files) {
    SCOPED_TRACE(file.string());
    const auto bytes = folvex_testing::read_file(file);
    auto info = summarise(std::string(bytes.begin(), bytes.end()));
    const std::string expected = qpdf_reading(file);
    // An empty reading would mean that the tools gave nothing to compare with, so the case stops
    // here.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(our_fields(info), expected);
  }
}

// Checks what the comparison with qpdf leaves out: tooltips, rectangles, actions and the order of
// the records.
TEST(SummaryFields, GeneratedFormDetails) {
  auto info = summarise(generated_form());
  // Returns a pointer into info.fields, or null when no field has that full name; it is valid only
  // as long as `info` is unchanged.
  auto find = [&](std::string_view name) -> const Field * {
    auto it = std::ranges::find(info.fields, name, &Field::name);
    return it == info.fields.end() ? nullptr : &*it;
  };
  // Name, Address.Street, Address.City, Choice, Agree, Go, Pick, Many, Sign, NoP and Orphan make
  // eleven. Address itself is not counted, because its named kids are the fields, while Choice
  // counts once for its two buttons.
  ASSERT_EQ(info.fields.size(), 11u);
  const Field *name = find("Name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->tooltip, "Your name");
  EXPECT_EQ(name->rect, (folvex_render::inspect::Rect4{10, 10, 100, 30}));
  EXPECT_FALSE(name->has_actions);
  const Field *choice = find("Choice");
  ASSERT_NE(choice, nullptr);
  // Choice has no rectangle of its own, so it takes the one of object 15 and not that of the
  // selected button 16.
  EXPECT_EQ(choice->rect, (folvex_render::inspect::Rect4{10, 70, 20, 80})) << "the first kid's";
  EXPECT_TRUE(find("Go")->has_actions);
  EXPECT_TRUE(info.has_scripts) << "a field with actions can run scripts";
  // Pages count from zero, so 1 is the second page.
  EXPECT_EQ(find("NoP")->page, std::optional<std::uint64_t>(1)) << "found in page 2's Annots";
  // The order matters here because the comparison with qpdf sorts its lines and would not notice a
  // change.
  EXPECT_EQ(info.fields.back().name, "Orphan") << "orphans come after the tree's fields";
}

// Entries of the catalog's AcroForm and further objects from 10 upwards; page 3 0 R holds the
// annotations listed in `annots`.
struct FormCase {
  // One form and the records expected from it; the text is printed with a failure to tell the
  // cases apart.
  const char *what;
  std::string fields; // the "Fields" array's contents
  // Object numbers with their contents. Objects 3 and 4 are the pages, which is why the cases
  // start at 10.
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string annots;
  std::vector<std::string> expected; // name, kind and value of each record, in order
};

// Writes a record as "name kind value", followed by its page when it has one. The page counts from
// zero here, unlike in our_fields, so " p0" is the first page. An empty value leaves nothing after
// the kind, which keeps it apart from "-", no value.
std::string describe(const Field &f) {
  return fmt::format("{} {} {}{}", f.name, folvex_render::inspect::debug_text(f.kind),
                     f.value.value_or("-"), f.page ? fmt::format(" p{}", *f.page) : "");
}

// A chain of `levels` nodes below "Fields", each the only (named) kid of the one before; the
// last is a widget on the page.
std::vector<std::pair<std::uint32_t, std::string>> field_chain(std::uint32_t levels) {
  // The node at level i has the object number 10 + i, so 65 levels end at 74 and 66 at 75. The
  // cases have to name that last object in "annots".
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  for (std::uint32_t i = 0; i < levels; ++i) {
    const std::uint32_t id = 10 + i;
    // The first node hangs directly below "Fields" and gets no parent.
    std::string parent = i > 0 ? fmt::format(" /Parent {} 0 R", id - 1) : "";
    // Every node but the last only links to the next one. The type is set on the last node alone,
    // so it is the only one that can give a record.
    if (i + 1 < levels) {
      objects.emplace_back(id, fmt::format("<< /T (n{}){} /Kids [{} 0 R] >>", i, parent, id + 1));
    } else {
      objects.emplace_back(id, fmt::format("<< /T (n{}){} /FT /Tx /Subtype /Widget /Rect [0 0 1 1] "
                                           "/P 3 0 R >>",
                                           i, parent));
    }
  }
  return objects;
}

// The full name joins the partial names from the root down with dots: three levels give
// "n0.n1.n2".
std::string chain_name(std::uint32_t levels) {
  std::string name = "n0";
  for (std::uint32_t i = 1; i < levels; ++i)
    name += fmt::format(".n{}", i);
  return name;
}

// Fields written inline in "Fields" are none (as qpdf and the form reader read the tree), so the
// cases write theirs as objects from 50 up.
TEST(SummaryFields, TreeWalkRules) {
  // Shared entries that make an object a widget. It has no "P", so a case that needs one adds it,
  // and otherwise the page is found through "Annots".
  const std::string widget = "/Subtype /Widget /Rect [0 0 10 10]";
  // In the first case the page is that of the first kid, 11, which lies on the second page, hence
  // p1. The flags 98304 are 65536 + 32768, so both button bits are set and the push button wins.
  // 16777216 is the bit just above the lowest 24 and is ignored, which leaves a check box. An
  // array with no strings gives an empty value, not a missing one. With 66 levels the only field
  // lies too deep, and its widget on the page does not bring it back as an orphan.
  const FormCase cases[] = {
      {"radio group with unnamed widget kids",
       "10 0 R",
       {{10, "<< /T (Choice) /FT /Btn /Ff 32768 /Kids [11 0 R 12 0 R] >>"},
        {11, "<< /Parent 10 0 R /P 4 0 R " + widget + " >>"},
        {12, "<< /Parent 10 0 R /P 3 0 R " + widget + " >>"}},
       "",
       {"Choice Radio - p1"}},
      {"type inherited by named kids; the parent yields nothing",
       "10 0 R",
       {{10, "<< /T (Address) /FT /Tx /Kids [11 0 R 12 0 R] >>"},
        {11, "<< /T (Street) /Parent 10 0 R >>"},
        {12, "<< /T (City) /Parent 10 0 R /FT /Ch >>"}},
       "",
       {"Address.Street Text -", "Address.City List -"}},
      {"a nameless top-level field has the empty name",
       "50 0 R",
       {{50, "<< /FT /Tx /V (v) >>"}},
       "",
       {" Text v"}},
      {"push-button bit wins over radio",
       "50 0 R",
       {{50, "<< /T (B) /FT /Btn /Ff 98304 >>"}},
       "",
       {"B PushButton -"}},
      {"flags above 24 bits are ignored",
       "50 0 R",
       {{50, "<< /T (B) /FT /Btn /Ff 16777216 >>"}},
       "",
       {"B CheckBox -"}},
      {"flags by reference are ignored",
       "50 0 R",
       {{10, "65536"}, {50, "<< /T (B) /FT /Btn /Ff 10 0 R >>"}},
       "",
       {"B CheckBox -"}},
      {"combo and list",
       "50 0 R 51 0 R",
       {{50, "<< /T (C) /FT /Ch /Ff 131072 >>"}, {51, "<< /T (L) /FT /Ch /Ff 4 >>"}},
       "",
       {"C Combo -", "L List -"}},
      {"unknown and missing types",
       "50 0 R 51 0 R",
       {{50, "<< /T (U) /FT /Zz >>"}, {51, "<< /T (M) >>"}},
       "",
       {"U Unknown -", "M Unknown -"}},
      {"signed signature",
       "50 0 R",
       {{50, "<< /T (S) /FT /Sig /V << /Type /Sig >> >>"}},
       "",
       {"S Signature signed"}},
      {"a dictionary value of another type is none",
       "50 0 R",
       {{50, "<< /T (T) /FT /Tx /V << >> >>"}},
       "",
       {"T Text -"}},
      {"array values joined, non-strings left out",
       "50 0 R 51 0 R",
       {{50, "<< /T (A) /FT /Ch /V [(A) 5 /N (B)] >>"}, {51, "<< /T (E) /FT /Ch /V [1] >>"}},
       "",
       {"A List A, B", "E List "}},
      {"name and integer values",
       "50 0 R 51 0 R",
       {{50, "<< /T (N) /FT /Btn /V /Off >>"}, {51, "<< /T (I) /FT /Tx /V 3 >>"}},
       "",
       {"N CheckBox Off", "I Text -"}},
      {"only the kid with a name is visited",
       "10 0 R",
       {{10, "<< /T (P) /FT /Tx /Kids [11 0 R 12 0 R] >>"},
        {11, "<< /T (K) /Parent 10 0 R >>"},
        {12, "<< /Parent 10 0 R " + widget + " >>"}},
       "",
       {"P.K Text -"}},
      {"65 levels are listed",
       "10 0 R",
       field_chain(65),
       "74 0 R",
       {chain_name(65) + " Text - p0"}},
      {"66 levels lose the deepest", "10 0 R", field_chain(66), "75 0 R", {}},
      {"a cycle of kids ends at the repeat",
       "10 0 R",
       {{10, "<< /T (A) /FT /Tx /Kids [11 0 R] >>"},
        {11, "<< /T (B) /Kids [10 0 R 12 0 R] >>"},
        {12, "<< /T (C) >>"}},
       "",
       {"A.B.C Text -"}},
      {"orphan with two widgets is listed once under its root",
       "",
       {{10, "<< /T (Orphan) /FT /Tx /Kids [11 0 R 12 0 R] >>"},
        {11, "<< /Parent 10 0 R " + widget + " >>"},
        {12, "<< /Parent 10 0 R " + widget + " >>"}},
       "11 0 R 12 0 R",
       {"Orphan Text - p0"}},
      {"widgets the unlisted pass ignores",
       "",
       {{10, "<< " + widget + " >>"}},
       "10 0 R << /T (Direct) /FT /Tx " + widget + " >>",
       {}},
      {"a listed field is not listed again",
       "10 0 R",
       {{10, "<< /T (F) /FT /Tx " + widget + " >>"}},
       "10 0 R",
       {"F Text - p0"}},
      {"a parent loop above an unlisted widget is cut where it closes",
       "",
       {{10, "<< /T (L) /FT /Tx /Parent 11 0 R " + widget + " >>"},
        {11, "<< /T (M) /Parent 10 0 R >>"}},
       "10 0 R",
       {"M Unknown -"}},
      {"an integer P beyond the pages is no page; the Annots scan finds it",
       "10 0 R",
       {{10, "<< /T (F) /FT /Tx /P 9 " + widget + " >>"}},
       "10 0 R",
       {"F Text - p0"}},
  };
  // Several cases contain loops, so a walk that did not remember where it had been would hang
  // here. Going down, 10 leads to 11 and back to 10, which is skipped, and C is still found as
  // A.B.C. Going up from the unlisted widget 10, the parent 11 points back to 10; the climb stops
  // at 11, which is then taken as the root and listed as M, without a type.
  for (const FormCase &c : cases) {
    SCOPED_TRACE(c.what);
    Doc doc;
    // The second page has no annotations, but it must exist so that a "P" of 4 0 R leads to a
    // page.
    doc.page_extra = {fmt::format("/Annots [{}]", c.annots), ""};
    // An empty `fields` still writes the array, so those cases test widgets outside a form tree
    // that is present but empty.
    doc.catalog_extra = fmt::format("/AcroForm << /Fields [{}] >>", c.fields);
    doc.objects = c.objects;
    auto info = summarise(doc.text());
    std::vector<std::string> got;
    for (const Field &f : info.fields)
      got.push_back(describe(f));
    // The records are compared in their original order, so a case with several fields also fixes
    // the order of the walk.
    EXPECT_EQ(got, c.expected);
  }
}

} // namespace

// XFDF: the document's bytes, the nested field tree, comment elements both ways, and the
// reading of values and comments back into a document.
#include "folvex/cos/serialize.h"
#include "folvex/platform/xml.h"
#include "support.h"

namespace {

using namespace folvex_xfdf_tests;
using folvex_cos::object::ObjRef;

const std::string_view xfdf_head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\">\n";

// Holds a plain field, a parent with a text and a button child, and a signature field. The button
// has no /V, and the two children are also widgets on the only page, so the exports can show how
// each of these is treated.
folvex_cos::document::Document fields_fixture() {
  return doc_of("<< /Fields [10 0 R 11 0 R 14 0 R] >>", {"[12 0 R 13 0 R]"},
                {{10, "<< /FT /Tx /T (a) /V (1) >>"},
                 {11, "<< /T (b) /Kids [12 0 R 13 0 R] >>"},
                 {12, "<< /FT /Tx /T (c) /Parent 11 0 R /V (x) /Subtype /Widget /Rect [0 0 9 9] >>"},
                 {13, "<< /FT /Btn /T (d) /Parent 11 0 R /Subtype /Widget /Rect [0 0 9 9] "
                      "/AP << /N << /On 15 0 R >> >> >>"},
                 {14, "<< /FT /Sig /T (s) >>"},
                 {15, "<< /Length 0 >>\nstream\n\nendstream"}});
}

TEST(Xfdf, DocumentHasItsBlocksInOrder) {
  ASSERT_EQ(xfdf_head.size(), 101u);
  const auto doc = fields_fixture();
  // With both flags off only the head and the file name remain. The tab in the name becomes &#9;
  // because it sits in an attribute.
  EXPECT_EQ(folvex_xfdf::export_xfdf(doc, false, false, "a&b\t.pdf"),
            std::string(xfdf_head) + "<f href=\"a&amp;b&#9;.pdf\"/>\n</xfdf>\n");
  // The annots block stays empty although the page lists two annotations, as widgets are not
  // comments. The button without a value is written as Off, and the signature field "s" is left
  // out.
  EXPECT_EQ(folvex_xfdf::export_xfdf(doc, true, true, "f.pdf"),
            std::string(xfdf_head) +
                "<annots>\n</annots>\n<fields>\n"
                "<field name=\"a\"><value>1</value></field>\n"
                "<field name=\"b\"><field name=\"c\"><value>x</value></field>\n"
                "<field name=\"d\"><value>Off</value></field>\n"
                "</field>\n"
                "</fields>\n<f href=\"f.pdf\"/>\n</xfdf>\n");
}

TEST(Xfdf, FieldTreeSharesSegmentsAndEmptyOnes) {
  folvex_xfdf::xfdf_fields::Node root;
  std::string out;
  folvex_xfdf::xfdf_fields::Node leaf{{"1", "2"}, {}};
  folvex_xfdf::xfdf_fields::Node mid{{"m"}, {{"", leaf}}};
  // A node writes its own values before its children, and a newline follows each closing field
  // tag. The empty segment still gets an element with name="", so the nesting isn't lost.
  folvex_xfdf::xfdf_fields::write_node("x\"y", mid, out);
  EXPECT_EQ(out, "<field name=\"x&quot;y\"><value>m</value><field name=\"\"><value>1</value>"
                 "<value>2</value></field>\n</field>\n");
}

TEST(Xfdf, ValuesReadBackByNestingAndExactNames) {
  const std::string text =
      "<xfdf><fields>"
      "<field name=\"a\"><field name=\"b\"><value>1</value></field></field>"
      "<field name=\"m\"><value>1</value><x/><value>2</value><value/></field>"
      "<field><field name=\"lost\"><value>z</value></field></field>"
      "<Field name=\"case\"><value>no</value></Field>"
      "<field name=\"v\"><Value>no</Value></field>"
      "<field name=\"cr\"><value>a&#13;b &amp; &lt;</value></field>"
      "</fields></xfdf>";
  auto parsed = folvex_platform::xml::parse(text);
  ASSERT_TRUE(parsed) << parsed.error();
  folvex_xfdf::FieldData pairs;
  // The walk starts at the fields element with an empty prefix and joins nested names with dots. A
  // field with no value child of its own adds no pair, so "a" appears only as part of "a.b". A
  // field without a name loses its whole subtree, and Field or Value in another letter case is
  // ignored. An empty value element still counts, as the third value of "m".
  folvex_xfdf::walk_xfdf(*parsed->root()->first_child("fields"), "", pairs);
  const folvex_xfdf::FieldData expected = {
      {"a.b", {"1"}}, {"m", {"1", "2", ""}}, {"cr", {"a\rb & <"}}};
  EXPECT_EQ(pairs, expected);
}

// Deeper fields are ignored without an error. The outermost field and 32 levels below it give 33
// pairs, parents before children, so the last name is 33 letters joined by 32 dots: 65 characters.
TEST(Xfdf, NestedFieldsAreReadToThirtyTwoLevels) {
  std::string text = "<fields>";
  for (int i = 0; i < 200; ++i)
    text += "<field name=\"n\"><value>v</value>";
  for (int i = 0; i < 200; ++i)
    text += "</field>";
  text += "</fields>";
  auto parsed = folvex_platform::xml::parse(text);
  ASSERT_TRUE(parsed) << parsed.error();
  folvex_xfdf::FieldData pairs;
  folvex_xfdf::walk_xfdf(*parsed->root(), "", pairs);
  ASSERT_EQ(pairs.size(), 33u);
  EXPECT_EQ(pairs.back().first.size(), 33 * 2 - 1);
}

TEST(Xfdf, TextNoteIsOneLine) {
  const auto doc = doc_of("", {"[10 0 R]"},
                          {{10, "<< /Type /Annot /Subtype /Text /Rect [120 720 100 700] /NM (a1) "
                                "/T (Ann) /F 4 /C [1 0 0] /Contents (Hi) >>"}});
  std::string out;
  // The rectangle is written with its corners in order, so [120 720 100 700] becomes
  // 100,700,120,720. Pages count from 0, and /F 4 is the print bit.
  folvex_xfdf::xfdf_annots(doc, out);
  EXPECT_EQ(out, "<text page=\"0\" rect=\"100,700,120,720\" name=\"a1\" title=\"Ann\" "
                 "flags=\"print\" color=\"#FF0000\"><contents>Hi</contents></text>\n");
}

TEST(Xfdf, EveryEntryHasItsAttributeOrChild) {
  // The annotations sit on the second page, hence page="1". Some values are derived: grey 0.5 is
  // 127.5 of 255, rounded to 128 or 80 in hex; CMYK 0 0 0 1 is black; /F 36 is 4 + 32, print and
  // noview; /L splits into start and end. The odd fifth vertex number is dropped, while the empty
  // gesture is kept.
  const auto doc = doc_of(
      "", {"", "[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R]"},
      {{10, "<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 10] /NM (f) /Subj (S) /M (D:1) "
            "/CreationDate (D:0) /RT /Group /State (Accepted) /StateModel (Review) /Name /Note "
            "/F 36 /C [0.5] /IC [0 0 0 1] /CA 0.25 /BS << /W 2 >> /QuadPoints [1 2 3 4] "
            "/L [1 2 3 4] /CL [1 2 3 4] /RD [1 1 1 1] /IT /FreeTextCallout /LE /OpenArrow "
            "/IRT 11 0 R /DA (/Helv 12 Tf) /Vertices [1 2 3 4 5] /InkList [[1 2 3 4] [] ] "
            "/Popup 12 0 R >>"},
       {11, "<< /Type /Annot /Subtype /Line /Rect [0 0 10 10] /NM /n11 /F 0 /LE [/Circle 5] >>"},
       {12, "<< /Type /Annot /Subtype /Popup /Rect [9 9 1 1] /Open true /Parent 10 0 R >>"},
       {13, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"},
       {14, "<< /Type /Annot /Subtype /Square /Rect [0 0 10] /F 512 >>"}});
  std::string out;
  folvex_xfdf::xfdf_annots(doc, out);
  // The pop-up appears only inside its parent, with its corners in the order given, and the link
  // is skipped. inreplyto carries the /NM of the object /IRT points to. A three-number /Rect gives
  // no rect attribute, and neither /F 0 nor /F 512 gives a flags attribute. A line ending that
  // isn't a name is written as None.
  EXPECT_EQ(out,
            "<freetext page=\"1\" rect=\"0,0,10,10\" name=\"f\" subject=\"S\" date=\"D:1\" "
            "creationdate=\"D:0\" replyType=\"Group\" state=\"Accepted\" statemodel=\"Review\" "
            "icon=\"Note\" flags=\"print,noview\" color=\"#808080\" interior-color=\"#000000\" "
            "opacity=\"0.25\" width=\"2\" coords=\"1,2,3,4\" start=\"1,2\" end=\"3,4\" "
            "callout=\"1,2,3,4\" fringe=\"1,1,1,1\" intent=\"FreeTextCallout\" head=\"OpenArrow\" "
            "inreplyto=\"n11\"><defaultappearance>/Helv 12 Tf</defaultappearance>"
            "<inklist><gesture>1,2;3,4</gesture><gesture></gesture></inklist>"
            "<vertices>1,2;3,4</vertices><popup page=\"1\" rect=\"9,9,1,1\" open=\"yes\"/>"
            "</freetext>\n"
            "<line page=\"1\" rect=\"0,0,10,10\" name=\"n11\" head=\"Circle\" tail=\"None\"></line>\n"
            "<square page=\"1\"></square>\n");
}

// Reads one element of an XFDF text with the import's annotation reader.
folvex_cos::object::Dict read_one(std::string_view element) {
  auto parsed = folvex_platform::xml::parse(element);
  EXPECT_TRUE(parsed);
  // The checks here don't stop the test: gtest's ASSERT macros need a void function and this one
  // returns a Dict. A failed read is recorded and yields an empty dictionary.
  if (!parsed)
    return {};
  auto dict = folvex_xfdf::annot_from_xml(*parsed->root(), "Text", ObjRef{3, 0});
  EXPECT_TRUE(dict) << element;
  return dict ? *dict : folvex_cos::object::Dict{};
}

// Comparing serialised bytes lets one table check numbers, names, arrays and dictionaries alike,
// but it also fixes key order and spacing, as in <</W 0/S /S>>.
std::string serialized(const folvex_cos::object::Object &o) {
  folvex_cos::bytes::Buffer out;
  folvex_cos::writer::serialize(o, out);
  return {out.begin(), out.end()};
}

// A missing flags attribute means print (4), while an empty one means no flags (0). Flag words are
// trimmed, matched in any letter case and dropped if unknown, so "Print, NoView,bogus" is 4 + 32.
// Out-of-range numbers are clamped, as 1.5 to 1 and -3 to 0, but unreadable ones leave no entry. A
// line needs both points, so end='3' loses /L. With a callout /LE is the single head name, and a
// tail alone sets nothing. Line breaks in contents become carriage returns.
TEST(Xfdf, AttributesReadIntoEntries) {
  const struct {
    std::string_view element;
    std::string_view key;
    std::string_view value; // serialised; empty: absent
  } cases[] = {
      {"<text rect='1,2,3,4'/>", "F", "4"},
      {"<text rect='1,2,3,4' flags=''/>", "F", "0"},
      {"<text rect='1,2,3,4' flags='Print, NoView,bogus'/>", "F", "36"},
      {"<text rect='1,2,3,4' opacity='1.5'/>", "CA", "1"},
      {"<text rect='1,2,3,4' opacity='x'/>", "CA", ""},
      {"<text rect='1,2,3,4' width='-3'/>", "BS", "<</W 0/S /S>>"},
      {"<text rect='1,2,3,4' color='#808080'/>", "C",
       "[0.5019607843137255 0.5019607843137255 0.5019607843137255]"},
      {"<text rect='1,2,3,4' color='red'/>", "C", ""},
      {"<text rect='1,2,3,4' replyType='GROUP'/>", "RT", "/Group"},
      {"<text rect='1,2,3,4' replyType='x'/>", "RT", "/R"},
      {"<text rect='1,2,3,4' coords=''/>", "QuadPoints", "[]"},
      {"<text rect='1,2,3,4' start='1,2' end='3'/>", "L", ""},
      {"<text rect='1,2,3,4' tail='Butt'/>", "LE", "[/None /Butt]"},
      {"<text rect='1,2,3,4' callout='1,2,3,4' tail='Butt'/>", "LE", ""},
      {"<text rect='1,2,3,4' callout='1,2,3,4'/>", "IT", "/FreeTextCallout"},
      {"<text rect='1,2,3,4' callout='1,2,3,4,5' intent='X'/>", "IT", ""},
      {"<text rect='1,2,3,4' callout='1,2,3,4' head='Slash'/>", "LE", "/Slash"},
      {"<text rect='1,2,3,4'><contents>a\r\nb\nc</contents></text>", "Contents", "(a\\rb\\rc)"},
      {"<text rect='1,2,3,4'><Contents>x</Contents></text>", "Contents", ""},
      {"<text rect='1,2,3,4'><inklist/></text>", "InkList", "[]"},
      {"<text rect='1,2,3,4'><vertices>1,2;3</vertices></text>", "Vertices", "[1 2]"},
      {"<text rect='1,2,3,4' icon='Comment'/>", "Name", "/Comment"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.element);
    const auto dict = read_one(c.element);
    const auto *value = dict.get(c.key);
    EXPECT_EQ(value ? serialized(*value) : std::string(), c.value);
  }
  // A rect short of four numbers refuses the whole element, where a bad colour or opacity only
  // loses its own entry.
  auto parsed = folvex_platform::xml::parse("<text rect='1,2,3'/>");
  EXPECT_FALSE(folvex_xfdf::annot_from_xml(*parsed->root(), "Text", ObjRef{3, 0}));
}

TEST(Xfdf, CommentsArePlacedByPageWithPopupsAndReplies) {
  // The helper's pages are objects 3, 4 and 5, which is how annots_of addresses them below.
  auto doc = doc_of("", {"[20 0 R]", "[]", "[]"},
                    {{20, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /NM (old) >>"}});
  const std::string text =
      std::string("\xEF\xBB\xBF  ") +
      "<xfdf xmlns='http://ns.adobe.com/xfdf/'><annots>"
      "<Text page='+2' rect='1,2,3,4' name='a'><popup rect='9,9,1,1' open='yes' page='0'/></Text>"
      "<HIGHLIGHT page='1' rect='1,2,3,4' inreplyto='a' coords='1,2,3,4,5,6,7,8'/>"
      "<text page='-1' rect='1,2,3,4'/><text page=' 2' rect='1,2,3,4'/>"
      "<text page='3' rect='1,2,3,4'/><link page='0' rect='1,2,3,4'/>"
      "<text page='0' rect='1,2,3,4' inreplyto='old'/>"
      "<text page='0' rect='1,2,3,4' name='self' inreplyto='self'/>"
      "</annots></xfdf>";
  auto report = folvex_xfdf::import(doc, bytes_of(text));
  ASSERT_TRUE(report) << report.error().message();
  // The four are the notes "a" and "self", the highlight and the reply to "old"; pop-ups aren't
  // counted. Pages -1, ' 2' with its space and 3, past the last page, are skipped, as is the link.
  // A leading plus sign and element names in any letter case are accepted, as are the byte order
  // mark and spaces ahead of the root.
  EXPECT_EQ(report->annotations, 4u);
  const auto third = annots_of(doc, 5);
  // The pop-up asks for page 0 but lands on its note's page, right after the note.
  ASSERT_EQ(third.size(), 2u) << "the note and its pop-up";
  const auto note = dict_at(doc, third[0].num);
  const auto popup = dict_at(doc, third[1].num);
  EXPECT_EQ(note.reference("Popup"), third[1]);
  EXPECT_EQ(popup.reference("Parent"), third[0]);
  EXPECT_EQ(serialized(*popup.get("Rect")), "[9 9 1 1]");
  EXPECT_EQ(popup.get("Open")->as_bool(), true);
  const auto second = annots_of(doc, 4);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(dict_at(doc, second[0].num).name("Subtype"), std::optional<std::string_view>("Highlight"));
  // A reply can answer a comment from the same import, even one on another page.
  EXPECT_EQ(dict_at(doc, second[0].num).reference("IRT"), third[0]);
  const auto first = annots_of(doc, 3);
  ASSERT_EQ(first.size(), 3u);
  // The name "old" is found among the comments the document already had. The parentheses around
  // ObjRef keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(dict_at(doc, first[1].num).reference("IRT"), (ObjRef{20, 0}));
  // A comment that names itself as its parent is still placed, but without /IRT, so no reply loop
  // arises.
  EXPECT_FALSE(dict_at(doc, first[2].num).contains("IRT"));
  // A sticky-note reply draws nothing of its own (an empty appearance, not a note icon over
  // its parent); a reply of another kind and a note that answers nothing keep theirs.
  const auto normal_box = [&](const folvex_cos::object::Dict &annot) -> std::string {
    const auto *ap = annot.get("AP");
    if (!ap)
      return "no appearance";
    const auto ap_dict = doc.resolve(*ap);
    const auto *normal = ap_dict->as_dict() ? ap_dict->as_dict()->get("N") : nullptr;
    if (!normal)
      return "no normal appearance";
    const auto stream = doc.resolve(*normal);
    const auto *box = stream->as_stream() ? stream->as_stream()->dict.get("BBox") : nullptr;
    return box ? serialized(*box) : "no box";
  };
  EXPECT_EQ(normal_box(dict_at(doc, first[1].num)), "[0 0 0 0]");
  EXPECT_NE(normal_box(dict_at(doc, first[2].num)), "[0 0 0 0]");
  EXPECT_NE(normal_box(dict_at(doc, second[0].num)), "[0 0 0 0]");
}

TEST(Xfdf, SameNameOnThePageReplacesTheCommentAndItsPopups) {
  // Only 20 should go, along with its pop-up 21. The others are near misses: 22 has the same name
  // as a name object, 23 a different string, and 24 the same string on another page.
  auto doc = doc_of("", {"[20 0 R 21 0 R 22 0 R 23 0 R]", "[24 0 R]"},
                    {{20, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /NM (n) /Popup 21 0 R >>"},
                     {21, "<< /Type /Annot /Subtype /Popup /Rect [0 0 5 5] /Parent 20 0 R >>"},
                     {22, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /NM /n >>"},
                     {23, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /NM (m) >>"},
                     {24, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /NM (n) >>"}});
  const std::string text = "<xfdf><annots><text page='0' rect='1,2,3,4' name='n'>"
                           "<contents>new</contents></text></annots></xfdf>";
  ASSERT_TRUE(folvex_xfdf::import(doc, bytes_of(text)));
  const auto first = annots_of(doc, 3);
  // Four entries less the comment and its pop-up, plus the new one, make three. The survivors keep
  // their order and the new comment goes to the end, not into the old one's place.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], (ObjRef{22, 0})) << "a name object is not a string name";
  EXPECT_EQ(first[1], (ObjRef{23, 0}));
  EXPECT_EQ(text_at(dict_at(doc, first[2].num), "Contents"), "new");
  EXPECT_EQ(annots_of(doc, 4), std::vector<ObjRef>{(ObjRef{24, 0})}) << "other pages keep theirs";
}

} // namespace

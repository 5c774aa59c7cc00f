// Field values read from and written back to the datasets of documents the fixture writer made;
// what was written is checked through qpdf and xmllint.
#include <gtest/gtest.h>

#include "folvex/cos/writer.h"
#include "folvex/xfa/data_write.h"
#include "folvex/xfa/script.h"
#include "xfa_fixture.h"

namespace xfa_values_tests {

namespace fx = xfa_fixture;
using namespace folvex_xfa::data;
using folvex_cos::object::ObjRef;
using Kind = FieldDatum::Kind;

// The name field sits in the area a1 while the data has name directly below page1, so that field
// is found only if the area is left out of its path.
constexpr std::string_view kTemplate =
    "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\">"
    "<subform name=\"page1\"><area name=\"a1\"><field name=\"name\"/></area><field name=\"when\"/>"
    "<field name=\"ok\"/><exclGroup name=\"pick\"/><field name=\"addr\"/><field name=\"none\"/>"
    "<field name=\"btn\"/></subform></subform></template>";

// The line breaks and the comment are there for the write tests, which compare the whole packet
// and would show a loss of either.
std::string datasets(std::string_view data) {
  return "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n<!-- c -->"
         "<xfa:data>" + std::string(data) + "</xfa:data>\n</xfa:datasets>";
}

// The values are awkward on purpose: a ">" inside an attribute, blanks around Yes and B, a date in
// ISO order, and an addr holding an element. There is no element for the field called none.
const std::string kData = "<form1><page1><name a=\"x>y\">Ann</name><when>2024-03-05</when>"
                          "<ok> Yes </ok><pick>  B  </pick><addr><s>x</s></addr><btn>b</btn>"
                          "</page1></form1>";

// One field dictionary of each kind the engine describes, bound by QvSom.
const std::vector<std::string> kFieldBodies = {
    "<< /FT /Tx /T (name) /QvSom (form1[0].page1[0].a1[0].name[0]) >>",
    "<< /FT /Tx /T (when) /QvSom (form1[0].page1[0].when[0]) /AA << /F << /S /JavaScript "
    "/JS (AFDate_FormatEx\\(\"mm/dd/yyyy\"\\);) >> >> >>",
    "<< /FT /Btn /T (ok) /QvSom (form1[0].page1[0].ok[0]) /QvItems [(Yes) (No)] >>",
    "<< /FT /Btn /Ff 49152 /T (pick) /QvSom (form1[0].page1[0].pick[0]) >>",
    "<< /FT /Tx /T (addr) /QvSom (form1[0].page1[0].addr[0]) >>",
    "<< /FT /Tx /T (none) /QvSom (form1[0].page1[0].none[0]) >>",
    "<< /FT /Btn /Ff 65536 /T (btn) /QvSom (form1[0].page1[0].btn[0]) >>",
    "<< /FT /Tx /T (twin) /QvSom (form1[0].page1[0].a1[0].name[0]) >>",
};

// Declared ahead because spec() calls it. The default for the last argument is given here and may
// not be repeated at the definition.
std::string packet(std::string_view name, std::string_view text, std::string_view more = "");

// The packets between a preamble and a postamble, unless the XFA entry is one stream.
std::string spec(const std::vector<std::string> &packets, const std::string &extra = "") {
  // An extra that mentions "stream" makes the XFA entry one stream, which holds a complete
  // document and can't have a preamble or postamble around it.
  const bool pairs = extra.find("stream") == std::string::npos;
  std::string out = "{\"packets\": [";
  // The preamble comes first, so with pairs the packets passed in start at index 1: the template
  // is w.packets[1] and the datasets w.packets[2]. Without pairs the first one passed is
  // w.packets[0].
  if (pairs)
    out += packet("preamble", "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">") + ",";
  for (std::size_t i = 0; i < packets.size(); ++i)
    out += (i ? "," : "") + packets[i];
  if (pairs)
    out += "," + packet("postamble", "</xdp:xdp>");
  // Every document gets the same fields in the same order, which fields_of() relies on.
  out += "], \"field_objects\": [";
  for (std::size_t i = 0; i < kFieldBodies.size(); ++i)
    out += (i ? "," : "") + fx::quoted(kFieldBodies[i]);
  return out + "]" + extra + "}";
}

// The last argument is put into the object as it is, so it must be ready-made JSON that starts
// with its own comma, such as `, "flate": true`.
std::string packet(std::string_view name, std::string_view text, std::string_view more) {
  return "{\"name\": " + fx::quoted(name) + ", \"text\": " + fx::quoted(text) + std::string(more) +
         "}";
}

// Describes the written fields as the engine would. Both arrays run in step with kFieldBodies, so
// a new body needs an entry in each, or the loop would read past their ends. No field has a value
// yet, and the check box counts as off until a test says otherwise.
std::vector<FieldDatum> fields_of(const fx::Written &w) {
  const Kind kinds[] = {Kind::Text, Kind::Text,  Kind::CheckBox, Kind::Radio,
                        Kind::Text, Kind::Text,  Kind::Other,    Kind::Text};
  const char *names[] = {"name", "when", "ok", "pick", "addr", "none", "btn", "twin"};
  std::vector<FieldDatum> out;
  for (std::size_t i = 0; i < w.fields.size(); ++i)
    out.push_back(FieldDatum{names[i], kinds[i], false, std::nullopt,
                             ObjRef{static_cast<std::uint32_t>(w.fields[i]), 0}});
  return out;
}

// Turns a value into one string that also says its kind, so that a text "B" and a choice "B" don't
// compare equal. A choice without a value is "choice:none". Any further kind would make std::get
// throw.
std::string shown(const FieldData &d) {
  if (const auto *t = std::get_if<FieldData::Text>(&d.value))
    return "text:" + t->text;
  if (const auto *c = std::get_if<FieldData::Checked>(&d.value))
    return c->on ? "on" : "off";
  const auto &choice = std::get<FieldData::Choice>(d.value);
  return choice.value ? "choice:" + *choice.value : "choice:none";
}

std::string template_packet() { return packet("template", kTemplate); }

TEST(XfaValues, ReadThroughTheBindingByKind) {
  folvex_testing::TempDir dir;
  const auto w = fx::write(dir, "read.pdf",
                           spec({template_packet(), packet("datasets", datasets(kData))}));
  const auto doc = fx::open(w.pdf);
  const auto fields = fields_of(w);
  const auto parsed = folvex_xfa::script::template_of(doc);
  ASSERT_TRUE(parsed);
  // The values must be the same with a parsed template passed in and with none. The cast gives
  // both entries of the list one pointer type, without which its type could not be deduced.
  for (const folvex_xfa::model::Template *form : {&*parsed, (const folvex_xfa::model::Template *)nullptr}) {
    const auto values = read_values_with(doc, form, fields);
    std::vector<std::string> got;
    // Collected as a list and not looked up by name, so the comparison also covers the order and
    // shows any field that should be absent.
    for (const auto &[name, value] : values)
      got.push_back(name + "=" + shown(value));
    // The area is left out of the binding, the date shown in the field's picture, the node with
    // elements gives nothing, the button and the field without data are absent.
    EXPECT_EQ(got, (std::vector<std::string>{"name=text:Ann", "when=text:03/05/2024", "ok=on",
                                             "pick=choice:B", "twin=text:Ann"}));
  }

  // Check box states, radio blanks and a non-date through the same fixture.
  const auto w2 = fx::write(
      dir, "read2.pdf",
      spec({template_packet(),
            packet("datasets", datasets("<form1><page1><name>x</name><when>soon</when><ok>No</ok>"
                                        "<pick/></page1></form1>"))}));
  std::vector<std::string> got;
  for (const auto &[name, value] : read_values_with(fx::open(w2.pdf), nullptr, fields_of(w2)))
    got.push_back(name + "=" + shown(value));
  // "soon" is no date and comes out unchanged instead of being dropped. The empty pick is still
  // present, as a choice without a value, whereas fields with no element at all are missing from
  // the list.
  EXPECT_EQ(got, (std::vector<std::string>{"name=text:x", "when=text:soon", "ok=off",
                                           "pick=choice:none", "twin=text:x"}));
}

TEST(XfaValues, FieldDictionariesSayTheirSomItemsAndDatePicture) {
  folvex_testing::TempDir dir;
  // The first six are the fields a to f. The seventh is a stream with a script that would give a
  // picture, and it is what /JS of field c refers to by its index, {6}.
  const char *bodies[] = {
      "<< /T (a) /QvSom (form1[0].a[0]) /QvItems [(Yes) (No)] >>",
      "<< /T (b) /QvItems [(A)] /AA << /F << /JS (AFDate_FormatEx\\('dd.mm'\\);) >> >> >>",
      "<< /T (c) /QvItems [1 (X) /N (Y) (Z)] /AA << /F << /JS {6} 0 R >> >> >>",
      "<< /T (d) /QvItems 5 /QvSom 7 /AA << /F << /JS (x = 1; AFDate_FormatEx\\(\"yyyy\"\\)) >> >> >>",
      "<< /T (e) /AA << /F << /JS (AFDate_FormatEx\\(\"mm/dd) >> >> >>",
      "<< /T (f) /QvItems [] >>",
      "<< /Length 26 >>\nstream\nAFDate_FormatEx(\"mm/dd\");\nendstream",
  };
  // This local string hides the function spec(), which would always write kFieldBodies; the list
  // of fields is therefore put together here.
  std::string spec = "{\"packets\": [" + template_packet() + "], \"field_objects\": [";
  for (std::size_t i = 0; i < std::size(bodies); ++i)
    spec += (i ? "," : "") + fx::quoted(bodies[i]);
  const auto w = fx::write(dir, "dicts.pdf", spec + "]}");
  // An ASSERT, because the loop below uses each index of expected on w.fields.
  ASSERT_EQ(w.fields.size(), std::size(bodies));
  const auto doc = fx::open(w.pdf);
  // Has one row fewer than bodies, as the stream is not a field, and the loop goes by this table.
  // Field d has a number for /QvSom and /QvItems, so the field name and the defaults are used, yet
  // its picture is found behind another statement.
  const struct {
    const char *som, *on, *off;
    std::optional<std::string> picture;
  } expected[] = {
      {"form1[0].a[0]", "Yes", "No", std::nullopt},
      {"b", "A", "", std::nullopt}, // a single-quoted picture is not read
      {"c", "X", "Y", std::nullopt}, // strings only; a script in a stream is not read
      {"d", "1", "", "yyyy"},
      {"e", "1", "", std::nullopt}, // no closing quote
      {"f", "1", "", std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto &e = expected[i];
    SCOPED_TRACE(e.som);
    const ObjRef ref{static_cast<std::uint32_t>(w.fields[i]), 0};
    // The names are made from the index, 'a' for 0 and so on. Fields without a /QvSom string give
    // this name back, so the letters must match the /T of each body.
    EXPECT_EQ(som_of(doc, FieldDatum{std::string(1, char('a' + i)), Kind::Text, false, {}, ref}),
              e.som);
    // The first two strings are the on and off values, whatever stands between them: [1 (X) /N (Y)
    // (Z)] gives X and Y. With one string the off value is empty, and with none the on value is
    // "1".
    EXPECT_EQ(items_of(doc, ref), (std::pair<std::string, std::string>{e.on, e.off}));
    EXPECT_EQ(date_pattern_of(doc, ref), e.picture);
  }
}

TEST(XfaValues, NoDatasetsOrUnreadableOnesGiveNothing) {
  folvex_testing::TempDir dir;
  // The last case has data that could be read in full without its document type, so that
  // declaration alone is what stops the reading.
  const std::vector<std::pair<const char *, std::string>> cases = {
      {"none.pdf", spec({template_packet()})},
      {"broken.pdf", spec({template_packet(), packet("datasets", "<xfa:datasets><xfa:data><a>")})},
      {"doctype.pdf",
       spec({template_packet(), packet("datasets", "<!DOCTYPE x>" + datasets(kData))})},
  };
  for (const auto &[name, s] : cases) {
    const auto w = fx::write(dir, name, s);
    // All three give an empty list, not an error: the caller can't tell missing datasets from
    // unreadable ones here.
    EXPECT_TRUE(read_values_with(fx::open(w.pdf), nullptr, fields_of(w)).empty()) << name;
  }
}

// The path of the saved file together with what the write reported, so that a test can look up the
// new object in the file.
struct Saved {
  std::filesystem::path pdf;
  DatasetsWrite result;
};

// Writes the values, saves the document as an incremental update and has qpdf check it. Pass reuse
// to go on with a document that already holds an earlier write; then from is not opened. keep
// names the object of that earlier write, which is to be overwritten.
Saved write_and_save(const folvex_testing::TempDir &dir, const std::filesystem::path &from,
                     std::string_view name, const std::vector<FieldDatum> &fields,
                     std::optional<ObjRef> keep = std::nullopt,
                     folvex_cos::document::Document *reuse = nullptr) {
  // Declared outside the if because reuse may point to it until the end of the function.
  folvex_cos::document::Document own;
  if (!reuse) {
    own = fx::open(from);
    reuse = &own;
  }
  auto result = write_datasets_with(*reuse, nullptr, fields, keep);
  // Failures are recorded with EXPECT, since a function that returns a value can't use ASSERT.
  // Each later step therefore has its own fallback: an empty DatasetsWrite here, and no file
  // written without bytes.
  EXPECT_TRUE(result) << (result ? "" : result.error().message());
  Saved out{dir / std::string(name), result ? *result : DatasetsWrite{}};
  const auto bytes = folvex_cos::writer::write_incremental(*reuse, {});
  EXPECT_TRUE(bytes);
  if (bytes)
    folvex_testing::write_file(out.pdf, std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  // qpdf ends with 0 only if it finds neither errors nor warnings, so a file that is merely
  // repairable fails as well.
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", out.pdf.string()}).exit_code, 0);
  return out;
}

bool xml_well_formed(const folvex_testing::TempDir &dir, std::string_view text) {
  // The same file name is used each time, so a later call replaces the packet of an earlier one.
  folvex_testing::write_file(dir / "packet.xml", text);
  return folvex_testing::run_tool({"xmllint", "--noout", "--nonet", (dir / "packet.xml").string()})
             .exit_code == 0;
}

// The indexes are positions in kFieldBodies. The button, 6, gets no value.
std::vector<FieldDatum> with_values(std::vector<FieldDatum> fields) {
  fields[0].value = "New & <b>"; // name, whose start tag has an attribute holding ">"
  fields[1].value = "12/31/1999";
  fields[2].on = false;
  // Reading gives "B" for this node as well, but its text is "  B  ". The write compares with the
  // text as it stands, so the node is rewritten without the blanks.
  fields[3].value = "B";
  fields[4].value = ""; // the node holding elements has no text of its own either
  // There is no element for this field and the value is empty, so none is made.
  fields[5].value = "";
  // This field shares its node with name. With the same value it gives no note; a different one
  // would.
  fields[7].value = "New & <b>";
  return fields;
}

TEST(XfaValues, WriteBackChangesOnlyTheEditedNodes) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  ASSERT_TRUE(folvex_testing::require_tool("xmllint"));
  folvex_testing::TempDir dir;
  const auto w = fx::write(dir, "in.pdf",
                           spec({template_packet(), packet("datasets", datasets(kData))}));
  // Index 2 is the datasets packet, after the preamble and the template. Its text is read through
  // qpdf, so the comparison doesn't rest on the code being tested.
  const std::string old_packet = fx::qpdf_stream(w.pdf, w.packets[2]);
  const auto fields = with_values(fields_of(w));
  const auto saved = write_and_save(dir, w.pdf, "out.pdf", fields);
  ASSERT_TRUE(saved.result.changed);
  ASSERT_TRUE(saved.result.written);
  EXPECT_TRUE(saved.result.notes.empty()) << saved.result.notes.front();
  // The changed packet goes into an object of its own and the one from the file is not
  // overwritten.
  EXPECT_NE(saved.result.written->num, std::uint32_t(w.packets[2]));
  const std::string now = fx::qpdf_stream(saved.pdf, saved.result.written->num);
  std::string expected = old_packet;
  // Each replacement must find its text, or the expected packet would silently stay the old one
  // and the comparison would prove less. Only the first match is replaced, so the text passed in
  // has to be distinct.
  const auto replace = [&](std::string_view from, std::string_view to) {
    const auto at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  replace(">Ann<", ">New &amp; &lt;b&gt;<");
  // The field value 12/31/1999 is in the picture mm/dd/yyyy and is turned back into the ISO order
  // of the data.
  replace("2024-03-05", "1999-12-31");
  // Off is written as the second entry of /QvItems, No, and replaces the whole text with its
  // blanks.
  replace("<ok> Yes </ok>", "<ok>No</ok>");
  replace("<pick>  B  </pick>", "<pick>B</pick>");
  // One comparison of the full packet: besides the four replacements, the comment, the line breaks
  // and addr must be as before.
  EXPECT_EQ(now, expected);
  EXPECT_TRUE(xml_well_formed(dir, now));
  // The file's own packet object is as it was.
  EXPECT_EQ(fx::qpdf_stream(saved.pdf, w.packets[2]), old_packet);
  // Read back, the new values come out.
  const auto values = read_values_with(fx::open(saved.pdf), nullptr, fields_of(w));
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(shown(values[0].second), "text:New & <b>");
  // The date comes back in the field's picture, so the round trip ends with the value that was
  // set.
  EXPECT_EQ(shown(values[1].second), "text:12/31/1999");
}

TEST(XfaValues, NoChangeNoObjectAndASecondWriteOverwritesTheFirst) {
  folvex_testing::TempDir dir;
  const auto w = fx::write(dir, "in.pdf",
                           spec({template_packet(), packet("datasets", datasets(kData))}));
  auto doc = fx::open(w.pdf);
  auto same = fields_of(w);
  same[0].value = "Ann";
  // The data holds 2024-03-05. The value is in the field's picture and must be converted before
  // the two are compared, or this would count as a change.
  same[1].value = "03/05/2024";
  same[5].value = ""; // no node and nothing to write: none is made
  same[7].value = "Ann";
  // The check box is left out because fields_of() has it off while the data says Yes, so it would
  // be a real change. The button has no value and takes no part.
  auto result = write_datasets_with(doc, nullptr, {same[0], same[1], same[5], same[6], same[7]}, {});
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->changed);
  EXPECT_FALSE(result->written);
  // Not even an object with equal content may be set, as it would be saved in the next incremental
  // update for nothing.
  EXPECT_TRUE(doc.modified_objects().empty());

  auto first = fields_of(w);
  first[0].value = "one";
  // doc is passed to both writes, so the second one meets the object the first one made. The path
  // of the original is given but not opened.
  const auto a = write_and_save(dir, w.pdf, "a.pdf", {first[0]}, std::nullopt, &doc);
  ASSERT_TRUE(a.result.written);
  first[0].value = "two";
  // The object from the first write is handed in, which allows it to be overwritten; a repeated
  // save then doesn't leave one unused packet behind for each write.
  const auto b = write_and_save(dir, w.pdf, "b.pdf", {first[0]}, a.result.written, &doc);
  ASSERT_TRUE(b.result.written);
  EXPECT_EQ(*b.result.written, *a.result.written);
  const auto xref = folvex_testing::run_tool({"qpdf", "--show-xref", b.pdf.string()});
  const auto lines = [](const std::string &s) { return std::count(s.begin(), s.end(), '\n'); };
  // qpdf prints one line for each object in the cross-reference table, so equal line counts mean
  // that the second write added no object.
  EXPECT_EQ(lines(xref.output),
            lines(folvex_testing::run_tool({"qpdf", "--show-xref", a.pdf.string()}).output));
  EXPECT_NE(fx::qpdf_stream(b.pdf, b.result.written->num).find("<name a=\"x>y\">two</name>"),
            std::string::npos);
}

TEST(XfaValues, PacketShapes) {
  ASSERT_TRUE(folvex_testing::require_tool("xmllint"));
  folvex_testing::TempDir dir;
  // The name field of each document, given a new value.
  const auto name_field = [](const fx::Written &w) {
    FieldDatum f = fields_of(w)[0];
    f.value = "v\u00e9";
    return f;
  };

  // UTF-16LE with its mark stays so.
  {
    const auto w = fx::write(
        dir, "utf16.pdf",
        spec({template_packet(), packet("datasets", datasets(kData), ", \"encoding\": \"utf-16-le-bom\"")}));
    const auto saved = write_and_save(dir, w.pdf, "utf16-out.pdf", {name_field(w)});
    ASSERT_TRUE(saved.result.written);
    const std::string bytes = fx::qpdf_stream(saved.pdf, saved.result.written->num);
    ASSERT_GE(bytes.size(), 2u);
    // These two bytes are the little-endian byte order mark. Without them a reader would have to
    // guess the encoding.
    EXPECT_EQ(bytes.substr(0, 2), "\xff\xfe");
    const auto decoded = folvex_xfa::packets::decode(
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->second.kind, folvex_xfa::packets::Encoding::Utf16Le);
    EXPECT_NE(decoded->first.find(">v\u00e9</name>"), std::string::npos);
    // The raw bytes are passed on, not the decoded text, so xmllint has to recognise the encoding
    // by itself.
    EXPECT_TRUE(xml_well_formed(dir, bytes));
  }
  // An array without datasets gains the pair before "postamble".
  {
    const auto w = fx::write(dir, "nodata.pdf",
                             spec({template_packet()}));
    const auto saved = write_and_save(dir, w.pdf, "nodata-out.pdf", {name_field(w)});
    ASSERT_TRUE(saved.result.written);
    // In this format qpdf writes a text string with "u:" in front, which is why the names are
    // searched for in that form.
    const auto json = folvex_testing::run_tool({"qpdf", "--json=2", saved.pdf.string()}).output;
    const auto at = json.find("\"u:datasets\"");
    ASSERT_NE(at, std::string::npos);
    const auto post = json.find("\"u:postamble\"");
    ASSERT_NE(post, std::string::npos);
    EXPECT_LT(at, post);
    // The search starts at the datasets name, so a reference to the object further up in the
    // output doesn't count.
    EXPECT_NE(json.find(std::to_string(saved.result.written->num) + " 0 R", at), std::string::npos);
    const std::string text = fx::qpdf_stream(saved.pdf, saved.result.written->num);
    // The whole path is built from the field's binding. The area a1 is not among the elements,
    // although no template was passed to the write, and the characters outside ASCII stay as
    // UTF-8.
    EXPECT_EQ(text, "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">"
                    "<xfa:data><form1><page1><name>v\u00e9</name></page1></form1></xfa:data>"
                    "</xfa:datasets>");
    EXPECT_TRUE(xml_well_formed(dir, text));
  }
  // A one-stream XDP is edited in place, in a new object.
  {
    const std::string xdp = "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">" +
                            std::string(kTemplate) + datasets(kData) + "</xdp:xdp>";
    // The word "stream" in the last argument makes spec() leave out the preamble and postamble, so
    // the document is w.packets[0].
    const auto w = fx::write(dir, "one.pdf",
                             spec({packet("x", xdp, ", \"flate\": true")}, ", \"xfa\": \"stream\""));
    const auto saved = write_and_save(dir, w.pdf, "one-out.pdf", {name_field(w)});
    ASSERT_TRUE(saved.result.written);
    EXPECT_NE(saved.result.written->num, std::uint32_t(w.packets[0]));
    std::string expected = xdp;
    // The angle brackets keep the search to element text. The template and everything else around
    // it must come through unchanged, as the full stream is compared next.
    expected.replace(expected.find(">Ann<"), 5, ">v\u00e9<");
    EXPECT_EQ(fx::qpdf_stream(saved.pdf, saved.result.written->num), expected);
    // The original stream can still be read as before; only the update refers to the new object.
    EXPECT_EQ(fx::qpdf_stream(saved.pdf, w.packets[0]), xdp);
  }
}

TEST(XfaValues, PacketsThatCannotBeWrittenStayAsTheyWere) {
  folvex_testing::TempDir dir;
  const struct {
    const char *name;
    std::string datasets_packet;
    const char *note;
  } cases[] = {
      {"damaged.pdf", "{\"name\": \"datasets\", \"damaged\": true}",
       "The XFA data could not be decoded ("},
      {"latin.pdf", "{\"name\": \"datasets\", \"hex\": \"3c613ee93c2f613e\"}",
       "The XFA data is neither UTF-8 nor UTF-16; the field values were not written to it, so "
       "it stays as it was"},
      {"unreadable.pdf", packet("datasets", "<xfa:datasets><xfa:data><a>"),
       "The XFA data could not be read ("},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto w = fx::write(dir, c.name, spec({template_packet(), c.datasets_packet}));
    auto doc = fx::open(w.pdf);
    FieldDatum name = fields_of(w)[0];
    name.value = "v";
    const auto result = write_datasets_with(doc, nullptr, {name}, {});
    // Data that can't be read or decoded is not an error of the call. It succeeds with changed
    // unset and says the reason in a note.
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->changed);
    ASSERT_EQ(result->notes.size(), 1u);
    // Only the beginning is compared, because two of the notes go on with a message from the
    // decoder or the reader.
    EXPECT_TRUE(result->notes[0].starts_with(c.note)) << result->notes[0];
    // Writing a fresh packet here would throw away data that couldn't be read, so the document
    // must have no modified object at all.
    EXPECT_TRUE(doc.modified_objects().empty());
  }
}

} // namespace xfa_values_tests

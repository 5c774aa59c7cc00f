// The rendering entry over fixture documents: which forms are laid out, the errors of those that
// cannot be, the report, the script changes written into the data and the form laid out again.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/cos/writer.h"
#include "folvex/xfa/parse.h"
#include "folvex/xfa/render.h"
#include "folvex/xfa/script.h"
#include "xfa_fixture.h"

namespace xfa_render_tests {

namespace fx = xfa_fixture;
using folvex_testing::run_tool;
using folvex_xfa::data::DataOp;
using folvex_xfa::data::Path;
using folvex_xfa::data::Step;

using fx::form_text;

// Builds the JSON description of a fixture whose XFA is a single unnamed packet. The doubled
// braces are fmt's escapes for literal ones. The extra members are pasted straight after the
// packets array, so they must be empty or begin with a comma.
std::string spec_of(std::string_view text, std::string_view extra = "") {
  return fmt::format("{{\"xfa\": \"stream\", \"packets\": [{{\"name\": null, \"text\": {}}}]{}}}",
                     fx::quoted(text), extra);
}

// Writes the document as an incremental update, has qpdf check the result and returns its path for
// the other tools. The checks are EXPECTs because the function returns a value, so a failure is
// recorded and the caller still runs on.
std::filesystem::path saved(const folvex_testing::TempDir &dir, std::string_view name,
                            const folvex_cos::document::Document &doc) {
  const auto bytes = folvex_cos::writer::write_incremental(doc, {});
  EXPECT_TRUE(bytes);
  const auto out = dir / std::string(name);
  if (bytes)
    folvex_testing::write_file(out, std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  EXPECT_EQ(run_tool({"qpdf", "--check", out.string()}).exit_code, 0);
  return out;
}

// One plain text field that fits on a page; the counts of one page and one field in the tests
// below come from it.
const std::string kField =
    "<field name=\"a\" w=\"200\" h=\"20\"><ui><textEdit/></ui></field>";
// Fifty blocks of fifty page-high boxes: more pages than a layout may have.
const std::string kTooLong =
    "<subform name=\"s\" layout=\"tb\"><occur min=\"50\" initial=\"50\" max=\"-1\"/>"
    "<subform name=\"t\" layout=\"tb\"><occur min=\"50\" initial=\"50\" max=\"-1\"/>"
    "<draw name=\"d\" w=\"100\" h=\"700\"/></subform></subform>";

TEST(XfaRendering, WhichFormsAreLaidOutAndWhy) {
  struct Case {
    const char *name;
    std::string spec;
    bool dynamic;
    std::optional<std::string> error; // render_into's, else it succeeds
  };
  const std::string form = form_text(kField);
  // The flag in the catalog decides when it is there: false beats a true in the form dictionary,
  // which counts when the catalog is silent. A form without fields needs no flag. The last two
  // cases show that being dynamic does not promise a layout, since their faults come to light only
  // in render_into.
  const Case cases[] = {
      {"no interactive form", spec_of(form, ", \"acroform\": false"), false,
       "the document is not an XFA form"},
      {"fields and no NeedsRendering", spec_of(form, ", \"fields\": true"), false,
       "the document is not an XFA form"},
      {"NeedsRendering in the form dictionary only",
       spec_of(form, ", \"fields\": true, \"needs_rendering\": {\"form\": true}"), true,
       std::nullopt},
      {"NeedsRendering false in the catalog",
       spec_of(form, ", \"fields\": true, \"needs_rendering\": {\"catalog\": false, \"form\": "
                     "true}"),
       false, "the document is not an XFA form"},
      {"no fields", spec_of(form), true, std::nullopt},
      {"white space only", spec_of(" \n\t \r\n"), true,
       "the XFA template could not be read: the XFA packets hold no template"},
      {"over the page limit", spec_of(form_text(kTooLong)), true,
       "the form lays out to more than 500 pages"},
  };
  folvex_testing::TempDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The case name becomes the file name, here and for the output, so names must be unique and
    // fit for a path.
    const auto fixture = fx::write(dir, std::string(c.name) + ".pdf", c.spec);
    auto doc = fx::open(fixture.pdf);
    EXPECT_EQ(folvex_xfa::is_dynamic(doc), c.dynamic);
    // Counted before rendering, so that a refused or failed run can be shown to have added no
    // objects.
    const auto objects = doc.object_numbers().size();
    auto report = folvex_xfa::render_into(doc);
    if (c.error) {
      ASSERT_FALSE(report);
      EXPECT_EQ(report.error().message(), *c.error);
      EXPECT_EQ(doc.object_numbers().size(), objects) << "nothing is written";
      continue;
    }
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(report->pages, 1u);
    EXPECT_EQ(report->fields, 1u);
    EXPECT_EQ(report->packet_bytes, form.size() + 1); // each packet ends in a line feed
    // Rendered once: known as such, and refused a second time.
    EXPECT_FALSE(folvex_xfa::is_dynamic(doc));
    auto again = folvex_xfa::render_into(doc);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "the document is not an XFA form");
    const auto pdf = saved(dir, std::string(c.name) + ".out.pdf", doc);
    EXPECT_NE(run_tool({"pdfinfo", pdf.string()}).output.find("Pages:           1"),
              std::string::npos);
    // The check above looked at the document in memory; this one opens the saved file, so the mark
    // of a finished rendering must have been written out too.
    EXPECT_FALSE(folvex_xfa::is_dynamic(fx::open(pdf)));
  }
}

// A form laid out over its data with an override a script stored: rows from the data, the
// hidden field gone, the warnings of the three stages in order, and the record the writer left
// read back.
TEST(XfaRendering, DataOverridesAndWarnings) {
  std::string rows;
  // Sixty records are ten more than the layout takes, so the cut at fifty shows in the field
  // count.
  for (int i = 0; i < 60; ++i)
    rows += fmt::format("<row><item>item {:02}</item></row>", i);
  std::string many_items;
  // One item above the limit of 1000 is enough to bring the reader's warning.
  for (int i = 0; i < 1001; ++i)
    many_items += fmt::format("<text>{}</text>", i);
  // The parts of the form have separate jobs: "gone" holds a text that can be searched for once
  // hidden, "row" repeats with the data, and the image, the barcode and the choice list bring one
  // warning apiece.
  const std::string text =
      form_text("<field name=\"gone\" w=\"100\" h=\"20\"><value><text>gone</text></value>"
                "</field><subform name=\"row\" layout=\"tb\"><occur max=\"-1\"/><field "
                "name=\"item\" w=\"200\" h=\"20\"/></subform><draw name=\"x\" w=\"10\" "
                "h=\"10\"><value><image contentType=\"image/bmp\">Qk0=</image></value></draw>"
                "<field name=\"code\" w=\"100\" h=\"20\"><ui><barcode/></ui></field>"
                "<field name=\"many\" w=\"100\" h=\"20\"><ui><choiceList/></ui><items>" +
                many_items + "</items></field>");
  // The element under xfa:data bears the name of the form's root, the form1 that the override's
  // path starts with too, and its rows carry the names of the subform and field they fill.
  const std::string datasets =
      "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>" +
      rows + "</form1></xfa:data></xfa:datasets>";
  // The closing tag </xdp:xdp> is 10 characters long. It is cut off, the datasets packet is put in
  // and the tag is added again, which relies on form_text ending in exactly that tag.
  const std::string all = text.substr(0, text.size() - 10) + datasets + "</xdp:xdp>";
  folvex_testing::TempDir dir;
  const auto fixture = fx::write(dir, "rows.pdf", spec_of(all));
  auto doc = fx::open(fixture.pdf);
  folvex_xfa::script::Overrides hidden;
  // Overrides are keyed by the node's full path with an index at every step. They are stored in
  // the document before rendering, since render_into is handed nothing but the document.
  hidden.presence["form1[0].gone[0]"] = "hidden";
  ASSERT_TRUE(folvex_xfa::script::set_overrides(doc, hidden));
  auto report = folvex_xfa::render_into(doc);
  ASSERT_TRUE(report) << report.error().message();
  // Records past fifty are not laid out; the barcode is drawn as text, the list is a field.
  EXPECT_EQ(report->fields, 51u);
  // The template reader's, the layout's, the writer's.
  EXPECT_EQ(report->warnings,
            (std::vector<std::string>{
                "the choice list many has more than 1000 items; the rest are left out",
                "barcode fields show their value as text, not as bars",
                "a x image is not a JPEG, PNG or GIF and is left out"}));
  const auto pdf = saved(dir, "rows.out.pdf", doc);
  // Compares with the page count of the report instead of a fixed number, so a change in row
  // spacing does not break the test, while a report that disagrees with the file does.
  EXPECT_NE(run_tool({"pdfinfo", pdf.string()})
                .output.find(fmt::format("Pages:           {}", report->pages)),
            std::string::npos);
  const auto shown = run_tool({"pdftotext", "-layout", pdf.string(), "-"}).output;
  EXPECT_EQ(shown.find("gone"), std::string::npos);
  // The record read back is the report, without the packet bytes.
  const auto earlier = folvex_xfa::pdf::existing_layout(fx::open(pdf));
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->pages, report->pages);
  EXPECT_EQ(earlier->fields, report->fields);
  EXPECT_EQ(earlier->warnings, report->warnings);
  EXPECT_EQ(earlier->packet_bytes, 0u);
}

// Lets a path be written as pairs of name and index. The index counts from zero, so {"a", 0} is
// the first a under its parent.
Path path_of(std::initializer_list<std::pair<const char *, std::uint32_t>> steps) {
  Path out;
  for (const auto &[name, index] : steps)
    out.push_back(Step{name, index});
  return out;
}

TEST(XfaDataOps, QueuedChangesWrittenIntoTheDatasets) {
  const Path p = path_of({{"form1", 0}, {"a", 0}});
  const Path parent = path_of({{"form1", 0}, {"list", 0}});
  struct Case {
    const char *name;
    std::string data; // the data element's content; none: a datasets packet without one
    std::vector<DataOp> ops;
    std::optional<std::string> result; // the data element's content after; none: no object
  };
  // Operations apply in the order queued. In the second case the removal takes away the a in front
  // of b, so the last set has to create it anew and it lands behind b. Asking for three instances
  // keeps the one there, with its text, and adds two empty ones. A count of zero leaves the data
  // alone, and so do removals with an unknown name, an empty path or an index past the end; none
  // of these is an error.
  const Case cases[] = {
      {"the last of three sets",
       "<form1><a>0</a></form1>",
       {{DataOp::SetText{p, "a"}}, {DataOp::SetText{p, "b"}}, {DataOp::SetText{p, "c"}}},
       "<form1><a>c</a></form1>"},
      {"set, remove, set again",
       "<form1><a>0</a><b/></form1>",
       {{DataOp::SetText{p, "y"}}, {DataOp::Remove{p}}, {DataOp::SetText{p, "x"}}},
       "<form1><b/><a>x</a></form1>"},
      {"three instances of one",
       "<form1><list><item>1</item></list></form1>",
       {{DataOp::Instances{parent, "item", 3}}},
       "<form1><list><item>1</item><item></item><item></item></list></form1>"},
      {"no instances", "<form1><list><item>1</item></list></form1>",
       {{DataOp::Instances{parent, "item", 0}}}, std::nullopt},
      {"removals of missing nodes", "<form1><a>0</a></form1>",
       {{DataOp::Remove{path_of({{"form1", 0}, {"b", 0}})}}, {DataOp::Remove{{}}},
        {DataOp::Remove{path_of({{"form1", 0}, {"a", 4}})}}},
       std::nullopt},
  };
  folvex_testing::TempDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string packet =
        "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data>" +
        c.data + "</xfa:data></xfa:datasets>";
    // Here the packets are stored by name, so the datasets stand apart from the template and can
    // be replaced alone.
    const std::string spec = fmt::format(
        "{{\"packets\": [{{\"name\": \"template\", \"text\": {}}}, {{\"name\": \"datasets\", "
        "\"text\": {}}}]}}",
        fx::quoted(form_text(kField)), fx::quoted(packet));
    const auto fixture = fx::write(dir, std::string(c.name) + ".pdf", spec);
    auto doc = fx::open(fixture.pdf);
    const auto objects = doc.object_numbers().size();
    auto wrote = folvex_xfa::data::write_data_ops(doc, c.ops, std::nullopt);
    ASSERT_TRUE(wrote) << wrote.error().message();
    // Success with nothing written is a result of its own: no error, no object number and no new
    // object in the document.
    if (!c.result) {
      EXPECT_FALSE(wrote->written);
      EXPECT_EQ(doc.object_numbers().size(), objects);
      continue;
    }
    ASSERT_TRUE(wrote->written);
    const auto pdf = saved(dir, std::string(c.name) + ".out.pdf", doc);
    // The number handed back is that of the stream holding the new datasets, which is read from
    // the saved file and not from memory.
    const std::string text = fx::qpdf_stream(pdf, static_cast<int>(wrote->written->num));
    const auto xml = dir / (std::string(c.name) + ".xml");
    folvex_testing::write_file(xml, text);
    EXPECT_EQ(run_tool({"xmllint", "--noout", "--nonet", xml.string()}).exit_code, 0) << text;
    // Searching with the xfa:data tags around the expected content makes it the whole content, so
    // leftovers before or after it would fail the test.
    EXPECT_NE(text.find("<xfa:data>" + *c.result + "</xfa:data>"), std::string::npos) << text;
  }
}

TEST(XfaDataOps, InstanceCountsStopAtTenThousand) {
  const std::string packet =
      "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1/>"
      "</xfa:data></xfa:datasets>";
  folvex_testing::TempDir dir;
  const auto fixture = fx::write(
      dir, "many.pdf",
      fmt::format("{{\"packets\": [{{\"name\": \"datasets\", \"text\": {}}}]}}",
                  fx::quoted(packet)));
  auto doc = fx::open(fixture.pdf);
  // Four billion still fits in 32 unsigned bits, whose largest value is 4294967295, so the count
  // arrives unwrapped and has to be cut down by the writer. Without a limit this call would try to
  // create that many elements.
  auto wrote = folvex_xfa::data::write_data_ops(
      doc, {{DataOp::Instances{path_of({{"form1", 0}}), "i", 4000000000u}}}, std::nullopt);
  ASSERT_TRUE(wrote) << wrote.error().message();
  ASSERT_TRUE(wrote->written);
  const auto pdf = saved(dir, "many.out.pdf", doc);
  const std::string text = fx::qpdf_stream(pdf, static_cast<int>(wrote->written->num));
  std::size_t count = 0;
  // Counts start tags; "</i>" does not match "<i>". The data began with an empty form1, so the
  // elements found were all made by the operation.
  for (auto at = text.find("<i>"); at != std::string::npos; at = text.find("<i>", at + 1))
    ++count;
  EXPECT_EQ(count, folvex_xfa::data::max_instance_wants);
}

TEST(XfaRerender, ReplacesGeneratedFieldsAndKeepsTheRest) {
  const std::string text = form_text(kField + "<field name=\"b\" w=\"200\" h=\"20\"/>");
  // A hand-made field before the form's.
  const std::string spec = spec_of(
      text, ", \"field_objects\": [\"<< /FT /Tx /T (hand) >>\"], \"needs_rendering\": "
            "{\"catalog\": true}");
  folvex_testing::TempDir dir;
  const auto fixture = fx::write(dir, "again.pdf", spec);
  auto doc = fx::open(fixture.pdf);
  ASSERT_TRUE(folvex_xfa::render_into(doc));
  // The parsed template is taken from the rendered document once and handed to rerender below,
  // which lays out the form it is given.
  auto form = folvex_xfa::script::template_of(doc);
  ASSERT_TRUE(form);
  // Lists the /T of the top-level fields in array order. An entry held directly in the array, not
  // by reference, gets the prefix "direct ", and one without a string for /T shows as "?", so
  // comparing two lists also compares how the entries are held.
  const auto fields_of = [](const folvex_cos::document::Document &d) {
    std::vector<std::string> out;
    const auto acro = folvex_xfa::script::acroform(d);
    const auto list = d.resolve(*acro->dict.get("Fields"));
    for (const auto &f : *list->as_array()) {
      const auto field = d.resolve(f);
      const auto *t = field->as_dict()->get("T");
      out.push_back(fmt::format("{}{}", f.as_ref() ? "" : "direct ",
                                t && t->as_string() ? t->as_string()->to_text() : "?"));
    }
    return out;
  };
  const auto before = fields_of(doc);
  // The hand-made field and the two generated ones. Its place at the front is checked because the
  // second layout must not move it.
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0], "hand");

  // Laid out again from a template whose second field scripts hid.
  folvex_xfa::script::Overrides hidden;
  hidden.presence["form1[0].b[0]"] = "hidden";
  ASSERT_TRUE(folvex_xfa::script::set_overrides(doc, hidden));
  auto report = folvex_xfa::script::rerender(doc, *form);
  ASSERT_TRUE(report) << report.error().message();
  // The report counts the fields it generated, so it says 1 while the form's list holds 2 with the
  // hand-made one.
  EXPECT_EQ(report->fields, 1u);
  const auto after = fields_of(doc);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], "hand");
  // Compared with the name from the first layout: a field that stays visible must keep its name
  // when it is generated again.
  EXPECT_EQ(after[1], before[1]);
  // Still one page after two layouts, so the second took the place of the first page and did not
  // add another.
  const auto pdf = saved(dir, "again.out.pdf", doc);
  EXPECT_NE(run_tool({"pdfinfo", pdf.string()}).output.find("Pages:           1"),
            std::string::npos);

  // A layout that fails leaves the document exactly as it was.
  auto too_long = folvex_xfa::parse::parse(form_text(kTooLong));
  ASSERT_TRUE(too_long);
  // Taken after the successful second layout, so the failing one is measured against the state it
  // started from. Equal counts and an equal field list show that the old layout was not taken down
  // before the new one was known to fit.
  const auto objects = doc.object_numbers().size();
  auto failed = folvex_xfa::script::rerender(doc, too_long->form);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "the form lays out to more than 500 pages");
  EXPECT_EQ(fields_of(doc), after);
  EXPECT_EQ(doc.object_numbers().size(), objects);
}

} // namespace xfa_render_tests

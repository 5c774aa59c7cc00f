// A dynamic XFA form opened by the session: laid out from its template and data into pages with
// fillable widgets whose appearances the engine drew, read back by qpdf, poppler and MuPDF, and
// opened again after saving without a second layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>

#include <fmt/format.h>

#include "folvex/cos/base64.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"
#include "session_test_support.h"

namespace xfa_open_tests {

using folvex_engine::Session;
using folvex_engine_tests::buffer_of;
using folvex_testing::run_tool;

constexpr int kRows = 60;
constexpr int kShownRows = 50; // a subform repeats for at most fifty records

std::string quoted_json(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      out += fmt::format("\\u{:04x}", c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

// The form: a logo and a "Page n of m" footer on every page, a check box, a radio group, a date,
// a bordered box and a row subform repeated for every data record.
std::string form_text(std::string_view logo_png) {
  std::string rows;
  for (int i = 0; i < kRows; ++i)
    rows += fmt::format("<row><item>item {:02}</item><qty>{}</qty></row>", i, 100 + i);
  return fmt::format(
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
      "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\"><pageSet><pageArea "
      "name=\"P\"><medium short=\"612\" long=\"792\"/><contentArea x=\"36\" y=\"36\" w=\"540\" "
      "h=\"680\"/><draw name=\"logo\" x=\"500\" y=\"730\" w=\"40\" h=\"20\"><value><image "
      "contentType=\"image/png\">{}</image></value></draw>"
      "<draw name=\"foot\" x=\"36\" y=\"760\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\"/>"
      "<value><exData contentType=\"text/html\"><body xmlns=\"http://www.w3.org/1999/xhtml\" "
      "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><p>Page <span xfa:embed=\"#pn\"/> "
      "of <span xfa:embed=\"#pc\"/></p></body></exData></value></draw></pageArea></pageSet>"
      "<field name=\"pn\" id=\"pn\" presence=\"hidden\"><event activity=\"ready\"><script>"
      "this.rawValue = xfa.layout.page(this)</script></event></field>"
      "<field name=\"pc\" id=\"pc\" presence=\"hidden\"><event activity=\"ready\"><script>"
      "this.rawValue = xfa.layout.pageCount()</script></event></field>"
      "<draw name=\"box\" w=\"200\" h=\"40\"><border><edge thickness=\"2pt\"><color "
      "value=\"0,0,0\"/></edge><fill><color value=\"255,255,0\"/></fill></border></draw>"
      "<field name=\"customer\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\" size=\"10pt\"/>"
      "<ui><textEdit/></ui></field>"
      "<field name=\"agree\" w=\"100\" h=\"14\"><ui><checkButton/></ui><items><text>Y</text>"
      "<text>N</text></items></field>"
      "<exclGroup name=\"size\" layout=\"tb\"><field name=\"s1\" w=\"100\" h=\"14\"><ui>"
      "<checkButton/></ui></field><field name=\"s2\" w=\"100\" h=\"14\"><ui><checkButton/></ui>"
      "</field></exclGroup>"
      "<field name=\"when\" w=\"150\" h=\"20\"><font typeface=\"Helvetica\" size=\"10pt\"/><ui>"
      "<dateTimeEdit/><picture>date{{MM/DD/YYYY}}</picture></ui></field>"
      "<subform name=\"row\" layout=\"tb\"><occur max=\"-1\"/>"
      "<field name=\"item\" w=\"200\" h=\"20\"><font typeface=\"Helvetica\" size=\"10pt\"/>"
      "</field><field name=\"qty\" w=\"100\" h=\"20\"><font typeface=\"Helvetica\" "
      "size=\"10pt\"/></field></subform></subform></template>"
      "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
      "<customer>Ada Lovelace</customer><agree>Y</agree><size>2</size><when>2024-03-05</when>"
      "{}</form1></xfa:data></xfa:datasets></xdp:xdp>",
      logo_png, rows);
}

std::filesystem::path fixture(const folvex_testing::TempDir &dir) {
  const auto png = dir / "logo.png";
  const auto made = run_tool({"convert", "-size", "40x20", "xc:rgb(0,160,0)", "-define",
                              "png:color-type=2", png.string()},
                             true);
  EXPECT_EQ(made.exit_code, 0) << made.output;
  const std::string text = form_text(folvex_cos::base64::encode(folvex_testing::read_file(png)));
  const auto spec = dir / "form.json";
  folvex_testing::write_file(
      spec, fmt::format("{{\"xfa\": \"stream\", \"packets\": [{{\"name\": null, \"text\": {}}}], "
                        "\"needs_rendering\": {{\"catalog\": true}}}}",
                        quoted_json(text)));
  const auto pdf = dir / "form.pdf";
  const auto run =
      run_tool({"/usr/bin/python3", FOLVEX_XFA_WRITER, spec.string(), pdf.string()}, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return pdf;
}

std::string text_of(const std::filesystem::path &path) {
  const auto bytes = folvex_testing::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

void write_bytes(const std::filesystem::path &path, const folvex_cos::bytes::Buffer &bytes) {
  folvex_testing::write_file(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST(XfaOpen, ADynamicFormOpensLaidOutAndReopensAsSaved) {
  for (const char *tool : {"qpdf", "pdfinfo", "pdftotext", "mutool", "convert"})
    ASSERT_TRUE(folvex_testing::require_tool(tool)) << tool;
  folvex_testing::TempDir dir;
  const auto pdf = fixture(dir);
  Session session;
  const auto id = session.open("form.pdf", std::nullopt, buffer_of(text_of(pdf)), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  session.settle(*id);
  const auto *record = session.find(*id);
  ASSERT_TRUE(record);
  for (const auto &note : record->info.notes)
    ADD_FAILURE() << note;
  ASSERT_TRUE(record->xfa_report.has_value());
  const auto report = *record->xfa_report;
  EXPECT_GE(report.pages, 2u);
  // customer, agree, the radio group, when, and item and qty of every row laid out.
  EXPECT_EQ(report.fields, 4u + 2 * kShownRows);
  EXPECT_GT(report.packet_bytes, 0u);
  EXPECT_EQ(record->info.pages.size(), report.pages);

  const auto laid = dir / "laid.pdf";
  write_bytes(laid, *record->bytes);
  EXPECT_EQ(run_tool({"qpdf", "--check", laid.string()}).exit_code, 0);
  EXPECT_NE(run_tool({"pdfinfo", laid.string()})
                .output.find(fmt::format("Pages:           {}\n", report.pages)),
            std::string::npos);
  // Each page's footer counts itself among all of them.
  const std::string shown = run_tool({"pdftotext", "-layout", laid.string(), "-"}).output;
  for (std::uint64_t p = 1; p <= report.pages; ++p)
    EXPECT_NE(shown.find(fmt::format("Page {} of {}", p, report.pages)), std::string::npos) << p;
  // The widgets' values as MuPDF draws the appearances the engine made: every row in order.
  std::string drawn;
  for (std::uint64_t p = 1; p <= report.pages; ++p)
    drawn += run_tool({"mutool", "draw", "-F", "txt", "-o", "-", laid.string(),
                       std::to_string(p)})
                 .output;
  std::size_t at = 0;
  for (int i = 0; i < kShownRows; ++i) {
    for (const auto &value : {fmt::format("item {:02}", i), fmt::format("{}", 100 + i)}) {
      const auto found = drawn.find(value, at);
      ASSERT_NE(found, std::string::npos) << value;
      at = found + value.size();
    }
  }
  EXPECT_EQ(drawn.find(fmt::format("item {:02}", kShownRows)), std::string::npos);
  EXPECT_NE(drawn.find("Ada Lovelace"), std::string::npos);
  EXPECT_NE(drawn.find("03/05/2024"), std::string::npos) << "the date in its picture";

  // The logo and the box's yellow fill where the template put them (72 dpi: one point a pixel).
  const auto ppm = dir / "page1.ppm";
  ASSERT_EQ(run_tool({"mutool", "draw", "-r", "72", "-o", ppm.string(), laid.string(), "1"},
                     true)
                .exit_code,
            0);
  const auto image = folvex_testing::read_file(ppm);
  const std::string head(image.begin(), image.begin() + 15);
  ASSERT_EQ(head.substr(0, 11), "P6\n612 792\n");
  const auto pixel = [&](int x, int y) {
    const std::size_t o = 15 + (static_cast<std::size_t>(y) * 612 + x) * 3;
    return std::array<int, 3>{image[o], image[o + 1], image[o + 2]};
  };
  EXPECT_EQ(pixel(520, 740), (std::array<int, 3>{0, 160, 0})) << "the logo";
  const auto fill = pixel(136, 56);
  EXPECT_GT(fill[0], 200);
  EXPECT_GT(fill[1], 200);
  EXPECT_LT(fill[2], 60) << "the box";

  // Saved and opened again: the earlier layout's record, no second layout.
  const auto saved = session.save_bytes(*id);
  ASSERT_TRUE(saved);
  const auto saved_pdf = dir / "saved.pdf";
  write_bytes(saved_pdf, **saved);
  Session again;
  const auto id2 = again.open("saved.pdf", std::nullopt, *saved, std::nullopt);
  ASSERT_TRUE(id2);
  again.settle(*id2);
  const auto *reopened = again.find(*id2);
  ASSERT_TRUE(reopened && reopened->xfa_report);
  EXPECT_EQ(reopened->xfa_report->pages, report.pages);
  EXPECT_EQ(reopened->xfa_report->fields, report.fields);
  EXPECT_EQ(reopened->xfa_report->notes, report.notes);
  EXPECT_EQ(reopened->xfa_report->packet_bytes, 0u);
  const auto kept = dir / "kept.pdf";
  write_bytes(kept, *reopened->bytes);
  EXPECT_EQ(run_tool({"cmp", kept.string(), saved_pdf.string()}).exit_code, 0);
}

} // namespace xfa_open_tests

namespace xfa_open_tests {

// A dynamic form whose template the XML reader cannot read (an unclosed subform); empty when the
// writer failed.
std::filesystem::path broken_form(const folvex_testing::TempDir &dir) {
  const auto spec = dir / "broken.json";
  folvex_testing::write_file(
      spec, "{\"xfa\": \"stream\", \"packets\": [{\"name\": null, \"text\": \"<xdp:xdp "
            "xmlns:xdp='http://ns.adobe.com/xdp/'><template><subform name='form1'>"
            "</template></xdp:xdp>\"}], \"needs_rendering\": {\"catalog\": true}}");
  const auto pdf = dir / "broken.pdf";
  const bool written =
      run_tool({"/usr/bin/python3", FOLVEX_XFA_WRITER, spec.string(), pdf.string()}, true)
          .exit_code == 0;
  EXPECT_TRUE(written);
  return written ? pdf : std::filesystem::path();
}

// A template the XML reader cannot read: the placeholder stays, and the note says why.
TEST(XfaOpen, ABrokenTemplateKeepsThePlaceholderAndSaysWhy) {
  folvex_testing::TempDir dir;
  const auto pdf = broken_form(dir);
  ASSERT_FALSE(pdf.empty());
  Session session;
  const auto id = session.open("broken.pdf", std::nullopt, buffer_of(text_of(pdf)), std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  session.settle(*id);
  const auto *record = session.find(*id);
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->xfa_report.has_value());
  EXPECT_EQ(record->info.xfa, true);
  const std::string prefix = "This dynamic XFA form could not be laid out: the XFA template could "
                             "not be read: template XML: ";
  EXPECT_EQ(std::count_if(record->info.notes.begin(), record->info.notes.end(),
                          [&](const std::string &n) { return n.starts_with(prefix); }),
            1)
      << ::testing::PrintToString(record->info.notes);
  EXPECT_EQ(record->bytes->size(), folvex_testing::read_file(pdf).size()) << "nothing was written";
}

} // namespace xfa_open_tests

namespace xfa_open_tests {

// The layout of an opening at its first page is held at its start until the test lets it go.
std::mutex layout_lock;
std::condition_variable layout_moved;
bool layout_entered = false;
bool layout_released = false;

void hold_the_layout(folvex_engine::OpenStep step) {
  if (step != folvex_engine::OpenStep::XfaLayout)
    return;
  std::unique_lock guard(layout_lock);
  layout_entered = true;
  layout_moved.notify_all();
  layout_moved.wait(guard, [] { return layout_released; });
}

// A file's text with every date string "(D:...)" emptied.
std::string undated(const folvex_cos::bytes::Buffer &bytes) {
  static const std::regex date(R"(\(D:[0-9]{4,14}[^)]*\))");
  return std::regex_replace(std::string(bytes.begin(), bytes.end()), date, "(D:)");
}

// Opened at its first page, the form is laid out as the opening's pending work on a thread of its
// own while the record shows the placeholder; a change waits for it, and what it makes is what
// a whole opening makes.
TEST(XfaOpen, AtTheFirstPageTheLayoutIsPendingWorkThatAChangeWaitsFor) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto pdf = fixture(dir);
  const auto bytes = buffer_of(text_of(pdf));
  Session whole;
  const auto whole_id = whole.open("form.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(whole_id) << whole_id.error().message();
  const auto *expected = whole.find(*whole_id);
  ASSERT_TRUE(expected && expected->xfa_report) << "the whole opening lays the form out";
  EXPECT_FALSE(expected->pending_summary) << "a whole opening leaves nothing pending";

  {
    std::lock_guard guard(layout_lock);
    layout_entered = false;
    layout_released = false;
  }
  folvex_engine::set_open_hook_for_testing(hold_the_layout);
  Session staged;
  const auto id = staged.open_first_page("form.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  {
    std::unique_lock guard(layout_lock);
    layout_moved.wait(guard, [] { return layout_entered; });
  }
  const auto names = folvex_testing::thread_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "folvex-xfa-open"), names.end())
      << ::testing::PrintToString(names);
  const auto *record = staged.find(*id);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->pending_summary);
  EXPECT_FALSE(record->xfa_report) << "the placeholder is shown meanwhile";
  EXPECT_EQ(record->bytes, bytes);
  EXPECT_FALSE(staged.take_summaries()) << "nothing may arrive while the layout is held";
  {
    std::lock_guard guard(layout_lock);
    layout_released = true;
  }
  layout_moved.notify_all();

  // Saving is a change of the session: it takes the laid-out form in first.
  const auto saved = staged.save_bytes(*id);
  folvex_engine::set_open_hook_for_testing(nullptr);
  ASSERT_TRUE(saved) << saved.error().message();
  EXPECT_FALSE(record->pending_summary);
  ASSERT_TRUE(record->xfa_report);
  EXPECT_EQ(record->xfa_report->pages, expected->xfa_report->pages);
  EXPECT_EQ(record->xfa_report->fields, expected->xfa_report->fields);
  EXPECT_EQ(record->info.pages.size(), expected->info.pages.size());
  EXPECT_EQ(record->fields->size(), expected->fields->size());
  EXPECT_EQ(record->info.notes, expected->info.notes);

  const auto staged_pdf = dir / "staged.pdf";
  write_bytes(staged_pdf, *record->bytes);
  EXPECT_EQ(run_tool({"qpdf", "--check", staged_pdf.string()}).exit_code, 0);
  // The two openings write the same bytes but for the instant each was written at.
  EXPECT_TRUE(undated(*record->bytes) == undated(*expected->bytes))
      << "the layout on its thread writes what the whole opening writes";
  const auto whole_saved = whole.save_bytes(*whole_id);
  ASSERT_TRUE(whole_saved);
  EXPECT_TRUE(undated(**saved) == undated(**whole_saved));
}

// A template that cannot be read, laid out on the thread: the placeholder stays and the reason
// arrives with the rest, as a whole opening gives it.
TEST(XfaOpen, AtTheFirstPageABrokenTemplateArrivesWithItsReason) {
  folvex_testing::TempDir dir;
  const auto pdf = broken_form(dir);
  ASSERT_FALSE(pdf.empty());
  const auto bytes = buffer_of(text_of(pdf));
  Session whole;
  const auto whole_id = whole.open("broken.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(whole_id);
  Session staged;
  const auto id = staged.open_first_page("broken.pdf", std::nullopt, bytes, std::nullopt);
  ASSERT_TRUE(id) << id.error().message();
  staged.settle(*id);
  const auto *record = staged.find(*id);
  const auto *expected = whole.find(*whole_id);
  ASSERT_TRUE(record && expected);
  EXPECT_FALSE(record->xfa_report);
  EXPECT_EQ(record->bytes, bytes) << "nothing was written";
  EXPECT_EQ(record->info.notes, expected->info.notes);
  EXPECT_EQ(record->warnings, expected->warnings);
}

} // namespace xfa_open_tests

namespace xfa_open_tests {

void crash_the_layout(folvex_engine::OpenStep step) {
  if (step == folvex_engine::OpenStep::XfaLayout)
    throw std::runtime_error("index 9 out of range");
}

// A crash of the layout on its thread leaves the placeholder as it opened, its fields listed, and
// says why.
TEST(XfaOpen, ACrashOfThePendingLayoutKeepsThePlaceholder) {
  folvex_testing::TempDir dir;
  const auto pdf = fixture(dir);
  const auto bytes = buffer_of(text_of(pdf));
  folvex_engine::set_open_hook_for_testing(crash_the_layout);
  Session staged;
  const auto id = staged.open_first_page("form.pdf", std::nullopt, bytes, std::nullopt);
  if (id)
    staged.settle(*id);
  folvex_engine::set_open_hook_for_testing(nullptr);
  ASSERT_TRUE(id) << id.error().message();
  const auto *record = staged.find(*id);
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->pending_summary);
  EXPECT_FALSE(record->xfa_report);
  EXPECT_EQ(record->bytes, bytes);
  ASSERT_TRUE(record->editor);
  EXPECT_EQ(record->info.pages.size(), 1u) << "the placeholder page";
  const std::string note = "This dynamic XFA form could not be laid out: laying it out failed "
                           "unexpectedly (index 9 out of range)";
  EXPECT_NE(std::find(record->info.notes.begin(), record->info.notes.end(), note),
            record->info.notes.end())
      << ::testing::PrintToString(record->info.notes);
  EXPECT_NE(std::find(record->warnings.begin(), record->warnings.end(), note),
            record->warnings.end());
  // Still a document to work on: saving writes the placeholder as it was read.
  const auto saved = staged.save_bytes(*id);
  ASSERT_TRUE(saved) << saved.error().message();
  const auto out = dir / "placeholder.pdf";
  write_bytes(out, **saved);
  EXPECT_EQ(run_tool({"qpdf", "--check", out.string()}).exit_code, 0);
}

} // namespace xfa_open_tests

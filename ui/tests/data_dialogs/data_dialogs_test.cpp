// The form-data and office export dialogs: the format chosen from the file name, the base name,
// the dialogs each command poses, reading chosen files within bounds, and the refusals of this
// version's engine reaching the user unchanged, and the values an import left out named.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>

#include "folvex/ui/base/log.h"
#include "folvex/ui/data_dialogs/data_dialogs.h"
#include "../support/app_test_support.h"
#include "../support/picker_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_ui::FolvexApp;
namespace files = folvex_ui::files;
using FK = folvex_xfdf::Format::Kind;
using DK = folvex_platform::file_dialog::Kind;
using folvex_platform::file_dialog::Filter;

// The extension is compared without regard to case, and anything unknown or missing falls back to
// XFDF. Just the last path component counts, so the directory "x.csv" decides nothing, and a name
// that is nothing but ".csv" has no extension.
TEST(DataDialogs, TheDataFormatFollowsTheChosenExtension) {
  const std::pair<const char*, FK> cases[] = {
      {"values.csv", FK::Csv},       {"values", FK::Xfdf},        {"values.TSV", FK::Text},
      {"/tmp/out/values.xfdf", FK::Xfdf}, {"a.FDF", FK::Fdf},     {"a.xml", FK::Xml},
      {"a.txt", FK::Text},            {"a.Tab", FK::Text},          {"a.pdf", FK::Xfdf},
      {"/tmp/x.csv/values", FK::Xfdf}, {"values.", FK::Xfdf},     {".csv", FK::Xfdf},
  };
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files::data_format_for(name).kind, kind);
  }
  // The lookup itself answers with nothing for an unknown extension; the fallback to XFDF belongs
  // to data_format_for.
  EXPECT_FALSE(folvex_xfdf::Format::from_extension("docx"));
  EXPECT_EQ(folvex_xfdf::Format::from_extension("XFDF")->kind, FK::Xfdf);
}

// The results match lower-case endings being removed first and upper-case ones after them, with no
// second round: "a.PDF.pdf" loses both, while "a.pdf.PDF" loses just the last and becomes "a.pdf".
// Mixed case such as ".Pdf" is left alone, and ".pdf" leaves an empty name.
TEST(DataDialogs, TheExportBaseNameDropsTrailingPdfExtensionsOfEitherCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"Minutes.pdf", "Minutes"}, {"a.pdf.pdf", "a"},   {"a.PDF.pdf", "a"},
      {"a.pdf.PDF", "a.pdf"},     {"a.Pdf", "a.Pdf"},   {"notes", "notes"},
      {".pdf", ""},
  };
  for (const auto& [name, base] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(files::export_base_name(name), base);
  }
}

TEST(DataDialogs, SaveDialogsOfferTheBaseNameWithTheirFilters) {
  const auto form = files::data_export_request(false, "Minutes.pdf");
  EXPECT_EQ(form.kind, DK::SaveFile);
  EXPECT_EQ(form.title, "Export form data");
  // The document's own extension gives way to that of the first filter, so the suggested name and
  // the preselected format agree.
  EXPECT_EQ(form.default_name, "Minutes.xfdf");
  EXPECT_EQ(form.filters, (std::vector<Filter>{{"XFDF", {"xfdf"}},
                                               {"FDF", {"fdf"}},
                                               {"XML", {"xml"}},
                                               {"CSV", {"csv"}},
                                               {"Text", {"txt"}}}));
  const auto comments = files::data_export_request(true, "Minutes.pdf");
  EXPECT_EQ(comments.title, "Export comments");
  EXPECT_EQ(comments.default_name, "Minutes.xfdf");
  // Comments are offered two of the five formats that form data gets.
  EXPECT_EQ(comments.filters, (std::vector<Filter>{{"XFDF", {"xfdf"}}, {"FDF", {"fdf"}}}));
  using OF = folvex_engine::OfficeFormat;
  const std::tuple<OF, const char*, const char*, const char*> office[] = {
      {OF::Docx, "DOCX", "docx", "Minutes.docx"},
      {OF::Html, "HTML", "html", "Minutes.html"},
      {OF::Rtf, "RTF", "rtf", "Minutes.rtf"},
  };
  for (const auto& [format, filter, extension, name] : office) {
    SCOPED_TRACE(name);
    const auto r = files::office_export_request(format, "Minutes.pdf");
    EXPECT_EQ(r.kind, DK::SaveFile);
    EXPECT_EQ(r.title, "Export");
    EXPECT_EQ(r.default_name, name);
    EXPECT_EQ(r.filters, (std::vector<Filter>{{filter, {extension}}}));
  }
  // A name from document content stays one plain file name.
  EXPECT_EQ(files::data_export_request(true, "../../.config/x.pdf").default_name, "x.xfdf");
}

// The whole file as text.
std::string data_dialogs_read(const std::filesystem::path& path) {
  const auto bytes = folvex_testing::read_file(path);
  return {bytes.begin(), bytes.end()};
}

// An app with one open document whose dialogs the test answers itself. Members are initialised in
// the order declared: hand_dialogs needs the app, and the directory comes first so that it is
// removed last, after the app using its files is gone.
struct Minutes {
  folvex_testing::TempDir dir;
  FolvexApp app = FolvexApp::make();
  std::shared_ptr<HandDialogs> dialogs = hand_dialogs(app);
  Minutes() {
    app.open_path(copy_of_minimal(dir, "Minutes.pdf"));
    EXPECT_TRUE(app.active()) << toast_text(app);
  }
  // Waits for the nth dialog, counted from one over the whole life of the fixture and not since
  // the last answer. If it never comes, the failure is recorded and an empty dialog returned,
  // which keeps the index within the list.
  folvex_platform::file_dialog::Dialog asked(std::size_t n = 1) {
    EXPECT_TRUE(dialogs->wait_asked(n));
    const auto all = dialogs->asked();
    return all.size() >= n ? all[n - 1] : folvex_platform::file_dialog::Dialog{};
  }
};

TEST(DataDialogs, TheCommandsPoseTheirDialogs) {
  struct Case {
    const char* what;
    std::function<void(FolvexApp&)> open;
    DK kind;
    const char* title;
    std::vector<Filter> filters;
    // Empty for the dialogs that open files, which suggest no name; the save dialogs take theirs
    // from the open document.
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {"merge", [](FolvexApp& app) { app.merge_data_dialog(); }, DK::OpenFiles, "Select data files to merge",
       {{"Form data and PDF forms", {"fdf", "xfdf", "pdf"}}}, std::nullopt},
      {"export form data", [](FolvexApp& app) { app.export_data_dialog(false, true); }, DK::SaveFile, "Export form data",
       files::data_export_request(false, "x").filters, "Minutes.xfdf"},
      {"export comments", [](FolvexApp& app) { app.export_data_dialog(true, false); }, DK::SaveFile, "Export comments",
       {{"XFDF", {"xfdf"}}, {"FDF", {"fdf"}}}, "Minutes.xfdf"},
      {"import", [](FolvexApp& app) { app.import_data_dialog(); }, DK::OpenFile, "Import data",
       {{"Comment and form data", {"xfdf", "fdf", "xml", "csv", "txt"}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new app for each case, so its dialog is always the first one asked for.
    Minutes t;
    ASSERT_TRUE(t.app.active());
    c.open(t.app);
    const auto asked = t.asked();
    EXPECT_EQ(asked.kind, c.kind);
    EXPECT_EQ(asked.title, c.title);
    EXPECT_EQ(asked.filters, c.filters);
    EXPECT_EQ(asked.default_name, c.name);
    // The dialog is answered and its result handled before the fixture goes away, so no request is
    // left pending.
    t.dialogs->cancel();
    ASSERT_TRUE(settle(t.app));
  }
}

TEST(DataDialogs, ExportsWriteTheFormatTheNameChooses) {
  Minutes t;
  ASSERT_TRUE(t.app.active());
  t.app.export_data_dialog(false, true);
  // Called for its wait alone: the dialog must have been posed before an answer can be given.
  t.asked(1);
  // The dialog suggested an .xfdf name; answering with .csv shows that the extension finally
  // chosen decides what is written.
  t.dialogs->answer_paths({t.dir / "values.csv"});
  ASSERT_TRUE(settle(t.app));
  EXPECT_EQ(toast_text(t.app), "Exported to " + (t.dir / "values.csv").string());
  // A document without fields gives a table of two empty lines.
  EXPECT_EQ(data_dialogs_read(t.dir / "values.csv"), "\n\n");

  t.app.export_data_dialog(true, false);
  t.asked(2);
  t.dialogs->answer_paths({t.dir / "notes.xfdf"});
  ASSERT_TRUE(settle(t.app));
  EXPECT_EQ(toast_text(t.app), "Exported to " + (t.dir / "notes.xfdf").string());
  // With no comments the list is empty but still present, and the file names the document it came
  // from.
  EXPECT_NE(data_dialogs_read(t.dir / "notes.xfdf").find("<annots>\n</annots>\n<f href=\"Minutes.pdf\"/>"),
            std::string::npos);

  // The office file is made before its dialog, then written where the dialog says.
  std::size_t asked = 2;
  // Each format is recognised by its opening bytes: a DOCX file is a ZIP archive, which begins
  // with PK and the bytes 3 and 4, and the other two begin with their own text markers.
  for (const auto& [id, name, start] :
       {std::tuple{"export.docx", "Minutes.docx", "PK\x03\x04"},
        std::tuple{"export.html", "Minutes.html", "<!DOCTYPE html>\n"},
        std::tuple{"export.rtf", "Minutes.rtf", "{\\rtf1\\ansi"}}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(t.app.execute(id));
    // Two dialogs have already been asked for, so the three exports wait for the third, fourth and
    // fifth.
    t.asked(++asked);
    t.dialogs->answer_paths({t.dir / name});
    ASSERT_TRUE(settle(t.app));
    EXPECT_EQ(toast_text(t.app), "Exported to " + (t.dir / name).string());
    EXPECT_TRUE(data_dialogs_read(t.dir / name).starts_with(start));
  }
  EXPECT_FALSE(t.app.pickers.busy());
}

TEST(DataDialogs, MergingStopsAtTheFirstUnreadableFileAndOtherwiseSavesTheTable) {
  Minutes t;
  const auto a = t.dir / "a.xfdf", c = t.dir / "c.xfdf";
  folvex_testing::write_file(
      a, std::string_view("<xfdf><fields><field name='x'><value>1</value></field></fields></xfdf>"));
  folvex_testing::write_file(c, std::string_view("<notes/>"));
  // A FIFO would block a plain read for ever; it is refused at once.
  const auto fifo = t.dir / "b.fdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  t.app.merge_data_dialog();
  t.asked(1);
  // The FIFO stands between two ordinary files. The notice names it and not c.xfdf, whose content
  // would be refused too, so work stops at the first file that cannot be read.
  t.dialogs->answer_paths({a, fifo, c});
  ASSERT_TRUE(settle(t.app));
  EXPECT_EQ(toast_text(t.app), "Couldn't read b.fdf: not a regular file");
  EXPECT_EQ(t.dialogs->asked().size(), 1u) << "no save dialog follows";

  t.app.merge_data_dialog();
  t.asked(2);
  // Both files can now be read, so the refusal comes from the content: c.xfdf is well-formed XML
  // but not form data. The dialog count stays at two, so again no table is offered for saving.
  t.dialogs->answer_paths({a, c});
  ASSERT_TRUE(settle(t.app));
  EXPECT_EQ(toast_text(t.app), "c.xfdf: this file isn't XFDF, FDF, XML or text form data");
  EXPECT_EQ(t.dialogs->asked().size(), 2u);

  t.app.merge_data_dialog();
  t.asked(3);
  t.dialogs->answer_paths({a});
  // The answer's continuation merges and asks where to save the table.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The save dialog is posed by a continuation that needs run_finished to be called, so the loop
  // keeps calling it while it waits. The time limit turns a dialog that never comes into a failure
  // of asked(4) instead of an endless loop.
  while (t.dialogs->asked().size() < 4 && std::chrono::steady_clock::now() < until) {
    folvex_ui::pickers::run_finished(t.app);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  t.asked(4);
  t.dialogs->answer_paths({t.dir / "report.csv"});
  ASSERT_TRUE(settle(t.app));
  EXPECT_EQ(toast_text(t.app), "Merged 1 file into " + (t.dir / "report.csv").string());
  // One column named after the field, then one row for the single merged file.
  EXPECT_EQ(data_dialogs_read(t.dir / "report.csv"), "x\n1\n");
}

TEST(DataDialogs, ImportingReadsTheChosenFileAndAppliesOneEdit) {
  Minutes t;
  ASSERT_TRUE(t.app.active());
  const auto fifo = t.dir / "pipe.xfdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  t.app.import_data_dialog();
  t.asked(1);
  t.dialogs->answer_paths({fifo});
  ASSERT_TRUE(settle(t.app));
  // Importing reports the full path, where merging gives the file name alone.
  EXPECT_EQ(toast_text(t.app), "Couldn't read " + fifo.string() + ": not a regular file");

  const auto data = t.dir / "data.xfdf";
  // Valid XFDF without a single field, so reading and parsing succeed and the refusal can only
  // come from applying it.
  folvex_testing::write_file(data, std::string_view("<?xml version=\"1.0\"?><xfdf/>"));
  // The count of changes is taken beforehand, so the comparison at the end shows that the failed
  // import left no edit behind.
  const auto changes = t.app.session.find(t.app.active()->doc)->changes;
  t.app.import_data_dialog();
  t.asked(2);
  t.dialogs->answer_paths({data});
  ASSERT_TRUE(settle(t.app));
  // Nothing in the file fits the document: the edit fails and the document stays as it was.
  EXPECT_EQ(toast_text(t.app), "Import data.xfdf failed: nothing in the file matches this document");
  EXPECT_EQ(t.app.session.find(t.app.active()->doc)->changes, changes);
}

// The warning sink captures nothing and reaches its list through this function. The list lasts as
// long as the process, so a test has to clear it before collecting.
std::vector<std::string>& warnings() {
  static std::vector<std::string> lines;
  return lines;
}

TEST(DataDialogs, AnImportNamesTheValuesItLeftOutAndLogsWhy) {
  folvex_testing::TempDir dir;
  // One page of 200 × 200 with a single text field called "name". The widget is written as object
  // 4, the number the form's field list refers to, and it points back to its page as object 3.
  const auto form = pages_file(dir, "form.pdf", {{200, 200}},
                               {"<< /FT /Tx /T (name) /Subtype /Widget /Rect [0 0 90 20] /P 3 0 R >>"},
                               "/AcroForm << /Fields [4 0 R] >>");
  FolvexApp app = FolvexApp::make();
  const auto dialogs = hand_dialogs(app);
  app.open_path(form);
  ASSERT_TRUE(app.active()) << toast_text(app);
  // Writes the fields to a file, then imports it through the dialog. The last argument is the
  // running number of dialogs asked for in this test, not a count for the call. A fatal assertion
  // in here leaves just the lambda, and the test carries on.
  const auto import = [&](std::string_view name, std::string_view fields, std::size_t n) {
    const auto path = dir / name;
    folvex_testing::write_file(path, "<xfdf><fields>" + std::string(fields) + "</fields></xfdf>");
    app.import_data_dialog();
    ASSERT_TRUE(dialogs->wait_asked(n));
    dialogs->answer_paths({path});
    ASSERT_TRUE(settle(app));
  };
  warnings().clear();
  // Setting a sink returns the one before it, which is put back after both imports so that later
  // warnings no longer land in this list.
  const auto before = folvex_ui::log::set_warning_sink(
      [](std::string_view, std::string_view line) { warnings().emplace_back(line); });
  import("bad.xfdf",
         "<field name='name'><value>Ann</value></field><field name='pet'><value>cat</value></field>",
         1);
  // Copied now, because the second import replaces the notice.
  const std::string said = toast_text(app);
  import("good.xfdf", "<field name='name'><value>Bo</value></field>", 2);
  folvex_ui::log::set_warning_sink(before);
  // The document has "name" but no "pet", so the first value is applied and the second counted and
  // named. A value that does not fit does not stop the rest.
  EXPECT_EQ(said, "Imported bad.xfdf; 1 value not applied: pet");
  // Exactly one line over both imports, so the second, in which everything fitted, logged no
  // warning.
  EXPECT_EQ(warnings(), std::vector<std::string>{"bad.xfdf: not applied: the document has no field \"pet\""});
  EXPECT_EQ(toast_text(app), "Imported good.xfdf") << "everything applied: the plain notice";
}

}  // namespace
}  // namespace folvex_ui_tests

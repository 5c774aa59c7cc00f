// The action runner over real files: results beside the untouched inputs under numbered names,
// checked by qpdf and pdftotext; a signed input written as an update; each kind of failure in
// the report; a refused edit reported; every action over signed files of several shapes, checked
// by pdfsig; Prepare for Distribution drawing the comments it flattens, read by qpdf and mutool;
// and the window's road through the two file dialogs.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/engine/actions.h"
#include "folvex/engine/session.h"
#include "folvex/platform/json.h"
#include "folvex/sign/pdf.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/actions_ui/actions_ui.h"
#include "folvex/ui/base/batch_priority.h"
#include "../support/app_test_support.h"
#include "../support/picker_test_support.h"

namespace {

namespace fs = std::filesystem;
namespace actions_ui = folvex_ui::actions_ui;
using actions_ui::Action;
using actions_ui::RunProgress;
using actions_ui::Step;
using K = Step::Kind;
using namespace folvex_ui_tests;

const Action stamp_and_number{"Stamp and number", "",
                              {{K::AddWatermark, "DRAFT"}, {K::AddFooter, "Page <<1>> of <<n>>"}},
                              false};

// The worker run on this thread; its report.
std::string run_over(const Action& action, std::vector<fs::path> inputs, const fs::path& folder) {
  auto progress = std::make_shared<actions_ui::RunRecord>(RunProgress{std::nullopt, 0, inputs.size()});
  actions_ui::run({action, std::move(inputs), folder, {}, progress});
  std::optional<std::string> report;
  progress->with([&](RunProgress& p) {
    EXPECT_EQ(p.done, p.total);
    report = p.report;
  });
  return report.value_or("(no report)");
}

// The page's text without white space: the diagonal watermark comes out a few letters a line.
std::string text_of(const fs::path& pdf, int page) {
  const auto run = folvex_testing::run_tool(
      {"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"});
  EXPECT_EQ(run.exit_code, 0) << pdf;
  std::string packed;
  for (const char c : run.output)
    if (!std::isspace(static_cast<unsigned char>(c))) packed.push_back(c);
  return packed;
}

bool starts_with_bytes_of(const fs::path& file, const fs::path& prefix) {
  const auto whole = folvex_testing::read_file(file), start = folvex_testing::read_file(prefix);
  return whole.size() > start.size() && std::equal(start.begin(), start.end(), whole.begin());
}

TEST(ActionRunner, ResultsGoBesideTheUntouchedInputs) {
  folvex_testing::TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  const fs::path x = copy_of_minimal(dir, "a/x.pdf");
  const fs::path y = dir / "b" / "y.pdf";
  fs::copy_file(corpus_file("hybrid-xref.pdf"), y);
  const auto x_before = folvex_testing::read_file(x);
  EXPECT_EQ(run_over(stamp_and_number, {x, y}, dir / "a"), "Stamp and number: 2 files done");
  // The input's folder: the result takes the next free name; the input is byte for byte the same.
  EXPECT_EQ(folvex_testing::read_file(x), x_before);
  const fs::path x2 = dir / "a" / "x (2).pdf", y_out = dir / "a" / "y.pdf";
  for (const auto& [out, pages] : {std::pair{x2, 1}, std::pair{y_out, 30}}) {
    ASSERT_TRUE(fs::exists(out)) << out;
    expect_clean(out);
    for (const int page : {1, pages}) {
      const std::string text = text_of(out, page);
      EXPECT_NE(text.find("DRAFT"), std::string::npos) << out << " page " << page << ": " << text;
      EXPECT_NE(text.find("Page" + std::to_string(page) + "of" + std::to_string(pages)),
                std::string::npos)
          << out << " page " << page << ": " << text;
    }
  }
  // Again into the same folder: the third name.
  EXPECT_EQ(run_over(stamp_and_number, {x}, dir / "a"), "Stamp and number: 1 file done");
  EXPECT_TRUE(fs::exists(dir / "a" / "x (3).pdf"));
  EXPECT_EQ(folvex_testing::read_file(x), x_before);
}

// A one-page file showing a raw grey picture of noise large enough that the whole-file writer
// hands its data to the disk as a piece of its own, viewed where the input holds it.
void write_picture_file(const fs::path& out) {
  const char* script = R"(
import random, sys
side = 700
random.seed(7)
data = bytes(random.getrandbits(8) for _ in range(side * side))
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 /Length %d >>\nstream\n" % (side, side, len(data)) + data + b"\nendstream",
        b"<< /Length 33 >>\nstream\nq 612 0 0 792 0 0 cm /Im Do Q    \nendstream"]
out, offsets = bytearray(b"%PDF-1.7\n"), []
for i, o in enumerate(objs, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for off in offsets:
    out += b"%010d 00000 n \n" % off
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(out)
)";
  const auto made = folvex_testing::run_tool({"/usr/bin/python3", "-c", script, out.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
}

// The pictures pdfimages takes out of a file, as the bytes of its files in order.
std::vector<std::vector<std::uint8_t>> pictures_of(const fs::path& pdf, const fs::path& folder) {
  fs::create_directories(folder);
  const auto run = folvex_testing::run_tool({"pdfimages", "-all", pdf.string(), (folder / "p").string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::ranges::sort(files);
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& file : files) out.push_back(folvex_testing::read_file(file));
  return out;
}

TEST(ActionRunner, ALargePictureIsWrittenWholeAndUnchanged) {
  folvex_testing::TempDir dir;
  const fs::path input = dir / "picture.pdf";
  write_picture_file(input);
  fs::create_directories(dir / "out");
  const Action confidential = folvex_engine::actions::builtin()[3];
  EXPECT_EQ(run_over(confidential, {input}, dir / "out"), "Mark as Confidential: 1 file done");
  const fs::path out = dir / "out" / "picture.pdf";
  ASSERT_TRUE(fs::exists(out));
  expect_clean(out);
  EXPECT_FALSE(starts_with_bytes_of(out, input));  // rewritten whole, not appended to
  // In drawing order, so that the diagonal letters read as the word.
  const auto raw = folvex_testing::run_tool({"pdftotext", "-raw", out.string(), "-"});
  std::string letters;
  for (const char c : raw.output)
    if (!std::isspace(static_cast<unsigned char>(c))) letters.push_back(c);
  EXPECT_NE(letters.find("CONFIDENTIAL"), std::string::npos) << letters;
  const auto before = pictures_of(input, dir / "before"), after = pictures_of(out, dir / "after");
  ASSERT_EQ(before.size(), 1U);
  EXPECT_GT(before[0].size(), 700U * 700U);
  EXPECT_TRUE(after == before) << "the picture's data changed on the way through the writer";
}

TEST(ActionRunner, EachFailureIsNamedAndTheOthersAreStillDone) {
  folvex_testing::TempDir dir;
  const fs::path good = copy_of_minimal(dir, "good.pdf");
  const fs::path locked = encrypted_copy(dir, "locked.pdf", "secret");
  folvex_testing::write_file(dir / "notes.pdf", std::string("plain words, no PDF"));
  fs::create_directories(dir / "out");
  const std::string report =
      run_over(stamp_and_number, {locked, good, dir / "notes.pdf", dir / "missing.pdf"}, dir / "out");
  EXPECT_TRUE(report.starts_with("Stamp and number: 1 file done; failed: locked.pdf: the document "
                                 "is protected by a password; notes.pdf: the file is not a "
                                 "readable PDF: "))
      << report;
  EXPECT_NE(report.find("; missing.pdf: "), std::string::npos) << report;
  EXPECT_TRUE(fs::exists(dir / "out" / "good.pdf"));
  EXPECT_FALSE(fs::exists(dir / "out" / "locked.pdf"));
  // None done: the count still shows.
  EXPECT_EQ(run_over(stamp_and_number, {locked}, dir / "out"),
            "Stamp and number: 0 files done; failed: locked.pdf: the document is protected by a "
            "password");
}

TEST(ActionRunner, AFileThatAllowsNoStepIsNeitherDoneNorWritten) {
  folvex_testing::TempDir dir;
  // Owner password with no modification allowed: the watermark edit is refused.
  const fs::path input = dir / "closed.pdf";
  const auto made = folvex_testing::run_tool(
      {"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--",
       corpus_file("minimal-1.pdf").string(), input.string()},
      true);
  ASSERT_EQ(made.exit_code, 0) << made.output;
  fs::create_directories(dir / "out");
  const Action confidential = folvex_engine::actions::builtin()[3];
  ASSERT_EQ(confidential.name, "Mark as Confidential");
  const std::string report = run_over(confidential, {input}, dir / "out");
  EXPECT_EQ(report,
            "Mark as Confidential: 0 files done; not applied: closed.pdf: Add watermark: the "
            "document's security settings don't allow changes to the document; open it with the "
            "owner password to make this change");
  // Every step left out: nothing is written for it.
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// The text field "note" of a one-page form, as qpdf reads its value from a written file ("u:…",
// or "(none)").
std::string note_value(const fs::path& file) {
  const auto run =
      folvex_testing::run_tool({"qpdf", "--json=2", "--json-key=acroform", file.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const auto parsed = folvex_platform::json::parse(run.output, 64);
  const auto* form = parsed ? parsed->find("acroform") : nullptr;
  const auto* fields = form ? form->find("fields") : nullptr;
  if (fields && fields->array())
    for (const auto& field : *fields->array())
      if (field.find("fullname") && field.find("fullname")->string() &&
          *field.find("fullname")->string() == "note" && field.find("value") &&
          field.find("value")->string())
        return *field.find("value")->string();
  return "(none)";
}

// A script step that fails keeps what it changed before its error, as the console does, and the
// report names the error without calling the step not applied; one that changed nothing was not
// applied, and its file is neither done nor written.
TEST(ActionRunner, AFailingScriptKeepsWhatItChangedAndTheReportNamesItsError) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  struct Case {
    const char* script;
    const char* report;
    const char* value;  // of the written file; none: nothing is written
  };
  const Case cases[] = {
      {"getField('note').value = 'kept'; throw new Error('after the write');",
       "Script: 1 file done; script errors: form.pdf: Run a JavaScript: Error: after the write",
       "u:kept"},
      {"throw new Error('before any write'); getField('note').value = 'never';",
       "Script: 0 files done; not applied: form.pdf: Run a JavaScript: Error: before any write",
       nullptr},
      // A write the engine cannot carry refuses the whole run: the field write goes too.
      {"getField('note').value = 'dropped'; this.info.ModDate = 'D:2020';",
       "Script: 0 files done; not applied: form.pdf: Run a JavaScript: this.info.ModDate can't be "
       "changed by a script",
       nullptr},
      {"getField('note').value = 'kept';", "Script: 1 file done", "u:kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    folvex_testing::TempDir dir;
    const fs::path input = dir / "form.pdf";
    folvex_testing::write_file(
        input, folvex_testing::pdf_with_objects({
                   {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>"},
                   {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                   {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>"},
                   {4, "<< /FT /Tx /T (note) /Type /Annot /Subtype /Widget /Rect [72 700 272 720] "
                       "/P 3 0 R >>"},
               }));
    fs::create_directories(dir / "out");
    const Action script{"Script", "", {{K::RunJavaScript, c.script}}, false};
    EXPECT_EQ(run_over(script, {input}, dir / "out"), c.report);
    if (!c.value) {
      EXPECT_TRUE(fs::is_empty(dir / "out"));
      continue;
    }
    expect_clean(dir / "out" / "form.pdf");
    EXPECT_EQ(note_value(dir / "out" / "form.pdf"), c.value);
  }
}

const std::vector<std::pair<std::uint32_t, std::string>> signature_page = {
    {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>"},
    {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
    {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>"},
    {4, "<< /FT /Sig /T (Author) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R >>"},
};

// The signature field beside a filled text field and a note: a form with a comment.
const std::vector<std::pair<std::uint32_t, std::string>> signature_form = {
    {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] >> >>"},
    {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
    {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R] >>"},
    {4, "<< /FT /Sig /T (Author) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R >>"},
    {5, "<< /FT /Tx /T (note) /V (filled) /Type /Annot /Subtype /Widget /Rect [72 700 272 720] "
        "/P 3 0 R /AP << /N 7 0 R >> >>"},
    {6, "<< /Type /Annot /Subtype /Text /Contents (A note) /Rect [72 600 92 620] /P 3 0 R >>"},
    {7, "<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Length 21 >>\nstream\n"
        "0 0 200 20 re 0.5 g f\nendstream"},
};

// A one-page file with an empty signature field, signed by a session: an approval signature,
// or a certification at the given level.
folvex_cos::bytes::SharedBuffer signed_bytes(const folvex_cos::bytes::SharedBuffer& input,
                                             const folvex_sign::pdf::SignOptions& options) {
  auto key = folvex_sign::keys::PrivateKey::generate_p256();
  EXPECT_TRUE(key);
  auto cert = folvex_sign::x509::Certificate::self_signed(
      folvex_sign::x509::Name::build("Runner Signer", "", "", "", ""), *key,
      folvex_sign::der::Time{2025, 1, 1, 0, 0, 0}, 2, std::vector<std::uint8_t>{9});
  EXPECT_TRUE(cert);
  const folvex_sign::pkcs12::DigitalId id{std::move(*key), std::move(*cert), {}, std::nullopt};
  folvex_engine::Session signer;
  auto opened = signer.open("s.pdf", std::nullopt, input, std::nullopt);
  EXPECT_TRUE(opened);
  auto made = signer.sign(*opened, id, options);
  EXPECT_TRUE(made) << made.error().message();
  return *made;
}

folvex_cos::bytes::SharedBuffer signed_file(std::uint8_t certification_level = 0,
                                            const std::vector<std::pair<std::uint32_t, std::string>>&
                                                objects = signature_page) {
  const std::string pdf = folvex_testing::pdf_with_objects(objects);
  folvex_sign::pdf::SignOptions options;
  options.field = "Author";
  options.certify = certification_level != 0;
  options.certification_level = certification_level;
  return signed_bytes(std::make_shared<const folvex_cos::bytes::Buffer>(pdf.begin(), pdf.end()),
                      options);
}

// What the program's own validation says of each signature of a written file.
std::vector<std::string> verdicts_of(const fs::path& file) {
  folvex_engine::Session reader;
  const auto bytes = folvex_testing::read_file(file);
  auto opened = reader.open("check.pdf", std::nullopt,
                            std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end()),
                            std::nullopt);
  EXPECT_TRUE(opened);
  std::vector<std::string> out;
  if (!opened) return out;
  for (const auto& s : *reader.find_settled(*opened)->signatures)
    if (s.is_signed)
      out.push_back(s.status == folvex_sign::pdf::SignatureStatus::Invalid ? "invalid" : "kept");
  return out;
}

TEST(ActionRunner, ASignedInputIsWrittenAsAnUpdateAndAnUnsignedOneWhole) {
  folvex_testing::TempDir dir;
  const auto bytes = signed_file();
  folvex_testing::write_file(dir / "signed.pdf", std::string(bytes->begin(), bytes->end()));
  const fs::path plain = copy_of_minimal(dir, "plain.pdf");
  fs::create_directories(dir / "out");
  const Action titled{"Title", "", {{K::SetTitle, "Quarterly"}}, false};
  EXPECT_EQ(run_over(titled, {dir / "signed.pdf", plain}, dir / "out"), "Title: 2 files done");
  EXPECT_TRUE(starts_with_bytes_of(dir / "out" / "signed.pdf", dir / "signed.pdf"));
  expect_clean(dir / "out" / "signed.pdf");
  EXPECT_EQ(verdicts_of(dir / "out" / "signed.pdf"), std::vector<std::string>{"kept"});
  EXPECT_FALSE(starts_with_bytes_of(dir / "out" / "plain.pdf", plain));
  expect_clean(dir / "out" / "plain.pdf");
}

// Signed, certified and restricted files beside a plain one: the steps that would break a
// signature are left out and named, every file written is counted (the restricted one, which
// allowed no step, gets nothing), and every signature written stays valid for pdfsig and for the
// program's own validation.
TEST(ActionRunner, StepsThatWouldInvalidateSignaturesAreNotApplied) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfsig"));
  folvex_testing::TempDir dir;
  const fs::path plain = copy_of_minimal(dir, "plain.pdf");
  for (const auto& [name, level] : {std::pair{"approval.pdf", 0}, std::pair{"certified.pdf", 2}}) {
    const auto bytes = signed_file(static_cast<std::uint8_t>(level));
    folvex_testing::write_file(dir / name, std::string(bytes->begin(), bytes->end()));
  }
  const fs::path restricted = dir / "restricted.pdf";
  ASSERT_EQ(folvex_testing::run_tool({"qpdf", "--encrypt", "", "owner", "256", "--modify=none",
                                      "--", corpus_file("minimal-1.pdf").string(),
                                      restricted.string()},
                                     true)
                .exit_code,
            0);
  fs::create_directories(dir / "out");
  const Action action{"Stamp", "",
                      {{K::AddWatermark, "DRAFT"}, {K::SetTitle, "Quarterly"}, {K::AddHeader, "Head"}},
                      false};
  const std::string invalidates = "it would invalidate the document's signatures";
  const std::string report = run_over(
      action, {plain, dir / "approval.pdf", dir / "certified.pdf", restricted}, dir / "out");
  const std::string refused_restricted =
      "the document's security settings don't allow changes to the document; open it with the "
      "owner password to make this change";
  // A certification for form filling refuses the title as it refuses every other change.
  const std::string refused_certified =
      "The document is certified, and its certification doesn't allow this change";
  EXPECT_EQ(report,
            "Stamp: 2 files done; not applied: approval.pdf: Add watermark: " + invalidates +
                "; approval.pdf: Add header: " + invalidates + "; certified.pdf: Add watermark: " +
                refused_certified + "; certified.pdf: Set document title: " + refused_certified +
                "; certified.pdf: Add header: " + refused_certified +
                "; restricted.pdf: Add watermark: " + refused_restricted +
                "; restricted.pdf: Set document title: " + refused_restricted +
                "; restricted.pdf: Add header: " + refused_restricted);
  EXPECT_NE(text_of(dir / "out" / "plain.pdf", 1).find("Head"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "out" / "restricted.pdf"));
  EXPECT_FALSE(fs::exists(dir / "out" / "certified.pdf"));
  for (const char* name : {"approval.pdf"}) {
    SCOPED_TRACE(name);
    const fs::path out = dir / "out" / name;
    ASSERT_TRUE(fs::exists(out));
    EXPECT_TRUE(starts_with_bytes_of(out, dir / name));
    // The step the signatures permit was carried out; the page is as signed.
    const auto info = folvex_testing::run_tool({"pdfinfo", out.string()});
    EXPECT_NE(info.output.find("Quarterly"), std::string::npos) << info.output;
    EXPECT_EQ(text_of(out, 1), "");
    const auto sig = folvex_testing::run_tool({"pdfsig", out.string()});
    EXPECT_NE(sig.output.find("Signature Validation: Signature is Valid."), std::string::npos)
        << sig.output;
    EXPECT_EQ(verdicts_of(out), std::vector<std::string>{"kept"});
  }
}

TEST(ActionRunner, TheWindowAsksForTheFilesThenTheFolderAndShowsTheReport) {
  folvex_testing::TempDir dir;
  const fs::path x = copy_of_minimal(dir, "x.pdf");
  auto app = folvex_ui::FolvexApp::make();
  auto dialogs = hand_dialogs(app);
  app.user_actions.push_back(stamp_and_number);
  app.wizard.selected = "Stamp and number";
  app.start_selected_action();
  ASSERT_TRUE(dialogs->wait_asked(1));
  EXPECT_EQ(dialogs->asked()[0].title, "Files for Stamp and number");
  dialogs->answer_paths({x});
  ASSERT_TRUE(settle_into_dialog(app, *dialogs, 2));
  EXPECT_EQ(dialogs->asked()[1].title, "Choose a folder for the results");
  dialogs->answer_paths({dir.path()});
  ASSERT_TRUE(settle(app));
  ASSERT_TRUE(app.action_progress) << toast_text(app);
  // A second start while it runs is refused before any folder is asked for.
  app.run_action_on(stamp_and_number, {x});
  EXPECT_EQ(toast_text(app), "An action is already running");
  app.action_progress->wait([](const RunProgress& p) { return p.report.has_value(); });
  EXPECT_FALSE(app.poll_action());
  EXPECT_FALSE(app.action_progress);
  EXPECT_EQ(toast_text(app), "Stamp and number: 1 file done");
  EXPECT_TRUE(fs::exists(dir / "x (2).pdf"));
  // After quitting, the settings document holds the action in its stored form.
  const std::string stored = app.persist();
  EXPECT_NE(stored.find(R"("actions":[{"description":"","name":"Stamp and number","steps":[["add_watermark","DRAFT"],["add_footer","Page <<1>> of <<n>>"]]}])"),
            std::string::npos)
      << stored;
}

// The niceness of the thread that opens the reduced bytes, seen from inside the run.
std::atomic<int> niceness_in_run{-100};
void note_niceness(folvex_cos::bytes::SharedBuffer&) {
  niceness_in_run = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

TEST(ActionRunner, ARunStartedFromTheWindowGivesWayToItsFrames) {
  folvex_testing::TempDir dir;
  const fs::path x = copy_of_minimal(dir, "x.pdf");
  const int window = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  auto app = folvex_ui::FolvexApp::make();
  folvex_engine::actions::set_reopen_hook_for_testing(note_niceness);
  app.run_action_into({"Smaller", "", {{K::ReduceFileSize, ""}}, false}, {x}, dir.path());
  ASSERT_TRUE(app.action_progress) << toast_text(app);
  app.action_progress->wait([](const RunProgress& p) { return p.report.has_value(); });
  folvex_engine::actions::set_reopen_hook_for_testing(nullptr);
  EXPECT_FALSE(app.poll_action());
  EXPECT_EQ(toast_text(app), "Smaller: 1 file done");
  EXPECT_EQ(niceness_in_run, std::min(window + folvex_ui::batch_run_niceness, 19));
  // The window's own thread keeps its priority.
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), window);
}

TEST(ActionRunner, APoisonedRecordIsGivenUpSoThatANewRunMayStart) {
  auto app = folvex_ui::FolvexApp::make();
  app.action_progress = std::make_shared<actions_ui::RunRecord>();
  app.action_progress->poison_for_testing();
  EXPECT_FALSE(app.poll_action());
  EXPECT_FALSE(app.action_progress);
}

}  // namespace


// Over a signed file and a signed form, a run whose steps a signature refuses or that find
// nothing to do writes nothing and counts nothing; a run whose steps change them writes each as
// an update after its signed bytes and counts every file it wrote.
TEST(ActionRunner, SignedFilesGetAResultOnlyWhenAStepChangedThem) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfsig"));
  folvex_testing::TempDir dir;
  for (const auto& [name, objects] :
       {std::pair{"signed.pdf", &signature_page}, std::pair{"form.pdf", &signature_form}}) {
    const auto bytes = signed_file(0, *objects);
    folvex_testing::write_file(dir / name, std::string(bytes->begin(), bytes->end()));
  }
  const std::vector<fs::path> inputs = {dir / "signed.pdf", dir / "form.pdf"};
  const std::string hidden =
      "Remove hidden information: Remove hidden information isn't possible in a signed "
      "document: it would rewrite the file and invalidate the signatures";
  const std::string invalidates = "it would invalidate the document's signatures";
  fs::create_directories(dir / "none");
  const Action distribution = folvex_engine::actions::builtin()[0];
  ASSERT_EQ(distribution.name, "Prepare for Distribution");
  EXPECT_EQ(run_over(distribution, inputs, dir / "none"),
            "Prepare for Distribution: 0 files done; not applied: signed.pdf: " + hidden +
                "; form.pdf: " + hidden + "; form.pdf: Flatten comments: " + invalidates +
                "; form.pdf: Flatten form fields: " + invalidates);
  EXPECT_TRUE(fs::is_empty(dir / "none"));

  fs::create_directories(dir / "out");
  const Action titled{"Distribute", "", {{K::RemoveHiddenInformation, ""}, {K::SetTitle, "Final"}},
                      false};
  EXPECT_EQ(run_over(titled, inputs, dir / "out"),
            "Distribute: 2 files done; not applied: signed.pdf: " + hidden + "; form.pdf: " + hidden);
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    const fs::path out = dir / "out" / input.filename();
    ASSERT_TRUE(fs::exists(out));
    EXPECT_TRUE(starts_with_bytes_of(out, input));
    expect_clean(out);
    const auto sig = folvex_testing::run_tool({"pdfsig", out.string()});
    EXPECT_NE(sig.output.find("Signature Validation: Signature is Valid."), std::string::npos)
        << sig.output;
    EXPECT_EQ(verdicts_of(out), std::vector<std::string>{"kept"});
  }
}

// Every built-in action and the steps that rewrite or flatten, over signed files in the shapes
// met in practice: the program's visible signature on a form, a file another signer signed, one
// whose update is a cross-reference stream over object streams, one with a security store added
// after its signature, and one whose index is rebuilt because of a broken update after it. Each result is written after the input's bytes and pdfsig calls
// its signatures valid; a file no step changed gets none.
TEST(ActionRunner, NoActionRewritesASignedFile) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfsig"));
  folvex_testing::TempDir dir;
  const auto buffer = [](const std::string& text) {
    return std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end());
  };
  const auto read = [](const fs::path& path) {
    auto bytes = folvex_testing::read_file(path);
    return std::make_shared<const folvex_cos::bytes::Buffer>(bytes.begin(), bytes.end());
  };
  std::vector<std::pair<std::string, folvex_cos::bytes::SharedBuffer>> files;
  auto form = signature_form;
  form[3].second = "<< /FT /Sig /T (Author) /Type /Annot /Subtype /Widget "
                   "/Rect [300 100 500 150] /P 3 0 R >>";
  folvex_sign::pdf::SignOptions visible;
  visible.field = "Author";
  visible.show_name = true;
  files.emplace_back("visible-form.pdf",
                     signed_bytes(buffer(folvex_testing::pdf_with_objects(form)), visible));
  files.emplace_back("peer-signed.pdf", read(corpus_file("digitally-signed.pdf")));
  folvex_sign::pdf::SignOptions new_field;
  new_field.rect = std::array<double, 4>{72, 72, 272, 122};
  files.emplace_back("object-streams.pdf",
                     signed_bytes(read(corpus_file("object-stream.pdf")), new_field));
  {
    // A security store as long-term-validation tools add it, in an update of its own.
    auto doc = folvex_cos::document::Document::open_with_stream_limit(
        files[1].second, std::nullopt, folvex_cos::document::max_stream_limit);
    ASSERT_TRUE(doc);
    folvex_cos::object::Dict dss;
    dss.set("Certs", folvex_cos::object::Object(folvex_cos::object::Array{}));
    const auto at = doc->add(folvex_cos::object::Object(std::move(dss)));
    ASSERT_TRUE(doc->update_dict(*doc->trailer.reference("Root"), [&](folvex_cos::object::Dict& d) {
      d.set("DSS", folvex_cos::object::Object(at));
    }));
    auto written = folvex_cos::writer::write_incremental(*doc, {});
    ASSERT_TRUE(written);
    files.emplace_back("with-store.pdf",
                       std::make_shared<const folvex_cos::bytes::Buffer>(std::move(*written)));
  }
  {
    // An update whose startxref points nowhere after the signed bytes: the index is rebuilt.
    auto broken = std::make_shared<folvex_cos::bytes::Buffer>(*files[1].second);
    const std::string tail = "\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\n"
                             "startxref\n99999999\n%%EOF\n";
    broken->insert(broken->end(), tail.begin(), tail.end());
    files.emplace_back("repaired.pdf", std::move(broken));
  }
  std::vector<fs::path> inputs;
  for (const auto& [name, bytes] : files) {
    folvex_testing::write_file(dir / name, std::string(bytes->begin(), bytes->end()));
    const auto sig = folvex_testing::run_tool({"pdfsig", (dir / name).string()});
    ASSERT_NE(sig.output.find("Signature Validation: Signature is Valid."), std::string::npos)
        << name << sig.output;
    inputs.push_back(dir / name);
  }
  std::vector<Action> actions;
  for (const Action& a : folvex_engine::actions::builtin())
    if (a.name != "Optimize Scanned Documents") actions.push_back(a);  // text recognition: slow
  actions.push_back({"Reduce", "", {{K::ReduceFileSize, ""}, {K::SetTitle, "Reduced"}}, false});
  actions.push_back({"Flatten, then rewrite",
                     "",
                     {{K::FlattenFields, ""}, {K::RemoveHiddenInformation, ""}, {K::Sanitize, ""},
                      {K::SetTitle, "Final"}},
                     false});
  int folder = 0;
  for (const Action& action : actions) {
    SCOPED_TRACE(action.name);
    const fs::path out = dir / ("out" + std::to_string(folder++));
    fs::create_directories(out);
    const std::string report = run_over(action, inputs, out);
    // The steps after a title is set: each file gets its update, but for the one whose index
    // was rebuilt, which can take no update and refuses every edit.
    const bool titled = action.steps.back().kind == K::SetTitle;
    for (const fs::path& input : inputs) {
      const std::string name = input.filename().string();
      SCOPED_TRACE(name + ": " + report);
      // A flattening taken back leaves the file signed for the steps after it too: they are
      // refused as in any signed file, before anything is changed.
      if (action.steps.front().kind == K::FlattenFields)
        EXPECT_NE(report.find(name + ": Remove hidden information: Remove hidden information "
                                     "isn't possible in a signed document"),
                  std::string::npos);
      const fs::path result = out / input.filename();
      EXPECT_EQ(fs::exists(result), titled && name != "repaired.pdf");
      if (!fs::exists(result)) continue;
      EXPECT_TRUE(starts_with_bytes_of(result, input));
      const auto sig = folvex_testing::run_tool({"pdfsig", result.string()});
      EXPECT_NE(sig.output.find("Signature Validation: Signature is Valid."), std::string::npos)
          << sig.output;
      EXPECT_EQ(sig.output.find("Signature Validation: Signature is Invalid"), std::string::npos)
          << sig.output;
      EXPECT_EQ(sig.output.find("not yet been verified"), std::string::npos) << sig.output;
    }
  }
}

namespace {

// The first page drawn by mutool in grey at 72 dots per inch: width, height and pixels.
struct Grey {
  int width = 0, height = 0;
  std::string pixels;
  unsigned char at(int x, int y) const {
    return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]);
  }
};

Grey drawn(const fs::path& pdf, const fs::path& folder) {
  const fs::path out = folder / (pdf.stem().string() + ".pgm");
  const auto run = folvex_testing::run_tool(
      {"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", out.string(), pdf.string(), "1"}, true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const auto bytes = folvex_testing::read_file(out);
  std::string text(bytes.begin(), bytes.end());
  Grey g;
  // "P5\n{w} {h}\n255\n" then the pixels.
  std::size_t at = 0;
  const auto next = [&] {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const std::size_t from = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return text.substr(from, at - from);
  };
  EXPECT_EQ(next(), "P5");
  g.width = std::stoi(next());
  g.height = std::stoi(next());
  EXPECT_EQ(next(), "255");
  g.pixels = text.substr(at + 1);
  EXPECT_EQ(g.pixels.size(), static_cast<std::size_t>(g.width) * g.height);
  return g;
}

// The darkest pixel of the box (top-left origin, pixels).
int darkest(const Grey& g, int x0, int y0, int x1, int y1) {
  int low = 255;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) low = std::min<int>(low, g.at(x, y));
  return low;
}

}  // namespace

TEST(ActionRunner, PrepareForDistributionDrawsTheCommentsItFlattens) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  // A highlight, a note and a square made by the program, each with its appearance.
  folvex_engine::Session session;
  const auto minimal = folvex_testing::read_file(corpus_file("minimal-1.pdf"));
  auto opened = session.open("commented.pdf", std::nullopt,
                             std::make_shared<const folvex_cos::bytes::Buffer>(minimal.begin(), minimal.end()),
                             std::nullopt);
  ASSERT_TRUE(opened);
  namespace s = folvex_annot::shapes;
  const auto comment = [&](folvex_annot::Shape shape) {
    folvex_annot::NewAnnotation r;
    r.shape = std::move(shape);
    r.color = {0.9, 0.1, 0.1};
    r.width = 3;
    r.contents = "look";
    r.author = "Ann";
    const auto done = session.apply(*opened, folvex_engine::edits::AddComment{r});
    ASSERT_TRUE(done) << done.error().message();
  };
  comment({s::Markup{0, {{100, 700, 300, 700, 100, 680, 300, 680}}}});
  comment({s::Note{{450, 700}, folvex_annot::NoteIcon::Comment}});
  comment({s::Rectangle{{100, 300, 250, 450}}});
  const auto bytes = session.save_full_bytes(*opened);
  ASSERT_TRUE(bytes);
  const fs::path input = dir / "commented.pdf";
  folvex_testing::write_file(input, std::string((*bytes)->begin(), (*bytes)->end()));

  const Action prepare = folvex_engine::actions::builtin()[0];
  ASSERT_EQ(prepare.name, "Prepare for Distribution");
  fs::create_directories(dir / "out");
  EXPECT_EQ(run_over(prepare, {input}, dir / "out"), "Prepare for Distribution: 1 file done");
  const fs::path result = dir / "out" / "commented.pdf";
  ASSERT_TRUE(fs::exists(result));
  expect_clean(result);
  // No annotation is left on the page.
  const auto json = folvex_testing::run_tool({"qpdf", "--json=2", result.string()});
  EXPECT_EQ(json.output.find("\"/Annots\""), std::string::npos);
  EXPECT_EQ(json.output.find("\"/Subtype\": \"/Highlight\""), std::string::npos);

  // The page shows each comment where it was: the result's drawing is the original's.
  const Grey before = drawn(input, dir.path()), after = drawn(result, dir / "out");
  ASSERT_EQ(after.width, before.width);
  ASSERT_EQ(after.height, before.height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.pixels.size(); ++i)
    differing += std::abs(int(static_cast<unsigned char>(before.pixels[i])) -
                          int(static_cast<unsigned char>(after.pixels[i]))) > 40;
  EXPECT_LT(differing, before.pixels.size() / 500) << differing << " pixels differ";
  // Where the highlight and the square's border lie (page 792 high, 72 dpi), ink.
  const int h = before.height;
  EXPECT_LT(darkest(after, 110, h - 698, 290, h - 682), 235) << "the highlight";
  EXPECT_LT(darkest(after, 95, h - 455, 255, h - 445), 160) << "the square's top edge";
  EXPECT_LT(darkest(after, 440, h - 720, 480, h - 680), 200) << "the note's icon";
}

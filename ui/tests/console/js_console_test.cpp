// The script road: what script output does in the interface, the console and the Document
// JavaScripts dialog driven through their widgets, and the console's line limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "folvex/testing/documents.h"
#include "folvex/ui/app.h"
#include "folvex/ui/console/js_scripts.h"
#include "folvex/ui/console/js_ui.h"
#include "../support/app_test_support.h"
#include "../support/frame_test_support.h"

namespace {

namespace w = folvex_platform::window;
namespace js = folvex_ui::js_ui;
using folvex_engine::js::JsOutput;
using folvex_js::Request;
using folvex_ui::FolvexApp;
using folvex_ui_tests::corpus_file;
using folvex_ui_tests::FrameHarness;
using folvex_ui_tests::toast_text;

const std::string submit_text =
    "The form asks to be submitted to https://example.com/f; Folvex doesn't send form data. Save "
    "the document to keep your entries.";

TEST(HandleJs, OutputsAndWhatTheyLeave) {
  struct Case {
    const char* name;
    JsOutput output;
    std::string toast;                 // "(no toast)" when none
    std::vector<std::string> console;  // the console's lines afterwards
  };
  const std::vector<Case> cases = {
      {"nothing", {}, "(no toast)", {}},
      {"three alerts show only the third", {{"one", "two", "three"}, {}, {}, {}}, "three", {}},
      {"submit then alert ends with the alert",
       {{"saved?"}, {}, {Request{Request::SubmitForm{"https://example.com/f"}}}, {}},
       "saved?",
       {}},
      {"submit alone", {{}, {}, {Request{Request::SubmitForm{"https://example.com/f"}}}, {}},
       submit_text, {}},
      // The address is checked as a document's link is: trimmed when accepted, and not shown
      // when refused.
      {"submit to a padded address",
       {{}, {}, {Request{Request::SubmitForm{"  https://example.com/f \n"}}}, {}}, submit_text, {}},
      {"submit to another scheme",
       {{}, {}, {Request{Request::SubmitForm{"file:///etc/passwd"}}}, {}},
       "The form asks to be submitted to an address Folvex won't open (it is a \u201cfile:\u201d "
       "address); Folvex doesn't send form data. Save the document to keep your entries.",
       {}},
      {"submit to an address with a direction mark",
       {{}, {}, {Request{Request::SubmitForm{"https://example.com/\u202egnp.exe"}}}, {}},
       "The form asks to be submitted to an address Folvex won't open (the address contains "
       "hidden or invisible characters); Folvex doesn't send form data. Save the document to "
       "keep your entries.",
       {}},
      {"console lines unchanged, then errors",
       {{}, {"  printed  ", "second"}, {}, {"boom", "bad field"}},
       "(no toast)",
       {"  printed  ", "second", "Error: boom", "Error: bad field"}},
      {"reset, focus and beep do nothing here",
       {{}, {}, {Request{Request::ResetForm{{"a"}}}, Request{Request::SetFocus{"a"}},
                 Request{Request::Beep{}}}, {}},
       "(no toast)",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolvexApp app = FolvexApp::make();
    app.handle_js(folvex_engine::DocId{1}, c.output);
    EXPECT_EQ(toast_text(app), c.toast);
    EXPECT_EQ(std::vector<std::string>(app.js_console.output.begin(), app.js_console.output.end()),
              c.console);
    EXPECT_FALSE(app.dialog);
    EXPECT_FALSE(app.link_prompt);
  }
}

TEST(HandleJs, PagesAddressesAndPrintReachTheirOwners) {
  FolvexApp app = FolvexApp::make();
  app.open_path(corpus_file("enc-base.pdf"));
  ASSERT_TRUE(app.active()) << toast_text(app);
  ASSERT_GT(app.active()->page_count, 3u);
  const auto doc = app.active()->doc;

  // A document without a view drops the page request.
  app.handle_js(folvex_engine::DocId{doc.value + 100}, {{}, {}, {Request{Request::GoToPage{2}}}, {}});
  EXPECT_EQ(app.active()->page, 0u);
  app.handle_js(doc, {{}, {}, {Request{Request::GoToPage{2}}}, {}});
  EXPECT_EQ(app.active()->page, 2u);

  // An accepted address waits for the user; nothing opens yet.
  app.handle_js(doc, {{}, {}, {Request{Request::LaunchUrl{"https://example.com/x"}}}, {}});
  ASSERT_TRUE(app.link_prompt);
  EXPECT_EQ(app.link_prompt->first, "https://example.com/x");
  EXPECT_EQ(app.link_prompt->second, folvex_ui::UrlRequester::Script);
  app.link_prompt.reset();
  // A refused one says that a script asked.
  app.handle_js(doc, {{}, {}, {Request{Request::LaunchUrl{"file:///etc/passwd"}}}, {}});
  EXPECT_FALSE(app.link_prompt);
  EXPECT_TRUE(toast_text(app).starts_with("A script in this document tried to open an address"))
      << toast_text(app);

  app.handle_js(doc, {{}, {}, {Request{Request::Print{}}}, {}});
  ASSERT_TRUE(app.dialog);
  EXPECT_EQ(app.dialog->kind, folvex_ui::Dialog::Kind::Print);
}

TEST(HandleJs, AppliedEditsAndOpeningDrainTheEnginesPendingOutput) {
  FolvexApp app = FolvexApp::make();
  app.open_path(corpus_file("minimal-1.pdf"));
  ASSERT_TRUE(app.active());
  auto* record = app.session.find(app.active()->doc);
  ASSERT_TRUE(record);
  record->pending_js.console.push_back("from the document");
  record->pending_js.alerts.push_back("hello");
  ASSERT_TRUE(app.apply_edit(folvex_engine::Edit{folvex_engine::edits::RotatePages{{0}, 90}}))
      << toast_text(app);
  EXPECT_EQ(toast_text(app), "hello");
  ASSERT_EQ(app.js_console.output.size(), 1u);
  EXPECT_EQ(app.js_console.output.front(), "from the document");
  EXPECT_TRUE(app.session.find(app.active()->doc)->pending_js.empty());
}

TEST(JsConsoleLines, KeepsTheNewestTenThousandAndCountsTheDropped) {
  js::JsConsole console;
  for (int i = 0; i < 10005; ++i) console.append(std::to_string(i));
  EXPECT_EQ(console.output.size(), js::console_line_limit);
  EXPECT_EQ(console.dropped, 5u);
  EXPECT_EQ(console.output.front(), "5");
  EXPECT_EQ(console.output.back(), "10004");
  console.clear();
  EXPECT_TRUE(console.output.empty());
  EXPECT_EQ(console.dropped, 0u);
}

// The frame with a document open and one of the script dialogs showing.
struct Dialogs : FrameHarness {
  std::vector<w::WidgetNode> nodes;

  void show(folvex_ui::Dialog::Kind kind) {
    app.dialog = folvex_ui::Dialog::plain(kind);
    step();
  }
  void step() {
    frame([&](w::Frame& f) { nodes = f.tree().nodes(); });
  }
  const w::WidgetNode* find(w::Role role, std::string_view label) const {
    for (const auto& n : nodes)
      if (n.role == role && n.label == label) return &n;
    return nullptr;
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& n : nodes)
      if (n.role == w::Role::Label) out.push_back(n.label);
    return out;
  }
  void click(std::string_view button) {
    const auto* node = find(w::Role::Button, button);
    ASSERT_TRUE(node) << button;
    gui.inject(w::InputEvent::access(node->id, w::AccessAction::Click));
    step();
  }
  void type(std::string_view field, std::string text) {
    const auto* node = find(w::Role::TextInput, field);
    ASSERT_TRUE(node) << field;
    auto event = w::InputEvent::access(node->id, w::AccessAction::SetValue);
    event.text = std::move(text);
    gui.inject(event);
    step();
  }
};

TEST(ScriptDialogs, ConsoleEchoesTrimmedInputAndShowsTheEnginesAnswer) {
  Dialogs d;
  d.start();
  d.open(corpus_file("minimal-1.pdf"));
  d.show(folvex_ui::Dialog::Kind::JsConsole);
  ASSERT_TRUE(d.find(w::Role::Label, "JavaScript Console"));
  ASSERT_TRUE(d.find(w::Role::Label, "Output appears here."));
  EXPECT_FALSE(d.find(w::Role::Label, "JavaScript is turned off (Preferences ▸ JavaScript)."));

  d.type("Console input", "  \n  ");
  d.click("Run");
  EXPECT_TRUE(d.app.js_console.output.empty());

  d.type("Console input", "  1+1  ");
  d.click("Run");
  // The echo is trimmed; the script gets the line as typed and its value is the answer.
  const std::vector<std::string> want = {"> 1+1", "2"};
  EXPECT_EQ(std::vector<std::string>(d.app.js_console.output.begin(), d.app.js_console.output.end()),
            want);
  EXPECT_EQ(d.app.js_console.input, "  1+1  ");  // running keeps the input
  d.step();
  EXPECT_TRUE(d.find(w::Role::Label, "> 1+1"));

  ASSERT_TRUE(d.app.set_option("javascript", "false"));
  d.click("Run");
  d.step();
  EXPECT_EQ(d.app.js_console.output.back(),
            "Error: JavaScript is turned off (Preferences ▸ JavaScript)");
  EXPECT_TRUE(d.find(w::Role::Label, "JavaScript is turned off (Preferences ▸ JavaScript)."));

  d.click("Clear");
  EXPECT_TRUE(d.app.js_console.output.empty());
  d.click("Close");
  EXPECT_FALSE(d.app.dialog);
  EXPECT_EQ(d.app.js_console.input, "  1+1  ");  // kept for the next opening
}

TEST(ScriptDialogs, ConsoleWithoutADocumentRunsNothing) {
  Dialogs d;
  d.start();
  d.show(folvex_ui::Dialog::Kind::JsConsole);
  d.type("Console input", "1+1");
  d.click("Run");
  EXPECT_TRUE(d.app.js_console.output.empty());
}

TEST(ScriptDialogs, TenThousandLinesDrawOnlyTheVisibleOnesUnderTheDroppedLine) {
  Dialogs d;
  d.start();
  for (int i = 0; i < 10050; ++i) d.app.js_console.append(fmt::format("line {}", i));
  const auto drawn_lines = [&] {
    std::size_t lines = 0;
    for (const auto& label : d.labels()) lines += label.starts_with("line ");
    return lines;
  };
  // The first frame shows the top: the dropped line first (the window's first, measuring frame
  // may show only that row), then the oldest kept line.
  d.show(folvex_ui::Dialog::Kind::JsConsole);
  const auto top = d.labels();
  const auto dropped = std::find(top.begin(), top.end(), "Earlier lines were dropped");
  ASSERT_NE(dropped, top.end());
  if (dropped + 1 != top.end()) EXPECT_EQ(*(dropped + 1), "line 50");
  EXPECT_LT(drawn_lines(), 40u);
  // Then it follows the end.
  d.step();
  d.step();
  EXPECT_TRUE(d.find(w::Role::Label, "line 10049"));
  EXPECT_FALSE(d.find(w::Role::Label, "line 50"));
  EXPECT_LT(drawn_lines(), 40u);
}

TEST(ScriptDialogs, DocumentScriptsSaveTrimsTheNameAndDeleteNeedsAListedName) {
  js::DocJsDraft draft{"  init  ", "var a = 1;"};
  const auto saved = js::save_edit(draft);
  ASSERT_TRUE(saved);
  const auto* set = std::get_if<folvex_engine::edits::SetDocumentJavaScript>(&saved->value);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->name, "init");
  EXPECT_EQ(set->source, std::optional<std::string>("var a = 1;"));
  EXPECT_EQ(saved->label(), "Edit document JavaScript");
  EXPECT_FALSE(js::save_edit({" \t ", "x"}));

  const std::vector<js::NamedScript> listed = {{"init", "x"}};
  EXPECT_FALSE(js::delete_edit({"other", ""}, listed));
  const auto removed = js::delete_edit({" init ", ""}, listed);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->label(), "Delete document JavaScript");
  EXPECT_FALSE(std::get<folvex_engine::edits::SetDocumentJavaScript>(removed->value).source);

  Dialogs d;
  d.start();
  d.open(corpus_file("minimal-1.pdf"));
  d.show(folvex_ui::Dialog::Kind::DocumentJs);
  ASSERT_TRUE(d.find(w::Role::Label, "Document JavaScripts"));
  ASSERT_TRUE(d.find(w::Role::Label, "This document has no document-level scripts."));
  d.type("Script name", "  init  ");
  d.type("Script source", "app.alert(1)");
  d.click("Save");
  d.step();
  // Stored under the trimmed name and listed; the draft stays for further editing.
  ASSERT_TRUE(d.find(w::Role::Button, "init")) << toast_text(d.app);
  EXPECT_FALSE(d.find(w::Role::Label, "This document has no document-level scripts."));
  EXPECT_EQ(d.app.doc_js.name, "  init  ");
  d.click("Delete");
  d.step();
  EXPECT_EQ(d.app.doc_js.name, "");
  EXPECT_EQ(d.app.doc_js.source, "");
  ASSERT_TRUE(d.find(w::Role::Label, "This document has no document-level scripts."));
  d.click("Close");
  EXPECT_FALSE(d.app.dialog);
}

TEST(ScriptDialogs, ARefusedDeleteKeepsTheNameAndSourceTyped) {
  // A tree with kids is listed but only a full editor may change it.
  folvex_testing::TempDir dir;
  const auto path = folvex_ui_tests::pages_file(
      dir, "scripts.pdf", {{200, 200}},
      {"<< /Kids [5 0 R] >>", "<< /Names [(init) << /S /JavaScript /JS (var a = 1;) >>] >>"},
      "/Names << /JavaScript 4 0 R >>");
  Dialogs d;
  d.start();
  d.open(path);
  d.show(folvex_ui::Dialog::Kind::DocumentJs);
  d.step();
  ASSERT_TRUE(d.find(w::Role::Button, "init")) << "the listed script";
  d.type("Script name", "init  ");
  d.type("Script source", "var b = 2;");
  d.click("Delete");
  EXPECT_EQ(toast_text(d.app),
            "Delete document JavaScript failed: the document's JavaScript name tree has kids; "
            "edit it with a full editor");
  EXPECT_EQ(d.app.doc_js.name, "init  ");
  EXPECT_EQ(d.app.doc_js.source, "var b = 2;");
}

TEST(DocumentScripts, ListsTheNameTreeSortedOnceEachNodeWithLongSourcesCut) {
  const std::string long_source = std::string(js::max_script_bytes - 1, 'a') + "\351";
  const auto doc = folvex_testing::open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R /Names << /JavaScript 4 0 R >> >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"},
      {4, "<< /Kids [5 0 R 6 0 R 5 0 R] >>"},
      {5, "<< /Names [(init) << /S /JavaScript /JS (var a = 1;) >> (calc) 7 0 R] >>"},
      {6, "<< /Names [(tail) << /S /JavaScript /JS 8 0 R >> (long) << /S /JavaScript /JS (" +
              long_source + ") >>] /Kids [4 0 R] >>"},
      {7, "<< /S /JavaScript /JS <FEFF0078> >>"},
      {8, "<< /Length 6 >>\nstream\nx = 2;\nendstream"},
  });
  const auto listed = js::listed_document_scripts(doc);
  const std::vector<js::NamedScript> want = {{"calc", "x"},
                                             {"init", "var a = 1;"},
                                             {"long", std::string(js::max_script_bytes - 1, 'a')},
                                             {"tail", "x = 2;"}};
  EXPECT_EQ(listed, want) << "the last character is two bytes in UTF-8, cut whole";
}

TEST(DetectFields, NothingFoundIsSaidAndNoTabDoesNothing) {
  FolvexApp app = FolvexApp::make();
  app.detect_fields();
  EXPECT_FALSE(app.toast);
  app.open_path(corpus_file("minimal-1.pdf"));
  ASSERT_TRUE(app.active());
  app.detect_fields();
  EXPECT_EQ(toast_text(app), "No form fields were detected");
}

TEST(ButtonScripts, AnAlertBecomesTheToastAndARefusalNamesTheField) {
  FolvexApp app = FolvexApp::make();
  app.open_path(corpus_file("minimal-1.pdf"));
  ASSERT_TRUE(app.active());
  app.run_button_script(app.active()->doc, "Submit", "app.alert('Sent on ' + event.name)");
  EXPECT_EQ(toast_text(app), "Sent on Mouse Up");
  app.run_button_script(app.active()->doc, "Submit", "throw new Error('nope')");
  ASSERT_FALSE(app.js_console.output.empty());
  EXPECT_EQ(app.js_console.output.back(), "Error: Error: nope");
  app.js_console.output.clear();
  app.session.javascript_off = true;
  app.run_button_script(app.active()->doc, "Submit", "app.alert(1)");
  EXPECT_EQ(toast_text(app), "Submit: JavaScript is turned off (Preferences ▸ JavaScript)");
  EXPECT_TRUE(app.js_console.output.empty());
}

TEST(ButtonScripts, AButtonsSubmitAddressIsChecked) {
  FolvexApp app = FolvexApp::make();
  app.notify_submit("send", " https://example.org/form ");
  EXPECT_EQ(toast_text(app), "send submits the form to https://example.org/form; Folvex doesn't "
                             "send form data. Save the document to keep your entries.");
  app.notify_submit("send", "javascript:alert(1)");
  EXPECT_EQ(toast_text(app), "send submits the form to an address Folvex won't open (it is a "
                             "\u201cjavascript:\u201d address); Folvex doesn't send form data. "
                             "Save the document to keep your entries.");
}

}  // namespace

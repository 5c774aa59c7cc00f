// Every command id of the table, run through the automation host's command road on the start
// page and with a one-page document open: the dialog, page tool, right panel, mode, palette and
// notice it leaves are those the id's action names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "folvex/engine/commands.h"
#include "folvex/platform/file_dialog.h"
#include "folvex/ui/app.h"
#include "folvex/ui/app/action_drafts.h"
#include "folvex/ui/control/control_channel.h"
#include "../support/app_test_support.h"

namespace {

using folvex_ui::FolvexApp;
namespace json = folvex_platform::json;
namespace fd = folvex_platform::file_dialog;

// File dialogs answer "cancelled" at once, so that no desktop dialog shows.
class CancelledDialogs final : public fd::Backend {
 public:
  // The request is ignored, so whatever a command asks for it gets an empty path list. Rows such
  // as file.open, file.save_as and page.insert can therefore expect plain W(): the command runs,
  // the picker gives no path, and the state stays at rest.
  fd::Answer show(const fd::Dialog&) override {
    return fd::Answer(std::vector<std::filesystem::path>{});
  }
};

// The state expected after a command has run. The defaults describe an app at rest: no dialog,
// right panel or notice, the select tool, AllTools mode and the palette closed. A row names only
// what its command changes, and check() still compares the rest against these defaults.
struct Want {
  // For the first three, empty is itself an expectation: the state must hold no such text. An
  // empty left_ means the left panel is not compared at all.
  std::optional<std::string> dialog_, panel_, notice_, left_;
  // These are plain strings because the state must always carry a tool and a mode; a missing or
  // null value there fails the comparison.
  std::string tool_ = "select", mode_ = "AllTools";
  bool palette_ = false;

  // The setters are &&-qualified, so they chain on a temporary, as in W().t("sign").n(sign_area).
  // Each returns a moved-out value, not a reference, so the result outlives the temporary it was
  // built from. A named Want would need std::move before it could be used this way.
  Want d(std::string v) && { dialog_ = std::move(v); return std::move(*this); }
  Want t(std::string v) && { tool_ = std::move(v); return std::move(*this); }
  Want p(std::string v) && { panel_ = std::move(v); return std::move(*this); }
  Want n(std::string v) && { notice_ = std::move(v); return std::move(*this); }
  Want m(std::string v) && { mode_ = std::move(v); return std::move(*this); }
  Want left(std::string v) && { left_ = std::move(v); return std::move(*this); }
  Want palette() && { palette_ = true; return std::move(*this); }
};

// As a table cell this means "the command is accepted and leaves the app at rest", which is a
// different claim from refused.
Want W() { return {}; }
Want D(std::string dialog) { return W().d(std::move(dialog)); }
Want N(std::string notice) { return W().n(std::move(notice)); }
// A comment tool: the tool, and the Comments panel since no panel was showing.
Want C(std::string tool) { return W().t(std::move(tool)).p("Comments"); }
// F("text", "a text field") expects the tool "field-text", the form tool's left panel and the
// notice "Click on the page to add a text field, or drag to set its size". The second argument
// brings its own article, since "an image field" differs from "a checkbox".
Want F(std::string field, std::string what) {
  return W().t("field-" + field).left("Tool(\"form\")").n(
      "Click on the page to add " + what + ", or drag to set its size");
}
// An empty optional marks a command the host must turn down. W() is a filled optional holding the
// defaults, so mixing the two up turns "must be rejected" into "must succeed and change nothing".
const std::optional<Want> refused;

// One row: a command id and what it must leave in each of the two situations. An empty home or doc
// means the command is disabled there.
struct Case {
  // Points at a string literal, so it stays valid after the vector holding the row is gone.
  const char* id;
  std::optional<Want> home;
  std::optional<Want> doc;
};

// Shared by the sign.digital and sign.certify rows, which differ only in the tool they pick.
const std::string sign_area = "Drag to draw the area where the signature should appear.";

// Written from the actions' rows: on the start page only the commands that need no document run;
// the document is one page, unencrypted, with no comments, form fields, page marks or history.
std::vector<Case> table() {
  // Each row runs in an app of its own, so the order of rows carries no meaning and no row may
  // count on an earlier one: page.paste expects "Copy or cut pages first" although page.copy
  // stands above it. A new command id needs a row here, or EveryCommandIdHasARowHere fails.
  std::vector<Case> t = {
      {"file.open", W(), W()},
      // With the document open the recent list holds it: it is opened again, or the list goes.
      {"file.open_recent", N("No recent files"), W()},
      {"file.clear_recent", N("No recent files"), W()},
      {"file.pin_folder", W(), W()},
      {"create.blank", W(), W()},
      {"measure.distance", refused, W().t("measure-distance").left("Tool(\"measure\")")},
      {"measure.perimeter", refused, W().t("measure-perimeter").left("Tool(\"measure\")")},
      {"measure.area", refused, W().t("measure-area").left("Tool(\"measure\")")},
      {"measure.scale", refused, W().left("Tool(\"measure\")")},
      {"measure.info", refused, W().left("Tool(\"measure\")")},
      {"measure.snap", refused, W().left("Tool(\"measure\")")},
      {"measure.export", refused, W().left("Tool(\"measure\")")},
      {"page.copy", refused, N("Copied 1 page")},
      {"page.cut", refused, N("A document needs at least one page: copy instead")},
      {"page.paste", refused, N("Copy or cut pages first")},
      {"create.file", W(), W()},
      {"create.multiple", W(), W()},
      {"create.images", W(), W()},
      {"create.clipboard", N("The clipboard has no image or text"), N("The clipboard has no image or text")},
      {"page.combine", W(), W()},
      {"file.save", refused, N("Saved one.pdf")},
      {"file.save_as", refused, W()},
      {"file.close", refused, W()},
      {"file.close_all", refused, W()},
      {"file.revert", refused, refused},
      {"print.dialog", refused, D("Print")},
      {"file.properties", refused, D("Properties(Description)")},
      {"edit.undo", refused, refused},
      {"edit.redo", refused, refused},
      {"edit.find", refused, W()},
      {"edit.advanced_search", refused, W().p("Search")},
      {"view.palette", W().palette(), W().palette()},
      {"view.layout.continuous", refused, W()},
      {"view.layout.single", refused, W()},
      {"view.layout.two_up", refused, W()},
      {"view.layout.cover", refused, refused},
      {"view.fit_width_scrolling", refused, W()},
      {"view.fit_one_page", refused, W()},
      {"view.fit_visible", refused, W()},
      {"view.marquee_zoom", refused, W().t("marquee-zoom")},
      {"edit.column_select", refused, W().t("column-select")},
      {"edit.snapshot", refused, W().t("snapshot").n("Drag a rectangle around the area to copy")},
      {"view.full_screen", refused, W()},
      {"view.read_mode", refused, W().m("Read")},
      {"view.focus_page_input", refused, W()},
      {"ui.dock.reset", W(), W()},
      {"view.theme", W(), W()},
      {"view.theme.system", W(), W()},
      {"view.theme.light", W(), W()},
      {"view.theme.dark", W(), W()},
      {"comment.list", refused, W().p("Comments")},
      {"comment.note", refused, C("note")},
      {"comment.freetext", refused, C("freetext")},
      {"comment.highlight", refused, C("highlight")},
      {"comment.underline", refused, C("underline")},
      {"comment.strikeout", refused, C("strikeout")},
      {"comment.squiggly", refused, C("squiggly")},
      {"comment.ink", refused, C("ink")},
      {"comment.line", refused, C("line")},
      {"comment.arrow", refused, C("arrow")},
      {"comment.square", refused, C("square")},
      {"comment.circle", refused, C("circle")},
      {"comment.polygon", refused, C("polygon")},
      {"comment.polyline", refused, C("polyline")},
      {"comment.cloud", refused, C("cloud")},
      {"comment.callout", refused, C("callout")},
      {"comment.caret", refused, C("caret")},
      {"comment.replace", refused, C("replace")},
      {"comment.attach", refused, C("attach")},
      {"comment.eraser", refused, C("eraser")},
      {"form.fields", refused, W().p("Fields")},
      {"form.clear", refused, refused},
      {"comment.flatten", refused, refused},
      {"comment.import", refused, W()},
      {"comment.stamp", refused, W().left("Tool(\"stamp\")")},
      {"comment.export", refused, refused},
      {"comment.hide_all", refused, W()},
      {"comment.summarize", refused, refused},
      {"form.import_data", refused, refused},
      {"form.export_data", refused, refused},
      {"standards.pdfa", refused, D("PdfA")},
      {"actions.wizard", D("ActionWizard"), D("ActionWizard")},
      {"actions.distribution", D("ActionWizard"), D("ActionWizard")},
      {"actions.optimize_scans", D("ActionWizard"), D("ActionWizard")},
      {"doc.compare", refused, D("CompareFiles")},
      // The one page has words only: nothing to detect.
      {"form.detect", refused, N("No form fields were detected")},
      {"form.merge_data", W(), W()},
      {"form.flatten", refused, refused},
      {"form.prepare", refused, W().p("Fields").left("Tool(\"form\")").n(
                                    "No form fields were detected")},
      {"form.tab_order.row", refused, refused},
      {"form.tab_order.column", refused, refused},
      {"form.tab_order.structure", refused, refused},
      {"edit.text", refused, W().t("add-text").left("Tool(\"edit\")")},
      {"edit.edit_text", refused,
       W().t("edit-text").left("Tool(\"edit\")").n("Click text or an image to edit it")},
      {"edit.link", refused,
       W().t("link").n("Drag a rectangle to create a link; double-click a link to edit it")},
      {"edit.links_from_urls", refused, N("No unlinked web addresses were found in the text")},
      {"edit.remove_links", refused, N("Remove all links failed: there are no links to remove")},
      {"edit.bates", refused, D("Marks")},
      // "Choose an image" is cancelled at once: nothing happens.
      {"edit.image", refused, W()},
      {"redact.mark", refused, W().t("redact").left("Tool(\"redact\")")},
      {"redact.pages", refused, D("RedactPages")},
      {"redact.search", refused, D("RedactSearch")},
      {"redact.properties", refused, D("RedactProps")},
      {"redact.apply", refused, refused},
      {"redact.clear", refused, refused},
      {"protect.remove_hidden", refused, D("RemoveHidden")},
      {"redact.sanitize", refused, D("Sanitize")},
      {"form.field.properties", refused, refused},
      {"form.add.text", refused, F("text", "a text field")},
      {"form.add.checkbox", refused, F("checkbox", "a checkbox")},
      {"form.add.radio", refused, F("radio", "a radio button")},
      {"form.add.combo", refused, F("combo", "a drop-down list")},
      {"form.add.list", refused, F("list", "a list box")},
      {"form.add.button", refused, F("button", "a button")},
      {"form.add.image", refused, F("image", "an image field")},
      {"form.add.date", refused, F("date", "a date field")},
      {"form.add.signature", refused, F("signature", "a digital signature")},
      {"sign.digital", refused, W().t("sign").n(sign_area)},
      {"sign.certify", refused, W().t("certify").n(sign_area)},
      {"sign.certify_invisible", refused, D("Sign")},
      {"sign.validate", refused, W().p("Signatures")},
      {"sign.panel", refused, W().p("Signatures")},
      {"sign.fill.text", refused, W().t("fill-text")},
      {"sign.fill.check", refused, W().t("fill-check")},
      {"sign.fill.cross", refused, W().t("fill-cross")},
      {"sign.fill.dot", refused, W().t("fill-dot")},
      {"sign.fill.line", refused, W().t("fill-line")},
      {"sign.fill.date", refused, W().t("fill-date")},
      {"sign.fill.signature", refused, W().t("fill-signature").d("Signature")},
      {"sign.fill.initials", refused, W().t("fill-initials").d("Signature")},
      {"sign.fill.signature.change", D("Signature"), D("Signature")},
      {"sign.fill.signature.remove", W(), W()},
      {"sign.fill.initials.remove", W(), W()},
      {"sign.fill.initials.change", D("Signature"), D("Signature")},
      {"export.image", refused, D("Export")},
      {"optimize.reduce", refused, W()},
      {"optimize.advanced", refused, D("Optimize")},
      {"optimize.audit", refused, D("AuditSpace")},
      {"export.text", refused, D("Export")},
      {"export.docx", refused, W()},
      {"export.html", refused, W()},
      {"export.rtf", refused, W()},
      {"app.preferences", D("Preferences"), D("Preferences")},
      {"tools.js_console", refused, D("JsConsole")},
      {"tools.document_js", refused, D("DocumentJs")},
      {"ocr.recognize", refused, D("RecognizeText")},
      {"ocr.enhance_camera", refused,
       W().t("enhance-camera").n("Drag the corners onto the document's edges, then choose "
                                 "Enhance page.")},
      {"ocr.recognize_batch", W(), W()},
      {"a11y.check", refused, D("AccessibilityOptions")},
      {"a11y.report", refused, W().p("Accessibility").n(
           "The checker found 4 problems which may prevent the document from being fully "
           "accessible.")},
      {"a11y.reading_options", refused, D("Properties(Advanced)")},
      {"a11y.alt_text", refused, D("AltText")},
      {"export.all_images", refused, D("Export")},
      {"edit.header_footer", refused, D("Marks")},
      {"edit.header_footer.update", refused, refused},
      {"edit.header_footer.remove", refused, refused},
      {"edit.watermark", refused, D("Marks")},
      {"edit.watermark.update", refused, refused},
      {"edit.watermark.remove", refused, refused},
      {"edit.background", refused, D("Marks")},
      {"edit.background.update", refused, refused},
      {"edit.background.remove", refused, refused},
      {"protect.password", refused, D("Protect")},
      {"protect.remove", refused, refused},
      {"protect.properties", refused, D("Properties(Security)")},
      {"page.organize", refused, W()},
      {"bookmark.add", refused, W().p("Bookmarks")},
      {"bookmark.from_structure", refused,
       W().p("Bookmarks").n("New bookmarks from structure failed: this document has no tagged "
                            "headings to make bookmarks from")},
      {"page.rotate", refused, N("Rotated page 1")},
      {"page.rotate_ccw", refused, N("Rotated page 1")},
      {"page.delete", refused, N("Delete page failed: a document must keep at least one page")},
      {"page.insert_blank", refused, W()},
      {"page.rotate_dialog", refused, D("RotatePages")},
      {"page.duplicate", refused, N("Duplicated page 1")},
      {"page.crop", refused, W().t("crop").n("Drag a rectangle on a page to crop it; "
                                             "double-click a page for Set Page Boxes")},
      {"page.boxes", refused, D("PageBoxes")},
      {"page.insert", refused, W()},
      {"page.replace", refused, W()},
      {"page.extract", refused, D("Extract")},
      {"page.split", refused, D("Split")},
      {"page.number", refused, D("NumberPages")},
      {"help.shortcuts", D("Shortcuts"), D("Shortcuts")},
      {"help.discord", W(), W()},
      {"help.app_page", W(), W()},
      {"help.website", W(), W()},
      {"help.check_updates", W(), W()},
      {"help.about", D("About"), D("About")},
  };
  return t;
}

// Reads a text entry of the state in the same form as the optionals in Want. A missing key and a
// null both become empty, so either one matches an expectation of "none".
std::optional<std::string> text_of(const json::Value& state, std::string_view key) {
  const json::Value* v = state.find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (const auto* s = v->string()) return *s;
  // A value of another type becomes a marker text instead of an empty optional. A dialog reported
  // as a number then shows up as a mismatch, where an empty result would pass for "no dialog".
  return "(not text)";
}

// Uses EXPECT for the comparisons so that one run of a row reports every field that differs, not
// just the first.
void check(const json::Value& state, const Want& want) {
  EXPECT_EQ(text_of(state, "dialog"), want.dialog_);
  EXPECT_EQ(text_of(state, "quick_tool"), want.tool_);
  EXPECT_EQ(text_of(state, "right_panel"), want.panel_);
  EXPECT_EQ(text_of(state, "mode"), want.mode_);
  const json::Value* palette = state.find("palette_open");
  // Both the entry and its type are confirmed before the dereference on the next line. A failed
  // ASSERT returns from check() only, so the notice and left panel go uncompared for that row
  // while the caller's loop goes on.
  ASSERT_TRUE(palette && palette->boolean());
  // The inner value has to be dereferenced: boolean() by itself tells whether the entry is a
  // boolean, not whether it is true.
  EXPECT_EQ(*palette->boolean(), want.palette_);
  EXPECT_EQ(text_of(state, "notice"), want.notice_);
  // The left panel is compared only for rows that name one. For the others, a change of left panel
  // goes unnoticed here.
  if (want.left_) {
    EXPECT_EQ(text_of(state, "left_panel"), want.left_);
  }
}

// The desktop opener is a stand-in that notes the address it was given.
class ActionTable : public ::testing::Test {
 protected:
  // Puts a script named xdg-open in a temporary directory and that directory at the front of PATH,
  // so a lookup by name finds the script before the desktop's own opener.
  void SetUp() override {
    bin_ = dir_ / "bin";
    std::filesystem::create_directories(bin_);
    opened_ = dir_ / "opened.txt";
    // The script appends its first argument and a newline. Appending matters because several
    // openers write to the same file, and a plain redirect would keep only the last address.
    folvex_testing::write_file(bin_ / "xdg-open",
                               "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_.string() + "'\n");
    // A freshly written file is not normally executable, and a PATH lookup needs the execute bit
    // to run it.
    std::filesystem::permissions(bin_ / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    // getenv returns null when PATH is unset, and a std::string must not be built from null.
    old_path_ = path ? path : "";
    setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
  }
  // The environment belongs to the whole process, so PATH is put back for the tests that follow,
  // and before dir_ is destroyed.
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

  // Builds a new app for one row or test, so tools, dialogs and history left by one command cannot
  // reach the next.
  FolvexApp fresh(bool with_document) {
    auto app = FolvexApp::make();
    // Set before any command can run, since a command that reaches the real picker would wait for
    // a person.
    app.pickers.set_backend(std::make_shared<CancelledDialogs>());
    if (with_document) {
      app.open_path(folvex_ui_tests::copy_of_minimal(dir_, "one.pdf"));
      // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot be used in a
      // function that returns a value. The toast text is printed as the likely reason when the
      // document did not open.
      EXPECT_EQ(app.views.size(), 1u) << folvex_ui_tests::toast_text(app);
      // Drops any message left by opening the document, so a notice seen later comes from the
      // command under test.
      app.toast.reset();
    }
    return app;
  }

  // Every test gets its own fixture object and so its own directory member, but all rows of the
  // table test share one.
  folvex_testing::TempDir dir_;
  // opened_ is only a path at first; the file comes into being when the script runs for the first
  // time.
  std::filesystem::path bin_, opened_;
  std::string old_path_;
};

// Ties the table to the engine's command list in both directions, and checks that an action stands
// behind each command.
TEST_F(ActionTable, EveryCommandIdHasARowHere) {
  std::set<std::string> ids;
  // insert reports false for an id already present. Without this check a duplicated row would
  // vanish in the set and go unreported.
  for (const Case& c : table()) EXPECT_TRUE(ids.insert(c.id).second) << c.id;
  std::set<std::string> commands;
  for (const auto& spec : folvex_engine::commands::COMMANDS) {
    commands.insert(std::string(spec.id));
    EXPECT_TRUE(folvex_ui::has_action(spec.id)) << spec.id;
  }
  // Comparing whole sets catches a command without a row as well as a row whose command no longer
  // exists.
  EXPECT_EQ(ids, commands);
}

TEST_F(ActionTable, EachIdOnTheStartPageAndWithADocument) {
  for (const bool with_document : {false, true}) {
    for (const Case& c : table()) {
      // Adds the id and the situation to every failure raised in this pass, including those from
      // check(), which does not know the row it is working on.
      SCOPED_TRACE(std::string(c.id) + (with_document ? " (document)" : " (start page)"));
      auto app = fresh(with_document);
      // Declared after app, so it is destroyed before the app it was made from.
      auto host = folvex_ui::control::app_host(app);
      const auto& want = with_document ? c.doc : c.home;
      const auto reply = host->command(c.id);
      if (!want) {
        // The error text may be read only once the reply is known to be a failure. An ASSERT in
        // this body ends the whole test, so the rows after a wrongly accepted command are not run.
        ASSERT_FALSE(reply);
        // The exact wording is compared, for example "edit.undo is disabled right now". A command
        // that ran and then failed for another reason does not count as refused.
        EXPECT_EQ(reply.error(), std::string(c.id) + " is disabled right now");
        continue;
      }
      ASSERT_TRUE(reply) << reply.error();
      // A command's accessibility check ends on its own thread: taken in as a frame would.
      app.settle_accessibility_check();
      // The state is read last, since the a11y.report row expects a notice that counts the
      // problems found by the finished check.
      check(host->state(), *want);
    }
  }
}

// The table rows for these ids expect only an unchanged state; this test checks which addresses
// were handed over. It calls the app directly instead of going through the host.
TEST_F(ActionTable, HelpLinksGoToTheDesktopOpener) {
  auto app = fresh(false);
  for (const char* id : {"help.discord", "help.app_page", "help.website"})
    EXPECT_TRUE(app.execute(id)) << id;
  // One address per line with a closing newline, just as the script writes them, so the length can
  // also serve as the sign that all have arrived.
  const std::string want =
      "https://folvex.org/contact\nhttps://folvex.org\nhttps://kestrinlabs.org\n";
  std::string got;
  // The opener runs on its own; its notes arrive shortly.
  for (int i = 0; i < 200 && got.size() < want.size(); ++i) {
    // At 200 passes of 25 ms the wait lasts about five seconds at most and stops as soon as enough
    // bytes are there. If time runs out, the comparison below fails and shows what did arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (std::filesystem::exists(opened_)) {
      const auto bytes = folvex_testing::read_file(opened_);
      // The whole file is read again on each pass and replaces the earlier text, so lines already
      // seen are not collected twice.
      got.assign(bytes.begin(), bytes.end());
    }
  }
  // The three openers may finish in any order.
  auto sorted = [](std::string text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      // Splits at newlines: "a\nb\n" gives "a" and "b", and at then equals the size, so no empty
      // last line is added.
      const auto end = text.find('\n', at);
      // When the last line has no newline, end is npos and the count is huge; substr cuts it to
      // what remains.
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(sorted(got), sorted(want));
  // Handing an address to the opener must not leave a message in the app.
  EXPECT_FALSE(app.toast);
}

}  // namespace

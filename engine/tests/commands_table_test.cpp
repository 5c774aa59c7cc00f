// The command table against the rows it must hold: one row per command with its position, menu,
// id, label, icon, shortcut and rule written the way people write them ("command+shift+S",
// "Undo; not while typing", "HasMark watermark").
#include "folvex/engine/commands.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace commands = folvex_engine::commands;
using commands::COMMANDS;
using commands::CommandSpec;
using commands::Enable;
using folvex_edit::MarkKind;

// Each row is one expectation about one table entry. The rows are grouped by menu and not sorted
// by position, so position alone ties a row to its entry: the row for "edit.undo" stands after the
// one at 164 yet describes the entry at 28. The views refer to string literals, which live as long
// as the program.
struct Row {
  std::size_t position;  // 1-based place in the table
  std::string_view menu; // "" for none
  std::string_view id;
  // Compared character by character with the entry's label. "Open…" ends in the single ellipsis
  // character, so three full stops in its place would fail.
  std::string_view label;
  std::string_view icon;
  // Lower-case modifiers joined by plus signs with the key last, as parse_shortcut reads them.
  std::string_view shortcut; // "" for none
  // One of the names rule_named knows, spelled exactly, optionally followed by the
  // not_while_typing suffix. A HasMark rule also names its mark, since the rules for a watermark
  // and for a background are different values.
  std::string_view rule;
};

// clang-format off
const std::vector<Row> rows = {
    // File
    {1, "File", "file.open", "Open…", "folder-open", "command+O", "Always"},
    {2, "File", "file.open_recent", "Open Recent", "clock", "", "Always"},
    {4, "File", "file.pin_folder", "Pin folder to Home…", "folder-plus", "", "Always"},
    {5, "File", "create.blank", "New blank PDF", "file-plus-2", "", "Always"},
    {16, "File", "create.file", "Create PDF from file…", "file-input", "", "Always"},
    {17, "File", "create.multiple", "Create PDF from multiple files…", "files", "", "Always"},
    {18, "File", "create.images", "Create PDF from images…", "image", "", "Always"},
    {19, "File", "create.clipboard", "Create PDF from clipboard", "copy-plus", "", "Always"},
    {20, "File", "page.combine", "Combine files…", "files", "", "Always"},
    {21, "File", "file.save", "Save", "save", "command+S", "Document"},
    {22, "File", "file.save_as", "Save as…", "save", "command+shift+S", "Document"},
    {23, "File", "file.close", "Close file", "x", "command+W", "Document"},
    {24, "File", "file.close_all", "Close all", "x", "command+shift+W", "Document"},
    {25, "File", "file.revert", "Revert", "rotate-ccw", "", "Undo"},
    {26, "File", "print.dialog", "Print…", "printer", "command+P", "Print"},
    {27, "File", "file.properties", "Document properties…", "info", "command+D", "Document"},
    {135, "File", "export.image", "Export to image…", "image", "", "Copy"},
    {136, "File", "optimize.reduce", "Reduce file size…", "file-down", "", "Document"},
    {137, "File", "optimize.advanced", "Optimize PDF…", "settings-2", "", "Document"},
    {138, "File", "export.text", "Export to text…", "type", "", "Copy"},
    {139, "File", "export.docx", "Export to Word…", "file-text", "", "Copy"},
    {140, "File", "export.html", "Export to HTML…", "file-symlink", "", "Copy"},
    {141, "File", "export.rtf", "Export to RTF…", "file-text", "", "Copy"},
    {152, "File", "export.all_images", "Export all images…", "image", "", "Copy"},
    {162, "File", "protect.password", "Protect using password…", "lock", "", "Secure"},
    {163, "File", "protect.remove", "Remove security", "lock-open", "", "Unsecure"},
    {164, "File", "protect.properties", "Security properties…", "shield-check", "", "Document"},
    // Edit
    {28, "Edit", "edit.undo", "Undo", "undo-2", "command+Z", "Undo; not while typing"},
    {29, "Edit", "edit.redo", "Redo", "redo-2", "command+shift+Z", "Redo; not while typing"},
    {30, "Edit", "edit.find", "Find…", "search", "command+F", "Document"},
    {31, "Edit", "edit.advanced_search", "Advanced search…", "search", "command+shift+F", "Document"},
    {41, "Edit", "edit.column_select", "Column select", "text-select", "", "Document"},
    {42, "Edit", "edit.snapshot", "Take a snapshot", "camera", "", "Copy"},
    {72, "Edit", "form.clear", "Clear form", "eraser", "", "FillForm"},
    {142, "Edit", "app.preferences", "Preferences…", "settings", "command+,", "Always"},
    // Pages
    {165, "Pages", "page.organize", "Organize pages", "layout-grid", "", "Document"},
    {166, "Pages", "bookmark.add", "New bookmark", "bookmark-plus", "command+B", "Organize"},
    {167, "Pages", "bookmark.from_structure", "New bookmarks from structure", "list", "", "Organize"},
    {168, "Pages", "page.rotate", "Rotate pages clockwise", "rotate-cw", "", "Organize"},
    {169, "Pages", "page.rotate_ccw", "Rotate pages counterclockwise", "rotate-ccw", "", "Organize"},
    {170, "Pages", "page.delete", "Delete pages", "trash-2", "", "Organize"},
    {171, "Pages", "page.insert_blank", "Insert blank page", "file-plus", "", "Organize"},
    {172, "Pages", "page.rotate_dialog", "Rotate pages…", "rotate-cw", "", "Organize"},
    {173, "Pages", "page.duplicate", "Duplicate pages", "copy-plus", "", "Organize"},
    {174, "Pages", "page.crop", "Crop pages", "crop", "", "Organize"},
    {175, "Pages", "page.boxes", "Set page boxes…", "square-dashed-mouse-pointer", "", "Organize"},
    {176, "Pages", "page.insert", "Insert pages from file…", "file-input", "", "Organize"},
    {177, "Pages", "page.replace", "Replace pages…", "replace", "", "Organize"},
    {178, "Pages", "page.extract", "Extract pages…", "file-output", "", "Organize"},
    {179, "Pages", "page.split", "Split document…", "scissors", "", "Organize"},
    {180, "Pages", "page.number", "Number pages…", "hash", "", "Organize"},
    // View
    {32, "View", "view.palette", "Find tools and commands…", "search", "command+K", "Always"},
    {40, "View", "view.marquee_zoom", "Marquee zoom", "zoom-in", "", "Document"},
    {43, "View", "view.full_screen", "Full screen mode", "maximize", "command+L", "Document"},
    {44, "View", "view.read_mode", "Read mode", "book-open", "command+ctrl+H", "Document"},
    {45, "View", "view.focus_page_input", "Go to page…", "text-cursor-input", "command+shift+N", "Document"},
    {46, "View", "ui.dock.reset", "Reset panel layout", "settings", "", "Always"},
    {51, "View", "comment.list", "Comments panel", "message-square-text", "", "Document"},
    {71, "View", "form.fields", "Form fields panel", "list", "", "Document"},
    {122, "View", "sign.panel", "Signatures panel", "signature", "", "Document"},
    // Help
    {181, "Help", "help.shortcuts", "Keyboard shortcuts", "circle-help", "", "Always"},
    {182, "Help", "help.discord", "Contact Kestrin Labs", "messages-square", "", "Always"},
    {183, "Help", "help.app_page", "Folvex web page", "globe", "", "Always"},
    {184, "Help", "help.website", "Kestrin Labs website", "external-link", "", "Always"},
    {185, "Help", "help.check_updates", "Check for updates…", "cloud", "", "Always"},
    {186, "Help", "help.about", "About Folvex", "info", "", "Always"},
    {187, "", "optimize.audit", "Audit space usage…", "gauge", "", "Document"},
    // no menu
    {3, "", "file.clear_recent", "Clear Recent Files", "trash-2", "", "Always"},
    {6, "", "measure.distance", "Measure distance", "ruler", "", "Annotate"},
    {7, "", "measure.perimeter", "Measure perimeter", "ruler", "", "Annotate"},
    {8, "", "measure.area", "Measure area", "ruler", "", "Annotate"},
    {9, "", "measure.scale", "Set measurement scale", "ruler", "", "Annotate"},
    {10, "", "measure.info", "Measurement information", "ruler", "", "Document"},
    {11, "", "measure.snap", "Measurement snapping", "ruler", "", "Document"},
    {12, "", "measure.export", "Export measurements as CSV", "file-output", "", "Document"},
    {13, "", "page.copy", "Copy pages", "copy", "", "Document"},
    {14, "", "page.cut", "Cut pages", "scissors", "", "Organize"},
    {15, "", "page.paste", "Paste pages", "clipboard-paste", "", "Organize"},
    {33, "", "view.layout.continuous", "Continuous scrolling", "arrow-up-down", "", "Document"},
    {34, "", "view.layout.single", "Single page", "file-text", "", "Document"},
    {35, "", "view.layout.two_up", "Two-page view", "columns-2", "", "Document"},
    {36, "", "view.layout.cover", "Show cover page in two-page view", "bookmark", "", "CoverPage"},
    {37, "", "view.fit_width_scrolling", "Fit to width scrolling", "arrow-left-right", "", "Document"},
    {38, "", "view.fit_one_page", "Fit one full page", "maximize-2", "", "Document"},
    {39, "", "view.fit_visible", "Fit visible", "scan", "command+3", "Document"},
    {47, "", "view.theme", "Switch light / dark theme", "moon", "", "Always"},
    {48, "", "view.theme.system", "Use system setting", "settings", "", "Always"},
    {49, "", "view.theme.light", "Light gray", "sun", "", "Always"},
    {50, "", "view.theme.dark", "Dark gray", "moon", "", "Always"},
    {52, "", "comment.note", "Add a sticky note", "sticky-note", "", "Annotate"},
    {53, "", "comment.freetext", "Add a text box", "type", "", "Annotate"},
    {54, "", "comment.highlight", "Highlight text", "highlighter", "", "Annotate"},
    {55, "", "comment.underline", "Underline text", "underline", "", "Annotate"},
    {56, "", "comment.strikeout", "Strikethrough text", "strikethrough", "", "Annotate"},
    {57, "", "comment.squiggly", "Squiggly underline text", "spline", "", "Annotate"},
    {58, "", "comment.ink", "Draw freehand", "pencil", "", "Annotate"},
    {59, "", "comment.line", "Draw a line", "minus", "", "Annotate"},
    {60, "", "comment.arrow", "Draw an arrow", "move-right", "", "Annotate"},
    {61, "", "comment.square", "Draw a rectangle", "square", "", "Annotate"},
    {62, "", "comment.circle", "Draw an oval", "circle", "", "Annotate"},
    {63, "", "comment.polygon", "Draw a polygon", "pentagon", "", "Annotate"},
    {64, "", "comment.polyline", "Draw connected lines", "spline", "", "Annotate"},
    {65, "", "comment.cloud", "Draw a cloud", "cloud", "", "Annotate"},
    {66, "", "comment.callout", "Add a callout", "message-square-quote", "", "Annotate"},
    {67, "", "comment.caret", "Insert text", "text-cursor-input", "", "Annotate"},
    {68, "", "comment.replace", "Replace text", "replace", "", "Annotate"},
    {69, "", "comment.attach", "Attach a file", "paperclip", "", "Annotate"},
    {70, "", "comment.eraser", "Erase drawings", "eraser", "", "Annotate"},
    {73, "", "comment.flatten", "Flatten comments", "layers", "", "Comments"},
    {74, "", "comment.import", "Import comments…", "file-input", "", "Modify"},
    {75, "", "comment.stamp", "Add a stamp", "stamp", "", "Annotate"},
    {76, "", "comment.export", "Export all comments to data file…", "file-output", "", "Comments"},
    {77, "", "comment.hide_all", "Hide all comments", "eye-off", "", "Document"},
    {78, "", "comment.summarize", "Summarize comments", "file-text", "", "Comments"},
    {79, "", "form.import_data", "Import form data…", "file-input", "", "FillForm"},
    {80, "", "form.export_data", "Export form data…", "file-output", "", "FormData"},
    {81, "", "standards.pdfa", "PDF/A…", "file-check", "", "Document"},
    {82, "", "actions.wizard", "Action Wizard…", "list-checks", "", "Always"},
    {83, "", "actions.distribution", "Prepare for distribution…", "send", "", "Always"},
    {84, "", "actions.optimize_scans", "Optimize scanned documents…", "scan-text", "", "Always"},
    {85, "", "doc.compare", "Compare files…", "git-compare", "", "Document"},
    {86, "", "form.detect", "Detect form fields", "scan", "", "Modify"},
    {87, "", "form.merge_data", "Merge data files into spreadsheet…", "file-spreadsheet", "", "Always"},
    {88, "", "form.flatten", "Flatten form fields", "layers", "", "FormEdit"},
    {89, "", "form.prepare", "Prepare a form", "text-cursor-input", "", "Modify"},
    {90, "", "form.tab_order.row", "Tab order: by rows", "rows-3", "", "FormEdit"},
    {91, "", "form.tab_order.column", "Tab order: by columns", "columns-3", "", "FormEdit"},
    {92, "", "form.tab_order.structure", "Tab order: by document structure", "list", "", "FormEdit"},
    {93, "", "edit.text", "Add text", "type", "", "Modify"},
    {94, "", "edit.edit_text", "Edit text & images", "text-cursor-input", "", "Modify"},
    {95, "", "edit.link", "Add or edit links", "link-2", "", "Modify"},
    {96, "", "edit.links_from_urls", "Create links from URLs", "link-2", "", "Modify"},
    {97, "", "edit.remove_links", "Remove all links", "trash-2", "", "Modify"},
    {98, "", "edit.bates", "Add Bates numbering…", "hash", "", "Modify"},
    {99, "", "edit.image", "Add image…", "image-plus", "", "Modify"},
    {100, "", "redact.mark", "Redact text and images", "rectangle-horizontal", "", "Modify"},
    {101, "", "redact.pages", "Redact pages…", "file-x", "", "Modify"},
    {102, "", "redact.search", "Find text and redact…", "file-search", "", "Modify"},
    {103, "", "redact.properties", "Redaction properties…", "settings-2", "", "Document"},
    {104, "", "redact.apply", "Apply redactions…", "check", "", "Redactions"},
    {105, "", "redact.clear", "Clear redaction marks", "eraser", "", "Redactions"},
    {106, "", "protect.remove_hidden", "Remove hidden information…", "eye-off", "", "Modify"},
    {107, "", "redact.sanitize", "Sanitize document…", "sparkles", "", "Modify"},
    {108, "", "form.field.properties", "Field properties…", "settings-2", "", "FormEdit"},
    {109, "", "form.add.text", "Add a text field", "text-cursor-input", "", "Modify"},
    {110, "", "form.add.checkbox", "Add a checkbox", "check-circle-2", "", "Modify"},
    {111, "", "form.add.radio", "Add a radio button", "circle", "", "Modify"},
    {112, "", "form.add.combo", "Add a drop-down list", "chevron-down", "", "Modify"},
    {113, "", "form.add.list", "Add a list box", "list", "", "Modify"},
    {114, "", "form.add.button", "Add a button", "square", "", "Modify"},
    {115, "", "form.add.image", "Add an image field", "image", "", "Modify"},
    {116, "", "form.add.date", "Add a date field", "clock-3", "", "Modify"},
    {117, "", "form.add.signature", "Add a digital signature field", "signature", "", "Modify"},
    {118, "", "sign.digital", "Digitally sign", "signature", "", "Document"},
    {119, "", "sign.certify", "Certify (visible signature)", "badge-check", "", "Document"},
    {120, "", "sign.certify_invisible", "Certify (invisible signature)", "badge-check", "", "Document"},
    {121, "", "sign.validate", "Validate all signatures", "badge-check", "", "Document"},
    {123, "", "sign.fill.text", "Fill & Sign: add text", "type", "", "Annotate"},
    {124, "", "sign.fill.check", "Fill & Sign: checkmark", "check", "", "Annotate"},
    {125, "", "sign.fill.cross", "Fill & Sign: cross", "x", "", "Annotate"},
    {126, "", "sign.fill.dot", "Fill & Sign: dot", "circle-dot", "", "Annotate"},
    {127, "", "sign.fill.line", "Fill & Sign: line", "minus", "", "Annotate"},
    {128, "", "sign.fill.date", "Fill & Sign: date", "clock-3", "", "Annotate"},
    {129, "", "sign.fill.signature", "Fill & Sign: sign", "signature", "", "Annotate"},
    {130, "", "sign.fill.initials", "Fill & Sign: initials", "signature", "", "Annotate"},
    {131, "", "sign.fill.signature.change", "Fill & Sign: change signature", "signature", "", "Always"},
    {132, "", "sign.fill.signature.remove", "Fill & Sign: remove saved signature", "x", "", "Always"},
    {133, "", "sign.fill.initials.remove", "Fill & Sign: remove saved initials", "x", "", "Always"},
    {134, "", "sign.fill.initials.change", "Fill & Sign: change initials", "signature", "", "Always"},
    {143, "", "tools.js_console", "JavaScript console…", "square-terminal", "command+J", "Document"},
    {144, "", "tools.document_js", "Document JavaScripts…", "file-code", "", "Modify"},
    {145, "", "ocr.recognize", "Recognize text…", "scan-text", "", "Modify"},
    {146, "", "ocr.enhance_camera", "Enhance camera image", "camera", "", "Modify"},
    {147, "", "ocr.recognize_batch", "Recognize text in multiple files…", "files", "", "Always"},
    {148, "", "a11y.check", "Check for accessibility…", "accessibility", "", "Document"},
    {149, "", "a11y.report", "Open accessibility report", "file-text", "", "Document"},
    {150, "", "a11y.reading_options", "Change reading options…", "book-open", "", "Document"},
    {151, "", "a11y.alt_text", "Add alternate text…", "image", "", "Modify"},
    {153, "", "edit.header_footer", "Add header & footer…", "heading", "", "Modify"},
    {154, "", "edit.header_footer.update", "Update header & footer…", "heading", "", "HasMark header & footer"},
    {155, "", "edit.header_footer.remove", "Remove header & footer", "heading", "", "HasMark header & footer"},
    {156, "", "edit.watermark", "Add watermark…", "stamp", "", "Modify"},
    {157, "", "edit.watermark.update", "Update watermark…", "stamp", "", "HasMark watermark"},
    {158, "", "edit.watermark.remove", "Remove watermark", "stamp", "", "HasMark watermark"},
    {159, "", "edit.background", "Add background…", "palette", "", "Modify"},
    {160, "", "edit.background.update", "Update background…", "palette", "", "HasMark background"},
    {161, "", "edit.background.remove", "Remove background", "palette", "", "HasMark background"},
};
// clang-format on

constexpr std::string_view not_while_typing = "; not while typing";

// Turns the rule text of a row, already stripped of its typing suffix, into the value the table
// should hold. A new kind of rule needs an entry here before a row can use it; until then the
// row's text yields nullopt and HoldsTheRowsInTheirPlaces stops at that row.
std::optional<Enable> rule_named(std::string_view text) {
  // HasMark takes the kind of mark as an argument, so each kind in use has its own entry and its
  // own text.
  const std::map<std::string_view, Enable> named = {
      {"Always", Enable::Always},
      {"Document", Enable::Document},
      {"Organize", Enable::Organize},
      {"Modify", Enable::Modify},
      {"Annotate", Enable::Annotate},
      {"FillForm", Enable::FillForm},
      {"Comments", Enable::Comments},
      {"FormEdit", Enable::FormEdit},
      {"Redactions", Enable::Redactions},
      {"HasMark header & footer", Enable::HasMark(MarkKind::HeaderFooter)},
      {"HasMark watermark", Enable::HasMark(MarkKind::Watermark)},
      {"HasMark background", Enable::HasMark(MarkKind::Background)},
      {"Secure", Enable::Secure},
      {"Unsecure", Enable::Unsecure},
      {"Undo", Enable::Undo},
      {"Redo", Enable::Redo},
      {"CoverPage", Enable::CoverPage},
      {"Copy", Enable::Copy},
      {"Print", Enable::Print},
      {"FormData", Enable::FormData},
  };
  // The whole text must match, including case and spaces: "Undo" is found, but "undo" or "Undo;
  // not while typing" is not. The caller therefore has to cut the suffix off first.
  const auto it = named.find(text);
  if (it == named.end()) {
    return std::nullopt;
  }
  // The value is copied into the returned optional, so it stays valid after the local map is
  // destroyed.
  return it->second;
}

// The parsed form of a row's shortcut, with the same four parts that are compared with the entry's
// own shortcut. Modifiers start as false, so one that the text leaves out is expected to be off in
// the table too.
struct Keys {
  std::string key;
  bool command = false;
  bool shift = false;
  bool ctrl = false;
};

// "command+shift+S": the modifiers, then the key.
std::optional<Keys> parse_shortcut(std::string_view text) {
  // "command+shift+S" is eaten from the left. The first plus is at 7, which gives "command" and
  // leaves "shift+S"; the next is at 5, which gives "shift" and leaves "S"; with no plus left, "S"
  // is the key. The modifiers may come in any order.
  Keys keys;
  while (true) {
    const auto plus = text.find('+');
    // What remains without a plus is the key and is not checked further. "command+," ends with the
    // key "," and a text without modifiers is all key.
    if (plus == std::string_view::npos) {
      break;
    }
    // A plus at the very front gives an empty modifier, which is refused below. The plus sign can
    // therefore not be written as a key: "command++" leaves "+" and ends in nullopt.
    const std::string_view modifier = text.substr(0, plus);
    if (modifier == "command") {
      keys.command = true;
    } else if (modifier == "shift") {
      keys.shift = true;
    } else if (modifier == "ctrl") {
      keys.ctrl = true;
    } else {
      // An unknown or differently cased modifier such as "Command" rejects the whole text, so a
      // typing mistake in a row shows up as a failed test and is not taken for a shortcut with
      // fewer modifiers.
      return std::nullopt;
    }
    // The plus goes together with the modifier. If it stayed, the next round would find it at 0
    // and refuse an empty modifier.
    text.remove_prefix(plus + 1);
  }
  // Copied into a string, so the result does not depend on the text that was passed in.
  keys.key = std::string(text);
  return keys;
}

// Goes from the rows to the table. Equal sizes, positions within 1 to 187 and no position used
// twice together mean that each entry is covered by exactly one row, so an entry cannot be added,
// dropped or moved without a change to the rows.
TEST(CommandTable, HoldsTheRowsInTheirPlaces) {
  // The literal fixes the size independently of the rows, so removing an entry and its row
  // together still fails. A deliberate change to the number of commands has to update this line,
  // the rows and the counts per menu.
  ASSERT_EQ(COMMANDS.size(), 187u);
  ASSERT_EQ(rows.size(), COMMANDS.size());
  std::set<std::size_t> positions;
  for (const Row &row : rows) {
    // Adds the position and id, such as "#28 edit.undo", to each failure in this round of the
    // loop, as the checks below do not name the row themselves.
    SCOPED_TRACE(testing::Message() << "#" << row.position << " " << row.id);
    // The two range checks must abort the test and not merely record a failure, because the
    // position is used as an index below. A position of 0 would wrap around in the unsigned
    // subtraction and read far outside the table.
    ASSERT_GE(row.position, 1u);
    ASSERT_LE(row.position, COMMANDS.size());
    // insert reports false in second when the position is already there. The loop goes on after
    // that, so the remaining rows are still compared.
    EXPECT_TRUE(positions.insert(row.position).second) << "position given twice";
    // Positions count from 1 and the table from 0: the row at 187 is compared with COMMANDS[186].
    const CommandSpec &spec = COMMANDS[row.position - 1];

    EXPECT_EQ(spec.id, row.id);
    EXPECT_EQ(spec.label, row.label);
    EXPECT_EQ(spec.icon, row.icon);
    if (std::string_view(row.menu).empty()) {
      // An entry outside the menus must have no menu at all; one that holds an empty string would
      // fail here.
      EXPECT_FALSE(spec.menu.has_value());
    } else {
      // Both sides are optionals, so an entry that lacks its menu counts as unequal and is never
      // dereferenced.
      EXPECT_EQ(spec.menu, std::optional<std::string_view>(row.menu));
    }

    if (std::string_view(row.shortcut).empty()) {
      // Catches a shortcut that was given to an entry without being written in its row.
      EXPECT_FALSE(spec.shortcut.has_value());
    } else {
      const std::optional<Keys> keys = parse_shortcut(row.shortcut);
      // Both optionals are dereferenced below, so a text that cannot be parsed or an entry without
      // a shortcut has to end the test here.
      ASSERT_TRUE(keys.has_value()) << row.shortcut;
      ASSERT_TRUE(spec.shortcut.has_value());
      // The key is compared as written in the row. The capital in "command+S" does not imply
      // shift, which is a flag of its own; that is what separates Save from Save as,
      // "command+shift+S".
      EXPECT_EQ(spec.shortcut->key, keys->key);
      EXPECT_EQ(spec.shortcut->command, keys->command);
      EXPECT_EQ(spec.shortcut->shift, keys->shift);
      EXPECT_EQ(spec.shortcut->ctrl, keys->ctrl);
    }

    // A copy of the view, so shortening it leaves the row's full text for the failure message
    // below.
    std::string_view rule = row.rule;
    // Rows without the suffix claim that the command also works while typing. "edit.undo" and
    // "file.revert" share the rule Undo, but only the first has the suffix, so while_typing must
    // be false for it and true for the other.
    const bool typing = !rule.ends_with(not_while_typing);
    if (!typing) {
      // Allowed only after ends_with has matched, because removing more characters than the view
      // has is undefined. "Undo; not while typing" has 22 characters, the suffix 18, and "Undo" is
      // left.
      rule.remove_suffix(not_while_typing.size());
    }
    const std::optional<Enable> enable = rule_named(rule);
    // Names the row's text when rule_named does not know it, and stops before the empty optional
    // is dereferenced.
    ASSERT_TRUE(enable.has_value()) << row.rule;
    EXPECT_TRUE(spec.enable == *enable);
    EXPECT_EQ(spec.while_typing, typing);
  }
}

// Counts from the table alone, without the rows, so a menu changed by mistake in both places still
// shows up.
TEST(CommandTable, CountsEntriesPerMenu) {
  std::map<std::string, int> counts;
  for (const CommandSpec &spec : COMMANDS) {
    // A name not seen before starts at 0. Entries without a menu share the key "(none)", which
    // keeps them in the total.
    ++counts[spec.menu ? std::string(*spec.menu) : std::string("(none)")];
  }
  // The six numbers add up to 187, the size of the table. The maps must agree in their keys as
  // well, so a misspelled menu name fails as an extra key even if it holds a single entry.
  const std::map<std::string, int> expected = {{"File", 27}, {"Edit", 8}, {"Pages", 16},
                                               {"View", 9},  {"Help", 6}, {"(none)", 121}};
  EXPECT_EQ(counts, expected);

  // The menu bar's order.
  const std::vector<std::string_view> menus(commands::MENUS.begin(), commands::MENUS.end());
  // A vector comparison, because the order matters here; the map above sorts its names and cannot
  // show it.
  EXPECT_EQ(menus, (std::vector<std::string_view>{"File", "Edit", "Pages", "View", "Help"}));
}

// A new shortcut has to raise the count at the end, be written in its row and differ from the
// existing ones in both label forms.
TEST(CommandTable, HasNineteenDistinctShortcuts) {
  std::set<std::string> linux_labels;
  std::set<std::string> mac_labels;
  int count = 0;
  for (const CommandSpec &spec : COMMANDS) {
    if (!spec.shortcut) {
      continue;
    }
    ++count;
    // Two entries with one text would leave the second unreachable on that system.
    EXPECT_TRUE(linux_labels.insert(spec.shortcut->label(false)).second) << spec.id;
    // Each system has its own set, so a clash in one form of the label fails even if the other
    // form tells the two commands apart.
    EXPECT_TRUE(mac_labels.insert(spec.shortcut->label(true)).second) << spec.id;
  }
  // Seven shortcuts are in File, five in Edit, one in Pages, four in View and two on entries
  // without a menu.
  EXPECT_EQ(count, 19);
}

TEST(CommandTable, IdsAreUniqueAndFoundExactly) {
  std::set<std::string_view> ids;
  for (const CommandSpec &spec : COMMANDS) {
    EXPECT_TRUE(ids.insert(spec.id).second) << spec.id;
    // Compares addresses: find must return the table's own entry, not an equal copy. With a
    // repeated id this would fail for one of the two entries, since one id leads to only one
    // address.
    EXPECT_EQ(commands::find(spec.id), &spec) << spec.id;
  }
  using namespace std::string_view_literals;
  // Near misses of a real id: a prefix, other case, spaces at either end, one character too many,
  // and well-formed ids that the table does not hold. The sv suffix matters for the last one,
  // which keeps its NUL and has ten characters; as a plain C string it would end at the NUL and
  // equal "file.open".
  for (const std::string_view unknown :
       {""sv, "file"sv, "file."sv, "FILE.OPEN"sv, "file.open "sv, " file.open"sv, "file.openx"sv,
        "export.xlsx"sv, "ai.ask"sv, "file.open\0"sv}) {
    // The quotes make the empty id and the leading or trailing spaces visible in a failure
    // message.
    SCOPED_TRACE(testing::Message() << "\"" << unknown << "\"");
    // An unknown id gives a null pointer, so a caller that is not sure of its id has to test the
    // result before using it.
    EXPECT_EQ(commands::find(unknown), nullptr);
  }
}

} // namespace

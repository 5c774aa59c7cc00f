// The command table as program data, with compile-time checks of its shape.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "folvex/engine/commands.h"

namespace folvex_engine::commands {

using folvex_edit::MarkKind;

// clang-format off
constexpr std::array<CommandSpec, command_count> COMMANDS = {{
    {"File", "file.open", "Open…", "folder-open", Shortcut{"O", true, false, false}, Enable::Always, true},
    {"File", "file.open_recent", "Open Recent", "clock", std::nullopt, Enable::Always, true},
    {std::nullopt, "file.clear_recent", "Clear Recent Files", "trash-2", std::nullopt, Enable::Always, true},
    {"File", "file.pin_folder", "Pin folder to Home…", "folder-plus", std::nullopt, Enable::Always, true},
    {"File", "create.blank", "New blank PDF", "file-plus-2", std::nullopt, Enable::Always, true},
    {std::nullopt, "measure.distance", "Measure distance", "ruler", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "measure.perimeter", "Measure perimeter", "ruler", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "measure.area", "Measure area", "ruler", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "measure.scale", "Set measurement scale", "ruler", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "measure.info", "Measurement information", "ruler", std::nullopt, Enable::Document, true},
    {std::nullopt, "measure.snap", "Measurement snapping", "ruler", std::nullopt, Enable::Document, true},
    {std::nullopt, "measure.export", "Export measurements as CSV", "file-output", std::nullopt, Enable::Document, true},
    {std::nullopt, "page.copy", "Copy pages", "copy", std::nullopt, Enable::Document, true},
    {std::nullopt, "page.cut", "Cut pages", "scissors", std::nullopt, Enable::Organize, true},
    {std::nullopt, "page.paste", "Paste pages", "clipboard-paste", std::nullopt, Enable::Organize, true},
    {"File", "create.file", "Create PDF from file…", "file-input", std::nullopt, Enable::Always, true},
    {"File", "create.multiple", "Create PDF from multiple files…", "files", std::nullopt, Enable::Always, true},
    {"File", "create.images", "Create PDF from images…", "image", std::nullopt, Enable::Always, true},
    {"File", "create.clipboard", "Create PDF from clipboard", "copy-plus", std::nullopt, Enable::Always, true},
    {"File", "page.combine", "Combine files…", "files", std::nullopt, Enable::Always, true},
    {"File", "file.save", "Save", "save", Shortcut{"S", true, false, false}, Enable::Document, true},
    {"File", "file.save_as", "Save as…", "save", Shortcut{"S", true, true, false}, Enable::Document, true},
    {"File", "file.close", "Close file", "x", Shortcut{"W", true, false, false}, Enable::Document, true},
    {"File", "file.close_all", "Close all", "x", Shortcut{"W", true, true, false}, Enable::Document, true},
    {"File", "file.revert", "Revert", "rotate-ccw", std::nullopt, Enable::Undo, true},
    {"File", "print.dialog", "Print…", "printer", Shortcut{"P", true, false, false}, Enable::Print, true},
    {"File", "file.properties", "Document properties…", "info", Shortcut{"D", true, false, false}, Enable::Document, true},
    {"Edit", "edit.undo", "Undo", "undo-2", Shortcut{"Z", true, false, false}, Enable::Undo, false},
    {"Edit", "edit.redo", "Redo", "redo-2", Shortcut{"Z", true, true, false}, Enable::Redo, false},
    {"Edit", "edit.find", "Find…", "search", Shortcut{"F", true, false, false}, Enable::Document, true},
    {"Edit", "edit.advanced_search", "Advanced search…", "search", Shortcut{"F", true, true, false}, Enable::Document, true},
    {"View", "view.palette", "Find tools and commands…", "search", Shortcut{"K", true, false, false}, Enable::Always, true},
    {std::nullopt, "view.layout.continuous", "Continuous scrolling", "arrow-up-down", std::nullopt, Enable::Document, true},
    {std::nullopt, "view.layout.single", "Single page", "file-text", std::nullopt, Enable::Document, true},
    {std::nullopt, "view.layout.two_up", "Two-page view", "columns-2", std::nullopt, Enable::Document, true},
    {std::nullopt, "view.layout.cover", "Show cover page in two-page view", "bookmark", std::nullopt, Enable::CoverPage, true},
    {std::nullopt, "view.fit_width_scrolling", "Fit to width scrolling", "arrow-left-right", std::nullopt, Enable::Document, true},
    {std::nullopt, "view.fit_one_page", "Fit one full page", "maximize-2", std::nullopt, Enable::Document, true},
    {std::nullopt, "view.fit_visible", "Fit visible", "scan", Shortcut{"3", true, false, false}, Enable::Document, true},
    {"View", "view.marquee_zoom", "Marquee zoom", "zoom-in", std::nullopt, Enable::Document, true},
    {"Edit", "edit.column_select", "Column select", "text-select", std::nullopt, Enable::Document, true},
    {"Edit", "edit.snapshot", "Take a snapshot", "camera", std::nullopt, Enable::Copy, true},
    {"View", "view.full_screen", "Full screen mode", "maximize", Shortcut{"L", true, false, false}, Enable::Document, true},
    {"View", "view.read_mode", "Read mode", "book-open", Shortcut{"H", true, false, true}, Enable::Document, true},
    {"View", "view.focus_page_input", "Go to page…", "text-cursor-input", Shortcut{"N", true, true, false}, Enable::Document, true},
    {"View", "ui.dock.reset", "Reset panel layout", "settings", std::nullopt, Enable::Always, true},
    {std::nullopt, "view.theme", "Switch light / dark theme", "moon", std::nullopt, Enable::Always, true},
    {std::nullopt, "view.theme.system", "Use system setting", "settings", std::nullopt, Enable::Always, true},
    {std::nullopt, "view.theme.light", "Light gray", "sun", std::nullopt, Enable::Always, true},
    {std::nullopt, "view.theme.dark", "Dark gray", "moon", std::nullopt, Enable::Always, true},
    {"View", "comment.list", "Comments panel", "message-square-text", std::nullopt, Enable::Document, true},
    {std::nullopt, "comment.note", "Add a sticky note", "sticky-note", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.freetext", "Add a text box", "type", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.highlight", "Highlight text", "highlighter", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.underline", "Underline text", "underline", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.strikeout", "Strikethrough text", "strikethrough", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.squiggly", "Squiggly underline text", "spline", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.ink", "Draw freehand", "pencil", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.line", "Draw a line", "minus", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.arrow", "Draw an arrow", "move-right", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.square", "Draw a rectangle", "square", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.circle", "Draw an oval", "circle", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.polygon", "Draw a polygon", "pentagon", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.polyline", "Draw connected lines", "spline", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.cloud", "Draw a cloud", "cloud", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.callout", "Add a callout", "message-square-quote", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.caret", "Insert text", "text-cursor-input", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.replace", "Replace text", "replace", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.attach", "Attach a file", "paperclip", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.eraser", "Erase drawings", "eraser", std::nullopt, Enable::Annotate, true},
    {"View", "form.fields", "Form fields panel", "list", std::nullopt, Enable::Document, true},
    {"Edit", "form.clear", "Clear form", "eraser", std::nullopt, Enable::FillForm, true},
    {std::nullopt, "comment.flatten", "Flatten comments", "layers", std::nullopt, Enable::Comments, true},
    {std::nullopt, "comment.import", "Import comments…", "file-input", std::nullopt, Enable::Modify, true},
    {std::nullopt, "comment.stamp", "Add a stamp", "stamp", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "comment.export", "Export all comments to data file…", "file-output", std::nullopt, Enable::Comments, true},
    {std::nullopt, "comment.hide_all", "Hide all comments", "eye-off", std::nullopt, Enable::Document, true},
    {std::nullopt, "comment.summarize", "Summarize comments", "file-text", std::nullopt, Enable::Comments, true},
    {std::nullopt, "form.import_data", "Import form data…", "file-input", std::nullopt, Enable::FillForm, true},
    {std::nullopt, "form.export_data", "Export form data…", "file-output", std::nullopt, Enable::FormData, true},
    {std::nullopt, "standards.pdfa", "PDF/A…", "file-check", std::nullopt, Enable::Document, true},
    {std::nullopt, "actions.wizard", "Action Wizard…", "list-checks", std::nullopt, Enable::Always, true},
    {std::nullopt, "actions.distribution", "Prepare for distribution…", "send", std::nullopt, Enable::Always, true},
    {std::nullopt, "actions.optimize_scans", "Optimize scanned documents…", "scan-text", std::nullopt, Enable::Always, true},
    {std::nullopt, "doc.compare", "Compare files…", "git-compare", std::nullopt, Enable::Document, true},
    {std::nullopt, "form.detect", "Detect form fields", "scan", std::nullopt, Enable::Modify, true},
    {std::nullopt, "form.merge_data", "Merge data files into spreadsheet…", "file-spreadsheet", std::nullopt, Enable::Always, true},
    {std::nullopt, "form.flatten", "Flatten form fields", "layers", std::nullopt, Enable::FormEdit, true},
    {std::nullopt, "form.prepare", "Prepare a form", "text-cursor-input", std::nullopt, Enable::Modify, true},
    {std::nullopt, "form.tab_order.row", "Tab order: by rows", "rows-3", std::nullopt, Enable::FormEdit, true},
    {std::nullopt, "form.tab_order.column", "Tab order: by columns", "columns-3", std::nullopt, Enable::FormEdit, true},
    {std::nullopt, "form.tab_order.structure", "Tab order: by document structure", "list", std::nullopt, Enable::FormEdit, true},
    {std::nullopt, "edit.text", "Add text", "type", std::nullopt, Enable::Modify, true},
    {std::nullopt, "edit.edit_text", "Edit text & images", "text-cursor-input", std::nullopt, Enable::Modify, true},
    {std::nullopt, "edit.link", "Add or edit links", "link-2", std::nullopt, Enable::Modify, true},
    {std::nullopt, "edit.links_from_urls", "Create links from URLs", "link-2", std::nullopt, Enable::Modify, true},
    {std::nullopt, "edit.remove_links", "Remove all links", "trash-2", std::nullopt, Enable::Modify, true},
    {std::nullopt, "edit.bates", "Add Bates numbering…", "hash", std::nullopt, Enable::Modify, true},
    {std::nullopt, "edit.image", "Add image…", "image-plus", std::nullopt, Enable::Modify, true},
    {std::nullopt, "redact.mark", "Redact text and images", "rectangle-horizontal", std::nullopt, Enable::Modify, true},
    {std::nullopt, "redact.pages", "Redact pages…", "file-x", std::nullopt, Enable::Modify, true},
    {std::nullopt, "redact.search", "Find text and redact…", "file-search", std::nullopt, Enable::Modify, true},
    {std::nullopt, "redact.properties", "Redaction properties…", "settings-2", std::nullopt, Enable::Document, true},
    {std::nullopt, "redact.apply", "Apply redactions…", "check", std::nullopt, Enable::Redactions, true},
    {std::nullopt, "redact.clear", "Clear redaction marks", "eraser", std::nullopt, Enable::Redactions, true},
    {std::nullopt, "protect.remove_hidden", "Remove hidden information…", "eye-off", std::nullopt, Enable::Modify, true},
    {std::nullopt, "redact.sanitize", "Sanitize document…", "sparkles", std::nullopt, Enable::Modify, true},
    {std::nullopt, "form.field.properties", "Field properties…", "settings-2", std::nullopt, Enable::FormEdit, true},
    {std::nullopt, "form.add.text", "Add a text field", "text-cursor-input", std::nullopt, Enable::Modify, true},
    {std::nullopt, "form.add.checkbox", "Add a checkbox", "check-circle-2", std::nullopt, Enable::Modify, true},
    {std::nullopt, "form.add.radio", "Add a radio button", "circle", std::nullopt, Enable::Modify, true},
    {std::nullopt, "form.add.combo", "Add a drop-down list", "chevron-down", std::nullopt, Enable::Modify, true},
    {std::nullopt, "form.add.list", "Add a list box", "list", std::nullopt, Enable::Modify, true},
    {std::nullopt, "form.add.button", "Add a button", "square", std::nullopt, Enable::Modify, true},
    {std::nullopt, "form.add.image", "Add an image field", "image", std::nullopt, Enable::Modify, true},
    {std::nullopt, "form.add.date", "Add a date field", "clock-3", std::nullopt, Enable::Modify, true},
    {std::nullopt, "form.add.signature", "Add a digital signature field", "signature", std::nullopt, Enable::Modify, true},
    {std::nullopt, "sign.digital", "Digitally sign", "signature", std::nullopt, Enable::Document, true},
    {std::nullopt, "sign.certify", "Certify (visible signature)", "badge-check", std::nullopt, Enable::Document, true},
    {std::nullopt, "sign.certify_invisible", "Certify (invisible signature)", "badge-check", std::nullopt, Enable::Document, true},
    {std::nullopt, "sign.validate", "Validate all signatures", "badge-check", std::nullopt, Enable::Document, true},
    {"View", "sign.panel", "Signatures panel", "signature", std::nullopt, Enable::Document, true},
    {std::nullopt, "sign.fill.text", "Fill & Sign: add text", "type", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "sign.fill.check", "Fill & Sign: checkmark", "check", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "sign.fill.cross", "Fill & Sign: cross", "x", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "sign.fill.dot", "Fill & Sign: dot", "circle-dot", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "sign.fill.line", "Fill & Sign: line", "minus", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "sign.fill.date", "Fill & Sign: date", "clock-3", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "sign.fill.signature", "Fill & Sign: sign", "signature", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "sign.fill.initials", "Fill & Sign: initials", "signature", std::nullopt, Enable::Annotate, true},
    {std::nullopt, "sign.fill.signature.change", "Fill & Sign: change signature", "signature", std::nullopt, Enable::Always, true},
    {std::nullopt, "sign.fill.signature.remove", "Fill & Sign: remove saved signature", "x", std::nullopt, Enable::Always, true},
    {std::nullopt, "sign.fill.initials.remove", "Fill & Sign: remove saved initials", "x", std::nullopt, Enable::Always, true},
    {std::nullopt, "sign.fill.initials.change", "Fill & Sign: change initials", "signature", std::nullopt, Enable::Always, true},
    {"File", "export.image", "Export to image…", "image", std::nullopt, Enable::Copy, true},
    {"File", "optimize.reduce", "Reduce file size…", "file-down", std::nullopt, Enable::Document, true},
    {"File", "optimize.advanced", "Optimize PDF…", "settings-2", std::nullopt, Enable::Document, true},
    {"File", "export.text", "Export to text…", "type", std::nullopt, Enable::Copy, true},
    {"File", "export.docx", "Export to Word…", "file-text", std::nullopt, Enable::Copy, true},
    {"File", "export.html", "Export to HTML…", "file-symlink", std::nullopt, Enable::Copy, true},
    {"File", "export.rtf", "Export to RTF…", "file-text", std::nullopt, Enable::Copy, true},
    {"Edit", "app.preferences", "Preferences…", "settings", Shortcut{",", true, false, false}, Enable::Always, true},
    {std::nullopt, "tools.js_console", "JavaScript console…", "square-terminal", Shortcut{"J", true, false, false}, Enable::Document, true},
    {std::nullopt, "tools.document_js", "Document JavaScripts…", "file-code", std::nullopt, Enable::Modify, true},
    {std::nullopt, "ocr.recognize", "Recognize text…", "scan-text", std::nullopt, Enable::Modify, true},
    {std::nullopt, "ocr.enhance_camera", "Enhance camera image", "camera", std::nullopt, Enable::Modify, true},
    {std::nullopt, "ocr.recognize_batch", "Recognize text in multiple files…", "files", std::nullopt, Enable::Always, true},
    {std::nullopt, "a11y.check", "Check for accessibility…", "accessibility", std::nullopt, Enable::Document, true},
    {std::nullopt, "a11y.report", "Open accessibility report", "file-text", std::nullopt, Enable::Document, true},
    {std::nullopt, "a11y.reading_options", "Change reading options…", "book-open", std::nullopt, Enable::Document, true},
    {std::nullopt, "a11y.alt_text", "Add alternate text…", "image", std::nullopt, Enable::Modify, true},
    {"File", "export.all_images", "Export all images…", "image", std::nullopt, Enable::Copy, true},
    {std::nullopt, "edit.header_footer", "Add header & footer…", "heading", std::nullopt, Enable::Modify, true},
    {std::nullopt, "edit.header_footer.update", "Update header & footer…", "heading", std::nullopt, Enable::HasMark(MarkKind::HeaderFooter), true},
    {std::nullopt, "edit.header_footer.remove", "Remove header & footer", "heading", std::nullopt, Enable::HasMark(MarkKind::HeaderFooter), true},
    {std::nullopt, "edit.watermark", "Add watermark…", "stamp", std::nullopt, Enable::Modify, true},
    {std::nullopt, "edit.watermark.update", "Update watermark…", "stamp", std::nullopt, Enable::HasMark(MarkKind::Watermark), true},
    {std::nullopt, "edit.watermark.remove", "Remove watermark", "stamp", std::nullopt, Enable::HasMark(MarkKind::Watermark), true},
    {std::nullopt, "edit.background", "Add background…", "palette", std::nullopt, Enable::Modify, true},
    {std::nullopt, "edit.background.update", "Update background…", "palette", std::nullopt, Enable::HasMark(MarkKind::Background), true},
    {std::nullopt, "edit.background.remove", "Remove background", "palette", std::nullopt, Enable::HasMark(MarkKind::Background), true},
    {"File", "protect.password", "Protect using password…", "lock", std::nullopt, Enable::Secure, true},
    {"File", "protect.remove", "Remove security", "lock-open", std::nullopt, Enable::Unsecure, true},
    {"File", "protect.properties", "Security properties…", "shield-check", std::nullopt, Enable::Document, true},
    {"Pages", "page.organize", "Organize pages", "layout-grid", std::nullopt, Enable::Document, true},
    {"Pages", "bookmark.add", "New bookmark", "bookmark-plus", Shortcut{"B", true, false, false}, Enable::Organize, true},
    {"Pages", "bookmark.from_structure", "New bookmarks from structure", "list", std::nullopt, Enable::Organize, true},
    {"Pages", "page.rotate", "Rotate pages clockwise", "rotate-cw", std::nullopt, Enable::Organize, true},
    {"Pages", "page.rotate_ccw", "Rotate pages counterclockwise", "rotate-ccw", std::nullopt, Enable::Organize, true},
    {"Pages", "page.delete", "Delete pages", "trash-2", std::nullopt, Enable::Organize, true},
    {"Pages", "page.insert_blank", "Insert blank page", "file-plus", std::nullopt, Enable::Organize, true},
    {"Pages", "page.rotate_dialog", "Rotate pages…", "rotate-cw", std::nullopt, Enable::Organize, true},
    {"Pages", "page.duplicate", "Duplicate pages", "copy-plus", std::nullopt, Enable::Organize, true},
    {"Pages", "page.crop", "Crop pages", "crop", std::nullopt, Enable::Organize, true},
    {"Pages", "page.boxes", "Set page boxes…", "square-dashed-mouse-pointer", std::nullopt, Enable::Organize, true},
    {"Pages", "page.insert", "Insert pages from file…", "file-input", std::nullopt, Enable::Organize, true},
    {"Pages", "page.replace", "Replace pages…", "replace", std::nullopt, Enable::Organize, true},
    {"Pages", "page.extract", "Extract pages…", "file-output", std::nullopt, Enable::Organize, true},
    {"Pages", "page.split", "Split document…", "scissors", std::nullopt, Enable::Organize, true},
    {"Pages", "page.number", "Number pages…", "hash", std::nullopt, Enable::Organize, true},
    {"Help", "help.shortcuts", "Keyboard shortcuts", "circle-help", std::nullopt, Enable::Always, true},
    {"Help", "help.discord", "Contact Kestrin Labs", "messages-square", std::nullopt, Enable::Always, true},
    {"Help", "help.app_page", "Folvex web page", "globe", std::nullopt, Enable::Always, true},
    {"Help", "help.website", "Kestrin Labs website", "external-link", std::nullopt, Enable::Always, true},
    {"Help", "help.check_updates", "Check for updates…", "cloud", std::nullopt, Enable::Always, true},
    {"Help", "help.about", "About Folvex", "info", std::nullopt, Enable::Always, true},
    {std::nullopt, "optimize.audit", "Audit space usage…", "gauge", std::nullopt, Enable::Document, true},
}};
// clang-format on

namespace {

// The id is the key that find searches by, and find stops at the first match, so a second row with
// the same id could never be returned. Unique ids also make that lookup independent of row order:
// rows can be moved without changing which one an id finds. The function is evaluated inside a
// static_assert, so the pairwise comparison costs build time, not run time.
constexpr bool ids_unique() {
  // The bound is size() rather than size() - 1, which for an empty table would wrap around in
  // unsigned arithmetic. On the last row the inner loop simply has nothing to do.
  for (std::size_t i = 0; i < COMMANDS.size(); ++i) {
    // Starting at i + 1 keeps a row from being compared with itself, which would always report a
    // duplicate, and visits each pair once. Four rows take 3 + 2 + 1 = 6 comparisons and 200 rows
    // take 19,900, so the work grows with the square of the table.
    for (std::size_t j = i + 1; j < COMMANDS.size(); ++j) {
      // Compares the characters, not the addresses of the literals, so the same text written in
      // two rows is caught. The whole id counts: "view.theme" and "view.theme.dark" differ
      // although one begins with the other, and a difference in case alone also makes two ids
      // distinct.
      if (COMMANDS[i].id == COMMANDS[j].id) {
        // One equal pair settles the answer. The result is a plain bool, so a failed build doesn't
        // say which id is repeated; search the table for the id of the row added last.
        return false;
      }
    }
  }
  return true;
}

// Checks the optional menu name of each row against MENUS. The table uses "File", "Edit", "View",
// "Pages" and "Help"; a name outside MENUS, such as a misspelled "Flie", makes the result false.
// The check goes one way: it doesn't ask whether each entry of MENUS has a command.
constexpr bool menus_known() {
  // Stops at the first row that fails. The lambda can run at compile time because it does nothing
  // but compare constant data; a call in it that isn't constexpr would break the static_assert
  // below.
  return std::ranges::all_of(COMMANDS, [](const CommandSpec &spec) {
    // An empty menu is accepted: rows such as file.clear_recent have none and are still found by
    // id. That test has to stand on the left, because it keeps *spec.menu from being read when the
    // optional is empty, which constant evaluation would reject as an error. The name is compared
    // exactly, so "file" wouldn't match "File".
    return !spec.menu || std::ranges::find(MENUS, *spec.menu) != MENUS.end();
  });
}

// Two entries with one shortcut would make the second unreachable.
constexpr bool shortcuts_unique() {
  // Walks the pairs as ids_unique does, over the whole table and not menu by menu, so a row
  // without a menu, such as view.fit_visible, competes for shortcuts with the rows that have one.
  for (std::size_t i = 0; i < COMMANDS.size(); ++i) {
    // Looking at later rows alone is enough, since equality works the same in both directions: a
    // clash between rows 3 and 7 is found when i is 3.
    for (std::size_t j = i + 1; j < COMMANDS.size(); ++j) {
      // Two empty optionals compare equal, so without the first test page.copy and page.cut, which
      // have no shortcut, would count as a clash. Testing one side is enough, because a filled
      // optional never equals an empty one. The modifiers take part as well as the key: file.save
      // and file.save_as share "S" but differ in one flag, so both may stay.
      if (COMMANDS[i].shortcut && COMMANDS[i].shortcut == COMMANDS[j].shortcut) {
        // Like the id check, this reports that a clash exists but not where. Compare the shortcut
        // just added with the other rows that use the same key.
        return false;
      }
    }
  }
  // Reached when no two filled shortcuts are equal, which includes a table where no row has one.
  return true;
}

// Has to stay below the table in the file that defines it, because constant evaluation needs the
// values of the rows. It guards against repeated ids, not renamed ones: label_history compares
// with the literals "edit.undo" and "edit.redo", so a rename of either row must be made there too,
// or that command would lose its "Undo …" or "Redo …" label.
static_assert(ids_unique(), "every command id names one entry");
// A row under a new menu therefore needs its name in MENUS as well, spelled the same way;
// otherwise the build stops here. A command that belongs to no menu takes std::nullopt, not an
// empty string, which would be looked up like any other name.
static_assert(menus_known(), "every menu is one of the menu bar's menus");
static_assert(shortcuts_unique(), "every shortcut runs one command");

} // namespace

} // namespace folvex_engine::commands

// The tools catalogue against the sections and items it must hold, its links into the command
// table, and the lookup of a section by key.
#include "folvex/engine/catalog.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/commands.h"

namespace {

namespace catalog = folvex_engine::catalog;
namespace commands = folvex_engine::commands;
using catalog::SECTIONS;
using catalog::ToolSection;
using catalog::ToolStatus;

// One expected section, written out by hand so that a change in the catalogue has to be repeated
// here to pass. The views point at string literals, which last for the whole program.
struct SectionRow {
  // The exact text catalog::group finds a section by, and the value the rows of ItemRow repeat in
  // their first column.
  std::string_view key;
  std::string_view title;
  std::string_view icon;
  std::string_view colour; // #RRGGBB
  // The section's own status, which doesn't follow from its items: "edit" is Planned "M7" while
  // its item page.rotate is Available.
  std::string_view status; // Available, Optional or Planned "M8"
  // A pointer rather than a view, so that no badge (null) stays distinct from a badge with empty
  // text. In the table only "ai" has one.
  const char *badge;       // null for none
};

// One expected item together with the section and group it sits in. The nesting of the catalogue
// is flattened into these two columns, so an item moved to another group fails even if its own
// fields are unchanged.
struct ItemRow {
  // Holds the section's key, not its title: "fill_sign", not "Fill & Sign".
  std::string_view section;
  // Holds the group's title, since groups are compared by title alone.
  std::string_view group;
  // Not unique: page.rotate is listed under both "edit" and "organize", and preflight.run under
  // "print_production" and "standards". A lookup by id alone could therefore not tell which row is
  // meant, which is why rows are matched by position.
  std::string_view id;
  // Belongs to the listing rather than the id: page.rotate reads "Rotate pages" under "edit" and
  // "Rotate" under "organize".
  std::string_view label;
  std::string_view icon;
  // Also belongs to the listing: comment.stamp is Planned "M5" under "comment" but Available under
  // "stamp". Written in the form status_text gives.
  std::string_view status;
};

// clang-format off
const std::vector<SectionRow> section_rows = {
    {"export", "Export a PDF", "file-output", "#3A6FE8", "Available", nullptr},
    {"fill_sign", "Fill & Sign", "pen-line", "#8E4EE6", "Available", nullptr},
    {"edit", "Edit a PDF", "file-pen-line", "#D63B8F", "Planned \"M7\"", nullptr},
    {"create", "Create a PDF", "file-plus-2", "#E03E3E", "Available", nullptr},
    {"combine", "Combine files", "files", "#3A6FE8", "Available", nullptr},
    {"organize", "Organize pages", "layout-grid", "#2D9D5B", "Available", nullptr},
    {"comment", "Add comments", "message-square-text", "#E88A1A", "Available", nullptr},
    {"scan", "Scan & OCR", "scan-text", "#2D9D5B", "Available", nullptr},
    {"protect", "Protect a PDF", "shield-check", "#3A6FE8", "Planned \"M8\"", nullptr},
    {"redact", "Redact a PDF", "rectangle-horizontal", "#E03E3E", "Available", nullptr},
    {"compress", "Compress a PDF", "file-down", "#E03E3E", "Available", nullptr},
    {"form", "Prepare a form", "text-cursor-input", "#8E4EE6", "Available", nullptr},
    {"stamp", "Add a stamp", "stamp", "#8E4EE6", "Available", nullptr},
    {"certificate", "Use a certificate", "badge-check", "#149CA8", "Available", nullptr},
    {"print_production", "Use print production", "printer", "#8E4EE6", "Planned \"M11\"", nullptr},
    {"measure", "Measure objects", "ruler", "#D63B8F", "Available", nullptr},
    {"compare", "Compare files", "git-compare", "#D63B8F", "Available", nullptr},
    {"actions", "Use guided actions", "list-checks", "#8E4EE6", "Available", nullptr},
    {"accessibility", "Prepare for accessibility", "accessibility", "#8E4EE6", "Available", nullptr},
    {"standards", "Apply PDF standards", "file-check", "#E03E3E", "Available", nullptr},
    {"search_index", "Add search index", "file-search", "#2D9D5B", "Planned \"M12\"", nullptr},
    {"javascript", "Use JavaScript", "braces", "#3A6FE8", "Planned \"M6\"", nullptr},
    {"ai", "AI assistant", "sparkles", "#D63B8F", "Optional", "Optional"},
};

// The order matters as much as the content: sections as in section_rows, then groups within a
// section, then items within a group, exactly as the nested loops of HoldsTheItemsInOrder walk the
// catalogue. A new item needs its row at the same place, not at the end. Rows for an id that
// appears in several sections are separate entries, each with its own label and status, and
// changing one leaves the others as they are. A status changed to or from Available also bears on
// AvailableItemsAreCommands, which checks the ids against the command table.
const std::vector<ItemRow> item_rows = {
    {"export", "Export to", "export.docx", "Microsoft Word (.docx)", "file-text", "Available"},
    {"export", "Export to", "export.xlsx", "Spreadsheet (.xlsx)", "grid-3x3", "Planned \"M10\""},
    {"export", "Export to", "export.pptx", "Presentation (.pptx)", "presentation", "Planned \"M10\""},
    {"export", "Export to", "export.image", "Image (PNG)", "image", "Available"},
    {"export", "Export to", "export.all_images", "Export all images", "image", "Available"},
    {"export", "Export to", "export.html", "HTML web page", "file-symlink", "Available"},
    {"export", "Export to", "export.rtf", "Rich Text Format (.rtf)", "file-text", "Available"},
    {"export", "Export to", "export.text", "Text (plain)", "type", "Available"},
    {"export", "Export to", "export.ps", "PostScript / EPS", "file-down", "Planned \"M10\""},
    {"fill_sign", "Fill", "sign.fill.text", "Add text", "type", "Available"},
    {"fill_sign", "Fill", "sign.fill.check", "Checkmark", "check", "Available"},
    {"fill_sign", "Fill", "sign.fill.cross", "Cross", "x", "Available"},
    {"fill_sign", "Fill", "sign.fill.dot", "Dot", "circle-dot", "Available"},
    {"fill_sign", "Fill", "sign.fill.line", "Line", "minus", "Available"},
    {"fill_sign", "Fill", "sign.fill.date", "Date", "clock-3", "Available"},
    {"fill_sign", "Fill", "sign.fill.signature", "Signature", "signature", "Available"},
    {"fill_sign", "Fill", "sign.fill.initials", "Initials", "signature", "Available"},
    {"fill_sign", "Fill", "sign.fill.signature.change", "Change signature", "signature", "Available"},
    {"fill_sign", "Fill", "sign.fill.initials.change", "Change initials", "signature", "Available"},
    {"edit", "Modify page", "page.rotate", "Rotate pages", "rotate-cw", "Available"},
    {"edit", "Modify page", "page.insert", "Insert pages", "file-plus-2", "Available"},
    {"edit", "Modify page", "page.delete", "Delete pages", "trash-2", "Available"},
    {"edit", "Modify page", "page.extract", "Extract pages", "file-output", "Available"},
    {"edit", "Modify page", "page.organize", "Organize pages", "layout-grid", "Available"},
    {"edit", "Add content", "edit.edit_text", "Edit text & images", "text-cursor-input", "Available"},
    {"edit", "Add content", "edit.text", "Text", "type", "Available"},
    {"edit", "Add content", "edit.image", "Image", "image-plus", "Available"},
    {"edit", "Add content", "edit.header_footer", "Header and footer", "heading", "Available"},
    {"edit", "Add content", "edit.watermark", "Watermark", "stamp", "Available"},
    {"edit", "Add content", "edit.link", "Link", "link-2", "Available"},
    {"edit", "Add content", "edit.bates", "Bates numbering", "hash", "Available"},
    {"edit", "Add content", "edit.background", "Background", "palette", "Available"},
    {"edit", "Add content", "edit.attach", "Attach file", "paperclip", "Planned \"M12\""},
    {"create", "Create from", "create.file", "Single file", "file-input", "Available"},
    {"create", "Create from", "create.multiple", "Multiple files", "files", "Available"},
    {"create", "Create from", "create.images", "Images", "image", "Available"},
    {"create", "Create from", "create.clipboard", "Clipboard", "copy-plus", "Available"},
    {"create", "Create from", "create.blank", "Blank page", "file-plus-2", "Available"},
    {"combine", "Combine", "page.combine", "Add files to combine", "files", "Available"},
    {"organize", "Page options", "page.organize", "Page grid", "layout-grid", "Available"},
    {"organize", "Page options", "page.rotate", "Rotate", "rotate-cw", "Available"},
    {"organize", "Page options", "page.delete", "Delete", "trash-2", "Available"},
    {"organize", "Page options", "page.extract", "Extract", "file-output", "Available"},
    {"organize", "Page options", "page.insert", "Insert", "file-plus-2", "Available"},
    {"organize", "Page options", "page.replace", "Replace", "replace", "Available"},
    {"organize", "Page options", "page.split", "Split", "scissors", "Available"},
    {"organize", "More", "page.boxes", "Set page boxes", "square-dashed-mouse-pointer", "Available"},
    {"organize", "More", "page.crop", "Crop pages", "crop", "Available"},
    {"organize", "More", "page.duplicate", "Duplicate pages", "copy-plus", "Available"},
    {"organize", "More", "page.number", "Page labels", "tag", "Available"},
    {"organize", "More", "page.transitions", "Page transitions", "presentation", "Planned \"M4\""},
    {"comment", "Markup", "comment.note", "Sticky note", "sticky-note", "Available"},
    {"comment", "Markup", "comment.highlight", "Highlight text", "highlighter", "Available"},
    {"comment", "Markup", "comment.underline", "Underline", "underline", "Available"},
    {"comment", "Markup", "comment.strikeout", "Strikethrough", "strikethrough", "Available"},
    {"comment", "Markup", "comment.squiggly", "Squiggly underline", "spline", "Available"},
    {"comment", "Markup", "comment.freetext", "Text box", "type", "Available"},
    {"comment", "Drawing", "comment.ink", "Draw freehand", "pencil", "Available"},
    {"comment", "Drawing", "comment.square", "Rectangle", "square", "Available"},
    {"comment", "Drawing", "comment.circle", "Oval", "circle", "Available"},
    {"comment", "Drawing", "comment.line", "Line", "minus", "Available"},
    {"comment", "Drawing", "comment.arrow", "Arrow", "move-right", "Available"},
    {"comment", "Drawing", "comment.cloud", "Cloud", "cloud", "Planned \"M5\""},
    {"comment", "Drawing", "comment.stamp", "Stamp", "stamp", "Planned \"M5\""},
    {"comment", "Review", "comment.list", "Comment list", "message-square-text", "Available"},
    {"comment", "Review", "comment.flatten", "Flatten comments", "layers", "Available"},
    {"scan", "Recognize text", "ocr.recognize", "In this file", "scan-text", "Available"},
    {"scan", "Recognize text", "ocr.recognize_batch", "In multiple files", "files", "Available"},
    {"scan", "Recognize text", "ocr.enhance", "Enhance scanned file", "sparkles", "Planned \"M10\""},
    {"scan", "Recognize text", "ocr.enhance_camera", "Enhance camera image", "camera", "Available"},
    {"scan", "Recognize text", "ocr.correct", "Correct recognized text", "text-select", "Planned \"M10\""},
    {"protect", "Protect", "protect.password", "Protect with password", "lock", "Available"},
    {"protect", "Protect", "protect.remove_hidden", "Remove hidden information", "eye-off", "Available"},
    {"protect", "Advanced options", "protect.certificate", "Encrypt with certificate", "file-lock-2", "Planned \"M8\""},
    {"protect", "Advanced options", "protect.properties", "Security properties", "shield-check", "Available"},
    {"protect", "Advanced options", "protect.remove", "Remove security", "lock-open", "Available"},
    {"redact", "Redact", "redact.mark", "Redact text and images", "rectangle-horizontal", "Available"},
    {"redact", "Redact", "redact.pages", "Redact pages", "file-x", "Available"},
    {"redact", "Redact", "redact.search", "Find text and redact", "file-search", "Available"},
    {"redact", "Redact", "redact.properties", "Set properties", "settings-2", "Available"},
    {"redact", "Redact", "redact.sanitize", "Sanitize document", "sparkles", "Available"},
    {"compress", "Optimize", "optimize.reduce", "Reduce file size", "file-down", "Available"},
    {"compress", "Optimize", "optimize.advanced", "Advanced optimization", "settings-2", "Available"},
    {"compress", "Optimize", "optimize.audit", "Audit space usage", "gauge", "Available"},
    {"form", "Fields", "form.fields", "Field list", "list", "Available"},
    {"form", "Fields", "form.detect", "Detect form fields", "scan", "Available"},
    {"form", "Fields", "form.clear", "Clear form", "eraser", "Available"},
    {"form", "Fields", "form.field.properties", "Field properties", "settings-2", "Available"},
    {"form", "Fields", "form.tab_order.row", "Tab order by rows", "rows-3", "Available"},
    {"form", "Fields", "form.tab_order.column", "Tab order by columns", "columns-3", "Available"},
    {"form", "Fields", "form.flatten", "Flatten form fields", "layers", "Available"},
    {"form", "Fields", "form.import_data", "Import data", "file-input", "Available"},
    {"form", "Fields", "form.export_data", "Export data", "file-output", "Available"},
    {"form", "Add form components", "form.add.text", "Text field", "text-cursor-input", "Available"},
    {"form", "Add form components", "form.add.checkbox", "Checkbox", "check-circle-2", "Available"},
    {"form", "Add form components", "form.add.radio", "Radio button", "circle", "Available"},
    {"form", "Add form components", "form.add.combo", "Drop-down list", "chevron-down", "Available"},
    {"form", "Add form components", "form.add.list", "List box", "list", "Available"},
    {"form", "Add form components", "form.add.button", "Button", "square", "Available"},
    {"form", "Add form components", "form.add.image", "Image field", "image", "Available"},
    {"form", "Add form components", "form.add.date", "Date field", "clock-3", "Available"},
    {"form", "Add form components", "form.add.signature", "Digital signature", "signature", "Available"},
    {"stamp", "Stamps", "comment.stamp", "Stamp palette", "stamp", "Available"},
    {"certificate", "Certificates", "sign.digital", "Digitally sign", "signature", "Available"},
    {"certificate", "Certificates", "sign.timestamp", "Timestamp", "clock-3", "Planned \"M9\""},
    {"certificate", "Certificates", "sign.validate", "Validate all signatures", "badge-check", "Available"},
    {"certificate", "Certificates", "sign.certify", "Certify (visible signature)", "badge-check", "Available"},
    {"certificate", "Certificates", "sign.certify_invisible", "Certify (invisible signature)", "badge-check", "Available"},
    {"print_production", "Print production", "prepress.output_preview", "Output preview", "layers", "Planned \"M11\""},
    {"print_production", "Print production", "preflight.run", "Preflight", "file-check", "Planned \"M11\""},
    {"print_production", "Print production", "prepress.convert_colors", "Convert colors", "palette", "Planned \"M11\""},
    {"print_production", "Print production", "page.boxes", "Set page boxes", "square-dashed-mouse-pointer", "Available"},
    {"print_production", "Print production", "prepress.marks", "Add printer marks", "ruler", "Planned \"M11\""},
    {"print_production", "Print production", "prepress.hairlines", "Fix hairlines", "minus", "Planned \"M11\""},
    {"measure", "Measure", "measure.distance", "Distance", "ruler", "Available"},
    {"measure", "Measure", "measure.perimeter", "Perimeter", "ruler", "Available"},
    {"measure", "Measure", "measure.area", "Area", "ruler", "Available"},
    {"measure", "Measure", "measure.scale", "Drawing scale", "ruler", "Available"},
    {"measure", "Measure", "measure.info", "Measurement information", "ruler", "Available"},
    {"measure", "Measure", "measure.snap", "Snapping", "ruler", "Available"},
    {"measure", "Measure", "measure.export", "Export measurements", "file-output", "Available"},
    {"measure", "Measure", "measure.geo", "Geospatial location", "compass", "Planned \"M12\""},
    {"compare", "Compare", "doc.compare", "Select files to compare", "git-compare", "Available"},
    {"actions", "Actions list", "actions.wizard", "Action Wizard", "list-checks", "Available"},
    {"actions", "Actions list", "actions.make_accessible", "Make accessible", "accessibility", "Planned \"M13\""},
    {"actions", "Actions list", "actions.distribution", "Prepare for distribution", "send", "Available"},
    {"actions", "Actions list", "actions.optimize_scans", "Optimize scanned documents", "scan-text", "Available"},
    {"actions", "Actions list", "actions.archive", "Archive documents", "file-check", "Planned \"M13\""},
    {"accessibility", "Accessibility", "a11y.autotag", "Automatically tag PDF", "tag", "Planned \"M12\""},
    {"accessibility", "Accessibility", "a11y.reading_options", "Change reading options", "book-open", "Available"},
    {"accessibility", "Accessibility", "a11y.check", "Check for accessibility", "accessibility", "Available"},
    {"accessibility", "Accessibility", "a11y.report", "Open accessibility report", "file-text", "Available"},
    {"accessibility", "Accessibility", "a11y.alt_text", "Add alternate text", "image", "Available"},
    {"accessibility", "Accessibility", "a11y.reading_order", "Fix reading order", "list-ordered", "Planned \"M12\""},
    {"standards", "Standards", "standards.pdfa", "Save as PDF/A", "file-check", "Available"},
    {"standards", "Standards", "standards.pdfx", "Save as PDF/X", "file-check", "Planned \"M11\""},
    {"standards", "Standards", "standards.pdfua", "Save as PDF/UA", "accessibility", "Planned \"M11\""},
    {"standards", "Standards", "preflight.run", "Preflight", "file-check", "Planned \"M11\""},
    {"search_index", "Index", "search.index", "Manage embedded index", "file-search", "Planned \"M12\""},
    {"javascript", "JavaScript", "js.console", "Console", "braces", "Planned \"M6\""},
    {"javascript", "JavaScript", "js.document", "Document JavaScripts", "file-text", "Planned \"M6\""},
    {"javascript", "JavaScript", "js.actions", "Document actions", "list-checks", "Planned \"M6\""},
    {"ai", "Bring your own model (off by default)", "ai.summary", "Summarize", "sparkles", "Optional"},
    {"ai", "Bring your own model (off by default)", "ai.ask", "Ask about this document", "message-circle-reply", "Optional"},
    {"ai", "Bring your own model (off by default)", "ai.translate", "Translate", "languages", "Optional"},
};
// clang-format on

std::string status_text(const ToolStatus &status) {
  // Turns a status into the text used in the tables, so kind and milestone are compared in one
  // step and a failure prints both. There is no default case, which lets a compiler that checks
  // switches over enums point out a kind added later.
  switch (status.kind()) {
  case ToolStatus::Kind::Available:
    return "Available";
  case ToolStatus::Kind::Optional:
    return "Optional";
  case ToolStatus::Kind::Planned:
    // The milestone goes in double quotes, so M8 becomes Planned "M8", and the tables escape the
    // quotes to match. The std::string is needed because a literal can't be joined to a view with
    // +. Only this case reads milestone().
    return "Planned \"" + std::string(status.milestone()) + "\"";
  }
  // Reached only by a kind outside the three above. No row holds "?", so such a status fails the
  // comparison instead of passing as one of the known ones.
  return "?";
}

// Writes the three colour components as the #RRGGBB text of the table: 58, 111, 232 gives #3A6FE8.
// Comparing text makes a failure show the colour in the same form as the row.
std::string colour_text(const ToolSection &section) {
  // Exactly enough for '#', six digits and the closing zero. A longer format would need a larger
  // buffer, as snprintf would cut the text off.
  char text[8];
  // %02X pads to two digits, so 0x14 and 0x0A both keep their place, and writes capitals. The rows
  // must use capitals too, because the comparison is by exact text.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", section.colour[0], section.colour[1],
                section.colour[2]);
  // Becomes a std::string on return, a copy that outlives the local buffer.
  return text;
}

// Compares catalogue and table position by position, so two sections that trade places fail at
// both positions even though nothing is missing.
TEST(ToolsCatalogue, HoldsTheSectionsInOrder) {
  // The number is stated apart from the table, so removing a section from both the catalogue and
  // section_rows still fails here.
  ASSERT_EQ(SECTIONS.size(), 23u);
  // Has to stop the test rather than just record a failure, since the loop uses one index for both
  // lists and would read past the end of the shorter one.
  ASSERT_EQ(section_rows.size(), SECTIONS.size());
  for (std::size_t i = 0; i < SECTIONS.size(); ++i) {
    const SectionRow &row = section_rows[i];
    const ToolSection &section = SECTIONS[i];
    // Adds the expected key to each failure in this pass; the checks below would otherwise print
    // only two values without saying which section they belong to.
    SCOPED_TRACE(row.key);
    EXPECT_EQ(section.key, row.key);
    EXPECT_EQ(section.title, row.title);
    EXPECT_EQ(section.icon, row.icon);
    EXPECT_EQ(colour_text(section), row.colour);
    EXPECT_EQ(status_text(section.status), row.status);
    // The null case needs its own branch, because a string_view can't be built from a null
    // pointer.
    if (row.badge == nullptr) {
      EXPECT_FALSE(section.badge.has_value());
    } else {
      // Comparing optionals means a missing badge is reported as a mismatch, with no need to read
      // a value that may not be there.
      EXPECT_EQ(section.badge, std::optional<std::string_view>(row.badge));
    }
    // The tables have no row for a section without groups, and the item test would pass over it in
    // silence, so it is caught here.
    EXPECT_FALSE(section.groups.empty());
  }
}

TEST(ToolsCatalogue, HoldsTheItemsInOrder) {
  // Runs on through all sections and groups without being reset, since item_rows is one flat list.
  std::size_t i = 0;
  for (const ToolSection &section : SECTIONS) {
    for (const catalog::ToolGroup &group : section.groups) {
      // An empty group adds no pass to the inner loop and so uses up no row. Without this check it
      // would go unnoticed, as its title is only compared when an item is met.
      EXPECT_FALSE(group.items.empty()) << section.key << " / " << group.title;
      for (const catalog::ToolItem &item : group.items) {
        // Names the catalogue's item, not the row's. When an item is missing, all later pairs are
        // shifted by one: without export.xlsx, export.pptx would meet the row for export.xlsx. The
        // first failure is then the one that shows where the lists part.
        SCOPED_TRACE(testing::Message() << section.key << " / " << group.title << " / " << item.id);
        // Must come before the row is read and must end the test, as there is no row to compare
        // with once the index reaches the size.
        ASSERT_LT(i, item_rows.size()) << "more items than rows";
        // Advances here, once for each item, so the checks below can all refer to the same row
        // through `want`.
        const ItemRow &want = item_rows[i++];
        EXPECT_EQ(section.key, want.section);
        EXPECT_EQ(group.title, want.group);
        EXPECT_EQ(item.id, want.id);
        EXPECT_EQ(item.label, want.label);
        EXPECT_EQ(item.icon, want.icon);
        EXPECT_EQ(status_text(item.status), want.status);
      }
    }
  }
  // Catches the opposite case, where the catalogue ends early and the last rows were never
  // compared. With equal lengths, every row has been met exactly once.
  EXPECT_EQ(i, item_rows.size()) << "fewer items than rows";
}

// The tools pane dispatches Available items as commands; the other items name tools that don't
// exist yet, except two planned items that are commands all the same.
TEST(ToolsCatalogue, AvailableItemsAreCommands) {
  // Collects the ids of items that are not Available but are found in the command table. A set
  // ignores repeats and the order of the walk, so only which ids occur matters.
  std::set<std::string_view> planned_commands;
  // Every id in the catalogue, whatever its status. An id listed in several sections is held once.
  std::set<std::string_view> listed;
  for (const ToolSection &section : SECTIONS) {
    for (const catalog::ToolGroup &group : section.groups) {
      for (const catalog::ToolItem &item : group.items) {
        // Comes before the status is looked at, so planned and optional items count as listed too.
        // Moving it into the Available branch would raise the number of unlisted commands at the
        // end by those, such as comment.cloud, that are listed only as planned.
        listed.insert(item.id);
        const bool command = commands::find(item.id) != nullptr;
        if (item.status == ToolStatus::Available) {
          // Only this direction is required item by item: an Available item must have a command
          // behind it. A command whose item isn't Available is allowed, but has to be one of those
          // named after the loop.
          EXPECT_TRUE(command) << section.key << " / " << item.id;
        } else if (command) {
          // Takes in Optional items as well as Planned ones, so the comparison below also proves
          // that the three "ai" items have no command.
          planned_commands.insert(item.id);
        }
      }
    }
  }
  // The sets must be equal, so this fails both when a further planned item gains a command and
  // when one of these two stops qualifying. Making comment.cloud Available, for example, means
  // taking it out here. comment.stamp is in the set through its planned row under "comment",
  // though the row under "stamp" is Available.
  EXPECT_EQ(planned_commands, (std::set<std::string_view>{"comment.cloud", "comment.stamp"}));

  // Now the other way round: counts the commands that no item of the catalogue names.
  std::size_t unlisted = 0;
  for (const commands::CommandSpec &spec : commands::COMMANDS) {
    unlisted += listed.contains(spec.id) ? 0 : 1;
  }
  // A new command without an item raises this by one, and listing a command that had none lowers
  // it by one. A command added together with its item leaves it as it is. The exact number makes
  // leaving a command out of the catalogue a deliberate choice.
  EXPECT_EQ(unlisted, 78u);
}

// Checks the lookup from both sides: every key in the catalogue finds its section, and near misses
// find nothing.
TEST(ToolsCatalogue, FindsSectionsByExactKey) {
  for (const ToolSection &section : SECTIONS) {
    // Compares addresses, so the lookup has to return the element of SECTIONS and not a copy with
    // the same content. It also rules out two sections with one key, because the same key can't
    // give two addresses.
    EXPECT_EQ(catalog::group(section.key), &section) << section.key;
  }
  const ToolSection *ai = catalog::group("ai");
  // Stops the test on null, as the next line reads through the pointer.
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->title, "AI assistant");

  using namespace std::string_view_literals;
  // Near misses for an exact, case-sensitive comparison: another case, a space on either side, a
  // key one letter short or long, and an item id in place of a section key. The sv suffix matters
  // for "ai\0": it keeps the zero byte and gives a length of 3, whereas a view made from the plain
  // literal would end at the zero and become the valid key "ai".
  for (const std::string_view key : {"AI"sv, ""sv, "a"sv, "ai "sv, " ai"sv, "fill_sig"sv,
                                     "fill_signs"sv, "Fill_sign"sv, "ai\0"sv, "export.docx"sv}) {
    // The quotes make leading and trailing spaces visible in a failure message.
    SCOPED_TRACE(testing::Message() << "\"" << key << "\"");
    EXPECT_EQ(catalog::group(key), nullptr);
  }
}

// Fixes both how many sections come first and which one is last among them. The number alone would
// still pass if a section were moved across the boundary.
TEST(ToolsCatalogue, ShowsFourteenSectionsFirst) {
  // Equal is allowed, which would put every section in the first part. Anything larger stops the
  // test before the index below could leave the list.
  ASSERT_LE(catalog::pane_sections, SECTIONS.size());
  EXPECT_EQ(catalog::pane_sections, 14u);
  // The index is 13, counted from 0, so "certificate" is the fourteenth section and
  // "print_production" the first of the nine after it. Inserting a section before "certificate"
  // shifts it and fails here, even with the number unchanged.
  EXPECT_EQ(SECTIONS[catalog::pane_sections - 1].key, "certificate");
}

} // namespace

// The tools catalogue as program data, and the lookup of a section by key.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "folvex/engine/catalog.h"

namespace folvex_engine::catalog {

namespace {

// clang-format off
constexpr ToolItem export_1[] = {
    {ToolStatus::Available, "Microsoft Word (.docx)", "file-text", "export.docx"},
    {ToolStatus::Planned("M10"), "Spreadsheet (.xlsx)", "grid-3x3", "export.xlsx"},
    {ToolStatus::Planned("M10"), "Presentation (.pptx)", "presentation", "export.pptx"},
    {ToolStatus::Available, "Image (PNG)", "image", "export.image"},
    {ToolStatus::Available, "Export all images", "image", "export.all_images"},
    {ToolStatus::Available, "HTML web page", "file-symlink", "export.html"},
    {ToolStatus::Available, "Rich Text Format (.rtf)", "file-text", "export.rtf"},
    {ToolStatus::Available, "Text (plain)", "type", "export.text"},
    {ToolStatus::Planned("M10"), "PostScript / EPS", "file-down", "export.ps"},
};
// Tables are built from the inside out: items, then the groups that name them, then the section
// row that names the groups. Each must be declared before its user, so a new item table goes above
// its group table.
constexpr ToolGroup export_groups[] = {
    {"Export to", export_1},
};

// Ids here begin with "sign.fill" although the section key is "fill_sign", so an id cannot be
// worked out from a key. Ids must be compared whole: "sign.fill.signature" is also the beginning
// of "sign.fill.signature.change", and a prefix test would take one for the other.
constexpr ToolItem fill_sign_1[] = {
    {ToolStatus::Available, "Add text", "type", "sign.fill.text"},
    {ToolStatus::Available, "Checkmark", "check", "sign.fill.check"},
    {ToolStatus::Available, "Cross", "x", "sign.fill.cross"},
    {ToolStatus::Available, "Dot", "circle-dot", "sign.fill.dot"},
    {ToolStatus::Available, "Line", "minus", "sign.fill.line"},
    {ToolStatus::Available, "Date", "clock-3", "sign.fill.date"},
    {ToolStatus::Available, "Signature", "signature", "sign.fill.signature"},
    {ToolStatus::Available, "Initials", "signature", "sign.fill.initials"},
    {ToolStatus::Available, "Change signature", "signature", "sign.fill.signature.change"},
    {ToolStatus::Available, "Change initials", "signature", "sign.fill.initials.change"},
};
// The group label "Fill" is separate from the section title "Fill & Sign"; only the section key
// takes part in the lookup.
constexpr ToolGroup fill_sign_groups[] = {
    {"Fill", fill_sign_1},
};

// All five ids occur again in organize_1 under shorter labels; "page.organize" is "Organize pages"
// here and "Page grid" there. A change of status or id has to be made in both tables for the two
// entries to keep agreeing.
constexpr ToolItem edit_1[] = {
    {ToolStatus::Available, "Rotate pages", "rotate-cw", "page.rotate"},
    {ToolStatus::Available, "Insert pages", "file-plus-2", "page.insert"},
    {ToolStatus::Available, "Delete pages", "trash-2", "page.delete"},
    {ToolStatus::Available, "Extract pages", "file-output", "page.extract"},
    {ToolStatus::Available, "Organize pages", "layout-grid", "page.organize"},
};
// "edit.edit_text" and "edit.text" are two separate entries, so neither can stand in for the
// other. A planned item has its own tag: "Attach file" carries M12 while the section row carries
// M7.
constexpr ToolItem edit_2[] = {
    {ToolStatus::Available, "Edit text & images", "text-cursor-input", "edit.edit_text"},
    {ToolStatus::Available, "Text", "type", "edit.text"},
    {ToolStatus::Available, "Image", "image-plus", "edit.image"},
    {ToolStatus::Available, "Header and footer", "heading", "edit.header_footer"},
    {ToolStatus::Available, "Watermark", "stamp", "edit.watermark"},
    {ToolStatus::Available, "Link", "link-2", "edit.link"},
    {ToolStatus::Available, "Bates numbering", "hash", "edit.bates"},
    {ToolStatus::Available, "Background", "palette", "edit.background"},
    {ToolStatus::Planned("M12"), "Attach file", "paperclip", "edit.attach"},
};
// Groups keep the order written here, with page changes before added content. Another group for
// this section needs only its item table and a row in this array.
constexpr ToolGroup edit_groups[] = {
    {"Modify page", edit_1},
    {"Add content", edit_2},
};

// Icons are not identifiers: "file-plus-2" serves both "create.blank" here and "page.insert" in
// other tables. Code that has to tell entries apart needs the id.
constexpr ToolItem create_1[] = {
    {ToolStatus::Available, "Single file", "file-input", "create.file"},
    {ToolStatus::Available, "Multiple files", "files", "create.multiple"},
    {ToolStatus::Available, "Images", "image", "create.images"},
    {ToolStatus::Available, "Clipboard", "copy-plus", "create.clipboard"},
    {ToolStatus::Available, "Blank page", "file-plus-2", "create.blank"},
};
constexpr ToolGroup create_groups[] = {
    {"Create from", create_1},
};

// A section with one tool still goes through an item table and a group table, so it has the same
// shape as the larger ones. The id belongs to the "page" family, not to the section key "combine".
constexpr ToolItem combine_1[] = {
    {ToolStatus::Available, "Add files to combine", "files", "page.combine"},
};
constexpr ToolGroup combine_groups[] = {
    {"Combine", combine_1},
};

// The first five rows share their ids with edit_1, while "page.replace" and "page.split" are
// listed only here. The labels can be shorter because the section title already says that pages
// are meant.
constexpr ToolItem organize_1[] = {
    {ToolStatus::Available, "Page grid", "layout-grid", "page.organize"},
    {ToolStatus::Available, "Rotate", "rotate-cw", "page.rotate"},
    {ToolStatus::Available, "Delete", "trash-2", "page.delete"},
    {ToolStatus::Available, "Extract", "file-output", "page.extract"},
    {ToolStatus::Available, "Insert", "file-plus-2", "page.insert"},
    {ToolStatus::Available, "Replace", "replace", "page.replace"},
    {ToolStatus::Available, "Split", "scissors", "page.split"},
};
// "page.boxes" is listed again in print_production_1, so its status has to be kept equal in both.
// The label "Page labels" belongs to the id "page.number", which shows that a label gives no sure
// clue to its id.
constexpr ToolItem organize_2[] = {
    {ToolStatus::Available, "Set page boxes", "square-dashed-mouse-pointer", "page.boxes"},
    {ToolStatus::Available, "Crop pages", "crop", "page.crop"},
    {ToolStatus::Available, "Duplicate pages", "copy-plus", "page.duplicate"},
    {ToolStatus::Available, "Page labels", "tag", "page.number"},
    {ToolStatus::Planned("M4"), "Page transitions", "presentation", "page.transitions"},
};
// Both tables belong to one section; the split into "Page options" and "More" affects grouping
// only, and the ids of both start with "page".
constexpr ToolGroup organize_groups[] = {
    {"Page options", organize_1},
    {"More", organize_2},
};

// Two ids differ in wording from their labels: "Strikethrough" is "comment.strikeout" and "Text
// box" is "comment.freetext". Rewording a label therefore leaves the id alone.
constexpr ToolItem comment_1[] = {
    {ToolStatus::Available, "Sticky note", "sticky-note", "comment.note"},
    {ToolStatus::Available, "Highlight text", "highlighter", "comment.highlight"},
    {ToolStatus::Available, "Underline", "underline", "comment.underline"},
    {ToolStatus::Available, "Strikethrough", "strikethrough", "comment.strikeout"},
    {ToolStatus::Available, "Squiggly underline", "spline", "comment.squiggly"},
    {ToolStatus::Available, "Text box", "type", "comment.freetext"},
};
// Labels can repeat across sections: "Line" is "comment.line" here and "sign.fill.line" in
// fill_sign_1, with the same icon. Label and icon together still do not identify a tool.
constexpr ToolItem comment_2[] = {
    {ToolStatus::Available, "Draw freehand", "pencil", "comment.ink"},
    {ToolStatus::Available, "Rectangle", "square", "comment.square"},
    {ToolStatus::Available, "Oval", "circle", "comment.circle"},
    {ToolStatus::Available, "Line", "minus", "comment.line"},
    {ToolStatus::Available, "Arrow", "move-right", "comment.arrow"},
    {ToolStatus::Planned("M5"), "Cloud", "cloud", "comment.cloud"},
    {ToolStatus::Planned("M5"), "Stamp", "stamp", "comment.stamp"},
};
// These two entries concern comments that already exist, which is why they stand apart from the
// tables that add markup and drawings.
constexpr ToolItem comment_3[] = {
    {ToolStatus::Available, "Comment list", "message-square-text", "comment.list"},
    {ToolStatus::Available, "Flatten comments", "layers", "comment.flatten"},
};
// Three item tables feed one section. Moving an item between them changes its heading but not its
// id, so a lookup by id would not notice.
constexpr ToolGroup comment_groups[] = {
    {"Markup", comment_1},
    {"Drawing", comment_2},
    {"Review", comment_3},
};

// The first two labels make sense only beneath the group label "Recognize text": "In this file"
// says nothing by itself. Moving them to another group would need new labels. "ocr.enhance" and
// "ocr.enhance_camera" are different tools with different statuses, so a prefix match would mix
// them up.
constexpr ToolItem scan_1[] = {
    {ToolStatus::Available, "In this file", "scan-text", "ocr.recognize"},
    {ToolStatus::Available, "In multiple files", "files", "ocr.recognize_batch"},
    {ToolStatus::Planned("M10"), "Enhance scanned file", "sparkles", "ocr.enhance"},
    {ToolStatus::Available, "Enhance camera image", "camera", "ocr.enhance_camera"},
    {ToolStatus::Planned("M10"), "Correct recognized text", "text-select", "ocr.correct"},
};
// The section key is "scan" while the ids below it start with "ocr"; group() finds this section by
// "scan" only.
constexpr ToolGroup scan_groups[] = {
    {"Recognize text", scan_1},
};

// "protect.remove_hidden" and "protect.remove" in the next table share a beginning but do
// different things: one concerns hidden information, the other the document's security.
constexpr ToolItem protect_1[] = {
    {ToolStatus::Available, "Protect with password", "lock", "protect.password"},
    {ToolStatus::Available, "Remove hidden information", "eye-off", "protect.remove_hidden"},
};
// The tag M8 on the certificate entry matches the tag on the section row, but the two are written
// separately, and changing one does not change the other.
constexpr ToolItem protect_2[] = {
    {ToolStatus::Planned("M8"), "Encrypt with certificate", "file-lock-2", "protect.certificate"},
    {ToolStatus::Available, "Security properties", "shield-check", "protect.properties"},
    {ToolStatus::Available, "Remove security", "lock-open", "protect.remove"},
};
constexpr ToolGroup protect_groups[] = {
    {"Protect", protect_1},
    {"Advanced options", protect_2},
};

// "redact.mark" and "redact.pages" separate marking content from marking whole pages.
// "redact.sanitize" is an id of its own, distinct from "protect.remove_hidden".
constexpr ToolItem redact_1[] = {
    {ToolStatus::Available, "Redact text and images", "rectangle-horizontal", "redact.mark"},
    {ToolStatus::Available, "Redact pages", "file-x", "redact.pages"},
    {ToolStatus::Available, "Find text and redact", "file-search", "redact.search"},
    {ToolStatus::Available, "Set properties", "settings-2", "redact.properties"},
    {ToolStatus::Available, "Sanitize document", "sparkles", "redact.sanitize"},
};
constexpr ToolGroup redact_groups[] = {
    {"Redact", redact_1},
};

// Ids use "optimize" while the section key is "compress". Renaming the section would not require
// renaming the tools.
constexpr ToolItem compress_1[] = {
    {ToolStatus::Available, "Reduce file size", "file-down", "optimize.reduce"},
    {ToolStatus::Available, "Advanced optimization", "settings-2", "optimize.advanced"},
    {ToolStatus::Available, "Audit space usage", "gauge", "optimize.audit"},
};
constexpr ToolGroup compress_groups[] = {
    {"Optimize", compress_1},
};

// The tab order has one entry for rows and one for columns, so the choice is carried by the id
// itself and the entry needs no extra argument.
constexpr ToolItem form_1[] = {
    {ToolStatus::Available, "Field list", "list", "form.fields"},
    {ToolStatus::Available, "Detect form fields", "scan", "form.detect"},
    {ToolStatus::Available, "Clear form", "eraser", "form.clear"},
    {ToolStatus::Available, "Field properties", "settings-2", "form.field.properties"},
    {ToolStatus::Available, "Tab order by rows", "rows-3", "form.tab_order.row"},
    {ToolStatus::Available, "Tab order by columns", "columns-3", "form.tab_order.column"},
    {ToolStatus::Available, "Flatten form fields", "layers", "form.flatten"},
    {ToolStatus::Available, "Import data", "file-input", "form.import_data"},
    {ToolStatus::Available, "Export data", "file-output", "form.export_data"},
};
// Each field type has its own id under "form.add", so a new type means a new row.
// "form.add.signature" adds a form component and is separate from "sign.digital" in certificate_1.
constexpr ToolItem form_2[] = {
    {ToolStatus::Available, "Text field", "text-cursor-input", "form.add.text"},
    {ToolStatus::Available, "Checkbox", "check-circle-2", "form.add.checkbox"},
    {ToolStatus::Available, "Radio button", "circle", "form.add.radio"},
    {ToolStatus::Available, "Drop-down list", "chevron-down", "form.add.combo"},
    {ToolStatus::Available, "List box", "list", "form.add.list"},
    {ToolStatus::Available, "Button", "square", "form.add.button"},
    {ToolStatus::Available, "Image field", "image", "form.add.image"},
    {ToolStatus::Available, "Date field", "clock-3", "form.add.date"},
    {ToolStatus::Available, "Digital signature", "signature", "form.add.signature"},
};
// Tools for existing fields and tools that add new ones are kept in separate tables, which lets a
// field type be added without touching the first table.
constexpr ToolGroup form_groups[] = {
    {"Fields", form_1},
    {"Add form components", form_2},
};

constexpr ToolItem stamp_1[] = {
    {ToolStatus::Available, "Stamp palette", "stamp", "comment.stamp"},
};
constexpr ToolGroup stamp_groups[] = {
    {"Stamps", stamp_1},
};

// Visible and invisible certification are separate ids with one icon, so only the id and the label
// tell them apart. "sign.certify" is a prefix of "sign.certify_invisible", another reason to
// compare whole ids.
constexpr ToolItem certificate_1[] = {
    {ToolStatus::Available, "Digitally sign", "signature", "sign.digital"},
    {ToolStatus::Planned("M9"), "Timestamp", "clock-3", "sign.timestamp"},
    {ToolStatus::Available, "Validate all signatures", "badge-check", "sign.validate"},
    {ToolStatus::Available, "Certify (visible signature)", "badge-check", "sign.certify"},
    {ToolStatus::Available, "Certify (invisible signature)", "badge-check", "sign.certify_invisible"},
};
constexpr ToolGroup certificate_groups[] = {
    {"Certificates", certificate_1},
};

// "page.boxes" is the one available entry here; it repeats the entry in organize_2 with the same
// label and icon. "preflight.run" is likewise repeated in standards_1.
constexpr ToolItem print_production_1[] = {
    {ToolStatus::Planned("M11"), "Output preview", "layers", "prepress.output_preview"},
    {ToolStatus::Planned("M11"), "Preflight", "file-check", "preflight.run"},
    {ToolStatus::Planned("M11"), "Convert colors", "palette", "prepress.convert_colors"},
    {ToolStatus::Available, "Set page boxes", "square-dashed-mouse-pointer", "page.boxes"},
    {ToolStatus::Planned("M11"), "Add printer marks", "ruler", "prepress.marks"},
    {ToolStatus::Planned("M11"), "Fix hairlines", "minus", "prepress.hairlines"},
};
// A section's status is written in its own row and is not computed from its items: this section is
// planned under M11 although "page.boxes" inside it is available.
constexpr ToolGroup print_production_groups[] = {
    {"Print production", print_production_1},
};

// Seven entries are available and one is planned, which a single section status could not express;
// this is why the status sits on each item. Six of the rows share the "ruler" icon.
constexpr ToolItem measure_1[] = {
    {ToolStatus::Available, "Distance", "ruler", "measure.distance"},
    {ToolStatus::Available, "Perimeter", "ruler", "measure.perimeter"},
    {ToolStatus::Available, "Area", "ruler", "measure.area"},
    {ToolStatus::Available, "Drawing scale", "ruler", "measure.scale"},
    {ToolStatus::Available, "Measurement information", "ruler", "measure.info"},
    {ToolStatus::Available, "Snapping", "ruler", "measure.snap"},
    {ToolStatus::Available, "Export measurements", "file-output", "measure.export"},
    {ToolStatus::Planned("M12"), "Geospatial location", "compass", "measure.geo"},
};
constexpr ToolGroup measure_groups[] = {
    {"Measure", measure_1},
};

// The id starts with "doc" while the section key is "compare", so a search for ids beginning with
// the key would find nothing here.
constexpr ToolItem compare_1[] = {
    {ToolStatus::Available, "Select files to compare", "git-compare", "doc.compare"},
};
constexpr ToolGroup compare_groups[] = {
    {"Compare", compare_1},
};

// Planned and available actions are mixed in one list, so a user of the table has to check the
// status of each row before offering it.
constexpr ToolItem actions_1[] = {
    {ToolStatus::Available, "Action Wizard", "list-checks", "actions.wizard"},
    {ToolStatus::Planned("M13"), "Make accessible", "accessibility", "actions.make_accessible"},
    {ToolStatus::Available, "Prepare for distribution", "send", "actions.distribution"},
    {ToolStatus::Available, "Optimize scanned documents", "scan-text", "actions.optimize_scans"},
    {ToolStatus::Planned("M13"), "Archive documents", "file-check", "actions.archive"},
};
constexpr ToolGroup actions_groups[] = {
    {"Actions list", actions_1},
};

// The ids use the short prefix "a11y" while the key is "accessibility". The key is what group()
// accepts; "a11y" would give a null pointer.
constexpr ToolItem accessibility_1[] = {
    {ToolStatus::Planned("M12"), "Automatically tag PDF", "tag", "a11y.autotag"},
    {ToolStatus::Available, "Change reading options", "book-open", "a11y.reading_options"},
    {ToolStatus::Available, "Check for accessibility", "accessibility", "a11y.check"},
    {ToolStatus::Available, "Open accessibility report", "file-text", "a11y.report"},
    {ToolStatus::Available, "Add alternate text", "image", "a11y.alt_text"},
    {ToolStatus::Planned("M12"), "Fix reading order", "list-ordered", "a11y.reading_order"},
};
constexpr ToolGroup accessibility_groups[] = {
    {"Accessibility", accessibility_1},
};

// "preflight.run" also appears in print_production_1. Both rows are planned under M11, and both
// need the same change when that status moves.
constexpr ToolItem standards_1[] = {
    {ToolStatus::Available, "Save as PDF/A", "file-check", "standards.pdfa"},
    {ToolStatus::Planned("M11"), "Save as PDF/X", "file-check", "standards.pdfx"},
    {ToolStatus::Planned("M11"), "Save as PDF/UA", "accessibility", "standards.pdfua"},
    {ToolStatus::Planned("M11"), "Preflight", "file-check", "preflight.run"},
};
constexpr ToolGroup standards_groups[] = {
    {"Standards", standards_1},
};

// The only item is planned, and the section row carries the same M12 tag. The table still needs
// this row, because an array without elements is not valid here.
constexpr ToolItem search_index_1[] = {
    {ToolStatus::Planned("M12"), "Manage embedded index", "file-search", "search.index"},
};
constexpr ToolGroup search_index_groups[] = {
    {"Index", search_index_1},
};

// All three entries and the section row carry M6. Making one entry available means changing its
// own row; the section row is a separate decision.
constexpr ToolItem javascript_1[] = {
    {ToolStatus::Planned("M6"), "Console", "braces", "js.console"},
    {ToolStatus::Planned("M6"), "Document JavaScripts", "file-text", "js.document"},
    {ToolStatus::Planned("M6"), "Document actions", "list-checks", "js.actions"},
};
constexpr ToolGroup javascript_groups[] = {
    {"JavaScript", javascript_1},
};

// These entries use the third status, Optional, which has no tag. Their section row is Optional
// too, and it is the only row that fills the slot where the others have std::nullopt.
constexpr ToolItem ai_1[] = {
    {ToolStatus::Optional, "Summarize", "sparkles", "ai.summary"},
    {ToolStatus::Optional, "Ask about this document", "message-circle-reply", "ai.ask"},
    {ToolStatus::Optional, "Translate", "languages", "ai.translate"},
};
// "Off by default" is only label text here; nothing in this table switches a tool on or off.
constexpr ToolGroup ai_groups[] = {
    {"Bring your own model (off by default)", ai_1},
};
// clang-format on

} // namespace

// clang-format off
constexpr std::array<ToolSection, section_count> SECTIONS = {{
    {ToolStatus::Available, "export", "Export a PDF", "file-output", export_groups, std::nullopt, {0x3A, 0x6F, 0xE8}},
    {ToolStatus::Available, "fill_sign", "Fill & Sign", "pen-line", fill_sign_groups, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::Planned("M7"), "edit", "Edit a PDF", "file-pen-line", edit_groups, std::nullopt, {0xD6, 0x3B, 0x8F}},
    {ToolStatus::Available, "create", "Create a PDF", "file-plus-2", create_groups, std::nullopt, {0xE0, 0x3E, 0x3E}},
    {ToolStatus::Available, "combine", "Combine files", "files", combine_groups, std::nullopt, {0x3A, 0x6F, 0xE8}},
    {ToolStatus::Available, "organize", "Organize pages", "layout-grid", organize_groups, std::nullopt, {0x2D, 0x9D, 0x5B}},
    {ToolStatus::Available, "comment", "Add comments", "message-square-text", comment_groups, std::nullopt, {0xE8, 0x8A, 0x1A}},
    {ToolStatus::Available, "scan", "Scan & OCR", "scan-text", scan_groups, std::nullopt, {0x2D, 0x9D, 0x5B}},
    {ToolStatus::Planned("M8"), "protect", "Protect a PDF", "shield-check", protect_groups, std::nullopt, {0x3A, 0x6F, 0xE8}},
    {ToolStatus::Available, "redact", "Redact a PDF", "rectangle-horizontal", redact_groups, std::nullopt, {0xE0, 0x3E, 0x3E}},
    {ToolStatus::Available, "compress", "Compress a PDF", "file-down", compress_groups, std::nullopt, {0xE0, 0x3E, 0x3E}},
    {ToolStatus::Available, "form", "Prepare a form", "text-cursor-input", form_groups, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::Available, "stamp", "Add a stamp", "stamp", stamp_groups, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::Available, "certificate", "Use a certificate", "badge-check", certificate_groups, std::nullopt, {0x14, 0x9C, 0xA8}},
    {ToolStatus::Planned("M11"), "print_production", "Use print production", "printer", print_production_groups, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::Available, "measure", "Measure objects", "ruler", measure_groups, std::nullopt, {0xD6, 0x3B, 0x8F}},
    {ToolStatus::Available, "compare", "Compare files", "git-compare", compare_groups, std::nullopt, {0xD6, 0x3B, 0x8F}},
    {ToolStatus::Available, "actions", "Use guided actions", "list-checks", actions_groups, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::Available, "accessibility", "Prepare for accessibility", "accessibility", accessibility_groups, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::Available, "standards", "Apply PDF standards", "file-check", standards_groups, std::nullopt, {0xE0, 0x3E, 0x3E}},
    {ToolStatus::Planned("M12"), "search_index", "Add search index", "file-search", search_index_groups, std::nullopt, {0x2D, 0x9D, 0x5B}},
    {ToolStatus::Planned("M6"), "javascript", "Use JavaScript", "braces", javascript_groups, std::nullopt, {0x3A, 0x6F, 0xE8}},
    {ToolStatus::Optional, "ai", "AI assistant", "sparkles", ai_groups, "Optional", {0xD6, 0x3B, 0x8F}},
}};
// clang-format on

namespace {

// Compares each pair of sections once. It is constexpr so that the assertion below can run it
// during compilation, and it costs nothing when the program runs. Only section keys are checked:
// item ids may repeat, as "page.rotate" does in edit_1 and organize_1.
constexpr bool keys_unique() {
  for (std::size_t i = 0; i < SECTIONS.size(); ++i) {
    // Starting at i + 1 keeps a section from being compared with itself, which would always report
    // a duplicate. With 23 sections this makes 23 * 22 / 2 = 253 comparisons.
    for (std::size_t j = i + 1; j < SECTIONS.size(); ++j) {
      if (SECTIONS[i].key == SECTIONS[j].key) {
        return false;
      }
    }
  }
  return true;
}

// group() returns the first match, so a second section with the same key could never be reached. A
// duplicate therefore stops the build.
static_assert(keys_unique(), "every section key names one section");

} // namespace

// Finds a section by its exact key, including case: "fill_sign" matches, while "Fill_Sign" and the
// title "Fill & Sign" do not. The caller must check for null, the result for an unknown key.
const ToolSection *group(std::string_view key) {
  // The projection compares the key field of each row, so the search needs no ordering and rows
  // can be rearranged freely.
  const auto it = std::ranges::find(SECTIONS, key, &ToolSection::key);
  // The pointer leads into the constant table itself, so it stays valid for the life of the
  // program and must not be freed.
  return it == SECTIONS.end() ? nullptr : &*it;
}

} // namespace folvex_engine::catalog

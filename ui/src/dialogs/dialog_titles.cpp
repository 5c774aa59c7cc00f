// The title and the width of every dialog kind, in the order of Dialog::Kind.
#include <array>

#include "folvex/ui/dialogs/dialogs.h"

namespace folvex_ui::dialogs {

namespace {

// The title is kept in English, and the width is in points, before modal::begin fits it to the
// window.
struct Row {
  std::string_view title;
  float width;
};

// Indexed by the numeric value of Dialog::Kind: index 0 is the images dialog, index 19 is Print at
// 820. A new kind needs its row at the same position and a larger array size. Too many rows fail
// to compile, but too few leave empty titles and zero widths at the end without an error.
constexpr std::array<Row, 44> rows = {{
    {"Create PDF from images", 520},
    {"Document Properties", 640},
    {"About", 780},
    {"Keyboard shortcuts", 520},
    {"Split document", 520},
    {"Number pages", 520},
    {"Protect Using Password", 520},
    {"Set Page Boxes", 520},
    {"Add Header and Footer", 720},
    {"Export to Image", 520},
    {"Create signature", 520},
    {"Comment Properties", 520},
    {"Replace Pages", 520},
    {"Field Properties", 600},
    {"Shared Field Properties", 600},
    {"Mark Page Range", 520},
    {"Find text and redact", 420},
    {"Redaction Tool Properties", 560},  // four code boxes a row fit
    {"Apply redactions", 420},
    {"Print", 820},
    {"Revert", 520},
    {"Create Link", 460},
    {"Extract pages", 520},
    {"Rotate Pages", 520},
    {"Remove hidden information", 440},
    {"Sanitize document", 440},
    {"Recover unsaved documents?", 520},
    {"Summarize Options", 520},
    {"Sign document", 520},
    {"PDF Optimizer", 520},
    {"Duplicate Field", 520},
    {"Accessibility Checker Options", 520},
    {"Recognize Text", 520},
    {"JavaScript Console", 640},
    {"Document JavaScripts", 640},
    {"Preferences", 520},
    {"Compare Files", 520},
    {"Action Wizard", 620},
    {"PDF/A", 520},
    {"Create Custom Stamp", 520},
    {"Set Alternate Text", 520},
    {"Space Audit", 520},
    {"Certificate Viewer", 700},
    {"Save over a changed file?", 520},
}};

}  // namespace

// Marks and Export serve several dialogs each, so their title follows the sub-kind; other kinds
// read the table. The view points at a string literal and so outlives the dialog.
std::string_view title(const Dialog& dialog) {
  switch (dialog.kind) {
    case Dialog::Kind::Marks:
      switch (dialog.marks) {
        case MarksKind::HeaderFooter: return "Add Header and Footer";
        case MarksKind::Watermark: return "Add Watermark";
        case MarksKind::Background: return "Add Background";
      }
      // Reached when no case matched the sub-kind; the table's title for the kind is used then.
      break;
    case Dialog::Kind::Export:
      switch (dialog.export_kind) {
        case ExportKind::Image: return "Export to Image";
        case ExportKind::Text: return "Export to Text";
        case ExportKind::AllImages: return "Export All Images";
      }
      break;
    default: break;
  }
  return rows[static_cast<std::size_t>(dialog.kind)].title;
}

// Depends on the kind alone, so the Marks dialogs share one width, as the Export dialogs do.
float width(Dialog::Kind kind) { return rows[static_cast<std::size_t>(kind)].width; }

}  // namespace folvex_ui::dialogs

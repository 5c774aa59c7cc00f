#pragma once
// The PDF/A dialog's state: the level checked against and the last check's issues, kept as long
// as the application runs; and the texts the dialog and its conversion toast are made of.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/document.h"
#include "folvex/preflight/verify.h"

namespace folvex_ui::standards_ui {

struct PdfaState {
  std::uint8_t level = 0;  // 0 PDF/A-2b, 1 PDF/A-3b; not kept in the settings
  // The last check of the active document; absent: not checked (or not checkable).
  std::optional<std::vector<folvex_preflight::Issue>> report;

  // What the active document declares, as last read: the metadata is parsed again only when
  // the document or its editable state moves on, not in every frame the dialog is drawn.
  struct DeclaredRead {
    folvex_engine::DocId doc;
    std::uint64_t state = 0;
    folvex_preflight::Declared value;
  };
  std::optional<DeclaredRead> declared_read;
};

// "PDF/A-2b" or "PDF/A-3b": the standard's names, never translated.
std::string_view level_name(std::uint8_t level);

// The declared line's {shown}: "PDF/A-" with the part and the conformance letter in lower case,
// or the translated "none".
std::string declared_conformance(const folvex_preflight::Declared& declared);

// An issue as the report box lists it: its message (with " (page {p})" when it names a page)
// and the small line under it ("ISO 19005 {clause}", marked when conversion can't repair it).
struct IssueLines {
  std::string message;
  std::string clause;
};
IssueLines issue_lines(const folvex_preflight::Issue& issue);

}  // namespace folvex_ui::standards_ui

namespace folvex_platform::window {
class Frame;
}
namespace folvex_ui {
class FolvexApp;
namespace theme {
struct Tokens;
}
namespace dialogs {
struct DialogOutcome;
}
}  // namespace folvex_ui

namespace folvex_ui::standards_ui {
// The dialog's body, drawn by the dialog hub under its heading: the declared standards, the level row, the report
// box and its buttons. Verify and Save as PDF/A act within this frame; the hub gets only Close.
void body(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
          dialogs::DialogOutcome& out);
}  // namespace folvex_ui::standards_ui

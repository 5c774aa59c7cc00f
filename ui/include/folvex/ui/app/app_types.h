#pragma once
// The enumerations the whole interface shares (besides Mode and RightPanel, which the docking
// workspace shares too) and the small records the application state holds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/cos/bytes.h"
#include "folvex/ui/app/page_tools.h"
#include "folvex/ui/docking/side_panels.h"
#include "folvex/ui/look/scroll_speed.h"

namespace folvex_ui {

// "all", "read", "edit", "convert", "sign" exactly; anything else is none.
std::optional<Mode> parse_mode(std::string_view text);
std::string_view mode_name(Mode mode);
// "Comments", "Bookmarks", … as the settings document spells them.
std::string_view right_panel_name(RightPanel panel);
std::optional<RightPanel> right_panel_from_name(std::string_view name);

// What the tools pane lists: the whole catalogue, or one group named by its catalogue key.
struct LeftPanel {
  std::optional<std::string_view> group;  // none: all tools; the key is catalogue data
  static LeftPanel all_tools() { return {}; }
  static LeftPanel tool(std::string_view key) { return {key}; }
  bool operator==(const LeftPanel&) const = default;
};

enum class PropsTab : std::uint8_t { Description, InitialView, Security, Fonts, Advanced };
enum class MarksKind : std::uint8_t { HeaderFooter, Watermark, Background };
enum class ExportKind : std::uint8_t { Image, Text, AllImages };

// The one modal dialog. Properties, Marks and Export carry their small value.
struct Dialog {
  enum class Kind : std::uint8_t {
    CreateImages, Properties, About, Shortcuts, Split, NumberPages, Protect, PageBoxes, Marks,
    Export, Signature, CommentProps, ReplacePages, FieldProps, BulkFieldProps, RedactPages,
    RedactSearch, RedactProps, RedactApply, Print, Revert, LinkProps, Extract, RotatePages,
    RemoveHidden, Sanitize, Recovery, SummarizeComments, Sign, Optimize, DuplicateField,
    AccessibilityOptions, RecognizeText, JsConsole, DocumentJs, Preferences, CompareFiles,
    ActionWizard, PdfA, CreateStamp, AltText, AuditSpace, CertificateViewer,
    SaveOverChanged,
  };
  Kind kind = Kind::About;
  PropsTab props = PropsTab::Description;
  MarksKind marks = MarksKind::HeaderFooter;
  ExportKind export_kind = ExportKind::Image;

  static Dialog plain(Kind kind) { return {kind}; }
  static Dialog properties(PropsTab tab) { return {Kind::Properties, tab}; }
  static Dialog marks_of(MarksKind kind) { return {Kind::Marks, {}, kind}; }
  static Dialog export_of(ExportKind kind) { return {Kind::Export, {}, {}, kind}; }
  // Whether this build shows only the dialog's title and Close: its body is not part of the
  // program yet, so a command that opens it does not do its work.
  bool only_title() const;
  bool operator==(const Dialog&) const = default;
};

// The active tool of the page canvas, with what the tool carries.
struct PageTool {
  enum class Kind : std::uint8_t {
    Select, Hand, Comment, Measure, Crop, EnhanceCamera, FillSign, AddField, Redact, AddText,
    EditText, Stamp, CustomStamp, Link, Sign, MarqueeZoom, Snapshot, ColumnSelect,
  };
  Kind kind = Kind::Select;
  comments::CommentTool comment = comments::CommentTool::Note;
  measure_ui::Tool measure = measure_ui::Tool::Distance;
  fill_sign::FillTool fill = fill_sign::FillTool::Text;
  prepare::FieldTool field = prepare::FieldTool::Text;
  StandardStamp stamp = StandardStamp::Approved;
  std::size_t custom_stamp = 0;
  bool certify = false;

  static PageTool plain(Kind kind) { return {kind}; }
  bool operator==(const PageTool&) const = default;
};

namespace recovery {
// The description of one recovery copy: its key (the base name of "{key}.pdf" and
// "{key}.json"), the document's display name, the file it came from, when it was written
// (seconds since 1970) and whether the copy is password-protected.
struct RecoveryMeta {
  std::string key;
  std::string name;
  std::optional<std::string> path;
  std::uint64_t saved_at = 0;
  bool encrypted = false;
  bool operator==(const RecoveryMeta&) const = default;
};
}  // namespace recovery

struct PasswordPrompt {
  std::string name;
  std::string password;  // typed so far
  std::optional<std::string> path;
  std::optional<std::string> message;  // "Incorrect password. Try again." after a wrong one
  std::optional<recovery::RecoveryMeta> recovery;
  folvex_cos::bytes::SharedBuffer bytes;
  std::optional<std::string> command;  // a tool command to run once the document is open
  bool focus = true;             // the opened document's tab becomes the active one
  bool field_focus_due = true;  // the field takes the keyboard focus when the prompt is next on top
};

struct RecentFile {
  std::string name;
  std::string path;
  std::uint64_t pages = 0;
  std::uint64_t size = 0;
  bool operator==(const RecentFile&) const = default;
};

constexpr std::size_t max_recent = 12;

// A file that did not open: its name, the sentence the user reads and the line for the log (the
// sentence with the reader's own reason where the sentence leaves it out).
struct OpenFailure {
  std::string name;
  std::string said;
  std::string logged;
};

struct Toast {
  std::string text;
  double shown_at = 0;  // input-clock seconds of the first frame that showed it; 0: not yet
};

// Who asked to open an address.
enum class UrlRequester : std::uint8_t { Link, Button, Script };

enum class ThemePreference : std::uint8_t { System, Light, Dark };
using scroll_speed::ScrollSpeed;

namespace combine_ui {
enum class SortKey : std::uint8_t { Name, Pages, Size, Modified, Warnings };
enum class View : std::uint8_t { Grid, List };
}  // namespace combine_ui

namespace sign_ui {
struct DigitalIdEntry {
  std::string path, name, issuer, email, expires;
  std::optional<std::string> unusable;
  bool operator==(const DigitalIdEntry&) const = default;
};
}  // namespace sign_ui

}  // namespace folvex_ui

#pragma once
// The dialog hub: the open-password prompt, the save-before-close prompt, the open-link prompt,
// the update dialog and the one active modal dialog, drawn once a frame after the workspace and
// before the progress notice and the toast. Whatever is pending shows, each later one lying
// above the earlier ones; only the topmost takes Escape and a click on the backdrop. A dialog
// body reports through the frame's DialogOutcome, which the hub carries out after the modals in
// a fixed order. A kind whose body is not part of this program yet shows its title and Close.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/app/app_types.h"
#include "folvex/ui/app/frame_types.h"
#include "folvex/ui/dialogs/props_drafts.h"
#include "folvex/ui/files/types.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/sign_ui/cert_viewer.h"

struct ImGuiContext;

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::dialogs {

// How the split dialog splits; the hub runs the chosen one.
using SplitPlan = files::SplitMode;

// One flag per dialog that is confirmed by a button of its own: set in the frame the user
// confirmed it.
struct ConfirmFlags {
  bool create_images = false, properties = false, protect = false, page_boxes = false,
       marks = false, export_files = false, comment_props = false, field_props = false,
       bulk_field_props = false, print = false, revert = false, extract = false,
       rotate_pages = false, summarize_comments = false, optimize = false, recognize_text = false,
       compare_files = false, accessibility_options = false, alt_text = false, create_stamp = false,
       replace_pages = false, number_pages = false, save_over = false, import_word_list = false,
       run_action = false;
};

// What to do with the documents the recovery dialog lists.
enum class RecoveryChoice : std::uint8_t { Discard = 0, Recover = 1, None = 2 };

// What a body asks for in one frame; made fresh each frame the dialog is drawn.
struct DialogOutcome {
  bool close = false;                  // the dialog has finished (OK, Cancel, Close and the like)
  Dialog next;                         // the dialog to keep; a body may move to another tab or kind
  std::optional<std::string> command;  // run through FolvexApp::execute once the dialog closed
  std::optional<std::size_t> revision;    // an earlier revision to open (counted from 1)
  std::optional<Dialog::Kind> confirmed;  // the redaction and sanitising case to carry out
  ConfirmFlags confirm;
  RecoveryChoice recovery = RecoveryChoice::None;
  bool word_list = false;  // the find-and-redact dialog asks for a word-list file
  bool permissions_password = false;  // the Security tab asks for the permissions password
  std::optional<folvex_engine::Edit> number_pages_edit, link_edit, duplicate_field_edit,
      marks_edit;
  std::optional<sign_ui::ViewerAction> certificate;  // the certificate viewer's trust or export
  std::optional<SplitPlan> split_candidate;  // filled by the split body while its plan is valid
  std::optional<SplitPlan> split_chosen;     // filled by "Split"

  static DialogOutcome fresh(const Dialog& drawn) {
    DialogOutcome out;
    out.next = drawn;
    return out;
  }
};

// The English title of a dialog kind (translated when drawn) and the width the hub gives it.
std::string_view title(const Dialog& dialog);
float width(Dialog::Kind kind);

// One button of a dialog's closing row, by its English label.
struct RowButton {
  std::string_view label;
  bool enabled = true;
};
// Draws the buttons right to left, the first (primary) at the right end of the modal's content;
// the index of the one pressed in this frame.
std::optional<std::size_t> button_row(folvex_platform::window::Frame& frame,
                                      std::span<const RowButton> buttons);

// The translated "Yes" or "No".
std::string yes(bool flag);

// The per-frame entry, called by the frame.
void show(FolvexApp& app, folvex_platform::window::Frame& frame);

// Carries out a drawn dialog's outcome, in order, with the closing rule in the middle; `asked`:
// its modal asked to be closed (Escape, a click on the backdrop). Nothing is carried out when an
// opener replaced the dialog while it was drawn.
void carry_out(FolvexApp& app, const Dialog& drawn, DialogOutcome& out, bool asked);

// The Document Properties drafts: built from the active document for Properties when absent or
// of another document; dropped when no dialog is open.
void prepare_props_drafts(FolvexApp& app);
// The edits the Properties drafts hold against their document (empty: no change); none without
// a draft or when its document is no longer open.
std::optional<std::vector<folvex_engine::Edit>> draft_changes(const FolvexApp& app);

// The shared footer of About, Shortcuts, Split, Number pages, Properties and Recovery: its
// buttons from the case (and has_changes), laid out from the right, the primary at the right end.
bool has_footer(Dialog::Kind kind);
void footer(folvex_platform::window::Frame& frame, Dialog::Kind kind, bool has_changes,
            DialogOutcome& out);

// The bodies the hub calls.
// The page marks body of the kind over the application's draft; OK leaves its edit.
void marks_body(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                MarksKind kind, DialogOutcome& out);
// The Create Link or Link Properties body over the application's link draft; closes at once
// without one.
void link_body(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
               DialogOutcome& out);
void plain_body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                DialogOutcome& out);
void recovery_body(folvex_platform::window::Frame& frame, const FolvexApp& app,
                   const theme::Tokens& tokens, std::uint64_t now, DialogOutcome& out);
// The Split and Extract dialogs' choices: the split plan goes to the footer, Extract confirms.
void split_body(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens,
                DialogOutcome& out);
void extract_body(FolvexApp& app, folvex_platform::window::Frame& frame,
                  const theme::Tokens& tokens, DialogOutcome& out);
// The application's own dialogs: Revert names the active document, Summarize Options keeps its
// sort in the application state as it is picked, About keeps its tab in the toolkit's memory
// of the modal's window.
void revert_body(folvex_platform::window::Frame& frame, const FolvexApp& app,
                 const theme::Tokens& tokens, DialogOutcome& out);
void summarize_body(folvex_platform::window::Frame& frame, FolvexApp& app,
                    const theme::Tokens& tokens, DialogOutcome& out);
void about_body(folvex_platform::window::Frame& frame, const FolvexApp& app,
                const theme::Tokens& tokens, DialogOutcome& out);
void shortcuts_body(folvex_platform::window::Frame& frame, const theme::Tokens& tokens);
// Revert's question about the named document.
std::string revert_sentence(std::string_view name);
// The question before saving over a file changed on disk since its tab read it; Cancel drops
// the waiting save.
void save_over_body(folvex_platform::window::Frame& frame, FolvexApp& app,
                    const theme::Tokens& tokens, DialogOutcome& out);
std::string save_over_sentence(std::string_view name);
// One row of the Keyboard shortcuts list.
struct ShortcutRow {
  std::string keys, description;
  bool operator==(const ShortcutRow&) const = default;
};
// The command table's shortcuts in table order, then the page view's fixed keys, in the form
// of the context's platform (the macOS symbols when it behaves as macOS).
std::vector<ShortcutRow> shortcut_rows(const ImGuiContext* gui);
// A translated command label as the list shows it: every trailing "…" removed.
std::string shortcut_description(std::string_view translated);
// "just now", "{n} min ago", "{n} h ago", with " · password-protected" for an encrypted copy.
std::string age_text(std::uint64_t now, std::uint64_t saved_at, bool encrypted);

// --- The save-before-close prompt ---------------------------------------------------------------
// The tab a close request asks about: the request's own tab, or for a quit or closing all the
// first tab with unsaved work; none when there is no such tab.
std::optional<std::size_t> asked_tab(const FolvexApp& app, const ClosePrompt& request);
// The document's name as the prompt's heading shows it: up to 80 characters whole, a longer one
// as its first 59 characters, "…" and its last 20.
std::string save_prompt_name(std::string_view name);
// Whether the save prompt lies on top (nothing pending above it), so that its keys act.
bool close_prompt_topmost(const FolvexApp& app);

// --- The open-link prompt -----------------------------------------------------------------------
// An e-mail address: its first seven bytes are "mailto:" in any letter case.
bool is_mail_address(std::string_view address);
// The host line: the host as the URL parser gives it, an international one decoded for reading,
// and its two warnings; none for an address without a host.
struct ShownHost {
  std::string host;
  bool other_alphabet = false;
  bool mixed_alphabets = false;
  bool operator==(const ShownHost&) const = default;
};
std::optional<ShownHost> shown_host(std::string_view address);

// --- Outcomes
// ------------------------------------------------------------------------------------- The
// export's base name: the file name without every trailing ".pdf", then every trailing ".PDF".
std::string export_base_name(std::string_view file_name);

}  // namespace folvex_ui::dialogs

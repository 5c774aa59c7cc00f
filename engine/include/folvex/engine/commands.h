#pragma once
// The command table: every action a user can name, with the menu that lists it, its English
// label, icon, keyboard shortcut and the rule that says when it may run. Menus, shortcuts,
// dispatch, the palette, the automation channel and label translation all read this one table.
// The table is immutable program data, readable from any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/edit/mark_kind.h"

namespace folvex_crypt {
struct SecurityHandler;
}

namespace folvex_engine {
struct DocId;
struct Document;
struct Session;
} // namespace folvex_engine

namespace folvex_engine::commands {

// A keyboard shortcut. The key is named as the GUI toolkit names keys ("O", "S", "3", ",").
struct Shortcut {
  std::string_view key;
  bool command = false; // the Command key; Control on other systems
  bool shift = false;
  bool ctrl = false; // the Control key; on macOS in addition to Command

  // The display text. With mac: "⌃" (ctrl), "⇧" (shift), "⌘" (command), then the key, without
  // separators ("⇧⌘S"). Otherwise "Ctrl" once for command or ctrl or both, "Shift", and the key,
  // joined with "+" ("Ctrl+Shift+S"; command+ctrl+H is "Ctrl+H").
  std::string label(bool mac) const;

  friend constexpr bool operator==(const Shortcut &, const Shortcut &) = default;
};

// The enable rule of a command: one of eighteen rules, HasMark with the kind of mark it needs.
// Used as Enable::Document or Enable::HasMark(folvex_edit::MarkKind::Watermark).
class Enable {
public:
  enum class Rule : std::uint8_t {
    Always,
    Document,
    Organize,
    Modify,
    Annotate,
    FillForm,
    Comments,
    FormEdit,
    Redactions,
    HasMark,
    Secure,
    Unsecure,
    Undo,
    Redo,
    CoverPage,
    Copy,     // the document's content may be copied out of it
    Print,    // the document may be printed
    FormData, // the document has form fields whose values may be read out
  };

  static const Enable Always;
  static const Enable Document;
  static const Enable Organize;
  static const Enable Modify;
  static const Enable Annotate;
  static const Enable FillForm;
  static const Enable Comments;
  static const Enable FormEdit;
  static const Enable Redactions;
  static constexpr Enable HasMark(folvex_edit::MarkKind kind) { return {Rule::HasMark, kind}; }
  static const Enable Secure;
  static const Enable Unsecure;
  static const Enable Undo;
  static const Enable Redo;
  static const Enable CoverPage;
  static const Enable Copy;
  static const Enable Print;
  static const Enable FormData;

  constexpr Rule rule() const { return rule_; }
  // The kind of mark that HasMark needs; none for every other rule.
  constexpr std::optional<folvex_edit::MarkKind> mark() const {
    if (rule_ != Rule::HasMark) {
      return std::nullopt;
    }
    return mark_;
  }

  friend constexpr bool operator==(const Enable &, const Enable &) = default;

private:
  // Rules other than HasMark keep the first kind, so that equality compares only the rule.
  constexpr Enable(Rule rule, folvex_edit::MarkKind mark = folvex_edit::MarkKind::HeaderFooter)
      : rule_(rule), mark_(mark) {}

  Rule rule_;
  folvex_edit::MarkKind mark_;
};

inline constexpr Enable Enable::Always{Rule::Always};
inline constexpr Enable Enable::Document{Rule::Document};
inline constexpr Enable Enable::Organize{Rule::Organize};
inline constexpr Enable Enable::Modify{Rule::Modify};
inline constexpr Enable Enable::Annotate{Rule::Annotate};
inline constexpr Enable Enable::FillForm{Rule::FillForm};
inline constexpr Enable Enable::Comments{Rule::Comments};
inline constexpr Enable Enable::FormEdit{Rule::FormEdit};
inline constexpr Enable Enable::Redactions{Rule::Redactions};
inline constexpr Enable Enable::Secure{Rule::Secure};
inline constexpr Enable Enable::Unsecure{Rule::Unsecure};
inline constexpr Enable Enable::Undo{Rule::Undo};
inline constexpr Enable Enable::Redo{Rule::Redo};
inline constexpr Enable Enable::CoverPage{Rule::CoverPage};
inline constexpr Enable Enable::Copy{Rule::Copy};
inline constexpr Enable Enable::Print{Rule::Print};
inline constexpr Enable Enable::FormData{Rule::FormData};

// One entry of the command table.
struct CommandSpec {
  std::optional<std::string_view> menu; // "File", "Edit", "Pages", "View" or "Help"; none for
                                        // entries reached only by palette, tools and shortcuts
  std::string_view id;                  // unique, dot-separated, lower case: "file.save_as"
  std::string_view label;               // English; the source text of its translations
  std::string_view icon;                // an icon name of the icon set
  std::optional<Shortcut> shortcut;
  Enable enable;
  bool while_typing; // the shortcut also fires while a text field has keyboard focus
};

constexpr std::size_t command_count = 187;

// Every command, in the order in which menus list them and equal-rank shortcuts are matched.
extern const std::array<CommandSpec, command_count> COMMANDS;

// The top-level menus in the order the menu bar shows them.
inline constexpr std::array<std::string_view, 5> MENUS = {"File", "Edit", "Pages", "View", "Help"};

// The entry with this id (compared exactly), or null.
const CommandSpec *find(std::string_view id);

// The permission bits of a document's user access permissions (/P) that the rules test.
namespace permission {
constexpr std::uint32_t print = 4;
constexpr std::uint32_t modify = 8;
constexpr std::uint32_t copy = 16;
constexpr std::uint32_t annotate = 32;
constexpr std::uint32_t fill_forms = 256;
constexpr std::uint32_t extract_for_accessibility = 512;
constexpr std::uint32_t assemble = 1024;
constexpr std::uint32_t print_high_quality = 2048;
constexpr std::uint32_t all = 3900; // the eight bits above, 0xF3C
} // namespace permission

// The one fact of the active document that a rule looks at beyond its permissions.
enum class Condition : std::uint8_t {
  None,
  FormFields,  // the list of form fields is not empty
  Annotations, // the document summary lists at least one annotation
  RedactMarks, // at least one annotation of the summary has the subtype "Redact"
  Mark,        // the list of page-mark kinds present contains the rule's kind
  Encrypted,   // the document has a security summary
  UndoEntries, // the undo list is not empty
  RedoEntries, // the redo list is not empty
};

// What a rule asks of the session, test by test; every test named must pass.
struct RuleTest {
  bool document = false;    // there is an active document
  bool editor = false;      // it has its editable state
  std::uint32_t any_of = 0; // permission test: at least one of these bits (0: no such test)
  std::uint32_t all_of = 0; // permission test: every one of these bits (0: no such test)
  Condition condition = Condition::None;

  friend constexpr bool operator==(const RuleTest &, const RuleTest &) = default;
};

// The tests of a rule.
RuleTest rule_test(Enable enable);

// The permission test of a rule: passes without a security handler, with a handler whose
// permissions don't bind this session (opened with the owner password), or when the handler's
// /P has the bits the rule names. A rule without permission bits always passes.
bool permission_test(const folvex_crypt::SecurityHandler *handler, const RuleTest &test);
// Printing at low resolution only: the handler's permissions bind this session and allow
// printing but not printing at high quality.
bool low_resolution_only(const folvex_crypt::SecurityHandler *handler);

// Which history list names the entry's shown label: the undo list for edit.undo, the redo list
// for edit.redo, none for every other entry.
enum class History : std::uint8_t { None, Undo, Redo };
History label_history(const CommandSpec &spec);

// The English text to show for an entry, given the label of the newest entry of its history
// list (none when there is no document, no editable state or an empty list): "Undo {}" or
// "Redo {}" with that label, otherwise a copy of the entry's label.
std::string current_label(const CommandSpec &spec, std::optional<std::string_view> newest);

// Why the document's certification refuses the commands of the rule, in English; none when it
// allows them. The verdict is the edit gate's for the change the rule's commands make: at level
// 1 nothing, at levels 2 and 3 filling in, at level 3 comments too.
std::optional<std::string_view> certification_refusal(Enable enable, const Document &record);

// Why the document's certification refuses a new signature, as a lower-case clause: at level 1
// ("No changes allowed") it allows none, at levels 2 and 3 signing is allowed. None when it
// allows signing or nothing certifies the document.
std::optional<std::string_view> certification_refuses_signing(const Document &record);

// Whether the entry may run now, for the session's document with the active id (the first
// record with that id; none when the id is absent or unknown). Takes no locks and, except for
// the Unsecure rule, allocates nothing.
bool is_enabled(const CommandSpec &spec, const Session &session, std::optional<DocId> active);
// Whether the entry could run if the active document had been opened with its owner password:
// is_enabled with the permission test passed.
bool is_enabled_with_owner_rights(const CommandSpec &spec, const Session &session,
                                  std::optional<DocId> active);
// The English text to show for the entry: "Undo {}" and "Redo {}" with the label of the newest
// entry of the active document's undo or redo list, otherwise a copy of the entry's label.
std::string current_label(const CommandSpec &spec, const Session &session,
                          std::optional<DocId> active);

} // namespace folvex_engine::commands

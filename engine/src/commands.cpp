// Lookups over the command table, shortcut texts, the tests of each enable rule and the shown
// label of the history commands.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "folvex/crypt/handler.h"
#include "folvex/engine/commands.h"

namespace folvex_engine::commands {

// Builds the text by appending modifiers in a fixed order and the key last, so two equal shortcuts
// read the same. With command, shift and key S the result is "⇧⌘S" on mac and "Ctrl+Shift+S"
// elsewhere; command+ctrl+H gives "⌃⌘H" and "Ctrl+H".
std::string Shortcut::label(bool mac) const {
  std::string text;
  if (mac) {
    if (ctrl) {
      text += "⌃";
    }
    if (shift) {
      text += "⇧";
    }
    if (command) {
      text += "⌘";
    }
    text += key;
    return text;
  }
  // Command is Control here, so command+ctrl names Control once.
  if (command || ctrl) {
    text += "Ctrl+";
  }
  if (shift) {
    text += "Shift+";
  }
  text += key;
  return text;
}

// Compares the whole id, case included, and gives null for an unknown one, so callers must test
// the result. The pointer refers to the static table itself: it stays valid for the program's life
// and must not be freed.
const CommandSpec *find(std::string_view id) {
  const auto it = std::ranges::find(COMMANDS, id, &CommandSpec::id);
  return it == COMMANDS.end() ? nullptr : &*it;
}

// Turns a rule into data that permission_test and the enable check evaluate. Members a case
// doesn't name keep their defaults, so a case lists just what it demands.
RuleTest rule_test(Enable enable) {
  using Rule = Enable::Rule;
  switch (enable.rule()) {
  // With document unset, the enable check passes before it looks for a document at all.
  case Rule::Always:
    return {};
  case Rule::Document:
  case Rule::CoverPage:
    return {.document = true};
  // A document too large to edit keeps its rights unread: these then pass.
  case Rule::Copy:
    return {.document = true, .any_of = permission::copy};
  case Rule::Print:
    return {.document = true, .any_of = permission::print};
  // Either bit is enough: a file that grants assemble but not modify still lets its pages be
  // organized.
  case Rule::Organize:
    return {.document = true, .editor = true, .any_of = permission::assemble | permission::modify};
  case Rule::Modify:
    return {.document = true, .editor = true, .any_of = permission::modify};
  case Rule::Annotate:
    return {.document = true, .editor = true, .any_of = permission::annotate};
  case Rule::FillForm:
    return {.document = true,
            .editor = true,
            .any_of = permission::annotate | permission::fill_forms,
            .condition = Condition::FormFields};
  // Needs modify, not annotate: a restricted file that grants annotate alone enables the Annotate
  // commands but not these.
  case Rule::Comments:
    return {.document = true,
            .editor = true,
            .any_of = permission::modify,
            .condition = Condition::Annotations};
  case Rule::FormEdit:
    return {.document = true,
            .editor = true,
            .any_of = permission::modify,
            .condition = Condition::FormFields};
  // Reading the values out changes nothing: no permission bit is needed.
  case Rule::FormData:
    return {.document = true, .editor = true, .condition = Condition::FormFields};
  case Rule::Redactions:
    return {.document = true,
            .editor = true,
            .any_of = permission::modify,
            .condition = Condition::RedactMarks};
  case Rule::HasMark:
    return {.document = true,
            .editor = true,
            .any_of = permission::modify,
            .condition = Condition::Mark};
  // Uses all_of, so one missing bit of permission::all is enough to disable the command on a
  // restricted file.
  case Rule::Secure:
    return {.document = true, .editor = true, .all_of = permission::all};
  case Rule::Unsecure:
    return {.document = true,
            .editor = true,
            .all_of = permission::all,
            .condition = Condition::Encrypted};
  case Rule::Undo:
    return {.document = true, .editor = true, .condition = Condition::UndoEntries};
  case Rule::Redo:
    return {.document = true, .editor = true, .condition = Condition::RedoEntries};
  }
  // Not reached: an Enable holds one of the rules above.
  return {.document = true, .editor = true};
}

// A null handler, or one that isn't restricted, passes whatever the test asks. Otherwise both
// masks must be met: any_of by at least one shared bit, all_of by its full set.
bool permission_test(const folvex_crypt::SecurityHandler *handler, const RuleTest &test) {
  if (handler == nullptr || !handler->restricted) {
    return true;
  }
  // The unsigned cast keeps the bit pattern of a negative value, so -4 becomes 0xFFFFFFFC and can
  // be masked.
  const auto p = static_cast<std::uint32_t>(handler->encrypt_dict.p);
  // An empty any_of means no demand. It needs its own check because p & 0 is 0 and would read as a
  // refusal; an empty all_of passes by itself, since 0 == 0.
  const bool any = test.any_of == 0 || (p & test.any_of) != 0;
  const bool all = (p & test.all_of) == test.all_of;
  return any && all;
}

// True just when printing is granted and the high quality bit is missing. If printing is refused
// altogether the answer is false, so false alone doesn't mean that full quality printing is
// allowed.
bool low_resolution_only(const folvex_crypt::SecurityHandler *handler) {
  if (!handler || !handler->restricted)
    return false;
  const auto p = static_cast<std::uint32_t>(handler->encrypt_dict.p);
  return (p & permission::print) != 0 && (p & permission::print_high_quality) == 0;
}

// Decides by id, not by enable rule: file.revert shares the Undo rule with edit.undo but gets None
// here and keeps its plain label.
History label_history(const CommandSpec &spec) {
  if (spec.id == "edit.undo") {
    return History::Undo;
  }
  if (spec.id == "edit.redo") {
    return History::Redo;
  }
  return History::None;
}

// Takes the label of the step that would be undone or redone. For edit.undo, "Rotate pages" gives
// "Undo Rotate pages"; without a step, or for a command outside the history, the table's label is
// copied.
std::string current_label(const CommandSpec &spec, std::optional<std::string_view> newest) {
  if (newest) {
    switch (label_history(spec)) {
    case History::Undo:
      return fmt::format("Undo {}", *newest);
    case History::Redo:
      return fmt::format("Redo {}", *newest);
    case History::None:
      break;
    }
  }
  return std::string(spec.label);
}

} // namespace folvex_engine::commands

// The enable rules and shown labels of the command table, evaluated against the session's
// active document. Menus and the palette ask this for every visible entry on every frame, so it
// takes no locks and allocates nothing beyond the Unsecure rule's security summary.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "folvex/crypt/handler.h"
#include "folvex/engine/commands.h"
#include "folvex/engine/permission.h"
#include "folvex/engine/session.h"

namespace folvex_engine::commands {

namespace {

// Null stands both for no active document and for an id the session doesn't find, so callers need
// a single check.
const Document *active_document(const Session &session, std::optional<DocId> active) {
  if (!active) {
    return nullptr;
  }
  return session.find(*active);
}

// A null field list and an empty one both count as no fields; the null test must come first.
bool has_fields(const Document &record) {
  return record.fields != nullptr && !record.fields->empty();
}

bool has_redact_mark(const Document &record) {
  return std::ranges::any_of(record.info.annotations,
                             [](const auto &annotation) { return annotation.subtype == "Redact"; });
}

// Tests the part of a rule that depends on the document's content. It takes the editor by
// reference, so the caller must have made sure that one exists.
bool condition_holds(Condition condition, const Enable &enable, const Document &record,
                     const Editor &editor) {
  switch (condition) {
  case Condition::None:
    return true;
  case Condition::FormFields:
    return has_fields(record);
  case Condition::Annotations:
    return !record.info.annotations.empty();
  case Condition::RedactMarks:
    return has_redact_mark(record);
  // The kind travels inside the Enable value: HasMark(MarkKind::Watermark) holds when the record's
  // marks include a watermark, whatever other marks are there. An Enable without a kind fails
  // before the dereference.
  case Condition::Mark: {
    const auto kind = enable.mark();
    return kind && std::ranges::find(record.marks, *kind) != record.marks.end();
  }
  case Condition::Encrypted:
    return record.security_summary().has_value();
  case Condition::UndoEntries:
    return !editor.undo.empty();
  case Condition::RedoEntries:
    return !editor.redo.empty();
  }
  return false;
}

} // namespace

// The change a rule's commands make, judged by the same verdict as the edits themselves.
std::optional<std::string_view> certification_refusal(Enable enable, const Document &record) {
  using Rule = Enable::Rule;
  // Starts from the general Document class; the cases below that just break keep it, while the
  // others name a narrower change.
  ChangeClass change = ChangeClass::Document;
  switch (enable.rule()) {
  case Rule::Annotate:
    change = ChangeClass::Comments;
    break;
  case Rule::FillForm:
    change = ChangeClass::FormFilling;
    break;
  case Rule::Organize:
    change = ChangeClass::Pages;
    break;
  case Rule::Secure:
  case Rule::Unsecure:
    change = ChangeClass::Security;
    break;
  // Managing comments, editing fields, redacting and page marks change more than comments.
  case Rule::Modify:
  case Rule::Comments:
  case Rule::FormEdit:
  case Rule::Redactions:
  case Rule::HasMark:
    break;
  // Rules such as Print, Copy, FormData, Undo and Redo end here: no refusal is given and the
  // certification level isn't read.
  default:
    return std::nullopt;
  }
  // The qualified name selects the engine's own verdict, which takes a change class and a level.
  // An empty result means the change isn't refused.
  return folvex_engine::certification_refusal(change, certification_level(record));
}

// Refuses at level 1 alone. A document without a level yields an empty optional, which is unequal
// to 1, so it may be signed, as may one with level 2.
std::optional<std::string_view> certification_refuses_signing(const Document &record) {
  if (certification_level(record) == std::optional<std::int64_t>(1))
    return "this document's certification doesn't allow changes";
  return std::nullopt;
}

namespace {

// Runs the tests in order: document, editor, permission, certification, content. The order
// matters, since the later steps dereference what the earlier ones have checked.
bool enabled(const CommandSpec &spec, const Session &session, std::optional<DocId> active,
             bool owner_rights) {
  const RuleTest test = rule_test(spec.enable);
  if (!test.document) {
    return true;
  }
  const Document *record = active_document(session, active);
  if (record == nullptr) {
    return false;
  }
  // For rules that work without an editor, such as Print and Copy, a missing editor counts as a
  // pass, because there is no security handler to ask. With an editor present its permission bits
  // decide.
  if (!test.editor) {
    return owner_rights || !record->editor ||
           permission_test(record->editor->doc.security.get(), test);
  }
  // From here on the rule needs an editor, so its absence now disables the command, the reverse of
  // the branch above.
  if (!record->editor) {
    return false;
  }
  const Editor &editor = *record->editor;
  // Owner rights lift the permission bits but not the certification: a certified document can
  // still refuse the change. The refusal's text is dropped here, as just its presence counts.
  if ((!owner_rights && !permission_test(editor.doc.security.get(), test)) ||
      certification_refusal(spec.enable, *record)) {
    return false;
  }
  // Comes last so that the content tests, including the security summary for Unsecure, run just
  // for commands that passed the rest.
  return condition_holds(test.condition, spec.enable, *record, editor);
}

} // namespace

bool is_enabled(const CommandSpec &spec, const Session &session, std::optional<DocId> active) {
  return enabled(spec, session, active, false);
}

// Answers whether the command would be enabled if the permission bits were no obstacle. The
// document, editor, certification and content tests stay in force, so this can still be false.
bool is_enabled_with_owner_rights(const CommandSpec &spec, const Session &session,
                                  std::optional<DocId> active) {
  return enabled(spec, session, active, true);
}

// Finds the newest history entry of the active document and passes its label to the overload that
// builds the text. Without a document, an editor or an entry, the plain table label results.
std::string current_label(const CommandSpec &spec, const Session &session,
                          std::optional<DocId> active) {
  std::optional<std::string_view> newest;
  const History history = label_history(spec);
  if (history != History::None) {
    const Document *record = active_document(session, active);
    if (record != nullptr && record->editor) {
      // Must stay a reference: newest views a label inside this list, and a local copy of the list
      // would be gone before the label is used.
      const auto &list = history == History::Undo ? record->editor->undo : record->editor->redo;
      // Calling back() on an empty list is undefined, so this check has to precede it. The last
      // entry is the newest: with "Add text" then "Rotate pages" undone next is "Rotate pages".
      if (!list.empty()) {
        newest = list.back().label;
      }
    }
  }
  return current_label(spec, newest);
}

} // namespace folvex_engine::commands

#pragma once
// The scripting hook: the one operation through which field scripts that are not native functions
// run, what a run answers, and the writes of a value's entry scripts and of a script's changes.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/forms/error.h"
#include "folvex/forms/field.h"

namespace folvex_forms::scripting {

enum class FieldEvent : std::uint8_t { Keystroke, Validate, Calculate, Format };
// "Keystroke", "Validate", "Calculate" or "Format".
std::string_view event_name(FieldEvent event);

// What a script changed of one field; each item present only when it changed.
struct FieldChange {
  std::string name; // full name
  std::optional<std::vector<std::string>> value;
  std::optional<std::int32_t> display; // 0 visible, 1 hidden, 2 not printed, 3 printed, not seen
  std::optional<bool> readonly;
  std::optional<bool> required;
  bool operator==(const FieldChange &) const = default;
};

// What one script run answers.
struct ScriptResult {
  std::string value;
  std::vector<FieldChange> changes;
  std::optional<std::string> message; // shown when the event is rejected
  bool accepted = true;
  bool operator==(const ScriptResult &) const = default;
};

// Runs one field script; never changes the document, its effects come back in the result.
class Scripts {
public:
  virtual ~Scripts() = default;
  virtual ScriptResult run(FieldEvent event, std::string_view script, const Field &field,
                           std::string_view value, const std::vector<Field> &fields) = 0;
};

// Runs nothing: the value comes back unchanged and accepted.
class NoScripts final : public Scripts {
public:
  ScriptResult run(FieldEvent event, std::string_view script, const Field &field,
                   std::string_view value, const std::vector<Field> &fields) override;
};

// Runs the field's keystroke and then validate script for a value; the value to write.
std::expected<std::string, FormError> accept(folvex_cos::document::Document &doc,
                                             const Field &field, std::string_view value,
                                             Scripts &scripts);
// Writes each change in order; value changes of the field named `ignore` are skipped.
std::expected<void, FormError> apply_changes(folvex_cos::document::Document &doc,
                                             const std::vector<FieldChange> &changes,
                                             std::string_view ignore);

// Writes the changes of a script run the caller started itself (none ignored), then recalculates
// the form with the same hook.
std::expected<void, FormError> apply_script_changes(folvex_cos::document::Document &doc,
                                                    const std::vector<FieldChange> &changes,
                                                    Scripts &scripts);
// Stores a field's "keystroke", "format", "validate", "calculate" or "mouse_up" script as a new
// JavaScript action; no script removes it. A calculated field also moves to the end of /CO.
std::expected<void, FormError> set_field_script(folvex_cos::document::Document &doc,
                                                std::string_view name, std::string_view event,
                                                const std::optional<std::string> &script);

constexpr std::size_t max_script_tree_nodes = 10000;     // name-tree nodes visited; hostile beyond
constexpr std::uint64_t max_script_tree_kids = 16777216; // /Kids entries taken in all: nodes
                                                         // sharing one huge array multiply
// The document-level scripts: (name, source) pairs of the /JavaScript name tree, sorted by name
// and then source. Each node is visited once however often the tree names it.
std::vector<std::pair<std::string, std::string>>
document_scripts_named(const folvex_cos::document::Document &doc);
// Adds, replaces or (with no script) removes one document-level script in a flat name tree.
std::expected<void, FormError> set_document_script(folvex_cos::document::Document &doc,
                                                   std::string_view name,
                                                   const std::optional<std::string> &script);

} // namespace folvex_forms::scripting

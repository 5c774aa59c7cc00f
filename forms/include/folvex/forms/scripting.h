#pragma once
// The scripting hook: the one operation through which field scripts that are not native functions
// run, what a run answers, and the writes of a value's entry scripts and of a script's changes.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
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

} // namespace folvex_forms::scripting

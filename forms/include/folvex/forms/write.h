#pragma once
// Writing form values: setting a field with every check, the on and off states of buttons,
// redrawing a field's widgets, resetting fields to their defaults and the calculation order.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/forms/error.h"
#include "folvex/forms/field.h"
#include "folvex/forms/scripting.h"

namespace folvex_forms {

constexpr std::uint32_t flag_no_toggle_to_off = 0x4000;
constexpr std::uint32_t flag_edit = 0x40000;

// Finds the field by full name, refuses read-only fields, writes the value and recalculates.
std::expected<void, FormError> set_value_with(folvex_cos::document::Document &doc,
                                              std::string_view name, const FieldValue &value,
                                              scripting::Scripts &scripts);
// set_value_with, giving the fields as the write and the recalculation left them: the listing
// fields_with_adopted would read afresh, for callers that list the fields after a fill.
std::expected<Fields, FormError> set_value_listing(folvex_cos::document::Document &doc,
                                                   std::string_view name, const FieldValue &value,
                                                   scripting::Scripts &scripts);
// Checks and writes one field's value and redraws its widgets; no read-only check, no
// recalculation.
std::expected<void, FormError> write_value(folvex_cos::document::Document &doc, const Field &field,
                                           const FieldValue &value, scripting::Scripts &scripts);
// write_value for values the form's own data gives: a list or combo box text matching no option
// is kept as it is instead of refused.
std::expected<void, FormError> write_value_as_given(folvex_cos::document::Document &doc,
                                                   const Field &field, const FieldValue &value,
                                                   scripting::Scripts &scripts);
// Writes /V and every widget's /AS of a check box or radio group; none turns it off.
std::expected<void, FormError> set_states(folvex_cos::document::Document &doc, const Field &field,
                                          const std::optional<std::string> &state);
// Regenerates the normal appearance of every widget of a text or choice field.
std::expected<void, FormError> redraw(folvex_cos::document::Document &doc, const Field &field,
                                      const std::vector<std::string> &values,
                                      scripting::Scripts &scripts);
// The /AP to store in the widget once the new entries are merged into its current one.
folvex_cos::object::Dict merged_appearance(const folvex_cos::document::Document &doc,
                                           folvex_cos::object::ObjRef widget,
                                           const folvex_cos::object::Dict &entries);
// Resets the named fields (all without names) to their defaults; the number written.
std::expected<std::size_t, FormError>
reset(folvex_cos::document::Document &doc, const std::optional<std::vector<std::string>> &names);
// Shows or hides every widget of the field named (0 visible, 1 hidden, 2 shown but not
// printed, 3 printed but not shown) through its annotation flags; the widgets changed.
std::expected<std::size_t, FormError> set_display(folvex_cos::document::Document &doc,
                                                  std::string_view name, std::int32_t display);
// Runs the form's calculation order once; the number of fields whose value changed.
std::expected<std::size_t, FormError> recalculate_with(folvex_cos::document::Document &doc,
                                                       scripting::Scripts &scripts);

// The value that value strings (as a field lists its values or defaults) give a field of the
// kind: a check box is on when the list is not empty; none for buttons and signatures.
std::optional<FieldValue> value_of_strings(FieldKind kind, const std::vector<std::string> &values);
// The debug form of a value, as refusals quote it: Text("a"), Check(true), Radio(Some("x")).
std::string debug_text(const FieldValue &value);
// The variant name of a kind: Text, CheckBox, Radio, PushButton, Combo, List, Signature.
std::string_view kind_name(FieldKind kind);

} // namespace folvex_forms

#pragma once
// Field actions: what a field's widget does on the six mouse and focus events, read from its
// first widget, described for the form tools, and written back into every widget.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/forms/field.h"
#include "folvex/cos/object.h"
#include "folvex/forms/error.h"

namespace folvex_forms::actions {

// The events, in the order actions are read and written: /A (or /AA /U), /AA /D, /E, /X, /Fo, /Bl.
enum class Trigger : std::uint8_t { MouseUp, MouseDown, MouseEnter, MouseExit, Focus, Blur };

struct FieldAction {
  struct JavaScript {
    std::string script;
    bool operator==(const JavaScript &) const = default;
  };
  struct Uri {
    std::string address;
    bool operator==(const Uri &) const = default;
  };
  struct ResetForm {
    std::vector<std::string> fields; // empty: the whole form
    bool operator==(const ResetForm &) const = default;
  };
  struct Named {
    std::string name;
    bool operator==(const Named &) const = default;
  };
  struct GoToPage {
    std::size_t page = 0; // zero-based
    bool operator==(const GoToPage &) const = default;
  };
  struct ShowHide {
    std::vector<std::string> fields;
    bool hide = true;
    bool operator==(const ShowHide &) const = default;
  };
  struct SubmitForm {
    std::string address;
    bool operator==(const SubmitForm &) const = default;
  };
  // An action of another type, listed so that writing the set back keeps it.
  struct Other {
    std::string type;
    bool operator==(const Other &) const = default;
  };
  std::variant<JavaScript, Uri, ResetForm, Named, GoToPage, ShowHide, SubmitForm, Other> value;

  // The line the form tools show for the action.
  std::string describe() const;
  bool operator==(const FieldAction &) const = default;
};

using ActionList = std::vector<std::pair<Trigger, FieldAction>>;

// The actions of the field's first widget, at most one per trigger, in trigger order.
std::expected<ActionList, FormError> field_actions(const folvex_cos::document::Document &doc,
                                                   std::string_view name);
// The same for a field already read, without listing the form's fields again.
ActionList field_actions(const folvex_cos::document::Document &doc, const Field &field);
// Replaces the six trigger entries of every widget of the field by the set; Other keeps its entry.
std::expected<void, FormError> set_field_actions(folvex_cos::document::Document &doc,
                                                 std::string_view name, const ActionList &actions);
// One action object read; none when it is not understood.
std::optional<FieldAction> read(const folvex_cos::document::Document &doc,
                                const folvex_cos::object::Object &action,
                                const std::vector<folvex_cos::object::ObjRef> &pages);
// A new direct action dictionary; Other is never written.
std::expected<folvex_cos::object::Dict, FormError>
write(const FieldAction &action, const std::vector<folvex_cos::object::ObjRef> &pages);
// The texts of a string or of the strings of an array (/T, /Fields).
std::vector<std::string> texts(const folvex_cos::document::Document &doc,
                               const folvex_cos::object::Object &object);

} // namespace folvex_forms::actions

#pragma once
// One form field's properties while its properties dialog edits them: the draft, the state it
// started from, the properties that differ from that state, and the one new action being
// composed on the Actions tab.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/engine/document.h"
#include "folvex/forms/actions.h"
#include "folvex/forms/af.h"
#include "folvex/forms/author.h"
#include "folvex/forms/field.h"

namespace folvex_ui::prepare {

// The next action the Actions tab adds, as typed.
struct ActionDraft {
  // 0 run a JavaScript, 1 open a web link, 2 reset a form, 3 execute a menu item, 4 go to a
  // page view, 5 show a field, 6 hide a field, 7 submit a form.
  enum Kind : std::uint8_t { Script, Link, Reset, Menu, Page, Show, Hide, Submit };
  std::string value;
  std::uint8_t kind = Script;

  // The action the text gives, or the prompt that tells the user what is missing.
  std::expected<folvex_forms::actions::FieldAction, std::string> action() const;
  bool operator==(const ActionDraft &) const = default;
};

// The dialog's tabs, in the order of their strip.
enum class FieldTab : std::uint8_t {
  General, Appearance, Position, Options, Format, Validate, Calculate, Actions,
};

struct FieldDraft {
  using Range = folvex_forms::af::Validate::Range;
  using ActionList = folvex_forms::actions::ActionList;

  std::optional<folvex_forms::author::Look> look;  // loaded by the opener when readable
  std::optional<Range> range;
  std::string full_name;
  std::string name;  // the partial name: after the full name's last "."
  std::string tooltip;
  std::vector<std::string> options;  // display texts of a combo's or list's items
  std::string new_option;
  std::string default_value;
  std::string export_value;  // the chosen check box's or radio button's on state
  std::vector<std::string> other_fields;  // every other full name, for the Calculate tab
  ActionList actions;
  ActionDraft new_action;
  std::optional<std::string> action_prompt;  // what the last Add lacked, until the next Add
  std::uint8_t new_trigger = 0;
  std::optional<folvex_forms::af::Calculate> calculate;  // never holds the None alternative
  folvex_forms::af::Format format;
  // The state compared against: the draft as made and loaded, without a snapshot of its own.
  // Shared because it never changes once taken.
  std::shared_ptr<const FieldDraft> snapshot;
  std::size_t widget = 0;
  std::uint64_t max_len = 0;  // 0: no limit
  std::int64_t alignment = 0;
  double font_size = 0;  // 0: automatic
  double left = 0, bottom = 0, width = 0, height = 0;
  std::int64_t rotation = 0;
  std::uint32_t flags = 0;
  bool read_only = false, required = false, multiline = false;
  bool limit_on = false;
  bool locked = false;
  folvex_forms::FieldKind kind = folvex_forms::FieldKind::Text;
  std::optional<folvex_forms::author::CheckStyle> check_style;
  FieldTab tab = FieldTab::General;
  // The document the draft was read from: OK applies it there or nowhere.
  folvex_engine::DocId doc;
  // The last refusal of OK, shown under the tabs until the next OK.
  std::optional<std::string> error;

  // The draft of the field shown through its widget `widget`, remembering itself as made.
  static FieldDraft make(const folvex_forms::Field &field, std::size_t widget);
  // Takes the draft as it is now as the state to compare against (after the opener loaded
  // what the field record does not carry).
  void remember();
  // What differs from the remembered state; none when nothing does or nothing is remembered.
  std::optional<folvex_forms::author::FieldProps> props() const;
};

// The size before a default appearance's last "Tf", read as a decimal number; 0 when there is
// none or it is not a finite, non-negative number.
double da_size(std::string_view da);
// The font resource name before the size of a default appearance's last "Tf", without its "/";
// "Helv" when there is no "Tf", empty when "Tf" stands too early to have one.
std::string da_font(std::string_view da);

}  // namespace folvex_ui::prepare

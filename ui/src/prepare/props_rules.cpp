// The field properties dialog's rules over the draft, apart from drawing.
#include "folvex/ui/prepare/props_rules.h"

#include <algorithm>
#include <utility>

#include "base/text_util.h"

namespace folvex_ui::prepare {

namespace {

using folvex_forms::FieldKind;
namespace af = folvex_forms::af;

}  // namespace

std::string_view title(FieldKind kind) {
  switch (kind) {
    case FieldKind::CheckBox: return "Check Box Properties";
    case FieldKind::Radio: return "Radio Button Properties";
    case FieldKind::PushButton: return "Button Properties";
    case FieldKind::Combo: return "Dropdown Properties";
    case FieldKind::List: return "List Box Properties";
    case FieldKind::Signature: return "Digital Signature Properties";
    default: return "Text Field Properties";
  }
}

// The tabs are shown in the order they are pushed, so Actions is added after the conditional ones
// to stay last.
std::vector<FieldTab> tabs_for(FieldKind kind) {
  std::vector<FieldTab> out{FieldTab::General, FieldTab::Appearance, FieldTab::Position};
  if (kind != FieldKind::PushButton && kind != FieldKind::Signature) out.push_back(FieldTab::Options);
  if (kind == FieldKind::Text || kind == FieldKind::Combo)
    out.insert(out.end(), {FieldTab::Format, FieldTab::Validate, FieldTab::Calculate});
  out.push_back(FieldTab::Actions);
  return out;
}

std::string_view tab_label(FieldTab tab) {
  switch (tab) {
    case FieldTab::Appearance: return "Appearance";
    case FieldTab::Position: return "Position";
    case FieldTab::Options: return "Options";
    case FieldTab::Format: return "Format";
    case FieldTab::Validate: return "Validate";
    case FieldTab::Calculate: return "Calculate";
    case FieldTab::Actions: return "Actions";
    default: return "General";
  }
}

// Sets the rotation and, when the field changes between upright and sideways, turns its box about
// its centre.
void turn(FieldDraft& d, std::int64_t degrees) {
  if (degrees == d.rotation) return;
  const bool upright_before = d.rotation % 180 == 0, upright_after = degrees % 180 == 0;
  d.rotation = degrees;
  // A half turn, such as 0 to 180, keeps the sides as they are.
  if (upright_before == upright_after) return;
  // Both corners must be worked out before the sides are swapped. A box at 100, 200 sized 144 by
  // 22 moves to 161, 139 and becomes 22 by 144, with its centre still at 172, 211.
  d.left = d.left + d.width / 2 - d.height / 2;
  d.bottom = d.bottom + d.height / 2 - d.width / 2;
  std::swap(d.width, d.height);
}

// A comb divides the field into equal cells by its length limit, so it needs a limit and cannot go
// with multi-line, password or file selection. Without the comb bit the draft is left alone.
void keep_comb(FieldDraft& d) {
  if ((d.flags & comb_bit) == 0) return;
  d.multiline = false;
  d.limit_on = true;
  d.flags &= ~(password_bit | file_select_bit);
  // A limit of 0 would be sent as no limit at all.
  if (d.max_len == 0) d.max_len = comb_default_limit;
}

// Returns whether an option was added. Blank text adds nothing and stays in the input, and an
// option equal to an existing one is accepted.
bool add_option(FieldDraft& d) {
  const std::string_view item = text::trim(d.new_option);
  if (item.empty()) return false;
  d.options.emplace_back(item);
  d.new_option.clear();
  return true;
}

// The first item and an index past the end are left alone, which also keeps index - 1 from
// wrapping.
void move_up(std::vector<std::string>& items, std::size_t index) {
  if (index == 0 || index >= items.size()) return;
  std::swap(items[index], items[index - 1]);
}

// Returns the message to show on failure, leaving the draft as it was, or nothing on success.
std::optional<std::string> add_action(FieldDraft& d) {
  auto action = d.new_action.action();
  if (!action) return action.error();
  const auto trigger = static_cast<folvex_forms::actions::Trigger>(d.new_trigger);
  // A trigger holds one action, so the new one replaces any earlier one.
  std::erase_if(d.actions, [&](const auto& entry) { return entry.first == trigger; });
  d.actions.emplace_back(trigger, std::move(*action));
  // Sorting by trigger makes the list independent of the order in which triggers were added, so
  // the comparison with the snapshot does not see that order as a change.
  std::ranges::stable_sort(d.actions, {}, [](const auto& entry) { return entry.first; });
  d.new_action.value.clear();
  return std::nullopt;
}

std::string_view trigger_label(folvex_forms::actions::Trigger trigger) {
  using T = folvex_forms::actions::Trigger;
  switch (trigger) {
    case T::MouseDown: return "Mouse Down";
    case T::MouseEnter: return "Mouse Enter";
    case T::MouseExit: return "Mouse Exit";
    case T::Focus: return "On Focus";
    case T::Blur: return "On Blur";
    default: return "Mouse Up";
  }
}

std::uint8_t category_of(const af::Format& f) {
  const std::size_t i = f.value.index();  // None, Number, Percent, Date, Time, Special, Mask
  // Special and Mask, at 5 and 6, share the last category.
  return static_cast<std::uint8_t>(std::min<std::size_t>(i, 5));
}

void set_category(af::Format& f, std::uint8_t category) {
  // Choosing the current category again keeps its settings. A Mask also survives choosing 5, since
  // it already counts as that category.
  if (category == category_of(f)) return;
  switch (category) {
    case 1: f.value = af::Format::Number{2, 0, 0, "", true}; break;
    case 2: f.value = af::Format::Percent{2, 0}; break;
    case 3: f.value = af::Format::Date{"mm/dd/yyyy"}; break;
    case 4: f.value = af::Format::Time{"HH:MM"}; break;
    case 5: f.value = af::Format::Special{0}; break;
    default: f.value = af::Format::None{}; break;
  }
}

std::string_view sample_of(const af::Format& f) {
  switch (category_of(f)) {
    case 3: return "10/1/2026";
    case 4: return "14:05";
    case 5: {
      const auto* s = std::get_if<af::Format::Special>(&f.value);
      // Index 2 gets a sample of ten digits, the others one of nine.
      return s && s->index == 2 ? "5551234567" : "123456789";
    }
    default: return "-1234.5";
  }
}

// Checking an already checked range keeps its bounds, and 0 to 100 is used only when there is
// none.
void set_range_checked(FieldDraft& d, bool on) {
  if (!on) d.range.reset();
  else if (!d.range) d.range = af::Validate::Range{0.0, 100.0};
}

// 0 means no calculation, 1 the simple kind and 2 whatever else the draft holds.
std::uint8_t calculation_of(const FieldDraft& d) {
  if (!d.calculate) return 0;
  return std::holds_alternative<af::Calculate::Simple>(d.calculate->value) ? 1 : 2;
}

void set_calculation(FieldDraft& d, std::uint8_t choice) {
  // Without this, picking the current choice again would replace the chosen fields or the typed
  // text with an empty calculation.
  if (choice == calculation_of(d)) return;
  if (choice == 1) d.calculate = af::Calculate{af::Calculate::Simple{}};
  else if (choice == 2) d.calculate = af::Calculate{af::Calculate::Notation{}};
  else d.calculate.reset();
}

// Does nothing unless the simple kind is chosen. A ticked name goes to the end, so the names
// follow the order of ticking, and unticking removes every copy of it.
void tick_calculated(FieldDraft& d, const std::string& name, bool ticked) {
  auto* simple = d.calculate ? std::get_if<af::Calculate::Simple>(&d.calculate->value) : nullptr;
  if (!simple) return;
  if (ticked) simple->fields.push_back(name);
  else std::erase(simple->fields, name);
}

// The limits belong to the thinner name: 1 is thin, 1.5 and 2 are medium, 2.5 is thick.
std::string_view thickness_name(double width) {
  if (width <= 1) return "Thin";
  if (width <= 2) return "Medium";
  return "Thick";
}

}  // namespace folvex_ui::prepare

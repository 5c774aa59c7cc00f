#pragma once
// The rules the field properties dialog's controls follow, apart from their drawing: which tabs
// a kind of field has, turning a widget a quarter, the comb of characters, the item list, the
// list of actions, the format categories, the range check and the calculation choices. Each
// changes the draft only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/forms/af.h"
#include "folvex/forms/field.h"
#include "folvex/ui/prepare/field_draft.h"

namespace folvex_ui::prepare {

// The dialog's title for the kind: "Text Field Properties", "Check Box Properties", ….
std::string_view title(folvex_forms::FieldKind kind);
// The tabs the kind has, in the strip's order, and each tab's English label.
std::vector<FieldTab> tabs_for(folvex_forms::FieldKind kind);
std::string_view tab_label(FieldTab tab);

// A new rotation; between upright and sideways the rectangle turns about its centre.
void turn(FieldDraft &draft, std::int64_t degrees);
// Widgets are at least this many points wide and high, and lie this far from the origin at most.
constexpr double min_side = 4, max_coordinate = 14400;

// While the comb bit is set: no multi-line, password or file selection, and a limit (10 when
// none was set). Called every frame after the comb box.
void keep_comb(FieldDraft &draft);
constexpr std::uint32_t comb_bit = 16777216, password_bit = 8192, file_select_bit = 1048576;
constexpr std::uint64_t comb_default_limit = 10;

// Appends the typed item, trimmed, and empties the box; nothing for blanks only. True when added.
bool add_option(FieldDraft &draft);
// Swaps the item with the one above it; nothing for the first or an index past the end.
void move_up(std::vector<std::string> &items, std::size_t index);

// Adds the composed action under the chosen trigger, replacing that trigger's action and keeping
// the list in trigger order, and empties the value; else the prompt, nothing changed.
std::optional<std::string> add_action(FieldDraft &draft);
// "Mouse Up", "Mouse Down", "Mouse Enter", "Mouse Exit", "On Focus", "On Blur".
std::string_view trigger_label(folvex_forms::actions::Trigger trigger);

// The format category: 0 none, 1 number, 2 percentage, 3 date, 4 time, 5 special and mask.
std::uint8_t category_of(const folvex_forms::af::Format &format);
// The new format of a category other than the current one; the current one stays as it is.
void set_category(folvex_forms::af::Format &format, std::uint8_t category);
// The sample the example line formats for the format.
std::string_view sample_of(const folvex_forms::af::Format &format);

// The range check on (0 to 100 when there was none) or off.
void set_range_checked(FieldDraft &draft, bool on);
// 0 not calculated, 1 a simple calculation, 2 an expression; a different choice starts afresh.
std::uint8_t calculation_of(const FieldDraft &draft);
void set_calculation(FieldDraft &draft, std::uint8_t choice);
// A name ticked joins the end of the simple calculation's list; unticked, every copy leaves.
void tick_calculated(FieldDraft &draft, const std::string &name, bool ticked);

// "Thin" up to 1 point, "Medium" up to 2, "Thick" above.
std::string_view thickness_name(double width);

}  // namespace folvex_ui::prepare

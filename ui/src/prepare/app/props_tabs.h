#pragma once
// The field properties dialog's tabs and the controls they share (private to folvex_ui).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/prepare/field_draft.h"

namespace folvex_ui::prepare {

using folvex_platform::window::Frame;

// Name, Tooltip, Read Only and Required; `submit` is set by Enter in Name.
void general_tab(Frame& frame, FieldDraft& draft, bool& submit);
// The widget's rectangle and rotation.
void position_tab(Frame& frame, FieldDraft& draft, const theme::Tokens& tokens);
void appearance_tab(Frame& frame, FieldDraft& draft);
void options_tab(Frame& frame, FieldDraft& draft, const theme::Tokens& tokens);
void actions_tab(Frame& frame, FieldDraft& draft, const theme::Tokens& tokens);
void format_tab(Frame& frame, FieldDraft& draft, const theme::Tokens& tokens);
void validate_tab(Frame& frame, FieldDraft& draft);
void calculate_tab(Frame& frame, FieldDraft& draft, const theme::Tokens& tokens);

// A check box over the mask's bits of the flag word, ticked when they are set (clear, when
// inverted); true when toggled.
bool flag_box(Frame& frame, std::uint32_t& flags, std::uint32_t mask, bool inverted,
              std::string_view label);
// A two-column grid (labels, controls) with `row_gap` points between rows; end it only when
// begin gave true.
bool begin_props_grid(const char* id, float row_gap);
void end_props_grid();
// A two-column grid's row: the translated label, the cursor left in the control cell.
void props_row(Frame& frame, std::string_view english);
// A closed choice of the English entries (translated unless `as_is`) showing the current one;
// the entry chosen this frame, if any (the current one too: a thickness shown by its nearest
// name is set to that name's width). `label` names it in the widget tree.
std::optional<std::size_t> props_choice(Frame& frame, std::string_view label,
                                        std::span<const std::string_view> entries,
                                        std::size_t current, float width, bool as_is = false);
// A small button showing `shown`, named `name` in the widget tree, where click requests reach it.
bool named_button(Frame& frame, std::string_view shown, const std::string& name);
// A muted line of text.
void muted(Frame& frame, const theme::Tokens& tokens, std::string_view english);

}  // namespace folvex_ui::prepare

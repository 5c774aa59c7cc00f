#pragma once
// The properties several selected form fields share: what each of them shows, whether the
// fields disagree on it, whether the user ticked it for change, the edits the ticked ones make,
// and the "Shared Field Properties" dialog that edits them.
#include <cstdint>
#include <expected>
#include <optional>
#include <cstddef>
#include <string>
#include <vector>

#include "folvex/engine/document.h"
#include "folvex/engine/edit.h"
#include "folvex/forms/author.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"

namespace folvex_ui {
class FolvexApp;
}

namespace folvex_ui::bulk_fields {

using Rgb = folvex_forms::author::Rgb;

// One shared property: the value shown (the first field's at first), whether another field had
// a different value then, and whether the user ticked it.
template <class T>
struct Change {
  T value{};
  bool mixed = false;
  bool on = false;

  // None for no values; else the first, mixed when any later one differs.
  static std::optional<Change> from_values(const std::vector<T>& values) {
    if (values.empty()) return std::nullopt;
    Change c{values.front()};
    for (std::size_t i = 1; i < values.size(); ++i)
      c.mixed = c.mixed || !(values[i] == values.front());
    return c;
  }
};

// A field-flag row: the bit it controls, shown inverted for "do not" flags.
struct FlagRow {
  std::string label;  // English, translated when drawn
  std::uint32_t mask = 0;
  bool inverted = false;
  Change<bool> change;
};

struct Draft {
  Change<std::optional<Rgb>> border_color;
  Change<std::optional<Rgb>> fill_color;
  std::vector<std::string> names;  // the primary's first
  Change<std::string> tooltip;
  std::string font_label;  // "Mixed", "Custom font" or the font's name, English
  std::vector<FlagRow> flags;
  std::optional<std::string> error;  // the last refusal of OK, shown under the rows
  Change<double> font_size;
  Change<double> border_width;
  Change<std::int64_t> alignment;
  Change<std::uint64_t> char_limit;  // 0: no limit
  Change<Rgb> text_color;
  folvex_engine::DocId doc;
  Change<bool> read_only, required, locked;
  Change<folvex_forms::author::FieldFont> font;
  Change<folvex_forms::author::BorderStyle> border_style;
  Change<bool> multiline;
  Change<folvex_forms::author::CheckStyle> check_style;
  bool all_text = false;    // every field is a text field
  bool all_choice = false;  // every field is a combo or list box
  bool all_check = false;   // every field is a check box or radio button
  bool has_text = false;    // no field is a check box, radio button or signature
  std::uint8_t tab = 0;     // 0 General, 1 Appearance, 2 Options

  // The draft of the named fields of the document, or the text that says why they can't be
  // edited together.
  static std::expected<Draft, std::string> make(const folvex_engine::Document& document,
                                                const std::vector<std::string>& names);
  // One "Change field properties" per field that a ticked row changes (empty when none does),
  // or the text that says why none can be made.
  std::expected<std::vector<folvex_engine::Edit>, std::string> edits(
      const folvex_engine::Document& document) const;
};

// What the dialog's body reports in a frame.
struct BodyResult {
  bool ok = false;
  bool cancel = false;
};

// The dialog's contents for one frame; the user's changes go into the draft.
BodyResult body(folvex_platform::window::Frame& frame, Draft& draft, const theme::Tokens& tokens);

// The dialog as the hub draws it: the body, then OK's edits applied as one undo step; true when
// the dialog closes. A refusal stays in the draft's error line.
bool dialog(FolvexApp& app, folvex_platform::window::Frame& frame, const theme::Tokens& tokens);

}  // namespace folvex_ui::bulk_fields

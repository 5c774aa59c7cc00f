// Showing and hiding a field's widgets through their annotation flags.
#include <fmt/format.h>

#include "folvex/forms/read.h"
#include "folvex/forms/write.h"

namespace folvex_forms {

namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;

constexpr std::int64_t annot_hidden = 2, annot_print = 4, annot_no_view = 32;

// The flags after the display change: only the three flags it speaks of change.
std::int64_t display_flags(std::int64_t flags, std::int32_t display) {
  // Print isn't cleared here because each case sets or clears it itself. Flags of 6 become 4 with
  // display 0 and 2 with display 1.
  flags &= ~(annot_hidden | annot_no_view);
  switch (display) {
  case 0: return flags | annot_print;
  case 1: return (flags | annot_hidden) & ~annot_print;
  case 2: return flags & ~annot_print;
  default: return flags | annot_no_view | annot_print;
  }
}

} // namespace

// Goes through the widgets of each field with this name and returns how many it wrote, counting
// those whose flags came out the same. An unknown name gives 0, not an error.
std::expected<std::size_t, FormError> set_display(folvex_cos::document::Document &doc,
                                                  std::string_view name, std::int32_t display) {
  // Checked before anything is written, since display_flags would treat any other number as 3.
  if (display < 0 || display > 3)
    return std::unexpected(FormError::invalid(fmt::format("{} is not a display value", display)));
  const Fields listed = fields_with_adopted(doc);
  std::size_t changed = 0;
  for (const Field &field : listed.fields) {
    if (field.name != name)
      continue;
    for (const Widget &widget : field.widgets) {
      auto done = doc.update_dict(widget.id, [&](Dict &d) {
        d.set("F", Object(display_flags(d.int_value("F").value_or(0), display)));
      });
      if (!done)
        return std::unexpected(FormError::from_cos(done.error()));
      ++changed;
    }
  }
  return changed;
}

} // namespace folvex_forms

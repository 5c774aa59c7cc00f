#pragma once
// What the command actions prepare for the dialogs they open, and the few rules of their own that
// are worth reaching directly: the numbering range and the camera corners.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/ui/fill_sign/saved_sig.h"
#include "folvex/ui/marks_ui/marks.h"
#include "folvex/ui/protect/protect.h"
#include "folvex/ui/redact_ui/hidden_items.h"

namespace folvex_ui {



// Page ranges are counted from 1.
struct RedactPagesDraft {
  bool current_only = false;
  std::size_t first = 1, last = 1;
};
struct RotatePagesDraft {
  std::size_t page_count = 1;
  bool has_selection = false;
  // The dialog's choices: the angle, which pages, and the parity and orientation filters.
  enum class Which : std::uint8_t { All, InPlay, Range };
  std::int64_t angle = 90;
  Which which = Which::All;
  std::size_t from = 1, to = 1;  // Range, counted from 1
  std::uint8_t parity = 0;       // folvex_engine::PageParity
  std::uint8_t orientation = 0;  // folvex_engine::orientation_*
};
// The find-and-redact dialog's search: one text, the word list (one entry a line) or patterns.
struct RedactSearchDraft {
  enum class Mode : std::uint8_t { Text, WordList, Patterns };
  std::optional<std::size_t> last_count;  // marks of the last search since the dialog opened
  std::size_t last_already = 0;           // places it found that were marked already
  std::string text;                       // as typed, spaces at either end included
  std::string word_list;
  Mode mode = Mode::Text;
  std::uint8_t pattern = 0;  // folvex_redact::patterns::PatternKind
};
struct NumberPagesDraft {
  std::size_t first = 1, last = 1;  // counted from 1
  std::string prefix;
  std::uint32_t start = 1;
  std::uint8_t style = 0;  // folvex_organize::labels::LabelStyle
};
// The field the Duplicate Field dialog copies and the pages it goes to (counted from 1).
struct DuplicateFieldDraft {
  std::string name;
  bool all_pages = true;
  std::size_t first = 1, last = 1;
};
struct ActionDrafts {
  marks_ui::MarksDraft marks;
  RedactPagesDraft redact_pages;
  RotatePagesDraft rotate_pages;
  NumberPagesDraft number_pages;
  std::optional<DuplicateFieldDraft> duplicate_field;
  RedactSearchDraft redact_search;
  std::vector<redact_ui::HiddenItem> hidden_items;  // of the last scan for hidden information
  protect::ProtectDraft protect;
  fill_sign::SigDraft signature;
};

// Whether the action table has a row for the command id.
bool has_action(std::string_view id);
// Whether the command does its work in this version: it has an action that is not a refusal.
bool command_works(std::string_view id);

// The numbering range of a page selection (0-based, ascending) or of the current page alone:
// lowest and highest page, counted from 1.
std::pair<std::size_t, std::size_t> numbering_range(const std::vector<std::size_t>& selected,
                                                    std::size_t current);

}  // namespace folvex_ui

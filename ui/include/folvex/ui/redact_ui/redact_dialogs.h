#pragma once
// The redaction dialogs of the active-dialog hub: marking whole pages, applying the marks,
// removing hidden information and sanitising, with the rules their confirmations follow.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/platform/window_frame.h"
#include "folvex/redact/patterns.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/render/text/text_query.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/redact_ui/hidden_items.h"
#include "folvex/ui/redact_ui/redact_prefs.h"

namespace folvex_ui {
class FolvexApp;
struct RedactPagesDraft;
} // namespace folvex_ui

namespace folvex_ui::redact_ui {



// What the button row of a redaction dialog was asked in this frame.
struct ButtonsPressed {
  bool confirmed = false;
  bool cancelled = false;
};
// The translated confirm label as the primary pill button (disabled unless `enabled`), then
// "Cancel".
ButtonsPressed buttons(folvex_platform::window::Frame &frame, std::string_view english_confirm,
                       bool enabled = true);

// --- Marking whole pages ------------------------------------------------------------------
// The zero-based pages the range dialog's choice covers: the current page alone, or the range
// (counted from 1) cut to the page count.
std::vector<std::size_t> pages_to_mark(const RedactPagesDraft &draft, std::size_t current,
                                       std::size_t page_count);
// One mark over each page's box: a single page is that mark's own edit, more are one batch
// "Mark pages for redaction" in page order; none without pages.
std::optional<folvex_engine::Edit>
page_marks(const RedactPrefs &prefs, const std::vector<std::size_t> &pages,
           const std::vector<folvex_render::inspect::PageInfo> &infos, const std::string &author);
// Marks the chosen pages of the active document; nothing without one.
void redact_pages(FolvexApp &app);

// --- Hidden information ----------------------------------------------------------------------
// One item per scanned kind, in the scan's order, ticked when something was found.
std::vector<HiddenItem> items_of(const folvex_redact::sanitize::Report &report);
// The removal the items ask for: the ticked kinds found in the document, in list order, and
// how many items they hold; none when no ticked kind was found.
struct Removal {
  folvex_engine::edits::RemoveHiddenInformation edit;
  std::size_t count = 0;
  std::string summary; // each kind's count with its unit, such as "98 hidden characters"
};
// A kind's count with its unit: "98 hidden characters", "1 bookmark".
std::string hidden_count_text(folvex_redact::sanitize::Hidden kind, std::size_t n);
std::optional<Removal> removal_of(const std::vector<HiddenItem> &items);
// Scans the active document and opens the Remove hidden information dialog; nothing happens
// without an active document.
void open_remove_hidden(FolvexApp &app);

// --- The bodies, drawn each frame inside the hub's modal ------------------------------------
ButtonsPressed pages_body(FolvexApp &app, folvex_platform::window::Frame &frame, const theme::Tokens &tokens);
ButtonsPressed apply_body(FolvexApp &app, folvex_platform::window::Frame &frame, const theme::Tokens &tokens);
ButtonsPressed hidden_body(FolvexApp &app, folvex_platform::window::Frame &frame, const theme::Tokens &tokens);
// The Redaction Tool Properties grid over `redact_prefs`; every change holds at once.
ButtonsPressed props_body(FolvexApp &app, folvex_platform::window::Frame &frame, const theme::Tokens &tokens);
ButtonsPressed sanitize_body(folvex_platform::window::Frame &frame, const theme::Tokens &tokens);

} // namespace folvex_ui::redact_ui

namespace folvex_ui::redact_ui {

// --- Find and redact ---------------------------------------------------------------------
// The glyph ranges of the page text where the needles occur, needle after needle, in any case
// and inside longer words, also across a hyphen that ends a line ("con-" and "sectetuer" hold
// "consectetuer"); overlaps kept.
std::vector<folvex_render::text::GlyphRange>
needle_ranges(const folvex_render::text::PageText &page, const std::vector<std::string> &needles);
// The glyph ranges of the page text where the pattern matches: the glyphs' text read with one
// space at each word break and line change, every white-space character as a space.
std::vector<folvex_render::text::GlyphRange>
pattern_ranges(const folvex_render::text::PageText &page,
               folvex_redact::patterns::PatternKind kind);
// The areas a mark over glyphs [start, end) records, in page space: one quadrilateral for each
// stretch of glyphs on one line in one writing direction, turned with them.
std::vector<Quad> text_quads(const folvex_render::text::PageText &page, std::size_t start,
                             std::size_t end, const folvex_render::inspect::PageInfo &info);
// Marks every hit of the dialog's search on the active document in one undo step "Mark for
// redaction"; the number of marks added, 0 when nothing was searched or the edit was refused.
// A hit whose every glyph lies in a mark (of the document or of this search) is a place already
// marked: it is not marked again, and the draft's `last_already` counts it.
std::size_t redact_search(FolvexApp &app);

// What the Find text and redact dialog was asked in this frame.
struct SearchPressed {
  bool confirmed = false; // "Mark all", or Enter in the text field
  bool cancelled = false;
  bool import_list = false; // "Import list…"
};
SearchPressed search_body(FolvexApp &app, folvex_platform::window::Frame &frame, const theme::Tokens &tokens);

} // namespace folvex_ui::redact_ui

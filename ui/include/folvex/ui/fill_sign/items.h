#pragma once
// What each Fill & Sign tool puts on a page: the edits for typed text, marks and the saved
// signature or initials, the text box being typed, and the check that the text can be drawn.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/annot/request.h"
#include "folvex/engine/edit.h"
#include "folvex/fonts/script.h"
#include "folvex/ui/fill_sign/fill_tool.h"
#include "folvex/ui/fill_sign/saved_sig.h"
#include "folvex/ui/fill_sign/type_box.h"

namespace folvex_render::inspect {
struct PageInfo;
}

namespace folvex_ui::fill_sign {

constexpr double text_size = 10;          // points, typed text and dates
constexpr double box_raise = 6;           // the box's top-left corner above the click
constexpr double mark_width = 1.5;        // marks and drawn signatures
constexpr double drawn_scale = 150;       // points a whole pad's width becomes
constexpr double min_drawn_height = 0.05; // pad units: a flat drawing keeps a height
constexpr double signature_height = 32;   // typed signature, points
constexpr double initials_height = 24;

// The add-comment edit of one Fill & Sign item: black, opaque, no fill, border 0 for text and
// typed signatures, 1.5 for the rest; undo label "Add {noun}".
folvex_engine::Edit new_item(std::uint64_t page, folvex_annot::Shape shape, std::string contents,
                             std::string_view author);
// A 10-point text item whose top-left corner is the anchor; the text is its contents.
folvex_engine::Edit typed(std::uint64_t page, UserPoint anchor, std::string_view text,
                          std::string_view author);
// The rectangle of a mark tool's item centred on the point; none for the other tools.
std::optional<std::array<double, 4>> mark_rect(FillTool tool, UserPoint at);
std::optional<folvex_engine::Edit> mark(FillTool tool, std::uint64_t page, UserPoint at,
                                        std::string_view author);

// Pad strokes placed from the point (their left edge, their vertical middle), turned with the
// page; none when no stroke has a point.
std::optional<folvex_engine::Edit> signature_at(std::uint64_t page, UserPoint at,
                                                const std::vector<PadStroke>& strokes,
                                                std::uint32_t rotation, std::string_view author);
// The height of a typed signature whose outline is w × h: 32 pt (initials 24) unless that makes
// it wider than 150 pt.
double typed_height(double w, double h, bool initials);
// The outline's box: (0, descent)–(advance, ascent) widened by every point.
struct OutlineBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
OutlineBox outline_box(const folvex_fonts::script::ScriptOutline& outline);
// A saved signature or initials placed at the point; none when nothing can be placed.
std::optional<folvex_engine::Edit> place(std::uint64_t page,
                                         const folvex_render::inspect::PageInfo& info,
                                         UserPoint at, const SavedSig& saved, bool initials,
                                         std::string_view author);

// The text trimmed of white space at both ends.
std::string trimmed(std::string_view text);
// Fill & Sign text is drawn by the standard fonts in WinAnsi: the message naming the first
// character they cannot draw (tab and line breaks pass), or none.
std::optional<std::string> undrawable(std::string_view text);
// A box over a Fill & Sign text already on the page: its text, at the corner it was placed at.
TypeBox reopen(std::size_t page, std::size_t index, const std::array<double, 4>& rect,
               std::string text);
// The edit of a finished box: none for blank text; the refusal for an undrawable one. A
// reopened box changes its item ("Edit Fill & Sign text": the text, the box refitted to it at
// the same corner); left unchanged or emptied, it leaves the item as it was.
struct Finished {
  std::optional<folvex_engine::Edit> edit;
  std::optional<std::string> refusal;
};
Finished finish(const TypeBox& box, std::string_view author);
// Whether the edit is the one `finish` made of the box (its text on its page, or the change of
// its item), so that a failed edit gives the box back only when it was the box's own.
bool made_of(const TypeBox& box, const folvex_engine::Edit& edit);

}  // namespace folvex_ui::fill_sign

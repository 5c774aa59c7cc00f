#pragma once
// The open line editor of a view: two copies of every setting (as edited, as the document has
// it), the edit that carries their differences, and the on-page field's geometry and colours.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/forms_ui/soft_wrap.h"
#include "folvex/ui/edit_text_ui/line_rules.h"

namespace folvex_ui::edit_text_ui {

// Editor font sizes on the screen: smaller is unreadable, larger leaves the page.
constexpr float least_field_font = 8;
constexpr float most_field_font = 72;
// The field is never narrower than this, so that a short line still has room to type.
constexpr float least_field_width = 120;
// A one-line field stops this far before the page's (or the view's) right edge.
constexpr float field_edge_gap = 6;

struct LineEditor {
  std::size_t page = 0;
  std::size_t line = 0;  // among the page's paragraphs
  std::string text, applied_text;
  LineLook look, applied_look;
  bool underline = false, applied_underline = false;
  double line_spacing = 0, applied_line_spacing = 0;  // a factor; 0: the line has none
  double char_spacing = 0, applied_char_spacing = 0;  // points
  double h_scale = 100, applied_h_scale = 100;        // percent
  canvas::Rect screen_box;             // grown by box_growth, recomputed every frame
  std::array<float, 4> page_box{};     // user space
  float width_limit = 0;
  float font_size = 12;
  bool multi_line = false;
  bool focus = true;  // the field takes the keyboard focus at the next frame
  // Where the tool pane drew the editor's controls in the last frame: a press there takes the
  // keyboard from the field without closing it.
  canvas::Rect controls;
  // The text as shown: in the lines the paragraph will be set in (soft breaks between them).
  forms_ui::Wrapped wrapped;
  bool laid = false;  // `wrapped` holds the lines of the applied state (set again after a change)
  // The lines the page sets the applied text in and their widths added up (user space): the
  // field's face is sized to set them as wide. Read again after each applied change.
  std::vector<std::string> fit_lines;
  double fit_width = 0;
  bool fit_read = false;
  // Where the field lay in the last frame: the paragraph's outline follows what is typed.
  std::optional<canvas::Rect> field_rect;

  // The values as edited become the document's; the field takes the focus back.
  void applied();
  // Whether anything differs from what the document has.
  bool differs() const;
  // "Edit text" for the line with the text and only the settings that differ; none when
  // nothing does.
  std::optional<folvex_engine::edits::EditTextBlock> changes() const;
};

// An editor for a paragraph, its values as the page has them.
LineEditor open_line(const folvex_edit::text::TextBlock& block, std::size_t page,
                     std::size_t line, const canvas::Rect& grown_screen_box);

// The field's font size in screen points for a box `grown_width` wide on the screen showing a
// paragraph `user_width` points wide at `size` points.
float field_font_size(float grown_width, double user_width, double size);
// The widest the field may grow: its box for a multi-line paragraph; for one line, up to
// field_edge_gap before the nearer of the page's and the view's right edges.
float field_width_limit(const canvas::Rect& grown, bool multi_line, float page_right,
                        float view_right);
// The field's width for the widest line of its text (in its font), between the box and the limit.
float field_width(float grown_width, float width_limit, float widest_line);

// The paragraph's colour as bytes, each component clamped and rounded.
std::array<std::uint8_t, 3> colour_bytes(const std::array<double, 3>& c);
// Whether white (true) or the dark grey #262626 gives the colour the higher contrast; white
// wins a tie.
bool white_background(const std::array<std::uint8_t, 3>& text);

}  // namespace folvex_ui::edit_text_ui

#pragma once
// The pieces of the page marks body (private to folvex_ui): its small controls, the three
// sections and the preview.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/marks_ui/marks.h"

namespace folvex_ui::marks_ui::parts {

struct PageSize {
  float width = 612, height = 792;
};

// A label on the row, followed on the same line by what comes next.
void row_label(folvex_platform::window::Frame& frame, std::string_view english);
// A slider over [low, high] percent showing `fraction` × 100; a change stores the percent ÷ 100.
void percent_slider(folvex_platform::window::Frame& frame, std::string_view english,
                    double& fraction, float low, float high);
// A colour square that opens a picker; opaque RGB.
void colour_button(folvex_platform::window::Frame& frame, std::string_view english,
                   std::array<double, 3>& colour);
// A multi-line field `size` big, showing `hint` while empty; true while it has the keyboard.
bool text_box(folvex_platform::window::Frame& frame, std::string_view english, std::string& text,
              float width, float height, std::string_view hint);

// The sections; the first two answer whether "Browse…" was clicked.
bool watermark_section(folvex_platform::window::Frame& frame, const theme::Tokens& t,
                       MarksDraft& d);
bool background_section(folvex_platform::window::Frame& frame, const theme::Tokens& t,
                        MarksDraft& d);
void header_footer_section(folvex_platform::window::Frame& frame, const theme::Tokens& t,
                           MarksDraft& d);

// The preview square with the page and its marks, and beside it "Preview: page {p} of {n}",
// "Applies to {n} pages" and, when updating, that the existing marks are replaced.
void preview(folvex_platform::window::Frame& frame, const theme::Tokens& t, const MarksDraft& d,
             MarksKind kind, PageSize page, std::size_t current, std::size_t count,
             std::size_t reached);

// The watermark's text size in the preview: fitted to half the page's diagonal, or its own size
// scaled, never below 5 points.
float preview_text_size(const MarksDraft& d, float scale, PageSize on_screen,
                        std::size_t text_bytes);

}  // namespace folvex_ui::marks_ui::parts

// The page marks preview: the current page drawn small with the marks the dialog would add, and
// beside it which page it is and how many pages the marks reach.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/ui/i18n/i18n.h"
#include "home/home_draw.h"
#include "marks_ui/marks_parts.h"

namespace folvex_ui::marks_ui::parts {

namespace {

namespace w = folvex_platform::window;

// Draws a small model of the current page and overlays the marks straight from the draft, without
// running the real edit. preview fits the page into a square and describes it as a Box, whose
// scale turns page points into screen points; the drawing function for the kind then places its
// marks from that Box. Drawing is clipped to the page, and the border and the texts beside it
// follow. Chosen files are not rendered: an outline with the file's name shows where they go.
constexpr float square = 210;      // the preview's side
constexpr float page_side = 190;   // the longer side of the page in it
constexpr float name_size = 10;    // the source file's name
constexpr float inset = 6;         // of a background file's outline
constexpr theme::Color grey{160, 160, 160, 255};

// Channels and alpha run from 0 to 1 and are clamped before scaling, so an out-of-range value
// cannot spill into a neighbouring byte of the packed colour. 0.5 becomes 127.5 and rounds to 128.
ImU32 rgb(const std::array<double, 3>& c, double alpha) {
  const auto byte = [](double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  return IM_COL32(byte(c[0]), byte(c[1]), byte(c[2]), byte(alpha));
}

// The page's rectangle on the screen. Offsets, margins and text sizes are in page points and must
// be multiplied by s before they are added to its corners.
struct Box {
  ImVec2 min, max;
  float s = 1;  // screen points per page point
  ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
};

void centred_name(ImDrawList* dl, ImVec2 centre, const std::string& name) {
  ImFont* font = ImGui::GetFont();
  const ImVec2 e = font->CalcTextSizeA(name_size, FLT_MAX, 0, name.c_str());
  dl->AddText(font, name_size, ImVec2(centre.x - e.x / 2, centre.y - e.y / 2),
              quarn_ui::packed_straight(grey), name.c_str());
}

// Text turned counter-clockwise by `degrees` about its own centre, placed at `at`.
void turned_text(ImDrawList* dl, const std::string& text, float size, ImU32 colour, ImVec2 at,
                 double degrees) {
  ImFont* font = ImGui::GetFont();
  const ImVec2 e = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
  // The draw list has no turned text, so the text is added upright and its vertices are then
  // moved. Those from this index on belong to this text; earlier ones must stay as they are.
  const int first = dl->VtxBuffer.Size;
  dl->AddText(font, size, ImVec2(at.x - e.x / 2, at.y - e.y / 2), colour, text.c_str());
  const double r = -degrees * M_PI / 180;  // screen y points down: counter-clockwise is negative
  const float c = static_cast<float>(std::cos(r)), s = static_cast<float>(std::sin(r));
  // Rotates each vertex about the centre. At 90 degrees c is 0 and s is -1, so a point 10 to the
  // right of the centre ends 10 above it and the text reads upwards.
  for (int i = first; i < dl->VtxBuffer.Size; ++i) {
    ImVec2& p = dl->VtxBuffer[i].pos;
    const float x = p.x - at.x, y = p.y - at.y;
    p = ImVec2(at.x + x * c - y * s, at.y + x * s + y * c);
  }
}

void watermark(ImDrawList* dl, const MarksDraft& d, const Box& b) {
  const auto& m = d.watermark;
  // Offsets count from the page's centre. The vertical one is subtracted because it grows upwards
  // while screen y grows downwards.
  const ImVec2 at(b.centre().x + static_cast<float>(m.offset[0]) * b.s,
                  b.centre().y - static_cast<float>(m.offset[1]) * b.s);
  // While the source is a file but none is chosen yet, the text is drawn instead.
  if (d.from_file && d.file) {
    // The outline is a square whose side is the scale times the page's shorter side, whatever the
    // file's own proportions are.
    const float side = std::min(b.width(), b.height()) * static_cast<float>(m.scale);
    dl->AddRect(ImVec2(at.x - side / 2, at.y - side / 2), ImVec2(at.x + side / 2, at.y + side / 2),
                quarn_ui::packed_straight(grey), 0, 0, 1);
    centred_name(dl, at, d.file->name);
    return;
  }
  const std::string text = watermark_preview(m.text);
  const float size = preview_text_size(d, b.s, {b.width(), b.height()}, text.size());
  turned_text(dl, text, size, rgb(m.colour, m.opacity), at, m.rotation);
}

void background(ImDrawList* dl, const MarksDraft& d, const Box& b) {
  if (d.from_file && d.file) {
    dl->AddRect(ImVec2(b.min.x + inset, b.min.y + inset), ImVec2(b.max.x - inset, b.max.y - inset),
                quarn_ui::packed_straight(grey), 0, 0, 1);
    centred_name(dl, b.centre(), d.file->name);
    return;
  }
  dl->AddRectFilled(b.min, b.max, rgb(d.background.colour, d.background.opacity));
}

void header_footer(ImDrawList* dl, const MarksDraft& d, const Box& b) {
  const auto& hf = d.hf;
  // At preview scale ordinary sizes would be unreadable: 10 points on a letter page come to about
  // 2.4, so 5 is used and the text looks larger than it will be on the page.
  const float size = std::max(static_cast<float>(hf.size) * b.s, 5.0f);
  const ImU32 colour = rgb(hf.color, 1);
  ImFont* font = ImGui::GetFont();
  const auto texts = folvex_edit::slots(hf);
  // Slots run left, centre, right for the header and then the same for the footer, so i < 3 picks
  // the header and i % 3 the column.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!has_text(*texts[i])) continue;
    const std::string text = preview_text(*texts[i]);
    const ImVec2 e = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
    const bool header = i < 3;
    // The margin gives the line through the middle of the text, not its edge; half the text's
    // height is taken off when it is drawn.
    const float line = header ? b.min.y + static_cast<float>(hf.margin_top) * b.s
                              : b.max.y - static_cast<float>(hf.margin_bottom) * b.s;
    float x = b.centre().x - e.x / 2;
    if (i % 3 == 0) x = b.min.x + static_cast<float>(hf.margin_left) * b.s;
    // The text's width is subtracted too, so that its right end sits on the margin.
    if (i % 3 == 2) x = b.max.x - static_cast<float>(hf.margin_right) * b.s - e.x;
    dl->AddText(font, size, ImVec2(x, line - e.y / 2), colour, text.c_str());
  }
}

}  // namespace

float preview_text_size(const MarksDraft& d, float scale, PageSize on_screen,
                        std::size_t text_bytes) {
  // Without fit, the size follows the page's scale.
  if (!d.fit) return std::max(static_cast<float>(d.watermark.size) * scale, 5.0f);
  const float half_diagonal = std::hypot(on_screen.width, on_screen.height) / 2;
  // Takes a letter as 0.55 of the text size wide and solves for the size at which the text spans
  // half the diagonal. On a letter page that half is about 120, so the 12 bytes of CONFIDENTIAL
  // give about 18. The length is in bytes, so text outside ASCII comes out smaller; at least 1 is
  // used to avoid dividing by zero.
  const float fitted = half_diagonal / (0.55f * static_cast<float>(std::max<std::size_t>(text_bytes, 1)));
  return std::clamp(fitted, 6.0f, 80.0f);
}

void preview(w::Frame& frame, const theme::Tokens& t, const MarksDraft& d, MarksKind kind,
             PageSize page, std::size_t current, std::size_t count, std::size_t reached) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // Draw list calls take no room in the layout, so this reserves the square and lets the texts go
  // beside it.
  ImGui::Dummy(ImVec2(square, square));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // A page without a size counts as 1 point, which keeps the scale below finite.
  const float pw = std::max(page.width, 1.0f), ph = std::max(page.height, 1.0f);
  Box b;
  // A letter page of 612 by 792 gets 190 / 792, about 0.24, and is drawn about 147 by 190, centred
  // in the square.
  b.s = page_side / std::max(pw, ph);
  // This w does not get in the way of w::widgets below: a name before :: is looked up among
  // namespaces and types, not variables.
  const float w = pw * b.s, h = ph * b.s;
  b.min = ImVec2(origin.x + (square - w) / 2, origin.y + (square - h) / 2);
  b.max = ImVec2(b.min.x + w, b.min.y + h);
  dl->AddRectFilled(b.min, b.max, IM_COL32_WHITE);
  // Cuts off marks that reach past the page, such as a turned or shifted watermark. It must be
  // popped before the border, which is drawn last so that no mark covers it.
  dl->PushClipRect(b.min, b.max, true);
  switch (kind) {
    case MarksKind::Watermark: watermark(dl, d, b); break;
    case MarksKind::Background: background(dl, d, b); break;
    case MarksKind::HeaderFooter: header_footer(dl, d, b); break;
  }
  dl->PopClipRect();
  dl->AddRect(b.min, b.max, quarn_ui::packed_straight(t.border), 0, 0, 1);
  ImGui::SameLine();
  ImGui::BeginGroup();
  const auto number = [](std::size_t n) { return std::to_string(n); };
  home::draw::label(frame,
                    i18n::fmt(i18n::t("Preview: page {p} of {n}"),
                              {{"p", number(current)}, {"n", number(count)}}),
                    theme::body_font, t.text_muted);
  home::draw::label(frame,
                    reached == 1 ? std::string(i18n::t("Applies to 1 page"))
                                 : i18n::fmt(i18n::t("Applies to {n} pages"), {{"n", number(reached)}}),
                    theme::body_font, t.text_muted);
  if (d.update)
    home::draw::label(frame, i18n::t("Replaces the existing one on those pages."), theme::body_font,
                      t.text_muted);
  ImGui::EndGroup();
  // The preview's watermark text is drawn, not written: named in the tree for automation and
  // assistive tools.
  if (kind == MarksKind::Watermark && !(d.from_file && d.file))
    w::widgets::record_last_item(frame, w::Role::Label, watermark_preview(d.watermark.text));
}

}  // namespace folvex_ui::marks_ui::parts

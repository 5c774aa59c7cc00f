// The signature pad: the Type, Draw and Image tabs and the button row.
#include "folvex/ui/fill_sign/app/pad.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/fill_sign/script_preview.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "home/home_draw.h"

namespace folvex_ui::fill_sign {

namespace w = folvex_platform::window;

namespace {

constexpr float pad_rounding = 6;
constexpr float pad_preview_inset = 4;
constexpr float pad_image_inset = 8;
constexpr std::uint32_t pad_preview_w = 920;  // twice the area: sharp on a doubled display
constexpr std::uint32_t pad_preview_h = 300;

// Dereferences the handle, so callers first check that it isn't null and that gui_id is set.
ImTextureID pad_tex_id(const canvas::TextureHandle& t) {
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(t->gui_id));
}

std::string pad_what(const SigDraft& d) {
  return std::string(i18n::t(d.initials ? "initials" : "signature"));
}

// The white area with its border; its top-left corner on the screen.
ImVec2 pad_area(const theme::Tokens& t) {
  // Drawing through the draw list doesn't move the cursor. Each tab therefore has to submit an
  // item of pad_width by pad_height afterwards, or the button row would land on top of the area.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(at, ImVec2(at.x + pad_width, at.y + pad_height), IM_COL32(255, 255, 255, 255),
                    pad_rounding);
  dl->AddRect(at, ImVec2(at.x + pad_width, at.y + pad_height), home::draw::col(t.border),
              pad_rounding, 0, 1);
  return at;
}

// An image fitted into the rectangle with its aspect kept, centred (small ones enlarged).
void pad_fit_image(const canvas::TextureHandle& tex, ImVec2 a, ImVec2 b, std::uint32_t iw,
                   std::uint32_t ih) {
  // The zero checks also keep the divisions below from dividing by zero.
  if (!tex || !tex->gui_id || iw == 0 || ih == 0) return;
  // The smaller ratio wins, so neither side overflows. A 400 by 100 image in a 200 by 100
  // rectangle gets min(0.5, 1) = 0.5, is drawn 200 by 50, and sits 25 below the top.
  const float s = std::min((b.x - a.x) / iw, (b.y - a.y) / ih);
  const float w = iw * s, h = ih * s;
  const float x = (a.x + b.x - w) / 2, y = (a.y + b.y - h) / 2;
  ImGui::GetWindowDrawList()->AddImage(pad_tex_id(tex), ImVec2(x, y), ImVec2(x + w, y + h));
}

// Renders the text only when it differs from the cached key, since this runs on every frame of the
// tab. The key holds the text alone, so callers sharing a cache must pass the same width and
// height. The Image tab uses the same app.pad_preview, which is why the key is a SavedSig and not
// a plain string.
canvas::TextureHandle typed_texture(FolvexApp& app, std::string_view text, PreviewCache& cache,
                                    std::string name, std::uint32_t w, std::uint32_t h) {
  const SavedSig key{SavedSig::Typed{std::string(text)}};
  if (cache.key && *cache.key == key) return cache.texture;
  // The key is stored before the texture exists, so a null result is remembered too and isn't
  // retried until the key changes.
  cache.key = key;
  cache.texture = nullptr;
  if (!app.texture_maker) return nullptr;
  const Rgba picture = script_preview(text, w, h);
  std::vector<std::uint32_t> pixels(std::size_t{picture.width} * picture.height);
  // Copies four bytes for each pixel, which relies on script_preview returning width * height * 4
  // bytes.
  std::memcpy(pixels.data(), picture.pixels.data(), pixels.size() * 4);
  cache.texture = app.texture_maker->make(std::move(name), picture.width, picture.height, pixels);
  return cache.texture;
}

void type_tab(FolvexApp& app, w::Frame& frame, const theme::Tokens& t, SigDraft& d) {
  home::draw::label(frame, fmt::format(fmt::runtime(i18n::t("Type your {}.")), pad_what(d)),
                    theme::body_font, t.text);
  ImGui::SetNextItemWidth(pad_width);
  const std::string hint(i18n::t(d.initials ? "Initials" : "Your name"));
  ImGui::InputTextWithHint("##signature-text", hint.c_str(), &d.text);
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, hint);
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  // A value set through accessibility is taken before node.text and the preview are made, so both
  // show it in this same frame.
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::SetValue)
    d.text = request->text;
  node.text = d.text;
  const ImVec2 at = pad_area(t);
  const auto tex = typed_texture(app, d.text, app.pad_preview, "typed-signature", pad_preview_w,
                                 pad_preview_h);
  if (tex && tex->gui_id)
    ImGui::GetWindowDrawList()->AddImage(
        pad_tex_id(tex), ImVec2(at.x + pad_preview_inset, at.y + pad_preview_inset),
        ImVec2(at.x + pad_width - pad_preview_inset, at.y + pad_height - pad_preview_inset));
  // Reserves the space that pad_area and the preview only painted.
  ImGui::Dummy(ImVec2(pad_width, pad_height));
}

void draw_tab(w::Frame& frame, const theme::Tokens& t, SigDraft& d) {
  home::draw::label(frame,
                    fmt::format(fmt::runtime(i18n::t("Draw your {} below.")), pad_what(d)),
                    theme::body_font, t.text);
  const ImVec2 at = pad_area(t);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float bottom = at.y + pad_height;
  dl->AddLine(ImVec2(at.x + pad_line_inset, bottom - pad_line_above),
              ImVec2(at.x + pad_width - pad_line_inset, bottom - pad_line_above),
              home::draw::col(t.border), 1);
  // The button takes the mouse for the pad and reserves its space. It stays active while the mouse
  // is held, even outside the area, so add_pad_point has to clamp what it is given.
  ImGui::InvisibleButton("##signature-pad", ImVec2(pad_width, pad_height));
  w::widgets::record_last_item(frame, w::Role::Group, "Signature pad");
  // Each press starts a new stroke, and the block below adds its first point in the same frame.
  // Without this, separate strokes would be joined by a line.
  if (ImGui::IsItemActivated()) d.strokes.emplace_back();
  if (ImGui::IsItemActive() && !d.strokes.empty() && ImGui::IsMousePosValid()) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    add_pad_point(d.strokes.back(), m.x, m.y, at.x, at.y, bottom);
  }
  // Reverses add_pad_point: x grows from the left edge and y upwards from the bottom, both
  // multiplied by pad_width.
  for (const auto& stroke : d.strokes) {
    std::vector<ImVec2> points;
    points.reserve(stroke.size());
    for (const auto& p : stroke)
      points.emplace_back(at.x + p[0] * pad_width, bottom - p[1] * pad_width);
    // A line needs two points, so a stroke with a single point stays in the draft but isn't
    // painted.
    if (points.size() >= 2)
      dl->AddPolyline(points.data(), static_cast<int>(points.size()), IM_COL32(0, 0, 0, 255), 0, 2);
  }
}

void image_tab(FolvexApp& app, w::Frame& frame, const theme::Tokens& t, SigDraft& d) {
  home::draw::label(frame,
                    i18n::t("Choose a PNG or JPEG image (up to 4 MiB). Transparency is preserved."),
                    theme::body_font, t.text);
  if (widgets::ghost_button_sized(frame, "folder", i18n::t("Browse…"), 30).clicked)
    app.pick_signature_image();
  const ImVec2 at = pad_area(t);
  if (d.image) {
    const auto tex = image_texture(app, *d.image, app.pad_preview);
    pad_fit_image(tex, ImVec2(at.x + pad_image_inset, at.y + pad_image_inset),
                  ImVec2(at.x + pad_width - pad_image_inset, at.y + pad_height - pad_image_inset),
                  d.image->width, d.image->height);
  }
  ImGui::Dummy(ImVec2(pad_width, pad_height));
}

}  // namespace

// Both axes are divided by pad_width, which keeps the shape's proportions; y therefore ends at
// height over width, not at 1. Were pad_width 400, with left 100 and bottom 300, a mouse at (200,
// 200) would give (0.25, 0.25).
void add_pad_point(PadStroke& stroke, float px, float py, float left, float top, float bottom) {
  const float x = (std::clamp(px, left, left + pad_width) - left) / pad_width;
  const float y = (bottom - std::clamp(py, top, bottom)) / pad_width;
  if (!stroke.empty()) {
    const PadPoint& last = stroke.back();
    // A held mouse reports a position every frame. Points whose x and y differences add up to no
    // more than pad_min_step are dropped, so that a resting mouse doesn't grow the stroke.
    if (std::abs(last[0] - x) + std::abs(last[1] - y) <= pad_min_step) return;
  }
  stroke.push_back({x, y});
}

PadPress pad_buttons(w::Frame& frame, SigDraft& draft) {
  PadPress out;
  home::draw::space(10);
  const float left = ImGui::GetCursorScreenPos().x;
  // Taken before Clear is drawn, because that button moves the cursor; Apply is placed back on
  // this height below.
  const float y = ImGui::GetCursorScreenPos().y;
  // Clear empties the content of all three tabs, not just the one shown, but leaves the initials
  // and from_saved flags alone.
  if (widgets::pill_button(frame, i18n::t("Clear"), false).clicked) {
    draft.strokes.clear();
    draft.text.clear();
    draft.image.reset();
  }
  const std::string_view apply = i18n::t("Apply"), cancel = i18n::t("Cancel");
  // The 8 is the gap passed to SameLine below; the two must match for Cancel to end at the pad's
  // right edge.
  const float row = widgets::pill_width(apply) + 8 + widgets::pill_width(cancel);
  ImGui::SetCursorScreenPos(ImVec2(left + pad_width - row, y));
  // Asked after Clear has acted, so a cleared draft disables Apply within the same frame.
  ImGui::BeginDisabled(!draft.can_apply());
  out.apply = widgets::pill_button(frame, apply, true).clicked && draft.can_apply();
  ImGui::EndDisabled();
  ImGui::SameLine(0, 8);
  out.cancel = widgets::pill_button(frame, cancel, false).clicked;
  return out;
}

void apply_draft(FolvexApp& app) {
  // The draft is swapped for an empty one first, so the pad starts fresh next time even when there
  // turns out to be nothing to save.
  SigDraft draft = std::exchange(app.drafts.signature, SigDraft{});
  auto saved = draft.saved();
  if (!saved) return;
  (draft.initials ? app.saved_initials : app.saved_signature) = std::move(*saved);
  // Selects the tool for the slot just saved, so the new signature or initials can be placed next.
  PageTool tool = PageTool::plain(PageTool::Kind::FillSign);
  tool.fill = draft.initials ? FillTool::Initials : FillTool::Signature;
  app.page_tool = tool;
  app.toast.reset();
}

// Returns true once the pad is done, by Apply or by Cancel. Cancel leaves the draft untouched
// here. After apply_draft, d refers to the emptied draft, so nothing about the old one can be read
// through it.
bool signature_pad(FolvexApp& app, w::Frame& frame) {
  const theme::Tokens t = theme::Tokens::get();
  SigDraft& d = app.drafts.signature;
  const std::string title = fmt::format(
      fmt::runtime(i18n::t(d.from_saved ? "Change {}" : "Create {}")), pad_what(d));
  home::draw::label(frame, title, theme::semibold(18), t.text);
  // Read once, so that the three buttons agree on which is highlighted. The switch below asks
  // d.tab() again and so shows a newly clicked tab at once.
  const SigDraft::Tab tab = d.tab();
  if (widgets::pill_button(frame, i18n::t("Type"), tab == SigDraft::Tab::Type).clicked) {
    d.draw = false;
    d.image_mode = false;
  }
  ImGui::SameLine(0, 6);
  if (widgets::pill_button(frame, i18n::t("Draw"), tab == SigDraft::Tab::Draw).clicked) {
    d.draw = true;
    d.image_mode = false;
  }
  ImGui::SameLine(0, 6);
  if (widgets::pill_button(frame, i18n::t("Image"), tab == SigDraft::Tab::Image).clicked)
    d.image_mode = true;
  home::draw::space(6);
  switch (d.tab()) {
    case SigDraft::Tab::Type: type_tab(app, frame, t, d); break;
    case SigDraft::Tab::Draw: draw_tab(frame, t, d); break;
    case SigDraft::Tab::Image: image_tab(app, frame, t, d); break;
  }
  const PadPress press = pad_buttons(frame, d);
  if (press.apply) {
    apply_draft(app);
    return true;
  }
  return press.cancel;
}

}  // namespace folvex_ui::fill_sign

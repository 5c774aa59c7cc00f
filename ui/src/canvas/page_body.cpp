// Painting the pages of one frame: shadow, paper, raster or placeholder or error, tiles,
// border; and the current page that follows the most visible one.
#include "page_body.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "folvex/platform/window_cursors.h"
#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/render/text/text_query.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/prepare/selecting.h"
#include "folvex/ui/canvas/signature_drag.h"
#include "added_stage.h"
#include "area_tools.h"
#include "comment_stage.h"
#include "field_tool_stage.h"
#include "prepare_stage.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

namespace {

namespace w = folvex_platform::window;
using theme::Color;

ImTextureID tex_id(const Texture& t) {
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(t.gui_id));
}

float snap(float v, float ppp) { return std::round(v * ppp) / ppp; }

void paint_quad(ImDrawList* dl, const Texture& t, const Quad& q, bool exact = false) {
  if (t.gui_id == 0) return;
  t.drawn_exact(exact);
  dl->AddImageQuad(tex_id(t), im(q[0].pos), im(q[1].pos), im(q[2].pos), im(q[3].pos),
                   im(q[0].uv), im(q[1].uv), im(q[2].uv), im(q[3].uv));
}

// The pre-blurred shadow stretched in nine parts around `r`: its corners keep their size. The
// middle part is left out: the paper drawn next covers it (the shadow is shifted by less than
// its blur), and a software renderer would blend it over the whole page for nothing.
void paint_shadow(ImDrawList* dl, const Texture& shadow, Rect r, Color tint) {
  if (shadow.gui_id == 0) return;
  const float b = static_cast<float>(shadow.width) / 4.0f;
  const float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
  const float xs[4] = {r.x0 - b, std::min(r.x0 + b, cx), std::max(r.x1 - b, cx), r.x1 + b};
  const float ys[4] = {r.y0 - b, std::min(r.y0 + b, cy), std::max(r.y1 - b, cy), r.y1 + b};
  const float us[4] = {0.0f, 0.5f, 0.5f, 1.0f};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j] || (i == 1 && j == 1)) continue;
      dl->AddImage(tex_id(shadow), ImVec2(xs[i], ys[j]), ImVec2(xs[i + 1], ys[j + 1]),
                   ImVec2(us[i], us[j]), ImVec2(us[i + 1], us[j + 1]), col(tint));
    }
  }
}

void centred_text(ImDrawList* dl, float size, Vec2 centre, Color c, std::string_view s) {
  ImFont* font = ImGui::GetFont();
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, s.data(), s.data() + s.size());
  dl->AddText(font, size, ImVec2(centre.x - extent.x / 2, centre.y - extent.y / 2), col(c),
              s.data(), s.data() + s.size());
}

void paint_error(w::Frame& frame, ImDrawList* dl, const Rect& r, const std::string& error) {
  dl->AddRectFilled(im({r.x0, r.y0}), im({r.x1, r.y1}), col(Color{251, 244, 244, 255}));
  const Vec2 c = r.centre();
  const w::Rect icon{{c.x - 14, c.y - 26 - 14}, {c.x + 14, c.y - 26 + 14}};
  icons::paint(frame, icon, "triangle-alert", Color{200, 58, 58, 255}, 26);
  const std::string text = std::string(i18n::t("This page couldn't be displayed.")) + "\n" + error;
  const float wrap = std::max(r.width() - 40, 80.0f);
  ImFont* font = ImGui::GetFont();
  constexpr float size = 12.5f;
  const ImVec2 extent =
      font->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
  dl->AddText(font, size, ImVec2(c.x - extent.x / 2, c.y), col(Color{106, 42, 42, 255}),
              text.data(), text.data() + text.size(), wrap);
}

// Tiles of the page: those of other scales stretched (the closest scale last), then the wanted
// scale's tiles over the visible part, each asked for.
void paint_tiles(PageBodyCx& cx, ImDrawList* dl, std::size_t p, const PageXform& xf,
                 const Rect& screen, const Rect& visible, std::vector<RenderWant>& wants) {
  const float w = xf.size.x, h = xf.size.y;
  const float W = static_cast<float>(raster_side(w, cx.scale));
  const float H = static_cast<float>(raster_side(h, cx.scale));
  const Rect seen{std::max(screen.x0, visible.x0), std::max(screen.y0, visible.y0),
                  std::min(screen.x1, visible.x1), std::min(screen.y1, visible.y1)};
  const auto frac = [&](float x, float y) {
    return unturn_fraction({(x - screen.x0) / std::max(screen.width(), 0.001f),
                            (y - screen.y0) / std::max(screen.height(), 0.001f)},
                           xf.rotation);
  };
  const Vec2 a = frac(seen.x0, seen.y0), b = frac(seen.x1, seen.y1);
  const float u0 = std::min(a.x, b.x), u1 = std::max(a.x, b.x);
  const float v0 = std::min(a.y, b.y), v1 = std::max(a.y, b.y);

  struct Other {
    double off;
    const Texture* tex;
    float s;
    std::uint32_t col, row;
  };
  std::vector<Other> others;
  for (auto it = cx.view.tile_tex.lower_bound({p, 0, 0, 0});
       it != cx.view.tile_tex.end() && std::get<0>(it->first) == p; ++it) {
    const auto& [pp, k, c, r] = it->first;
    if (k == cx.key || !it->second) continue;
    const float s = static_cast<float>(static_cast<double>(k) / 65536.0);
    others.push_back({std::abs(std::log(s / cx.scale)), it->second.get(), s, c, r});
  }
  std::ranges::stable_sort(others, std::greater<>{}, &Other::off);
  for (const Other& o : others) {
    const float Ws = static_cast<float>(raster_side(w, o.s)), Hs = static_cast<float>(raster_side(h, o.s));
    const float x = static_cast<float>(o.col * tile_side), y = static_cast<float>(o.row * tile_side);
    paint_quad(dl, *o.tex, xf.image_quad(x / Ws, y / Hs, (x + static_cast<float>(o.tex->width)) / Ws,
                                         (y + static_cast<float>(o.tex->height)) / Hs));
  }
  // The wanted scale's tiles on a rectangle of exactly the raster's pixel size.
  PageXform exact = xf;
  const bool turned = xf.rotation % 180 == 90;
  exact.rect.x1 = screen.x0 + (turned ? H : W) / cx.pixels_per_point;
  exact.rect.y1 = screen.y0 + (turned ? W : H) / cx.pixels_per_point;
  for (const TileSpec& t : tiles_for(w, h, cx.scale, u0, v0, u1, v1)) {
    wants.push_back({p, cx.scale, cx.key, t.tile});
    const auto it = cx.view.tile_tex.find({p, cx.key, t.column, t.row});
    if (it == cx.view.tile_tex.end() || !it->second) continue;
    const auto& tl = t.tile;
    paint_quad(dl, *it->second,
               exact.image_quad(static_cast<float>(tl.x) / W, static_cast<float>(tl.y) / H,
                                static_cast<float>(tl.x + tl.width) / W,
                                static_cast<float>(tl.y + tl.height) / H),
               true);
  }
}

// Marks the form fields of page p from the form's own field list, which knows every widget and
// the required flag (the summary holds one rectangle per field):
// every widget of every field that lies on page p and is not hidden: a group's second button is
// marked as its first is. Required fields are outlined thicker, in red.
void paint_fields(ImDrawList* dl, forms_ui::Fields fields,
                  const folvex_render::inspect::DocInfo& summary, std::size_t p,
                  const PageXform& xf) {
  constexpr Color fill{21, 27, 46, 48};
  for (const auto& f : fields) {
    const bool required = (f.flags & folvex_forms::flag_required) != 0;
    const Color stroke = required ? Color{227, 34, 34, 255} : Color{110, 142, 245, 255};
    const float width = required ? 2.0f : 1.0f;
    for (const auto& widget : f.widgets) {
      const bool on_page = widget.page == p || std::ranges::find(widget.pages, p) != widget.pages.end();
      if (!on_page || widget.hidden) continue;
      const auto& r4 = widget.rect;
      const Rect r = xf.user_rect(summary, p,
                                  {static_cast<float>(r4[0]), static_cast<float>(r4[1]),
                                   static_cast<float>(r4[2]), static_cast<float>(r4[3])});
      if (f.kind == folvex_forms::FieldKind::Radio) {
        const float radius = std::min(r.width(), r.height()) / 2;
        dl->AddCircleFilled(im(r.centre()), radius, col(fill));
        dl->AddCircle(im(r.centre()), radius - width / 2, col(stroke), 0, width);
      } else {
        dl->AddRectFilled(im({r.x0, r.y0}), im({r.x1, r.y1}), col(fill), 1);
        // Inside the edge: the toolkit centres strokes, so inset by half the width.
        dl->AddRect(im({r.x0 + width / 2, r.y0 + width / 2}),
                    im({r.x1 - width / 2, r.y1 - width / 2}), col(stroke), 1, 0, width);
      }
    }
  }
}

// The comparison's differences on page p, a little larger than the words they cover.
void paint_compare_marks(ImDrawList* dl, const DocView& view,
                         const folvex_render::inspect::DocInfo& summary, std::size_t p,
                         const PageXform& xf) {
  for (const CompareMark& m : view.compare_marks) {
    if (m.page != p) continue;
    const Rect r = xf.user_rect(summary, p, m.rect).grown(1.5f);
    dl->AddRectFilled(im({r.x0, r.y0}), im({r.x1, r.y1}), col(quarn_ui::scaled(m.colour, 0.28f)), 2);
  }
}

// The rectangle a side panel points at: a light fill and an accent outline just outside it.
void paint_rect_mark(ImDrawList* dl, const DocView& view,
                     const folvex_render::inspect::DocInfo& summary, std::size_t p,
                     const PageXform& xf) {
  if (!view.rect_mark || view.rect_mark->page != p) return;
  const Rect r = xf.user_rect(summary, p, view.rect_mark->rect).grown(2);
  const Color accent = theme::Tokens::get().accent;
  dl->AddRectFilled(im({r.x0, r.y0}), im({r.x1, r.y1}), col(quarn_ui::scaled(accent, 0.18f)), 2);
  dl->AddRect(im({r.x0, r.y0}), im({r.x1, r.y1}), col(accent), 2, 0, 2);
}

// Find matches and the text selection of page p, mapped from view space onto the page.
void paint_text_marks(ImDrawList* dl, const DocView& view, std::size_t p, const PageXform& xf) {
  const auto it = view.page_texts.find(p);
  if (it == view.page_texts.end() || !it->second) return;
  const auto on_screen = [&](const Rect& r) {
    const Vec2 a = turn_fraction({r.x0 / xf.size.x, r.y0 / xf.size.y}, xf.rotation);
    const Vec2 b = turn_fraction({r.x1 / xf.size.x, r.y1 / xf.size.y}, xf.rotation);
    const float w = xf.rect.width(), h = xf.rect.height();
    return Rect{xf.rect.x0 + std::min(a.x, b.x) * w, xf.rect.y0 + std::min(a.y, b.y) * h,
                xf.rect.x0 + std::max(a.x, b.x) * w, xf.rect.y0 + std::max(a.y, b.y) * h};
  };
  if (view.find) {
    const auto& f = *view.find;
    // The matches are sorted by page: this page's lie together.
    const auto first = std::ranges::lower_bound(f.matches, p, {}, &FindMatch::page);
    for (auto i = static_cast<std::size_t>(first - f.matches.begin());
         i < f.matches.size() && f.matches[i].page == p; ++i) {
      const FindMatch& m = f.matches[i];
      const Color c = f.current == i ? Color{110, 60, 0, 110} : Color{90, 76, 0, 90};
      for (const auto& r : folvex_render::text::line_rects(*it->second, m.start, m.end)) {
        const Rect s = on_screen({r.x0, r.y0, r.x1, r.y1}).grown(1);
        dl->AddRectFilled(im({s.x0, s.y0}), im({s.x1, s.y1}), col(c), 2);
      }
    }
  }
  if (view.selection && view.selection->first == p) {
    const Selection& sel = view.selection->second;
    for (const Rect& r : sel.rects(*it->second)) {
      const Rect s = on_screen(r);
      dl->AddRectFilled(im({s.x0, s.y0}), im({s.x1, s.y1}), col(Color{16, 34, 66, 70}), 1);
    }
    if (sel.kind == Selection::Kind::Area && view.pointer_dragging) {
      const Rect s = on_screen({std::min(sel.start.x, sel.end.x), std::min(sel.start.y, sel.end.y),
                                std::max(sel.start.x, sel.end.x), std::max(sel.start.y, sel.end.y)});
      dl->AddRect(im({s.x0, s.y0}), im({s.x1, s.y1}), col(Color{58, 123, 240, 255}), 0, 0, 1);
    }
  }
}

void set_cursor(PageCursor c) {
  switch (c) {
    case PageCursor::Unset: return;
    case PageCursor::Text: ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput); return;
    // The toolkit has no crosshair or open and closed hands: the window shell's own.
    case PageCursor::Crosshair: ImGui::SetMouseCursor(folvex_platform::window::cursor_crosshair); return;
    case PageCursor::PointingHand: ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); return;
    case PageCursor::Grab: ImGui::SetMouseCursor(folvex_platform::window::cursor_grab); return;
    case PageCursor::Grabbing: ImGui::SetMouseCursor(folvex_platform::window::cursor_grabbing); return;
    case PageCursor::NotAllowed: ImGui::SetMouseCursor(ImGuiMouseCursor_NotAllowed); return;
    case PageCursor::Move: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll); return;
    case PageCursor::ResizeAcross: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW); return;
    case PageCursor::ResizeUpDown: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS); return;
    case PageCursor::ResizeFalling: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE); return;
    case PageCursor::ResizeRising: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNESW); return;
    case PageCursor::Hidden: ImGui::SetMouseCursor(ImGuiMouseCursor_None); return;
  }
}

// The picture signature being moved: its layers follow the selection, keep their background
// rendered, and stand in for the page while the move runs or waits for the page's new image.
void signature_preview_stage(PageBodyCx& cx, const comments::PageCx& page,
                             const PointerFrame& pointer, const folvex_engine::Edit* queued) {
  auto& preview = cx.view.signature_preview;
  const auto tool = cx.comment_tool.kind;
  signature_drag::Sources sources;
  if (const folvex_engine::Document* doc = cx.signature_document)
    sources.preview = [doc](std::size_t p, std::size_t i) {
      return doc->image_signature_preview(p, i);
    };
  sources.textures = cx.textures;
  signature_drag::change_key(
      preview,
      signature_drag::wanted_key(tool, cx.comments_hidden, cx.view.comments.selection, cx.changes),
      cx.summary, sources);
  if (!cx.textures) return;
  if (signature_drag::upkeep(preview, cx.summary, cx.scale, *cx.textures))
    cx.textures->request_redraw(std::chrono::milliseconds(16));
  if (signature_drag::shows(preview, page.page, tool, cx.comments_hidden, cx.view.comments.gesture,
                            queued))
    signature_drag::draw(preview, page, cx.view.comments.gesture, pointer.pointer, queued);
}

}  // namespace

PointerFrame read_pointer(DocView& view, bool activated) {
  const ImGuiIO& io = ImGui::GetIO();
  PointerFrame in;
  // Activated with no button released: Space or Enter on the area the keyboard moved to.
  in.generated_click = activated && !io.MouseReleased[0] && !io.MouseReleased[1];
  in.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  const bool held = ImGui::IsItemActive() && io.MouseDown[0];
  const bool dragging = held && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  const bool released = ImGui::IsItemDeactivated() && io.MouseReleased[0];
  in.drag_started = dragging && !view.pointer_dragging;
  in.dragged = dragging;
  in.drag_stopped = view.pointer_dragging && !dragging;
  if (released && !view.pointer_dragging && in.hovered) {
    in.clicked = true;
    in.release_count = std::min<std::uint32_t>(io.MouseClickedLastCount[0], 3);
    if (in.release_count == 0) in.release_count = 1;
  }
  view.pointer_dragging = dragging;
  if (ImGui::IsMousePosValid()) in.pointer = Vec2{io.MousePos.x, io.MousePos.y};
  if (held || released) in.press_origin = Vec2{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
  in.secondary_clicked = in.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right);
  in.any_down = std::ranges::any_of(io.MouseDown, [](bool down) { return down; });
  in.alt = io.KeyAlt;
  in.shift = io.KeyShift;
  return in;
}

PageBodyResult page_body(PageBodyCx& cx, w::Frame& frame, Rect visible) {
  PageBodyResult out;
  DocView& view = cx.view;
  const theme::Tokens tokens = theme::Tokens::get();
  ImGui::BeginDisabled(cx.disabled);
  const ImVec2 top_left = ImGui::GetCursorScreenPos();
  const bool activated = ImGui::InvisibleButton(
      "##pages", ImVec2(std::max(cx.content_size.x, 1.0f), std::max(cx.content_size.y, 1.0f)),
      ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  // In the widget tree, so that the keyboard focus and assistive tools can reach the pages.
  w::WidgetNode& area = w::widgets::record_last_item(frame, w::Role::Group, "Page area");
  area.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  const bool requested = frame.take_access_request(area.id, w::AccessAction::Click).has_value();
  // Enter on the area while the keyboard focus shows on it activates it as a click would (the
  // toolkit activates a button by Space, which here is the hand tool's key).
  const bool keyed = !cx.disabled && ImGui::IsItemFocused() && !GImGui->NavDisableHighlight &&
                     !ImGui::GetIO().WantTextInput && frame.key_pressed(w::Key::Enter);
  PointerFrame pointer = read_pointer(view, activated || requested || keyed);
  const bool buttons_up = !pointer.any_down;
  // Escape drops the comment gesture in progress (a drawing's points with it); the pointer is
  // then left alone until every button is up.
  if (!cx.disabled && view.comments.gesture && frame.consume_key(w::Key::Escape)) {
    view.comments.gesture.reset();
    view.comments.suppress_pointer = true;
  }
  // Escape gives up a marquee here, before the stage reads the pointer: the toolkit lets go of
  // the pressed area on Escape, so the stage would see the drag stop and keep the marquee's
  // selection.
  if (!cx.disabled && cx.preparing && view.prepare.drag &&
      view.prepare.drag->kind == prepare::Drag::Kind::Marquee && frame.consume_key(w::Key::Escape))
    prepare::cancel_marquee(view.prepare);
  const bool enter = !cx.disabled && !ImGui::GetIO().WantTextInput && frame.key_pressed(w::Key::Enter);
  // A middle-button drag scrolls: the tools see no pointer while it runs.
  if (cx.autoscroll_running) pointer = PointerFrame{};
  PageCursor cursor = PageCursor::Unset;
  // The hand tool scrolls with the pointer; text selection and link following then rest.
  if (cx.hand_tool) {
    if (pointer.dragged) {
      // Taken by the document area before the scroll area begins, as wheel scrolling is.
      const ImVec2 d = ImGui::GetIO().MouseDelta;
      view.scroll_delta_x -= d.x;
      view.scroll_delta -= d.y;
      cursor = PageCursor::Grabbing;
    } else if (pointer.hovered) {
      cursor = PageCursor::Grab;
    }
  }
  // A secondary click off the pages leaves no spot for a sticky note; one on a page sets it.
  if (!cx.disabled && pointer.secondary_clicked) {
    out.context_click = true;
    view.comments.context_point.reset();
  }
  StageTool tool = cx.tool;
  if (cx.hand_tool) tool.select = tool.text_drag = false;
  view.page_rects.clear();
  view.page_xforms.clear();
  const Vec2 origin{top_left.x, top_left.y - cx.origin};
  const Rect on_screen{visible.x0 + top_left.x, visible.y0 + top_left.y, visible.x1 + top_left.x,
                       visible.y1 + top_left.y};
  const Rect visit = on_screen.grown(400);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float ppp = cx.pixels_per_point;
  // Delete and Backspace reach the in-place tool's selected image unless a text field has them.
  const bool text_focus = ImGui::GetIO().WantTextInput;
  const bool erase_key = cx.edit_text && !cx.disabled &&
                         (frame.key_pressed(w::Key::Delete) || frame.key_pressed(w::Key::Backspace));
  CurrentPage tracker(view.page);

  for (const std::size_t p : cx.pages) {
    const Rect& r = cx.rects.at(p);
    const auto& info = cx.summary.pages.at(p);
    const float x0 = snap(origin.x + r.x0, ppp), y0 = snap(origin.y + r.y0, ppp);
    const Rect screen{x0, y0, x0 + r.width(), y0 + r.height()};
    if (!touches(screen, visit)) continue;
    const Vec2 size{std::max(info.view_width, 1.0f), std::max(info.view_height, 1.0f)};
    const PageXform xf{screen, size, view.rotation};
    const bool shown = touches(screen, on_screen);
    if (shown) {
      out.shown.push_back(p);
      view.page_rects.emplace_back(p, screen);
      view.page_xforms.emplace_back(p, xf);
    }
    tracker.visit(p, std::min(on_screen.y1, screen.y1) - std::max(on_screen.y0, screen.y0),
                  screen.height());

    // Shadow, paper.
    if (cx.shadow) {
      paint_shadow(dl, *cx.shadow, {screen.x0, screen.y0 + 3, screen.x1, screen.y1 + 3},
                   tokens.shadow);
    }
    const auto paper = [&] {
      dl->AddRectFilled(im({screen.x0, screen.y0}), im({screen.x1, screen.y1}),
                        col(Color::white()));
    };

    if (const auto err = view.render_errors.find(p); err != view.render_errors.end()) {
      paper();
      paint_error(frame, dl, screen, err->second);
    } else {
      const auto tex = view.page_tex.find(p);
      const PageTex* cached = tex != view.page_tex.end() && tex->second.tex ? &tex->second : nullptr;
      const RasterPlan plan = plan_raster(size.x, size.y, cx.scale, cx.key, cx.texture_cap, cached);
      out.wants.push_back({p, plan.scale, plan.key, std::nullopt});
      const bool exact = cached && !plan.tiles && cached->key == cx.key;
      // An image drawn pixel for pixel is drawn without blending and reaches the page's edges
      // (its sides are the page's rounded up): the paper under it would never show.
      if (!exact || cached->tex->gui_id == 0) paper();
      if (exact) {
        // One texture pixel on one screen pixel.
        const bool turned = view.rotation % 180 == 90;
        const float tw = static_cast<float>(cached->tex->width) / ppp;
        const float th = static_cast<float>(cached->tex->height) / ppp;
        PageXform exact = xf;
        exact.rect.x1 = screen.x0 + (turned ? th : tw);
        exact.rect.y1 = screen.y0 + (turned ? tw : th);
        paint_quad(dl, *cached->tex, exact.image_quad(0, 0, 1, 1), true);
      } else if (cached) {
        paint_quad(dl, *cached->tex, xf.image_quad(0, 0, 1, 1));
      } else {
        const double since = view.first_seen.try_emplace(p, cx.now).first->second;
        centred_text(dl, 12.0f, screen.centre(), tokens.text_muted,
                     i18n::t(placeholder_text(cx.now - since)));
      }
      if (plan.tiles && shown) paint_tiles(cx, dl, p, xf, screen, on_screen, out.wants);
    }
    // Border: half a point outside the page.
    const Color border = quarn_ui::scaled(tokens.border, 0.8f);
    dl->AddRect(im({screen.x0 - 0.25f, screen.y0 - 0.25f}), im({screen.x1 + 0.25f, screen.y1 + 0.25f}),
                col(border), 0, 0, 0.5f);
    // The overlays of the page, after it.
    paint_text_marks(dl, view, p, xf);
    CommentStageCx comment_cx;
    comment_cx.page.tool = cx.comment_tool;
    comment_cx.page.page = p;
    comment_cx.page.xform = xf;
    comment_cx.page.info = &cx.summary;
    comment_cx.page.index = cx.comment_index;
    comment_cx.page.prefs = cx.comment_prefs;
    comment_cx.page.editable = cx.comments_editable;
    comment_cx.page.hidden = cx.comments_hidden;
    comment_cx.queued = out.comment_edit ? &*out.comment_edit : cx.queued;
    comment_cx.enter = enter;
    CommentStageOut comment_out;
    PageStageOut stage;
    std::optional<AreaOutline> outline;
    // The object selection takes its gestures before the editing of single objects.
    const bool objects_used =
        !cx.disabled && cx.objects.document &&
        object_stage(view, cx.objects, frame, cx.summary, p, xf, on_screen, pointer, stage,
                     out.comment_edit);
    out.objects_used |= objects_used;
    if (!cx.disabled) {
      switch (tool.area) {
        case AreaTool::Marquee: marquee_stage(view, p, xf, pointer, stage, outline); break;
        case AreaTool::Signature:
          signature_stage(view, cx.summary, p, xf, pointer, stage, outline);
          break;
        case AreaTool::Corners:
          corner_stage(view, p, xf, pointer, tool.content_may_change, stage);
          break;
        case AreaTool::None: break;
      }
    }
    // Crop, redaction marks and stamps take their gestures before the editing tools.
    std::optional<ToolOverlay> tool_overlay;
    bool tool_took = false;
    if (!cx.disabled && cx.page_tools.tool != PageToolsCx::Tool::None) {
      PageToolsOut done;
      tool_took = page_tool_stage(view, cx.page_tools, cx.summary, p, xf, pointer, stage, done,
                                  tool_overlay);
      if (done.edit) out.comment_edit = std::move(done.edit);
      if (done.page_boxes) out.page_boxes = done.page_boxes;
      out.stamp_placed |= done.stamp_placed;
    }
    // The link tool keeps the gestures it uses from the comment step.
    const LinkStageCx link_cx{cx.links, &cx.summary, p, xf, cx.now};
    const bool link_kept = !cx.disabled && cx.link_tool && tool.content_may_change &&
                           link_tool_stage(view, link_cx, pointer, stage);
    // A form widget takes a click before the comment layer, unless a comment lies under it.
    bool form_claimed = link_kept || objects_used || tool_took;
    // Added text boxes and pictures, while content editing is on.
    const AddedStageCx added_cx{cx.added_items, &cx.summary, p, xf, cx.add_text_tool,
                                cx.text_style};
    if (!cx.disabled && cx.content_editing && tool.content_may_change && !form_claimed) {
      std::optional<folvex_engine::Edit> added_edit;
      form_claimed = added_stage(view, added_cx, pointer, stage, added_edit);
      if (added_edit) out.comment_edit = std::move(added_edit);
    }
    // The page's own paragraphs and images, after the object selection and the added items.
    const EditTextStageCx edit_text_cx{cx.edit_text, &cx.summary, p, xf, on_screen,
                                       static_cast<std::uint64_t>(ImGui::GetFrameCount()),
                                       text_focus, erase_key};
    if (!cx.disabled && cx.edit_text && !form_claimed) {
      std::optional<folvex_engine::Edit> in_place;
      bool erased = false;
      form_claimed = edit_text_stage(view, edit_text_cx, pointer, stage, in_place, erased);
      if (in_place) out.comment_edit = std::move(in_place);
      if (erased) {
        frame.consume_key(w::Key::Delete);
        frame.consume_key(w::Key::Backspace);
      }
    }
    // A field tool takes every gesture on the pages.
    if (!cx.disabled && cx.field_tool) {
      std::optional<folvex_engine::Edit> added;
      field_tool_stage(view, *cx.field_tool, cx.form.fields, cx.summary, p, xf, pointer, stage,
                       added);
      if (added) {
        out.comment_edit = std::move(added);
        out.field_added = true;
      }
      form_claimed = true;
    }
    // Preparing a form, the widgets take every gesture on the pages.
    if (!cx.disabled && cx.preparing) {
      PrepareStageOut prepared;
      prepare_stage(view, cx.form.fields, cx.summary, p, xf, pointer, cx.extend_selection, stage,
                    prepared);
      if (prepared.edit) out.comment_edit = std::move(prepared.edit);
      if (prepared.open) out.open_field = std::move(prepared.open);
      form_claimed = true;
    }
    // The measure tool takes every gesture on the pages it may measure.
    std::optional<measure_ui::Drawing> measured;
    if (!cx.disabled && cx.measure_tool) {
      measure_ui::StageIn m{p, xf, cx.measure_document, cx.measure_permitted,
                            cx.comment_prefs ? std::string_view(cx.comment_prefs->author) : ""};
      m.pointer = pointer.pointer;
      m.clicked = pointer.clicked;
      m.double_clicked = pointer.clicked && pointer.release_count >= 2;
      m.shift = pointer.shift;
      m.escape = frame.key_pressed(w::Key::Escape);
      m.enter = frame.key_pressed(w::Key::Enter);
      m.backspace = frame.key_pressed(w::Key::Backspace);
      m.text_focus = text_focus;
      measure_ui::StageOut m_out;
      std::optional<folvex_engine::Edit> edit;
      form_claimed |= measure_ui::measure_stage(view.measure, *cx.measure_tool, m, edit, m_out);
      if (edit) out.comment_edit = std::move(edit);
      if (m_out.crosshair) stage.cursor = PageCursor::Crosshair;
      measured = std::move(m_out.drawing);
    }
    // The Fill & Sign tool takes the pointer unless the comment layer grabs Fill & Sign content.
    if (!cx.disabled && cx.fill && !form_claimed &&
        !comments::fill_grabs({pointer.pointer, pointer.press_origin, pointer.any_down},
                              comment_cx.page, view.comments)) {
      std::optional<folvex_engine::Edit> fill_edit;
      form_claimed = fill_sign_stage(view, *cx.fill, comment_cx.page, pointer, stage, fill_edit,
                                     out.fill);
      if (fill_edit) out.comment_edit = std::move(fill_edit);
    }
    if (!cx.disabled && cx.form_clicks && !(pointer.pointer && comment_cx.page.hit(*pointer.pointer))) {
      std::optional<folvex_engine::Edit> form_edit;
      form_claimed = form_click_stage(view, cx.form, cx.summary, p, xf, pointer, stage, form_edit);
      if (form_edit) out.comment_edit = std::move(form_edit);
    }
    // The comment step claims the gesture it uses: text selection and links leave it alone.
    const bool claimed =
        form_claimed || (!cx.disabled && comment_step(view, comment_cx, pointer, comment_out));
    if (comment_out.cursor != PageCursor::Unset) stage.cursor = comment_out.cursor;
    signature_preview_stage(cx, comment_cx.page, pointer,
                            comment_out.edit ? &*comment_out.edit
                                             : out.comment_edit ? &*out.comment_edit : cx.queued);
    if (!cx.disabled) text_selection_stage(view, cx.summary, p, xf, pointer, tool, claimed, stage);
    // A word selected once the page's text came in is taken as in its own click's frame.
    const PointerFrame& selecting = stage.late_click ? *stage.late_click : pointer;
    if (!cx.disabled) redaction_text_step(view, cx.page_tools, cx.summary, p, selecting, tool_took);
    if (!cx.disabled) text_markup_step(view, comment_cx, selecting, comment_out);
    if (stage.words_unreadable) out.words_unreadable = true;
    if (comment_out.edit) out.comment_edit = std::move(comment_out.edit);
    if (view.highlight_fields) paint_fields(dl, cx.form.fields, cx.summary, p, xf);
    if (cx.form_outlines) paint_form_state(dl, view, cx.form, cx.summary, p, xf, pointer);
    if (cx.preparing || cx.field_tool) paint_prepare(dl, view, cx.form.fields, cx.summary, p, xf);
    paint_compare_marks(dl, view, cx.summary, p, xf);
    paint_rect_mark(dl, view, cx.summary, p, xf);
    if (cx.objects.document) paint_object_selection(dl, view, cx.summary, p, xf);
    if (cx.content_editing) paint_added(dl, view, added_cx, pointer);
    if (cx.link_tool) paint_link_tool(dl, view, link_cx, pointer.pointer);
    if (cx.edit_text) paint_edit_text(dl, view, edit_text_cx, pointer);
    comment_cx.queued = out.comment_edit ? &*out.comment_edit : cx.queued;
    if (shown) paint_comment_overlays(dl, view, comment_cx, pointer);
    // Links and comment tips answer only a pointer over the pages themselves: a panel, menu or
    // dialog can lie over a part of the page that runs on beneath it, and what is under the
    // pointer there is not the page.
    if (!cx.disabled && pointer.hovered) {
      link_stage(cx.summary, p, xf, pointer, tool, claimed, stage);
      if (stage.hover_tip) out.hover_tip = stage.hover_tip;
      if (stage.link_action) out.link_action = stage.link_action;
      // No comment tooltip over a gesture in progress, nor while drawing free-hand or erasing.
      const bool free_hand = cx.comment_tool.kind == comments::ActiveTool::Kind::Comment &&
                             (cx.comment_tool.comment == comments::CommentTool::Ink ||
                              cx.comment_tool.comment == comments::CommentTool::Eraser);
      // Nor over a Fill & Sign text being typed again on this page: its box stands over it.
      const bool retyped = view.fill_text && view.fill_text->reopened && view.fill_text->page == p;
      if (!out.hover_tip && !view.comments.gesture && !free_hand && !retyped)
        comment_tip_stage(cx.summary, cx.comment_index, p, xf, pointer, stage);
      if (stage.hover_tip && !out.hover_tip) out.hover_tip = stage.hover_tip;
    }
    if (!cx.disabled && stage.cursor != PageCursor::Unset) cursor = stage.cursor;
    if (measured) measure_ui::paint_measure(dl, *measured);
    if (outline) paint_area_outline(dl, *outline);
    if (tool_overlay) paint_tool_overlay(dl, *tool_overlay, xf);
    paint_field_drawing(dl, view, p);
    if (tool.area == AreaTool::Corners && view.camera && view.camera->page == p)
      paint_corners(dl, *view.camera, xf);
  }
  set_cursor(cursor);
  if (buttons_up) view.comments.suppress_pointer = false;

  if (view.layout != PageLayout::Single) {
    view.set_current_page(tracker.result());
    if (!cx.page_field_focused) view.page_field = std::to_string(view.page + 1);
  }
  ImGui::EndDisabled();
  return out;
}

}  // namespace folvex_ui::canvas

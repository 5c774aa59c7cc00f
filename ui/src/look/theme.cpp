// The two token sets, their record in the GUI context and the installation of a theme.
#include "folvex/ui/look/theme.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "folvex/platform/json.h"
#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_input.h"
#include "folvex/ui/look/icons.h"
#include "look/theme_memory.h"

namespace folvex_ui::theme {
namespace {

constexpr Color rgb(std::uint32_t v) { return Color::opaque(v); }

ImVec4 vec(Color c) {
  const std::uint32_t p = quarn_ui::packed_straight(c);
  return ImGui::ColorConvertU32ToFloat4(p);
}

// Widget colours, roundings and spacings on top of the toolkit's stock look of the kind.
void set_style(ImGuiStyle& style, const Tokens& t, bool dark) {
  style = ImGuiStyle();
  if (dark) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = vec(t.text);
  c[ImGuiCol_WindowBg] = vec(t.panel);
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = vec(t.raised);
  c[ImGuiCol_MenuBarBg] = vec(t.panel);
  c[ImGuiCol_Border] = vec(t.border);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = vec(t.field);
  c[ImGuiCol_FrameBgHovered] = vec(t.hover);
  c[ImGuiCol_FrameBgActive] = vec(t.pressed);
  c[ImGuiCol_Button] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_ButtonHovered] = vec(t.hover);
  c[ImGuiCol_ButtonActive] = vec(t.pressed);
  c[ImGuiCol_Header] = vec(t.hover);  // the open look of combo boxes and menus
  c[ImGuiCol_HeaderHovered] = vec(t.hover);
  c[ImGuiCol_HeaderActive] = vec(t.pressed);
  c[ImGuiCol_Separator] = vec(t.divider);
  c[ImGuiCol_TextSelectedBg] = vec(t.selection);
  c[ImGuiCol_TableRowBgAlt] = vec(t.hover);
  c[ImGuiCol_NavHighlight] = vec(t.accent);

  style.WindowRounding = 10;
  style.WindowBorderSize = 1;
  style.PopupRounding = 8;
  style.PopupBorderSize = 1;
  style.FrameRounding = 6;
  style.GrabRounding = 6;
  style.TabRounding = 6;
  style.ChildRounding = 6;
  style.FrameBorderSize = 0;  // inactive, hovered and open widgets have no outline
  style.ItemSpacing = ImVec2(8, 6);
  style.FramePadding = ImVec2(10, 5);
  style.ScrollbarSize = 8;
  style.ScrollbarRounding = 4;
}

// A window's shadow: `layers` rounded rectangles, each grown by a further share of half the blur
// around the window moved down by `offset`, each blended at an equal share of `alpha`.
struct ShadowLook {
  float radius = 0, offset = 0, blur = 0;
  int alpha = 0;
};
constexpr int shadow_layers = 8;
// How far the corners' polygons may stray from their circles, in pixels.
constexpr float shadow_corner_error = 0.1f;
// Above this many segments a quarter circle gains nothing visible.
constexpr int max_shadow_corner_segments = 32;

float layer_grow(const ShadowLook& look, int i) {
  return look.blur / 2 * static_cast<float>(i) / shadow_layers;
}

std::uint8_t layer_alpha(const ShadowLook& look) {
  return static_cast<std::uint8_t>(
      std::clamp(static_cast<int>(std::lround(1.0 * look.alpha / shadow_layers)), 1, 255));
}

// The layers as the toolkit draws them, each one a filled rounded rectangle.
void paint_layers(ImDrawList& dl, const ShadowLook& look, const ImRect& win) {
  const ImU32 c = quarn_ui::packed_straight(Color::black(layer_alpha(look)));
  for (int i = shadow_layers; i >= 1; --i) {
    const float grow = layer_grow(look, i);
    dl.AddRectFilled(ImVec2(win.Min.x - grow, win.Min.y + look.offset - grow),
                     ImVec2(win.Max.x + grow, win.Max.y + look.offset + grow), c,
                     look.radius + grow);
  }
}

// The layers share their corners' centres, so together they shade by the distance from the
// moved window's rounded outline alone. Each layer's anti-aliased edge ramps its cover from
// whole to nothing over one pixel about its own outline, so between the ends of those ramps
// the blended shade is linear in the distance: outlines at those ends, each with the shade
// there, drawn as strips between them, give the layers' pixels in one pass instead of eight.
struct ShadowRings {
  ImVec2 centre[4];              // top left, top right, bottom right, bottom left
  std::vector<float> distance;   // each outline's distance from the moved window's outline
  std::vector<ImU32> colour;     // the shade on it
  int segments = 0;              // per quarter circle
  float radius = 0;
  std::vector<ImVec2> direction; // from its corner's centre, of each point round an outline
};

std::optional<ShadowRings> shadow_rings(const ShadowLook& look, const ImRect& win) {
  const float w = win.GetWidth(), h = win.GetHeight();
  // The toolkit shrinks a rounding that does not fit its rectangle, and the centres part.
  for (int i = 1; i <= shadow_layers; ++i) {
    const float grow = layer_grow(look, i);
    if (!(look.radius + grow <= std::min(w, h) / 2 + grow - 1)) return std::nullopt;
  }
  ShadowRings r;
  r.radius = look.radius;
  const ImVec2 a(win.Min.x + look.radius, win.Min.y + look.offset + look.radius);
  const ImVec2 b(win.Max.x - look.radius, win.Max.y + look.offset - look.radius);
  r.centre[0] = a, r.centre[1] = ImVec2(b.x, a.y), r.centre[2] = b, r.centre[3] = ImVec2(a.x, b.y);
  constexpr float fringe = 0.5f;  // half the toolkit's anti-aliased edge
  for (int i = 1; i <= shadow_layers; ++i) {
    for (float d : {layer_grow(look, i) - fringe, layer_grow(look, i) + fringe}) {
      if (r.distance.empty() || d > r.distance.back() + 1e-4f) r.distance.push_back(d);
    }
  }
  const double alpha = layer_alpha(look) / 255.0;
  for (float d : r.distance) {
    double kept = 1;
    for (int i = 1; i <= shadow_layers; ++i) {
      kept *= 1 - alpha * std::clamp(layer_grow(look, i) + fringe - d, 0.0f, 1.0f);
    }
    const auto shade = static_cast<std::uint8_t>(std::lround(255 * (1 - kept)));
    r.colour.push_back(quarn_ui::packed_straight(Color::black(shade)));
  }
  const double outer = look.radius + r.distance.back();
  const double step = 2 * std::acos(1 - shadow_corner_error / outer);
  r.segments = std::clamp(static_cast<int>(std::ceil(std::numbers::pi / 2 / step)), 1,
                          max_shadow_corner_segments);
  const int per_corner = r.segments + 1;
  for (int j = 0; j < 4 * per_corner; ++j) {
    const double angle =
        std::numbers::pi * (1 + 0.5 * (j / per_corner) + 0.5 * (j % per_corner) / r.segments);
    r.direction.emplace_back(static_cast<float>(std::cos(angle)),
                             static_cast<float>(std::sin(angle)));
  }
  return r;
}

// The point of outline `k` at position `j` round it: corner j / (segments + 1), clockwise from
// the top left corner's left end.
ImVec2 ring_point(const ShadowRings& r, int k, int j) {
  const ImVec2 c = r.centre[j / (r.segments + 1)];
  const ImVec2 d = r.direction[static_cast<std::size_t>(j)];
  const float radius = r.radius + r.distance[static_cast<std::size_t>(k)];
  return ImVec2(c.x + d.x * radius, c.y + d.y * radius);
}

// The strips between the outlines and the even shade inside the innermost, each piece only if
// it may reach `band`.
void paint_rings(ImDrawList& dl, const ShadowRings& r, const ImRect& band) {
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  const int points = 4 * (r.segments + 1);
  auto reaches = [&](std::initializer_list<ImVec2> corners) {
    ImRect box(corners.begin()[0], corners.begin()[0]);
    for (const ImVec2& p : corners) box.Add(p);
    return box.Max.x > band.Min.x - 1 && box.Min.x < band.Max.x + 1 &&
           box.Max.y > band.Min.y - 1 && box.Min.y < band.Max.y + 1;
  };
  auto quad = [&](ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, ImU32 inner, ImU32 outer) {
    if (!reaches({p0, p1, p2, p3})) return;
    dl.PrimReserve(6, 4);
    const auto base = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
    dl.PrimWriteVtx(p0, uv, inner);
    dl.PrimWriteVtx(p1, uv, inner);
    dl.PrimWriteVtx(p2, uv, outer);
    dl.PrimWriteVtx(p3, uv, outer);
    for (int k : {0, 1, 2, 0, 2, 3}) dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
  };
  for (std::size_t k = 0; k + 1 < r.distance.size(); ++k) {
    for (int j = 0; j < points; ++j) {
      const int n = (j + 1) % points;
      const int kk = static_cast<int>(k);
      quad(ring_point(r, kk, j), ring_point(r, kk, n), ring_point(r, kk + 1, n),
           ring_point(r, kk + 1, j), r.colour[k], r.colour[k + 1]);
    }
  }
  // Inside the innermost outline: a fan in each corner and a strip along each side; the middle
  // lies under the window.
  const ImU32 full = r.colour.front();
  for (int j = 0; j < points; ++j) {
    const int n = (j + 1) % points;
    const int corner = j / (r.segments + 1), next_corner = n / (r.segments + 1);
    // Within a corner both centres are the same point, and the quad is that corner's fan piece.
    quad(r.centre[corner], ring_point(r, 0, j), ring_point(r, 0, n), r.centre[next_corner], full,
         full);
  }
  quad(r.centre[0], r.centre[1], r.centre[2], r.centre[3], full, full);
}

// The shade of the rings at a distance from the moved window's outline, as their strips blend it.
double ring_alpha(const ShadowRings& r, double d) {
  auto alpha = [&](std::size_t k) { return static_cast<double>((r.colour[k] >> IM_COL32_A_SHIFT) & 0xFF); };
  if (d <= r.distance.front()) return alpha(0);
  for (std::size_t k = 0; k + 1 < r.distance.size(); ++k) {
    if (d <= r.distance[k + 1]) {
      const double t = (d - r.distance[k]) / (r.distance[k + 1] - r.distance[k]);
      return alpha(k) + (alpha(k + 1) - alpha(k)) * t;
    }
  }
  return alpha(r.distance.size() - 1);
}

// The rings' top left corner as a picture: `side` + 1 texels a side, the corner's centre on the
// last texel, so that its last column, row and texel also give the sides and the middle.
int shadow_picture_side(const ShadowRings& r) {
  return static_cast<int>(std::ceil(r.radius + r.distance.back())) + 1;
}

folvex_platform::window::Image shadow_picture(const ShadowRings& r) {
  const int n = shadow_picture_side(r);
  folvex_platform::window::Image image{n + 1, n + 1, {}};
  image.rgba.resize(static_cast<std::size_t>(n + 1) * (n + 1) * 4, 0);
  for (int y = 0; y <= n; ++y) {
    for (int x = 0; x <= n; ++x) {
      const double d = std::hypot(n - x, n - y) - r.radius;
      image.rgba[(static_cast<std::size_t>(y) * (n + 1) + x) * 4 + 3] =
          static_cast<std::uint8_t>(std::lround(std::clamp(ring_alpha(r, d), 0.0, 255.0)));
    }
  }
  return image;
}

// The picture's three columns and rows: the corners, the sides and the middle, each a span of
// the screen and the span of the texture it shows.
struct PictureSpan {
  float a, b;    // screen
  float ua, ub;  // texture
};
struct PictureGrid {
  PictureSpan xs[3], ys[3];
};

PictureGrid picture_grid(const ShadowRings& r) {
  const int n = shadow_picture_side(r);
  const float reach = static_cast<float>(n) + 0.5f;
  const float last = (static_cast<float>(n) + 0.5f) / static_cast<float>(n + 1);  // centre texel
  const ImVec2 c0 = r.centre[0], c1 = r.centre[2];
  return {{{c0.x - reach, c0.x, 0, last}, {c0.x, c1.x, last, last}, {c1.x, c1.x + reach, last, 0}},
          {{c0.y - reach, c0.y, 0, last}, {c0.y, c1.y, last, last}, {c1.y, c1.y + reach, last, 0}}};
}

float picture_at(const PictureSpan& s, float p) {
  return s.b > s.a ? s.ua + (s.ub - s.ua) * (p - s.a) / (s.b - s.a) : s.ua;
}

// The rings drawn from their picture: each cell of the grid cut to the parts that lie in the
// bands (outside the window), a few quads where the rings take hundreds of triangles. A software
// GL driver pays for each triangle.
void paint_picture(ImDrawList& dl, const PictureGrid& grid, std::span<const ImRect> bands) {
  for (const PictureSpan& sy : grid.ys) {
    for (const PictureSpan& sx : grid.xs) {
      if (!(sx.b > sx.a) || !(sy.b > sy.a)) continue;
      for (const ImRect& band : bands) {
        const float x0 = std::max(sx.a, band.Min.x), x1 = std::min(sx.b, band.Max.x);
        const float y0 = std::max(sy.a, band.Min.y), y1 = std::min(sy.b, band.Max.y);
        if (!(x1 > x0) || !(y1 > y0)) continue;
        dl.PrimReserve(6, 4);
        dl.PrimRectUV(ImVec2(x0, y0), ImVec2(x1, y1), ImVec2(picture_at(sx, x0), picture_at(sy, y0)),
                      ImVec2(picture_at(sx, x1), picture_at(sy, y1)), IM_COL32_WHITE);
      }
    }
  }
}

// A triangle drawn from the picture: cut to each cell of the grid, inside which the texture
// follows the screen linearly, so that its vertices' coordinates give every pixel's.
void paint_picture_triangle(ImDrawList& dl, const PictureGrid& grid, ImVec2 p0, ImVec2 p1,
                            ImVec2 p2) {
  // A triangle cut by four lines keeps at most seven corners.
  constexpr int most = 8;
  for (const PictureSpan& sy : grid.ys) {
    for (const PictureSpan& sx : grid.xs) {
      if (!(sx.b > sx.a) || !(sy.b > sy.a)) continue;
      ImVec2 poly[most] = {p0, p1, p2};
      int n = 3;
      // The part on the kept side of one of the cell's edges (axis 0: x, 1: y).
      auto cut = [&](int axis, float edge, bool keep_above) {
        ImVec2 out[most];
        int m = 0;
        auto coord = [axis](ImVec2 p) { return axis == 0 ? p.x : p.y; };
        auto inside = [&](ImVec2 p) { return keep_above ? coord(p) >= edge : coord(p) <= edge; };
        for (int i = 0; i < n; ++i) {
          const ImVec2 a = poly[i], b = poly[(i + 1) % n];
          if (inside(a) && m < most) out[m++] = a;
          if (inside(a) != inside(b) && m < most) {
            const float t = (edge - coord(a)) / (coord(b) - coord(a));
            out[m++] = ImVec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
          }
        }
        std::copy(out, out + m, poly);
        n = m;
      };
      cut(0, sx.a, true);
      if (n >= 3) cut(0, sx.b, false);
      if (n >= 3) cut(1, sy.a, true);
      if (n >= 3) cut(1, sy.b, false);
      if (n < 3) continue;
      float area = 0;
      for (int i = 0; i < n; ++i) {
        const ImVec2 a = poly[i], b = poly[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
      }
      if (std::fabs(area) < 1e-4f) continue;  // only touches the cell
      dl.PrimReserve(3 * (n - 2), n);
      const auto base = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
      for (int i = 0; i < n; ++i) {
        dl.PrimWriteVtx(poly[i], ImVec2(picture_at(sx, poly[i].x), picture_at(sy, poly[i].y)),
                        IM_COL32_WHITE);
      }
      for (int i = 1; i + 1 < n; ++i) {
        dl.PrimWriteIdx(base);
        dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
        dl.PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
      }
    }
  }
}

// A rounded window leaves, inside its rectangle, a piece between each corner and the outline;
// the bands stop at the rectangle, so each piece is drawn as a fan from the corner to the
// outline's points, the toolkit's own, to bring the shadow up to the outline.
void paint_corner_pieces(ImDrawList& dl, const PictureGrid& grid, const ImRect& win,
                         float rounding) {
  // The toolkit's own shrinking of a rounding that does not fit the rectangle.
  rounding = std::min({rounding, win.GetWidth() * 0.5f - 1, win.GetHeight() * 0.5f - 1});
  if (!(rounding > 0)) return;
  struct Corner {
    ImVec2 at, centre;
    int from, to;  // in twelfths of a turn, as the toolkit's path takes them
  };
  const Corner corners[4] = {
      {win.Min, {win.Min.x + rounding, win.Min.y + rounding}, 6, 9},
      {{win.Max.x, win.Min.y}, {win.Max.x - rounding, win.Min.y + rounding}, 9, 12},
      {win.Max, {win.Max.x - rounding, win.Max.y - rounding}, 0, 3},
      {{win.Min.x, win.Max.y}, {win.Min.x + rounding, win.Max.y - rounding}, 3, 6},
  };
  ImVector<ImVec2> outline;
  for (const Corner& c : corners) {
    dl.PathArcToFast(c.centre, rounding, c.from, c.to);
    outline.swap(dl._Path);  // takes the points and leaves the list's path empty
    dl.PathClear();
    for (int i = 0; i + 1 < outline.Size; ++i) {
      paint_picture_triangle(dl, grid, c.at, outline[i], outline[i + 1]);
    }
  }
}

}  // namespace

std::string_view debug_name(ThemeKind kind) { return kind == ThemeKind::Dark ? "Dark" : "Light"; }

Tokens Tokens::light() {
  Tokens t;
  t.chrome = rgb(0xE9E9EB);
  t.panel = rgb(0xFFFFFF);
  t.surface = rgb(0xFFFFFF);
  t.canvas = rgb(0xF1F1F3);
  t.raised = rgb(0xFFFFFF);
  t.border = rgb(0xDADADE);
  t.divider = rgb(0xE8E8EB);
  t.text = rgb(0x222226);
  t.text_secondary = rgb(0x5E5E66);
  t.text_muted = rgb(0x6B6B73);
  t.icon = rgb(0x44444B);
  t.hover = rgb(0xF0F0F3);
  t.pressed = rgb(0xE4E4E9);
  t.highlight = rgb(0xE6EEFD);
  t.accent = rgb(0x1B63E0);
  t.accent_strong = rgb(0x1755C4);
  t.selection = rgb(0xE3ECFD);
  t.field = rgb(0xFFFFFF);
  t.accent_deep = rgb(0x1B63E0);
  t.shadow = Color::black(34);
  t.radius = 6;
  t.kind = ThemeKind::Light;
  return t;
}

Tokens Tokens::dark() {
  Tokens t;
  t.chrome = rgb(0x1B1B1E);
  t.panel = rgb(0x26262A);
  t.surface = rgb(0x26262A);
  t.canvas = rgb(0x19191C);
  t.raised = rgb(0x2E2E33);
  t.border = rgb(0x3C3C43);
  t.divider = rgb(0x333339);
  t.text = rgb(0xECECEF);
  t.text_secondary = rgb(0xAEAEB6);
  t.text_muted = rgb(0x97979E);
  t.icon = rgb(0xD4D4DA);
  t.hover = rgb(0x34343A);
  t.pressed = rgb(0x3E3E45);
  t.highlight = rgb(0x233A63);
  t.accent = rgb(0x4B8BF5);
  t.accent_strong = rgb(0x8CB6FA);
  t.selection = rgb(0x243657);
  t.field = rgb(0x1E1E22);
  t.accent_deep = rgb(0x3D7DEE);
  t.shadow = Color::black(120);
  t.radius = 6;
  t.kind = ThemeKind::Dark;
  return t;
}

Tokens Tokens::get() { return get(ImGui::GetCurrentContext()); }

Tokens Tokens::get(ImGuiContext* gui) {
  const detail::ContextMemory* memory = detail::find_memory(gui);
  return memory && memory->has_tokens ? memory->tokens : light();
}

void apply(bool dark) { apply(ImGui::GetCurrentContext(), dark); }

void apply(ImGuiContext* gui, bool dark) {
  if (!gui) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(gui);
  const Tokens tokens = dark ? Tokens::dark() : Tokens::light();
  detail::ContextMemory& memory = detail::memory_of(gui);
  memory.tokens = tokens;
  memory.has_tokens = true;
  set_style(ImGui::GetStyle(), tokens, dark);
  // Light text is drawn from the atlas copy whose coverage went through a 0.75 gamma.
  folvex_platform::window::set_heavier_text(!dark);
  if (previous) ImGui::SetCurrentContext(previous);
}

ThemeKind resolve(ThemePreference preference, std::optional<ThemeKind> window_system,
                  std::optional<ThemeKind> watcher, ThemeKind current) {
  switch (preference) {
    case ThemePreference::Light:
      return ThemeKind::Light;
    case ThemePreference::Dark:
      return ThemeKind::Dark;
    case ThemePreference::System:
      break;
  }
  if (window_system) return *window_system;
  if (watcher) return *watcher;
  return current;
}

std::string_view preference_name(ThemePreference preference) {
  switch (preference) {
    case ThemePreference::System:
      return "System";
    case ThemePreference::Light:
      return "Light";
    case ThemePreference::Dark:
      return "Dark";
  }
  return "Light";
}

std::expected<ThemePreference, std::string> preference_from_json(
    const folvex_platform::json::Value& value) {
  const std::string* name = value.string();
  if (!name) return std::unexpected(std::string("invalid type: expected a string"));
  for (ThemePreference p : {ThemePreference::System, ThemePreference::Light, ThemePreference::Dark}) {
    if (*name == preference_name(p)) return p;
  }
  return std::unexpected("unknown variant `" + *name + "`, expected one of `System`, `Light`, `Dark`");
}

void paint_window_shadow(ShadowKind kind) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (!window) return;
  const bool dark = Tokens::get().kind == ThemeKind::Dark;
  const bool floating = kind == ShadowKind::FloatingWindow;
  ShadowLook look;
  look.radius = floating ? 10.0f : 8.0f;
  look.offset = floating ? 8.0f : 4.0f;
  look.blur = floating ? 28.0f : 16.0f;
  look.alpha = floating ? (dark ? 110 : 38) : (dark ? 90 : 30);
  const ImRect win = window->Rect();
  ImDrawList* dl = window->DrawList;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Four bands around the window: the shadow is clipped to what lies outside it.
  const ImRect bands[4] = {
      ImRect(0, 0, display.x, win.Min.y),
      ImRect(0, win.Max.y, display.x, display.y),
      ImRect(0, win.Min.y, win.Min.x, win.Max.y),
      ImRect(win.Max.x, win.Min.y, display.x, win.Max.y),
  };
  const std::optional<ShadowRings> rings = shadow_rings(look, win);
  if (rings) {
    const std::string address = fmt::format("bytes://window-shadow-{}-{}-{}-{}", look.radius,
                                            look.offset, look.blur, look.alpha);
    const std::uint64_t texture = icons::made_texture(address, [&] { return shadow_picture(*rings); });
    if (texture != 0) {
      const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
      dl->PushClipRect(ImVec2(0, 0), display, false);
      dl->PushTextureID(id);
      const PictureGrid grid = picture_grid(*rings);
      paint_picture(*dl, grid, bands);
      paint_corner_pieces(*dl, grid, win, window->WindowRounding);
      dl->PopTextureID();
      dl->PopClipRect();
      return;
    }
  }
  for (const ImRect& band : bands) {
    if (band.GetWidth() <= 0 || band.GetHeight() <= 0) continue;
    dl->PushClipRect(band.Min, band.Max, false);
    if (rings) {
      paint_rings(*dl, *rings, band);
    } else {
      paint_layers(*dl, look, win);
    }
    dl->PopClipRect();
  }
}

void tooltip_after_delay(std::string_view text) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (text.empty() || !ImGui::IsItemHovered()) return;
  if (g.HoveredIdTimer < tooltip_delay && g.HoveredIdNotActiveTimer < tooltip_delay) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

}  // namespace folvex_ui::theme

namespace folvex_ui {

std::optional<RgbTriple> rgb_triple(const folvex_platform::json::Value& value) {
  const auto* items = value.array();
  if (!items || items->size() != 3) return std::nullopt;
  RgbTriple out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& v = (*items)[i];
    if (!v.is_number()) return std::nullopt;
    const double d = v.number();
    if (!std::isfinite(d)) return std::nullopt;
    out[i] = std::clamp(d, 0.0, 1.0);
  }
  return out;
}

}  // namespace folvex_ui

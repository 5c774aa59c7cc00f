// Font families, the sizes baked into the toolkit's atlas and their glyph ranges.
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"
#include "base/utf8.h"
#include "look/assets.h"

namespace folvex_ui::theme {
namespace {

namespace w = folvex_platform::window;

// The sizes the interface draws, per family; the first proportional size is the default font.
struct Baked {
  Family family;
  float size;
};
constexpr Baked baked_sizes[] = {
    {Family::Proportional, 13},  {Family::Proportional, 11}, {Family::Proportional, 15},
    {Family::Proportional, 13.5f}, {Family::Proportional, 12}, {Family::Medium, 12},
    {Family::Medium, 12.5f},     {Family::Medium, 13},       {Family::Medium, 13.5f},
    {Family::Semibold, 10.5f},   {Family::Semibold, 13.5f},  {Family::Semibold, 17},
    {Family::Monospace, 13},
    // The Home page, its folders and the update dialog.
    {Family::Proportional, 14},  {Family::Proportional, 11.5f}, {Family::Semibold, 13},
    {Family::Semibold, 14},      {Family::Semibold, 15},        {Family::Semibold, 16},
    {Family::Semibold, 24},
};

// Latin, punctuation, Greek, Cyrillic, Hebrew, Arabic with its presentation forms, and the
// symbols the interface uses (arrows, maths, shapes, check marks).
constexpr std::pair<char32_t, char32_t> base_ranges[] = {
    {0x0020, 0x024F}, {0x0300, 0x036F}, {0x0370, 0x03FF}, {0x0400, 0x052F}, {0x0590, 0x05FF},
    {0x0600, 0x06FF}, {0x2000, 0x206F}, {0x20A0, 0x20BF}, {0x2100, 0x214F}, {0x2190, 0x21FF},
    {0x2200, 0x22FF}, {0x2300, 0x23FF}, {0x25A0, 0x25FF}, {0x2700, 0x27BF}, {0xFB50, 0xFDFF},
    {0xFE70, 0xFEFF}, {0xFFFD, 0xFFFD},
};

// Characters beyond the atlas: at most this many are added, so a hostile text cannot grow the
// atlas without bound; rebuilds for them come at most once a second.
constexpr std::size_t max_extra_glyphs = 4096;
constexpr auto rebuild_interval = std::chrono::seconds(1);

struct GlyphState {
  std::set<char32_t> extra;   // added to the ranges
  std::set<char32_t> wanted;  // noted since the last install
  std::optional<FontDefinitions> installed;
  std::chrono::steady_clock::time_point last_install{};
};
GlyphState& glyphs() {
  static GlyphState state;  // UI thread only
  return state;
}

bool in_base(char32_t c) {
  return std::ranges::any_of(base_ranges, [c](auto r) { return c >= r.first && c <= r.second; });
}

std::string font_name(Family family, float size) {
  static constexpr const char* names[] = {"proportional", "monospace", "medium", "semibold"};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s %.1f", names[static_cast<int>(family)],
                static_cast<double>(size));
  return buf;
}

// The characters beyond the base ranges: the current catalog's and the extra ones (16-bit: the
// toolkit's characters stop at U+FFFF).
std::set<char32_t> wanted_points() {
  std::set<char32_t> points;
  const std::string_view catalog = i18n::CURRENT.info().catalog_text;
  for (std::size_t i = 0; i < catalog.size();) {
    const auto d = utf8::decode_at(catalog, i);
    i += d.length;
    const char32_t c = d.c;
    if (c > 0x7F && c <= 0xFFFF && !in_base(c)) points.insert(c);
  }
  for (char32_t c : glyphs().extra) points.insert(c);
  return points;
}

// Inclusive code point pairs ending in 0: the base ranges and the points.
std::shared_ptr<const std::vector<std::uint16_t>> glyph_ranges(const std::set<char32_t>& points) {
  std::vector<std::pair<char32_t, char32_t>> ranges(std::begin(base_ranges), std::end(base_ranges));
  for (char32_t c : points) {
    if (!ranges.empty() && ranges.back().second + 1 == c) {
      ranges.back().second = c;
    } else {
      ranges.emplace_back(c, c);
    }
  }
  auto out = std::make_shared<std::vector<std::uint16_t>>();
  for (auto [a, b] : ranges) {
    out->push_back(static_cast<std::uint16_t>(a));
    out->push_back(static_cast<std::uint16_t>(b));
  }
  out->push_back(0);
  return out;
}

FontBytes asset_bytes(std::string_view name) {
  for (const assets::Asset& a : assets::fonts()) {
    if (a.name == name) {
      auto bytes = a.bytes();
      return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    }
  }
  return std::make_shared<const std::vector<std::uint8_t>>();
}

// The definitions with the CJK face added when the characters need it and the system has one.
FontDefinitions with_cjk_face(const FontDefinitions& defs, const std::set<char32_t>& points) {
  if (defs.find("system-cjk") || !std::ranges::any_of(points, system_fonts::is_cjk)) return defs;
  auto face = system_fonts::load_cjk();
  if (!face) return defs;
  FontDefinitions out = defs;
  out.fonts.push_back({"system-cjk", face->bytes, face->face_index});
  for (auto& family : out.families) family.push_back("system-cjk");
  return out;
}

std::vector<w::FontFace> atlas_faces(const FontDefinitions& given) {
  const auto points = wanted_points();
  const auto ranges = glyph_ranges(points);
  const FontDefinitions defs = with_cjk_face(given, points);
  std::vector<w::FontFace> faces;
  for (const Baked& b : baked_sizes) {
    bool first = true;
    for (const std::string& name : defs.families[static_cast<std::size_t>(b.family)]) {
      const FontData* data = defs.find(name);
      if (!data || !data->bytes || data->bytes->empty()) continue;
      w::FontFace face;
      face.bytes = data->bytes;
      face.face_index = data->face_index;
      face.size_points = b.size;
      face.merge = !first;
      face.name = font_name(b.family, b.size);
      face.ranges = ranges;
      faces.push_back(std::move(face));
      first = false;
    }
  }
  return faces;
}

}  // namespace

const FontData* FontDefinitions::find(std::string_view name) const {
  auto it = std::ranges::find_if(fonts, [name](const FontData& f) { return f.name == name; });
  return it == fonts.end() ? nullptr : &*it;
}

FontDefinitions font_definitions_for() {
  static const FontBytes inter = asset_bytes("Inter");
  static const FontBytes medium = asset_bytes("Inter-Medium");
  static const FontBytes semibold = asset_bytes("Inter-SemiBold");
  static const FontBytes mono = asset_bytes("JetBrainsMono");
  FontDefinitions defs;
  defs.fonts = {{"Inter", inter, 0},
                {"Inter-Medium", medium, 0},
                {"Inter-SemiBold", semibold, 0},
                {"JetBrainsMono", mono, 0}};
  auto& prop = defs.families[static_cast<std::size_t>(Family::Proportional)];
  auto& monospace = defs.families[static_cast<std::size_t>(Family::Monospace)];
  prop = {"Inter"};
  monospace = {"JetBrainsMono"};
  defs.families[static_cast<std::size_t>(Family::Medium)] = {"Inter-Medium"};
  defs.families[static_cast<std::size_t>(Family::Medium)].insert(
      defs.families[static_cast<std::size_t>(Family::Medium)].end(), prop.begin(), prop.end());
  defs.families[static_cast<std::size_t>(Family::Semibold)] = {"Inter-SemiBold"};
  defs.families[static_cast<std::size_t>(Family::Semibold)].insert(
      defs.families[static_cast<std::size_t>(Family::Semibold)].end(), prop.begin(), prop.end());
  return defs;
}

FontDefinitions installed_font_definitions() {
  FontDefinitions defs = font_definitions_for();
  if (auto fallback = system_fonts::load()) {
    defs.fonts.push_back({"system-fallback", fallback->bytes, fallback->face_index});
    for (auto& family : defs.families) family.push_back("system-fallback");
  }
  return defs;
}

FontId semibold(float size) { return {Family::Semibold, size}; }
FontId medium(float size) { return {Family::Medium, size}; }

ImFont* font(FontId id) {
  if (ImGui::GetCurrentContext() == nullptr) return nullptr;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  char want[40];
  static constexpr const char* names[] = {"proportional", "monospace", "medium", "semibold"};
  std::snprintf(want, sizeof want, "%s %.1f", names[static_cast<int>(id.family)],
                static_cast<double>(id.size));
  for (ImFont* f : atlas->Fonts) {
    if (f->ConfigData && std::strcmp(f->ConfigData->Name, want) == 0) return f;
  }
  return atlas->Fonts.empty() ? nullptr : atlas->Fonts[0];
}

void install_fonts(w::Frame& frame, const FontDefinitions& definitions) {
  GlyphState& state = glyphs();
  state.installed = definitions;
  state.last_install = std::chrono::steady_clock::now();
  state.wanted.clear();
  frame.install_fonts(atlas_faces(definitions));
}

void note_missing_glyph(char32_t c) {
  GlyphState& state = glyphs();
  if (c > 0xFFFF || c < 0x20 || state.extra.contains(c)) return;
  if (state.extra.size() + state.wanted.size() >= max_extra_glyphs) return;
  state.wanted.insert(c);
}

std::size_t glyphs_missing_from_atlas() {
  ImFont* body = font(body_font);
  if (!body) return 0;
  std::size_t n = 0;
  const GlyphState& state = glyphs();
  for (const auto* set : {&state.extra, &state.wanted}) {
    for (char32_t c : *set) {
      if (body->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) ++n;
    }
  }
  return n;
}

bool refresh_missing_glyphs(w::Frame& frame) {
  GlyphState& state = glyphs();
  if (state.wanted.empty() || !state.installed) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - state.last_install < rebuild_interval) {
    frame.request_redraw_after(std::chrono::duration_cast<std::chrono::milliseconds>(
        rebuild_interval - (now - state.last_install)));
    return false;
  }
  // Each character is tried once: one that no face has does not cause a rebuild again.
  state.extra.insert(state.wanted.begin(), state.wanted.end());
  const FontDefinitions defs = *state.installed;
  install_fonts(frame, defs);
  return true;
}

}  // namespace folvex_ui::theme

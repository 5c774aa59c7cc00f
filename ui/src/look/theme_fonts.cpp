// Font families, the sizes baked into the toolkit's atlas and their glyph ranges.
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "folvex/platform/fontfile.h"
#include "folvex/platform/window_frame.h"
#include "folvex/ui/base/log.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"
#include "base/utf8.h"
#include "look/assets.h"
#include "look/theme_memory.h"

namespace folvex_ui::theme {
namespace {

namespace w = folvex_platform::window;

// The sizes the interface draws, per family; the first proportional size is the default font.
// Each is baked the first time a text asks for it (the first frame's are baked at once).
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
    // The Combine tab's title and empty state.
    {Family::Semibold, 20},      {Family::Medium, 15},
    // The dialogs' headings; the shortcut list's keys and the theme cards' titles.
    {Family::Semibold, 18},      {Family::Monospace, 12.5f},    {Family::Semibold, 12.5f},
    // The form editor scales the nearest of these to the field's size on the screen.
    {Family::Proportional, 16},  {Family::Proportional, 24},    {Family::Proportional, 32},
    // The signer's name in the sign dialog's appearance preview.
    {Family::Proportional, 22},
};

// The sizes Home draws in its first frame: baked at once, so that frame needs no second build.
constexpr Baked start_sizes[] = {
    {Family::Proportional, 13}, {Family::Proportional, 14}, {Family::Proportional, 11.5f},
    {Family::Medium, 12},       {Family::Medium, 12.5f},    {Family::Medium, 13},
    {Family::Medium, 13.5f},    {Family::Semibold, 10.5f},  {Family::Semibold, 13},
    {Family::Semibold, 13.5f},  {Family::Semibold, 15},     {Family::Semibold, 17},
    {Family::Semibold, 24},
};

// Baked from the start: ASCII and the punctuation and signs of the interface's own texts
// (the middle dot, dashes, quotes, the ellipsis, the multiplication sign, the keys' signs, arrows,
// the check mark), all of them Inter's: the fallback face is not merged until a text needs it.
constexpr std::pair<char32_t, char32_t> start_ranges[] = {
    {0x0020, 0x007E}, {0x00B7, 0x00B7}, {0x00D7, 0x00D7}, {0x2013, 0x2014}, {0x2018, 0x2019},
    {0x201C, 0x201D}, {0x2022, 0x2022}, {0x2026, 0x2026}, {0x2190, 0x2193}, {0x21E7, 0x21E7},
    {0x2303, 0x2303}, {0x2318, 0x2318}, {0x2325, 0x2325}, {0x2713, 0x2713},
};

// Latin, Greek, Cyrillic, Hebrew, Arabic with its presentation forms, and the symbol blocks
// (arrows, maths, shapes, check marks): baked a block at a time, the first time a text needs one
// of its characters, so that a script's second letter needs no further build.
constexpr std::pair<char32_t, char32_t> base_ranges[] = {
    {0x00A0, 0x00FF}, {0x0100, 0x024F}, {0x0300, 0x036F}, {0x0370, 0x03FF}, {0x0400, 0x052F},
    {0x0590, 0x05FF}, {0x0600, 0x06FF}, {0x2000, 0x206F}, {0x20A0, 0x20BF}, {0x2100, 0x214F},
    {0x2190, 0x21FF}, {0x2200, 0x22FF}, {0x2300, 0x23FF}, {0x25A0, 0x25FF}, {0x2700, 0x27BF},
    {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}, {0xFFFD, 0xFFFD},
};

// Characters beyond the atlas: at most this many are added, so a hostile text cannot grow the
// atlas without bound.
constexpr std::size_t max_extra_glyphs = 4096;

// The toolkit draws a character its font lacks as this one when the font has it.
constexpr char32_t replacement_character = 0xFFFD;

constexpr std::size_t baked_count = std::size(baked_sizes);
constexpr std::size_t block_count = std::size(base_ranges);

static_assert(baked_count <= detail::AtlasMemory::max_entries &&
              block_count <= detail::AtlasMemory::max_entries);

// The current context's atlas record (UI thread only); without a context, one of its own.
detail::AtlasMemory& glyphs() {
  static detail::AtlasMemory without_context;
  ImGuiContext* gui = ImGui::GetCurrentContext();
  return gui ? detail::memory_of(gui).atlas : without_context;
}

bool in_ranges(std::span<const std::pair<char32_t, char32_t>> ranges, char32_t c) {
  return std::ranges::any_of(ranges, [c](auto r) { return c >= r.first && c <= r.second; });
}
bool in_start(char32_t c) { return in_ranges(start_ranges, c); }

std::optional<std::size_t> block_of(char32_t c) {
  for (std::size_t i = 0; i < block_count; ++i)
    if (c >= base_ranges[i].first && c <= base_ranges[i].second) return i;
  return std::nullopt;
}

std::optional<std::size_t> baked_index(Family family, float size) {
  for (std::size_t i = 0; i < baked_count; ++i)
    if (baked_sizes[i].family == family && baked_sizes[i].size == size) return i;
  return std::nullopt;
}

// Whether a face of the definitions, or the CJK face for such characters, maps the character.
class FaceCoverage {
 public:
  explicit FaceCoverage(const FontDefinitions& defs) {
    for (const FontData& data : defs.fonts)
      if (data.bytes && !data.bytes->empty())
        if (auto face = folvex_platform::fontfile::Face::open(*data.bytes, data.face_index))
          faces_.push_back(std::move(*face));
  }
  bool maps(char32_t c) {
    if (std::ranges::any_of(faces_, [c](const auto& f) { return f.glyph_index(c) != 0; }))
      return true;
    if (!system_fonts::is_cjk(c)) return false;
    if (!cjk_) {
      cjk_.emplace();
      if (auto face = system_fonts::load_cjk())
        cjk_face_ = folvex_platform::fontfile::Face::open(*face->bytes, face->face_index);
      static bool said = false;  // UI thread only
      if (!cjk_face_ && !std::exchange(said, true))
        log::warn("folvex_ui::system_fonts", "no font for Chinese, Japanese or Korean text was "
                                             "found: its characters show as \uFFFD");
    }
    return cjk_face_ && cjk_face_->glyph_index(c) != 0;
  }

 private:
  std::vector<folvex_platform::fontfile::Face> faces_;
  std::optional<bool> cjk_;
  std::optional<folvex_platform::fontfile::Face> cjk_face_;
};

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
    if (c > 0x7F && c <= 0xFFFF && !in_start(c)) points.insert(c);
  }
  for (char32_t c : glyphs().extra) points.insert(c);
  return points;
}

// Inclusive code point pairs ending in 0: the start ranges, the blocks baked so far and the
// points.
std::shared_ptr<const std::vector<std::uint16_t>> glyph_ranges(const std::set<char32_t>& points) {
  std::vector<std::pair<char32_t, char32_t>> ranges(std::begin(start_ranges),
                                                    std::end(start_ranges));
  for (std::size_t i = 0; i < block_count; ++i)
    if (glyphs().blocks[i]) ranges.push_back(base_ranges[i]);
  for (char32_t c : points) {
    if (in_ranges(ranges, c)) continue;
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

// The faces of a family that give the atlas a glyph: the first, then each later one that maps a
// character of the ranges that none before it maps. The toolkit takes from a merged face only
// glyphs the font lacks, so one that adds none only costs its loading, at every size.
std::vector<const FontData*> contributing(const FontDefinitions& defs,
                                          const std::vector<std::string>& family,
                                          const std::vector<std::uint16_t>& ranges) {
  std::vector<const FontData*> out;
  std::vector<folvex_platform::fontfile::Face> opened;
  for (const std::string& name : family) {
    const FontData* data = defs.find(name);
    if (!data || !data->bytes || data->bytes->empty()) continue;
    auto face = folvex_platform::fontfile::Face::open(*data->bytes, data->face_index);
    if (!face) continue;
    bool adds = out.empty();
    for (std::size_t r = 0; !adds && r + 1 < ranges.size() && ranges[r] != 0; r += 2) {
      for (char32_t c = ranges[r]; !adds && c <= ranges[r + 1]; ++c) {
        adds = face->glyph_index(c) != 0 &&
               std::ranges::none_of(opened, [c](const auto& f) { return f.glyph_index(c) != 0; });
      }
    }
    if (!adds) continue;
    out.push_back(data);
    opened.push_back(std::move(*face));
  }
  return out;
}

std::vector<w::FontFace> atlas_faces(const FontDefinitions& given) {
  const auto points = wanted_points();
  const auto ranges = glyph_ranges(points);
  const FontDefinitions defs = with_cjk_face(given, points);
  std::array<std::vector<const FontData*>, family_count> families;
  for (std::size_t f = 0; f < family_count; ++f)
    families[f] = contributing(defs, defs.families[f], *ranges);
  std::vector<w::FontFace> faces;
  for (std::size_t i = 0; i < baked_count; ++i) {
    if (!glyphs().sizes[i]) continue;
    const Baked& b = baked_sizes[i];
    bool first = true;
    for (const FontData* data : families[static_cast<std::size_t>(b.family)]) {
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

namespace {

// The font named for the family and size: the first font of the atlas with that name.
ImFont* search_by_name(ImFontAtlas& atlas, const std::string& want, int& index) {
  for (index = 0; index < atlas.Fonts.Size; ++index) {
    ImFont* f = atlas.Fonts[index];
    if (f->ConfigData && want == f->ConfigData->Name) return f;
  }
  index = -1;
  return nullptr;
}

// What was found for the family and size, made with the fonts' name for them on first asking.
detail::FoundFont& found_entry(std::map<std::pair<Family, float>, detail::FoundFont>& found,
                               FontId id) {
  auto [entry, added] = found.try_emplace({id.family, id.size});
  if (added) entry->second.name = font_name(id.family, id.size);
  return entry->second;
}

// The widgets ask for a font for nearly every text, many times a frame, and the search formats
// the name and compares it with every font's. So each answer is kept: a font found is taken
// again while the atlas still holds that font, with that name, in the same place (the names
// are unique, so it is the one the search would find); a name none has is taken again only in
// the same frame with the same font list, as the atlas is rebuilt only between frames.
ImFont* named_baked_font(FontId id) {
  ImGuiContext* gui = ImGui::GetCurrentContext();
  if (gui == nullptr) return nullptr;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  if (atlas == nullptr) return nullptr;
  detail::FoundFont& kept = found_entry(glyphs().found, id);
  if (kept.atlas == atlas) {
    if (kept.index < 0) {
      if (kept.frame == ImGui::GetFrameCount() && kept.fonts == atlas->Fonts.Size &&
          kept.list == atlas->Fonts.Data)
        return nullptr;
    } else if (kept.index < atlas->Fonts.Size) {
      ImFont* f = atlas->Fonts[kept.index];
      if (f == kept.font && f->ConfigData && kept.name == f->ConfigData->Name) return f;
    }
  }
  int index = -1;
  ImFont* f = search_by_name(*atlas, kept.name, index);
  kept.atlas = atlas;
  kept.index = index;
  kept.font = f;
  kept.frame = ImGui::GetFrameCount();
  kept.fonts = atlas->Fonts.Size;
  kept.list = atlas->Fonts.Data;
  return f;
}

}  // namespace

bool font_is_final(FontId id) {
  return named_baked_font(id) != nullptr || !baked_index(id.family, id.size);
}

void push_editor_font(float pixels) {
  float base = 32;
  for (const float listed : {13.0f, 16.0f, 24.0f}) {
    if (pixels <= listed) {
      base = listed;
      break;
    }
  }
  ImGui::PushFont(font({Family::Proportional, base}));
  ImGui::SetWindowFontScale(pixels / base);
}

ImFont* font(FontId id) {
  if (ImGui::GetCurrentContext() == nullptr) return nullptr;
  if (ImFont* f = named_baked_font(id)) return f;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // A size not baked yet is baked before the frame is shown (complete_atlas).
  if (const auto index = baked_index(id.family, id.size); index && !glyphs().sizes[*index])
    glyphs().wanted_sizes[*index] = true;
  return atlas->Fonts.empty() ? nullptr : atlas->Fonts[0];
}

namespace {
std::atomic<std::uint64_t> installs{0};
}  // namespace

std::uint64_t fonts_installed() { return installs.load(std::memory_order_relaxed); }

void install_fonts(w::Frame& frame, const FontDefinitions& definitions) {
  installs.fetch_add(1, std::memory_order_relaxed);
  detail::AtlasMemory& state = glyphs();
  if (!state.installed)
    for (const Baked& b : start_sizes)
      if (const auto index = baked_index(b.family, b.size)) state.sizes[*index] = true;
  state.sizes |= state.wanted_sizes;
  state.wanted_sizes.reset();
  state.installed = definitions;
  state.wanted.clear();
  frame.install_fonts(atlas_faces(definitions));
}

void note_missing_glyph(char32_t c) {
  detail::AtlasMemory& state = glyphs();
  if (c > 0xFFFF || c < 0x20 || state.extra.contains(c)) return;
  if (const auto block = block_of(c); block && state.blocks[*block]) return;
  if (state.extra.size() + state.wanted.size() >= max_extra_glyphs) return;
  state.wanted.insert(c);
}

namespace {

void note_missing_in(const ImFont* body, std::string_view text) {
  // ASCII is always baked: most labels need no decoding.
  if (std::ranges::all_of(text, [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
    return;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = utf8::decode_at(text, i);
    i += d.length;
    if (d.c > 0x7F && d.c <= 0xFFFF &&
        body->FindGlyphNoFallback(static_cast<ImWchar>(d.c)) == nullptr)
      note_missing_glyph(d.c);
  }
}

}  // namespace

void note_missing_text(std::string_view text) {
  if (const ImFont* body = font(body_font)) note_missing_in(body, text);
}

std::size_t glyphs_missing_from_atlas() {
  ImFont* body = font(body_font);
  if (!body) return 0;
  std::size_t n = 0;
  const detail::AtlasMemory& state = glyphs();
  for (const auto* set : {&state.extra, &state.wanted}) {
    for (char32_t c : *set) {
      if (body->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) ++n;
    }
  }
  return n;
}

bool refresh_missing_glyphs(w::Frame& frame) {
  detail::AtlasMemory& state = glyphs();
  if (!state.installed) return false;
  bool rebuild = state.wanted_sizes.any();
  if (!state.wanted.empty()) {
    // Each character is tried once: one that no face has does not cause a rebuild again.
    FaceCoverage coverage(*state.installed);
    for (char32_t c : state.wanted) {
      if (!coverage.maps(c)) {
        state.extra.insert(c);
        // What no face has is drawn as the replacement character, baked for it.
        if (const auto block = block_of(replacement_character); block && !state.blocks[*block]) {
          state.blocks[*block] = true;
          rebuild = true;
        }
        continue;
      }
      rebuild = true;
      if (const auto block = block_of(c)) state.blocks[*block] = true;
      else state.extra.insert(c);
    }
    state.wanted.clear();
  }
  if (!rebuild) return false;
  const FontDefinitions defs = *state.installed;
  install_fonts(frame, defs);
  return true;
}

bool complete_atlas(w::Frame& frame) {
  // The toolkit's own widgets draw their labels without the text helper: their texts are read
  // back from the frame's widget tree.
  if (const ImFont* body = font(body_font)) {
    for (const w::WidgetNode& node : frame.tree().nodes()) {
      note_missing_in(body, node.label);
      note_missing_in(body, node.text);
    }
  }
  if (!refresh_missing_glyphs(frame)) return false;
  frame.draw_again();
  return true;
}

std::size_t baked_size_count() { return glyphs().sizes.count(); }

}  // namespace folvex_ui::theme

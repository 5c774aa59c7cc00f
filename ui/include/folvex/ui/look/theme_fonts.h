#pragma once
// The interface's font families (proportional, monospace, "medium", "semibold"), their faces and
// the fonts baked for the sizes the interface draws, plus the system fallback face.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;

namespace folvex_platform::window {
class Frame;
}

namespace folvex_ui::theme {

using FontBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

enum class Family : std::uint8_t { Proportional, Monospace, Medium, Semibold };
inline constexpr std::size_t family_count = 4;

struct FontData {
  std::string name;  // "Inter", "Inter-Medium", "Inter-SemiBold", "JetBrainsMono", "system-fallback"
  FontBytes bytes;
  int face_index = 0;
};

struct FontDefinitions {
  std::vector<FontData> fonts;
  // By Family: font names, first consulted first.
  std::array<std::vector<std::string>, family_count> families;
  const FontData* find(std::string_view name) const;
};

// The program's own faces and families (no system face).
FontDefinitions font_definitions_for();
// The same plus "system-fallback" at the end of every family when system_fonts::load found one.
// When the atlas is built for Chinese, Japanese or Korean characters, "system-cjk" (from
// system_fonts::load_cjk) follows it.
FontDefinitions installed_font_definitions();

// A font as the widgets ask for it.
struct FontId {
  Family family = Family::Proportional;
  float size = 13;
};
FontId semibold(float size);
FontId medium(float size);
inline constexpr FontId body_font{Family::Proportional, 13};
inline constexpr FontId small_font{Family::Proportional, 11};
inline constexpr FontId heading_font{Family::Semibold, 17};

// The baked toolkit font of a family and size; the default font when that size was not baked
// (a size the interface uses and not baked yet is noted, and baked at the next refresh).
ImFont* font(FontId id);
// True when `font` gives what it will go on giving: the size is baked, or it is none that the
// atlas bakes (the default font stands in for it for good).
bool font_is_final(FontId id);
// Pushes the proportional font for an editor over the page drawn at `pixels`: the nearest of
// the listed sizes (13, 16, 24, 32) at or above it, scaled down with the window's font scale,
// as only listed sizes are baked. Undo with ImGui::PopFont.
void push_editor_font(float pixels);

// Hands the definitions to the window shell, which rebuilds the atlas before the next frame:
// one toolkit font per baked size (at first the sizes of Home's first frame, then each size
// the first time a text asks for it), glyphs for Latin-1, punctuation, the signs the interface
// uses and the current language's catalog, plus what texts drawn so far needed: a whole block
// (Latin, Greek, Cyrillic, Hebrew, Arabic with its presentation forms, the symbol blocks) for a
// character of one, and other characters one by one.
void install_fonts(folvex_platform::window::Frame& frame, const FontDefinitions& definitions);
// How many times fonts have been installed in this process: an atlas built again since a count
// was read moves it on, so what was drawn with the old atlas's glyphs is not shown again.
std::uint64_t fonts_installed();

// When texts asked for sizes not baked or characters that the atlas lacks and a face has,
// installs the fonts again with them. True when it did.
bool refresh_missing_glyphs(folvex_platform::window::Frame& frame);

// At the end of a frame: notes what the toolkit's own widgets drew (the frame's widget tree),
// then refreshes; when that installed fonts, the frame is drawn again before it is shown, so no
// frame shows a box or a wrong size for want of a glyph that is baked lazily. True when it did.
bool complete_atlas(folvex_platform::window::Frame& frame);

// Notes a code point that a text needed and the atlas lacks (the text helper calls it).
void note_missing_glyph(char32_t c);
// Notes the characters of a text that the atlas lacks.
void note_missing_text(std::string_view text);
// How many sizes the atlas holds.
std::size_t baked_size_count();
// How many of the characters noted so far the current atlas still lacks (drawn as boxes).
std::size_t glyphs_missing_from_atlas();

}  // namespace folvex_ui::theme

namespace folvex_ui::system_fonts {

struct SystemFont {
  std::filesystem::path path;
  theme::FontBytes bytes;
  int face_index = 0;
};

// Candidate files are read only up to this size; larger ones are skipped unread.
inline constexpr std::uint64_t max_font_file = 33'554'432;
// Faces tried in one file (a collection holds several).
inline constexpr int max_faces_tried = 16;

// The fallback face, looked up once per process and shared afterwards.
std::optional<SystemFont> load();

// The places looked at, in order: the three system faces, then DejaVu Sans.
std::span<const std::filesystem::path> candidates();

// Reading seam for the lookup.
class FileAccess {
 public:
  virtual ~FileAccess() = default;
  // The size of a regular file; nothing for a missing or non-regular one.
  virtual std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path) = 0;
  virtual std::optional<std::vector<std::uint8_t>> read(const std::filesystem::path& path) = 0;
};
FileAccess& real_files();

// The lookup itself: none when env_value is exactly "0"; else the first face, in candidate and
// face order, that has a Unicode character map with U+0627. Logs the winner's path.
std::optional<SystemFont> find(std::optional<std::string_view> env_value,
                               std::span<const std::filesystem::path> candidates,
                               FileAccess& files);

// The face for Chinese, Japanese and Korean characters, which the fallback above lacks: looked up
// once, the first time the atlas needs such a character (its files are large). The same switch
// turns it off.
std::optional<SystemFont> load_cjk();
std::span<const std::filesystem::path> cjk_candidates();
// As find, for a face whose character map has U+65E5.
std::optional<SystemFont> find_cjk(std::optional<std::string_view> env_value,
                                   std::span<const std::filesystem::path> candidates,
                                   FileAccess& files);
// Chinese, Japanese and Korean scripts and their punctuation and full-width forms.
bool is_cjk(char32_t c);

}  // namespace folvex_ui::system_fonts

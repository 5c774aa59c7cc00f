// The system fallback faces for characters the interface's own faces lack: Arabic first, then a
// face for Chinese, Japanese and Korean, read only once a text needs it.
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>

#include "folvex/platform/fontfile.h"
#include "folvex/ui/base/log.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::system_fonts {
namespace {

class RealFiles final : public FileAccess {
 public:
  std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path) override {
    std::error_code ec;
    // The error_code overloads report a missing or unreadable path as nullopt instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
  }
  std::optional<std::vector<std::uint8_t>> read(const std::filesystem::path& path) override {
    // Opened at the end so that tellg gives the size; the seek back to 0 must come before the
    // read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // One read of the whole file (the caller checked its size); a file that shrank meanwhile
    // gives what it still holds.
    const std::streamoff size = in.tellg();
    // Checked again before the allocation, since the file may have grown after the caller measured
    // it; tellg gives -1 on failure.
    if (size < 0 || static_cast<std::uint64_t>(size) > max_font_file) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // A short read sets eof and fail but not bad, so it passes here and gcount trims the buffer:
    // 1000 bytes measured and 600 read leave 600.
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }
};

// The order matters: the face must have opened before it is asked anything. Glyph 0 is the font's
// missing glyph, so it counts as not mapped.
bool maps(std::span<const std::uint8_t> bytes, int index, char32_t probe) {
  auto face = folvex_platform::fontfile::Face::open(bytes, index);
  return face && face->has_char_map() && !face->symbol_map() && face->glyph_index(probe) != 0;
}

// Returns the first face, by path order and then by index within the file, that maps `probe`. A
// file that is missing, too large, empty or without such a face is passed over, so one bad
// candidate does not end the search.
std::optional<SystemFont> find_mapping(std::optional<std::string_view> env_value,
                                       std::span<const std::filesystem::path> paths,
                                       FileAccess& files, char32_t probe, std::string_view what) {
  // Only the exact value "0" turns the search off; an unset variable or "1" lets it go on.
  if (env_value && *env_value == "0") return std::nullopt;
  for (const auto& path : paths) {
    const auto size = files.regular_file_size(path);
    if (!size || *size > max_font_file) continue;
    auto bytes = files.read(path);
    if (!bytes || bytes->empty() || bytes->size() > max_font_file) continue;
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    // A collection file holds several faces, so indexes from 0 to max_faces_tried - 1 are tried on
    // the same bytes, without reading the file again.
    for (int index = 0; index < max_faces_tried; ++index) {
      if (!maps(*shared, index, probe)) continue;
      log::info("folvex_ui::system_fonts", std::string(what) + path.string());
      return SystemFont{path, shared, index};
    }
  }
  return std::nullopt;
}

// The null check comes first because a string_view must not be built from a null pointer. The view
// points into the environment's own storage, so it is used at once and not kept.
std::optional<std::string_view> switch_value() {
  const char* env = std::getenv("FOLVEX_SYSTEM_FONTS");
  return env ? std::optional<std::string_view>(env) : std::nullopt;
}

}  // namespace

FileAccess& real_files() {
  static RealFiles files;
  return files;
}

std::span<const std::filesystem::path> candidates() {
  // Order is preference: the first file that passes the probe wins.
  static const std::filesystem::path list[] = {
      "/System/Library/Fonts/SFArabic.ttf",
      "/System/Library/Fonts/GeezaPro.ttc",
      "/System/Library/Fonts/Supplemental/Arial.ttf",
      // Debian: DejaVu Sans has Arabic with its presentation forms and Hebrew.
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  };
  return list;
}

std::optional<SystemFont> find(std::optional<std::string_view> env_value,
                               std::span<const std::filesystem::path> paths, FileAccess& files) {
  // The probe is the Arabic letter alef.
  return find_mapping(env_value, paths, files, U'\u0627', "interface font fallback: ");
}

std::span<const std::filesystem::path> cjk_candidates() {
  static const std::filesystem::path list[] = {
      "/System/Library/Fonts/PingFang.ttc",
      "/System/Library/Fonts/Hiragino Sans GB.ttc",
      // Debian: fonts-noto-cjk, then the IPA Gothic of fonts-ipafont-gothic.
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
      "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
  };
  return list;
}

std::optional<SystemFont> find_cjk(std::optional<std::string_view> env_value,
                                   std::span<const std::filesystem::path> paths,
                                   FileAccess& files) {
  // The probe is a common ideograph, so a face with kana alone is passed over. Hangul is not
  // probed.
  return find_mapping(env_value, paths, files, U'\u65E5', "interface font for CJK text: ");
}

// Covers the basic plane only: U+65E5 falls in the unified ideographs and gives true, while
// U+20000, an extension B ideograph, gives false.
bool is_cjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) ||  // radicals
         (c >= 0x3000 && c <= 0x30FF) ||  // punctuation, kana
         (c >= 0x3100 && c <= 0x31FF) ||  // bopomofo, compatibility jamo, kana extensions
         (c >= 0x3200 && c <= 0x4DBF) ||  // enclosed, compatibility, extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||  // unified ideographs
         (c >= 0xAC00 && c <= 0xD7AF) ||  // Hangul syllables
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0xFF00 && c <= 0xFFEF);    // full- and half-width forms
}

// The search runs once per process, on the first call, and other threads calling meanwhile wait
// for it. A failed search is kept too, so a font installed or a switch changed later has no effect
// until a restart.
std::optional<SystemFont> load_cjk() {
  static std::once_flag once;
  static std::optional<SystemFont> result;
  std::call_once(once, [] { result = find_cjk(switch_value(), cjk_candidates(), real_files()); });
  return result;
}

// Has its own flag and result, apart from load_cjk, so asking for this face does not read the CJK
// files.
std::optional<SystemFont> load() {
  static std::once_flag once;
  static std::optional<SystemFont> result;
  std::call_once(once, [] { result = find(switch_value(), candidates(), real_files()); });
  return result;
}

}  // namespace folvex_ui::system_fonts

// The system fallback face for characters the interface's own faces lack (Arabic first).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "folvex/platform/fontfile.h"
#include "folvex/ui/log.h"
#include "folvex/ui/theme_fonts.h"

namespace folvex_ui::system_fonts {
namespace {

// Every member turns a failure into nullopt, so find() can pass over an unreadable candidate and
// go on to the next.
class RealFiles final : public FileAccess {
 public:
  std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path) override {
    // The error_code overloads keep a missing path or a refused permission from throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ec) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
  }
  // An empty file comes back as an empty vector, not as nullopt; find() tests for that itself.
  std::optional<std::vector<std::uint8_t>> read(const std::filesystem::path& path) override {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return std::nullopt;
    return bytes;
  }
};

// U+0627 is the Arabic letter alef and stands in for the whole script. Glyph 0 is the
// missing-glyph shape, so it counts as not covered, and a symbol map is refused because its codes
// do not follow Unicode.
bool maps_alef(std::span<const std::uint8_t> bytes, int index) {
  auto face = folvex_platform::fontfile::Face::open(bytes, index);
  return face && face->has_char_map() && !face->symbol_map() && face->glyph_index(U'\u0627') != 0;
}

}  // namespace

FileAccess& real_files() {
  static RealFiles files;
  return files;
}

// The order is the preference: find() stops at the first file with a usable face.
std::span<const std::filesystem::path> candidates() {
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
  // Just the exact text "0" turns the search off; unset, empty or another value lets it run.
  if (env_value && *env_value == "0") return std::nullopt;
  for (const auto& path : paths) {
    const auto size = files.regular_file_size(path);
    if (!size || *size > max_font_file) continue;
    auto bytes = files.read(path);
    // The length is tested again because the file may have changed between the size query and the
    // read.
    if (!bytes || bytes->empty() || bytes->size() > max_font_file) continue;
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    // A collection such as a .ttc holds several faces, so the indices are tried from 0 and the
    // first that maps alef wins.
    for (int index = 0; index < max_faces_tried; ++index) {
      if (!maps_alef(*shared, index)) continue;
      log::info("folvex_ui::system_fonts", "interface font fallback: " + path.string());
      return SystemFont{path, shared, index};
    }
  }
  return std::nullopt;
}

// The search runs once per process and its outcome is kept, a failed one included, so changing the
// variable later has no effect.
std::optional<SystemFont> load() {
  static std::once_flag once;
  static std::optional<SystemFont> result;
  std::call_once(once, [] {
    const char* env = std::getenv("FOLVEX_SYSTEM_FONTS");
    // A null from getenv must become nullopt first, since a string_view cannot be built from a
    // null pointer.
    result = find(env ? std::optional<std::string_view>(env) : std::nullopt, candidates(),
                  real_files());
  });
  return result;
}

}  // namespace folvex_ui::system_fonts

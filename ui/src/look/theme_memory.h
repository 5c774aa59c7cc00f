#pragma once
// What the theme keeps per GUI context, between frames and never saved: the token record, the
// progress notice's last height and what the font atlas holds. Removed when the context is
// destroyed.
#include <bitset>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::theme::detail {

// A font the widgets asked for, as last found in the atlas by its name.
struct FoundFont {
  const void* atlas = nullptr;  // the toolkit's atlas it was looked up in
  int index = -1;               // in the atlas's fonts; -1: none has the name
  const void* font = nullptr;   // the font at `index` then
  // For a name none has: the toolkit's frame it was looked up in and the atlas's font list then.
  int frame = 0;
  int fonts = 0;
  const void* list = nullptr;
  std::string name;  // the fonts' name for the family and size
};

// What the context's font atlas was built with, and what texts asked of it since.
struct AtlasMemory {
  static constexpr std::size_t max_entries = 64;  // of the size and block lists
  std::set<char32_t> extra;   // characters added to the ranges
  std::set<char32_t> wanted;  // noted since the last install
  std::bitset<max_entries> blocks;  // character blocks baked
  std::bitset<max_entries> sizes;   // sizes baked
  std::bitset<max_entries> wanted_sizes;
  std::optional<FontDefinitions> installed;
  // The fonts last found, by family and size (a few dozen at most).
  std::map<std::pair<Family, float>, FoundFont> found;
};

struct ContextMemory {
  Tokens tokens;
  bool has_tokens = false;
  float notice_height = 0;
  // The progress notice's animated value: from, to, and when the approach started.
  bool progress_started = false;
  float progress_from = 0, progress_to = 0;
  double progress_since = 0;
  AtlasMemory atlas;
};

// The context's record, or null when it has none yet (no allocation).
const ContextMemory* find_memory(ImGuiContext* gui);
// The context's record, made on first use.
ContextMemory& memory_of(ImGuiContext* gui);

}  // namespace folvex_ui::theme::detail

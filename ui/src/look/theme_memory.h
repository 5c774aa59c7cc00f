#pragma once
// What the theme keeps per GUI context, between frames and never saved: the token record, the
// progress notice's last height and what the font atlas holds. Removed when the context is
// destroyed.
#include <bitset>
#include <optional>
#include <set>

#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::theme::detail {

// What the context's font atlas was built with, and what texts asked of it since.
struct AtlasMemory {
  static constexpr std::size_t max_entries = 64;  // of the size and block lists
  std::set<char32_t> extra;   // characters added to the ranges
  std::set<char32_t> wanted;  // noted since the last install
  std::bitset<max_entries> blocks;  // character blocks baked
  std::bitset<max_entries> sizes;   // sizes baked
  std::bitset<max_entries> wanted_sizes;
  std::optional<FontDefinitions> installed;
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

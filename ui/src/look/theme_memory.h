#pragma once
// What the theme keeps per GUI context, between frames and never saved: the token record and the
// progress notice's last height. Removed when the context is destroyed.
#include "folvex/ui/look/theme.h"

namespace folvex_ui::theme::detail {

struct ContextMemory {
  Tokens tokens;
  bool has_tokens = false;
  float notice_height = 0;
  // The progress notice's animated value: from, to, and when the approach started.
  bool progress_started = false;
  float progress_from = 0, progress_to = 0;
  double progress_since = 0;
};

// The context's record, or null when it has none yet (no allocation).
const ContextMemory* find_memory(ImGuiContext* gui);
// The context's record, made on first use.
ContextMemory& memory_of(ImGuiContext* gui);

}  // namespace folvex_ui::theme::detail

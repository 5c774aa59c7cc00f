#pragma once
// What a Redact annotation's default-appearance string says about its overlay text.
#include <string_view>

#include "folvex/redact/records.h"

namespace folvex_redact {

struct Appearance {
  Rgb colour{1, 0, 0};
  double size = 0; // 0 is automatic
  OverlayFont font = OverlayFont::Helvetica;
};

// Reads the "g", "rg" and "Tf" operators of a DA string; later operators override earlier ones.
Appearance read_da(std::string_view bytes);

} // namespace folvex_redact

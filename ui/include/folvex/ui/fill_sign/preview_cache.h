#pragma once
// One preview texture of a saved signature, kept while the value it shows is unchanged.
#include <optional>

#include "folvex/ui/canvas/render_seam.h"
#include "folvex/ui/fill_sign/saved_sig.h"

namespace folvex_ui::fill_sign {

struct PreviewCache {
  std::optional<SavedSig> key;
  canvas::TextureHandle texture;
};

}  // namespace folvex_ui::fill_sign

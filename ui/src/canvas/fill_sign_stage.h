#pragma once
// The Fill & Sign tools on the page: the cursor and a click's item, box or request.
#include <expected>
#include <optional>
#include <string>

#include "folvex/engine/edit.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/comments/page_cx.h"
#include "folvex/ui/fill_sign/items.h"
#include "page_pointer.h"

namespace folvex_ui::canvas {

// What the document area hands the stage each frame.
struct FillStageCx {
  fill_sign::FillTool tool = fill_sign::FillTool::Text;
  std::string author;
  // Today's date as Fill & Sign text, or why it cannot be written (Date tool only).
  std::expected<std::string, std::string> date = std::string();
  const fill_sign::SavedSig* signature = nullptr;
  const fill_sign::SavedSig* initials = nullptr;
  // The picture of the tool's saved item when it is one, shown where a click would place it.
  TextureHandle picture;
};

// What the stage asks of the document area.
struct FillStageOut {
  bool create_signature = false;  // the pad opens for a missing signature (or initials)
  bool create_initials = false;
  std::optional<std::string> toast;
};

// True when the stage took the pointer on this page (no text selection under the tool).
bool fill_sign_stage(DocView& view, const FillStageCx& fill, const comments::PageCx& page,
                     const PointerFrame& in, PageStageOut& stage,
                     std::optional<folvex_engine::Edit>& edit, FillStageOut& out);

}  // namespace folvex_ui::canvas

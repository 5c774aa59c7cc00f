// The Fill & Sign tools on the page.
#include "fill_sign_stage.h"

#include <imgui.h>

#include <cstdint>

#include "folvex/render/inspect/inspect.h"

namespace folvex_ui::canvas {

using fill_sign::FillTool;

// Hovering sets the cursor and, for a saved picture, draws the preview; only a click or its
// keyboard equivalent goes on to the switch. Some clicks give no edit but a request in `out`, and
// the stage still reports the pointer as used.
bool fill_sign_stage(DocView& view, const FillStageCx& fill, const comments::PageCx& page,
                     const PointerFrame& in, PageStageOut& stage,
                     std::optional<folvex_engine::Edit>& edit, FillStageOut& out) {
  if (!in.pointer || !page.info || page.page >= page.info->pages.size()) return false;
  if (!in.hovered || !page.xform.rect.contains(*in.pointer)) return false;
  stage.cursor = fill.tool == FillTool::Text ? PageCursor::Text : PageCursor::Crosshair;
  const fill_sign::UserPoint p = page.to_user(*in.pointer);
  if (fill.tool == FillTool::Signature || fill.tool == FillTool::Initials) {
    const bool initials = fill.tool == FillTool::Initials;
    const fill_sign::SavedSig* saved = initials ? fill.initials : fill.signature;
    // A saved item of another kind gives null here and keeps the crosshair.
    const auto* image = saved ? std::get_if<fill_sign::SavedSig::Image>(&saved->value) : nullptr;
    if (image) {
      stage.cursor = PageCursor::Unset;
      const auto r = image->image.rect(page.info->pages[page.page], p[0], p[1], initials);
      // Without a placement or a loaded texture nothing is drawn, and the cursor must then stay
      // visible. It is hidden only once the picture takes its place.
      if (r && fill.picture && fill.picture->gui_id) {
        // The placement turns with the page, so on the screen the picture stands upright.
        const Rect s = page.rect_to_screen(*r);
        ImGui::GetWindowDrawList()->AddImage(
            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(fill.picture->gui_id)),
            ImVec2(s.x0, s.y0), ImVec2(s.x1, s.y1));
        stage.cursor = PageCursor::Hidden;
      }
    }
  }
  // A key activating the page places at the pointer as a click does.
  if (!in.clicked && !in.generated_click) return true;
  switch (fill.tool) {
    case FillTool::Text: {
      // Takes the open box out of the view. A click elsewhere thus finishes the old text before a
      // new box opens.
      std::optional<fill_sign::TypeBox> old = std::exchange(view.fill_text, std::nullopt);
      if (old) {
        auto done = fill_sign::finish(*old, fill.author);
        if (done.refusal) {
          // Text the standard fonts would lose stays in its box until the user mends it.
          old->refusal = std::move(*done.refusal);
          old->focus_request = true;
          view.fill_text = std::move(old);
          return true;
        }
        // A box that yields no edit is simply dropped. One that does is kept in fill_committed.
        if (done.edit) {
          edit = std::move(done.edit);
          view.fill_committed = std::move(old);
        }
      }
      fill_sign::TypeBox box;
      box.page = page.page;
      // The anchor is offset from the click by box_raise, as for the date below, so typed text and
      // dates sit alike.
      box.anchor = {p[0], p[1] + fill_sign::box_raise};
      box.focus_request = true;
      view.fill_text = std::move(box);
      return true;
    }
    case FillTool::Check:
    case FillTool::Cross:
    case FillTool::Dot:
    case FillTool::Line:
      // When no mark results, `edit` keeps what it held.
      if (auto m = fill_sign::mark(fill.tool, page.page, p, fill.author)) edit = std::move(m);
      return true;
    case FillTool::Date:
      // The reason the date could not be written is shown to the user, and nothing is placed.
      if (!fill.date) {
        out.toast = fill.date.error();
        return true;
      }
      edit = fill_sign::typed(page.page, {p[0], p[1] + fill_sign::box_raise}, *fill.date,
                              fill.author);
      return true;
    case FillTool::Signature:
    case FillTool::Initials: {
      const bool initials = fill.tool == FillTool::Initials;
      const fill_sign::SavedSig* saved = initials ? fill.initials : fill.signature;
      // With nothing saved yet, the click asks for the matching pad instead of placing.
      if (!saved) {
        (initials ? out.create_initials : out.create_signature) = true;
        return true;
      }
      if (auto placed = fill_sign::place(page.page, page.info->pages[page.page], p, *saved,
                                         initials, fill.author)) {
        edit = std::move(placed);
        // Recorded only after a successful placement.
        view.placed_signature_page = page.page;
      }
      return true;
    }
  }
  return true;
}

}  // namespace folvex_ui::canvas

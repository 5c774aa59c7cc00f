// Keeping the print dialog's settings region from a quiet frame and showing it again.
#include "folvex/ui/print_ui/kept_region.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"

namespace folvex_ui::print_ui {

namespace w = folvex_platform::window;

namespace {

bool same(ImVec2 a, ImVec2 b) { return a.x == b.x && a.y == b.y; }

}  // namespace

bool KeptRegion::Key::operator==(const Key& o) const {
  return layout == o.layout && page_count == o.page_count && sizes == o.sizes &&
         size_count == o.size_count && language == o.language && zoom == o.zoom &&
         same(display, o.display) && same(window_pos, o.window_pos) &&
         same(window_size, o.window_size) && same(scroll, o.scroll) && same(cursor, o.cursor) &&
         font == o.font && font_size == o.font_size && fonts == o.fonts && atlas == o.atlas &&
         atlas_width == o.atlas_width && atlas_height == o.atlas_height && tokens == o.tokens &&
         draft == o.draft;
}

KeptRegion::Key KeptRegion::key_of(const w::Frame& frame, const PrintDraft& draft,
                                   const Laid& laid, std::uint64_t page_count,
                                   std::span<const std::pair<double, double>> sizes,
                                   const theme::Tokens& tokens, ImVec2 start) {
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  Key key;
  key.draft = draft;
  key.layout = laid.generation;
  key.page_count = page_count;
  key.sizes = sizes.data();
  key.size_count = sizes.size();
  key.tokens = tokens;
  key.language = &i18n::CURRENT.info();
  key.zoom = frame.input().zoom * frame.input().pixels_per_point;
  key.display = ImGui::GetIO().DisplaySize;
  key.window_pos = window->Pos;
  key.window_size = window->Size;
  key.scroll = window->Scroll;
  key.cursor = start;
  key.font = ImGui::GetFont();
  key.font_size = ImGui::GetFontSize();
  key.fonts = theme::fonts_installed();
  key.atlas = atlas->TexID;
  key.atlas_width = atlas->TexWidth;
  key.atlas_height = atlas->TexHeight;
  return key;
}

bool KeptRegion::quiet(const w::Frame& frame) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // No event of any kind (pointer, keys, text, automation requests), nothing pressed, active,
  // hovered (a tooltip waits on hovering) or being navigated to, and only the dialog itself
  // popped up.
  return frame.input().events.empty() && g.ActiveId == 0 && g.HoveredId == 0 &&
         g.HoveredIdPreviousFrame == 0 && !g.NavAnyRequest && g.OpenPopupStack.Size == 1 &&
         g.BeginPopupStack.Size == 1 && g.TooltipOverrideCount == 0 &&
         !ImGui::IsAnyMouseDown() && !g.DragDropActive;
}

bool KeptRegion::show_kept(w::Frame& frame, const Key& key, const PageImage& image) {
  // Only straight after a frame that drew the region or showed it: a dialog closed and opened
  // again, or a frame without the dialog, starts afresh.
  if (!kept_ || kept_->frame + 1 != ImGui::GetFrameCount() || !quiet(frame) ||
      !(kept_->key == key))
    return false;
  for (const auto& [page, shown] : kept_->images)
    if (image(page) != shown) {
      kept_.reset();
      return false;
    }
  ImDrawList* list = ImGui::GetWindowDrawList();
  for (const Command& c : kept_->commands) {
    list->PushClipRect(ImVec2(c.clip.x, c.clip.y), ImVec2(c.clip.z, c.clip.w), false);
    list->PushTextureID(c.texture);
    const int vertices = static_cast<int>(c.vertices.size());
    const int indices = static_cast<int>(c.indices.size());
    list->PrimReserve(indices, vertices);
    const auto first = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    std::memcpy(list->_VtxWritePtr, c.vertices.data(), c.vertices.size() * sizeof(ImDrawVert));
    for (int i = 0; i < indices; ++i)
      list->_IdxWritePtr[i] = static_cast<ImDrawIdx>(first + c.indices[static_cast<std::size_t>(i)]);
    list->_VtxWritePtr += vertices;
    list->_IdxWritePtr += indices;
    list->_VtxCurrentIdx += static_cast<unsigned>(vertices);
    list->PopTextureID();
    list->PopClipRect();
  }
  for (const w::WidgetNode& node : kept_->nodes) frame.tree().add(node);
  // The region's extent, for the scroll range and the height the dialog keeps for it.
  ImGui::Dummy(kept_->size);
  kept_->frame = ImGui::GetFrameCount();
  ++shown_;
  return true;
}

void KeptRegion::begin(w::Frame& frame, const Key& key) {
  marks_.list = ImGui::GetWindowDrawList();
  marks_.indices = marks_.list->IdxBuffer.Size;
  marks_.nodes = frame.tree().nodes().size();
  marks_.quiet = quiet(frame);
  marks_.key = key;
  asked_.clear();
  kept_.reset();
}

PageImage KeptRegion::recording(const PageImage& image) {
  return [this, &image](std::size_t page) {
    std::optional<std::uintptr_t> shown = image(page);
    asked_.emplace_back(page, shown);
    return shown;
  };
}

void KeptRegion::end(w::Frame& frame, ImVec2 size, const Key& key_after) {
  // Kept only from a frame that was quiet throughout and changed nothing it was drawn from.
  const bool keep = marks_.quiet && quiet(frame) && marks_.key && *marks_.key == key_after &&
                    marks_.list == ImGui::GetWindowDrawList() &&
                    marks_.list->_Splitter._Current == 0 && marks_.list->_Splitter._Count <= 1;
  std::optional<Key> key = std::move(marks_.key);
  const auto from = static_cast<unsigned>(marks_.indices);
  const std::size_t first_node = marks_.nodes;
  marks_ = {};
  if (!keep) return;
  Kept kept;
  kept.key = std::move(*key);
  kept.size = size;
  kept.frame = ImGui::GetFrameCount();
  kept.images = std::move(asked_);
  const ImDrawList& list = *ImGui::GetWindowDrawList();
  // The commands that hold indices drawn since the mark, in order; a command the mark falls in
  // gives only its part after the mark.
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.UserCallback != nullptr) return;
    const unsigned begin = std::max(cmd.IdxOffset, from);
    const unsigned finish = cmd.IdxOffset + cmd.ElemCount;
    if (finish <= begin) continue;
    unsigned low = std::numeric_limits<unsigned>::max(), high = 0;
    for (unsigned i = begin; i < finish; ++i) {
      const unsigned v = cmd.VtxOffset + list.IdxBuffer[static_cast<int>(i)];
      low = std::min(low, v);
      high = std::max(high, v);
    }
    Command c;
    c.clip = cmd.ClipRect;
    c.texture = cmd.TextureId;
    c.vertices.assign(list.VtxBuffer.Data + low, list.VtxBuffer.Data + high + 1);
    c.indices.reserve(finish - begin);
    for (unsigned i = begin; i < finish; ++i)
      c.indices.push_back(
          static_cast<ImDrawIdx>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(i)] - low));
    kept.commands.push_back(std::move(c));
  }
  const auto& nodes = frame.tree().nodes();
  kept.nodes.assign(nodes.begin() + static_cast<std::ptrdiff_t>(std::min(first_node, nodes.size())),
                    nodes.end());
  kept_ = std::move(kept);
}

}  // namespace folvex_ui::print_ui

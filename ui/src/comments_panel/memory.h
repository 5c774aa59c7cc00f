#pragma once
// What the Comments panel keeps between frames in the view: the model of the summary it was
// made from, the listing of the choices it was made for, and the measured height of each
// listed entry (heading and card) at the width it was drawn at.
#include <cstdint>
#include <memory>
#include <vector>

#include "folvex/ui/comments/comment_view.h"
#include "folvex/ui/comments_panel/listing.h"

namespace folvex_ui::comments_panel {

struct Memory {
  std::uint64_t changes = 0;
  const void* records = nullptr;  // the summary's record storage the model was made from
  std::size_t record_count = 0;
  std::size_t page_count = 0;
  Model model;
  bool listed = false;
  ListChoice choice;
  std::vector<Entry> entries;
  // Per entry: its height when last drawn (0: not yet), and the selection it was drawn with.
  std::vector<float> heights;
  // Per entry its offset from the first entry's top, then the height of them all: a frame finds
  // the first entry on screen by halving instead of adding up every height before it.
  std::vector<float> tops;
  std::size_t tops_from = 0;  // tops is right up to this entry; heights after it changed
  bool estimated = false;  // heights holds an estimate for every entry not drawn since
  float width = 0;
  float reply_height = 44;  // a reply row as last drawn (an estimate before)
  std::optional<comments::CommentRef> drawn_selection;
};

// The view's memory, brought up to date with the summary and the panel state.
Memory& memory_for(comments::CommentView& view, const folvex_render::inspect::DocInfo& info,
                   std::uint64_t changes);

}  // namespace folvex_ui::comments_panel

#pragma once
// One card of the Combine grid: a whole staged file, or one page of an expanded file. Private to
// the grid, which lays the cards out and hands each its rectangle.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folvex/platform/window_frame.h"
#include "folvex/ui/combine/combine_tab.h"
#include "folvex/ui/combine_grid/grid_model.h"
#include "folvex/ui/combine_grid/thumbs.h"
#include "folvex/ui/look/theme.h"

struct ImDrawListSplitter;

namespace folvex_ui::combine_grid {

// The drag-and-drop payload type of a card; the list's rows and headings have their own.
inline constexpr const char* grid_drag_payload = "combine-card";

// What a card drag carries: the page by its position among the taken pages (a range "1, 1"
// gives two cards of one page that move apart), and the revision the drag began at.
struct GridDrag {
  bool page = false;
  std::uint64_t id = 0;
  std::size_t page_index = 0;
  std::size_t position = 0;
  std::uint64_t revision = 0;
};

// The page a page card shows: its index in the file and its place among the shown pages.
struct CardPage {
  std::size_t index = 0;
  std::size_t position = 0;
  std::size_t shown = 0;
};

// The layers of the grid's drawing, lowest first: the cards' backgrounds, sheets, shadows and
// blank pages; their page images; what lies on them (outlines, icons, badges, texts); and the
// hover bar. The grid draws each layer of all its cards at once, so that the software GL
// driver gets a few draw calls for the cards in sight instead of several for each card.
enum class CardLayer { Under = 0, Image = 1, Over = 2, Bar = 3 };
inline constexpr int card_layers = 4;

struct Card {
  combine_ui::CombineFile& file;
  std::size_t list_position = 0;
  std::optional<CardPage> page;  // none: a file card
  bool selected = false;
  bool duplicate = false;
  combine_ui::RangeCheck check;
  Thumbs& thumbs;
  float zoom = 1;
  float pixels_per_point = 1;
  theme::Tokens tokens;
  Rect visible;
  std::uint64_t revision = 0;
  bool dragging = false;     // a card drag is under way
  bool modal_open = false;
  // The grid's layers, split from the window's draw list; none: all is drawn in order.
  ImDrawListSplitter* layers = nullptr;

  struct Shown {
    std::optional<combine_ui::TabAction> action;
    std::uint32_t widget = 0;
    bool focused = false;
  };
  // Draws the card over `cell` and gives what it asks for.
  Shown show(folvex_platform::window::Frame& frame, Rect cell);
};

}  // namespace folvex_ui::combine_grid

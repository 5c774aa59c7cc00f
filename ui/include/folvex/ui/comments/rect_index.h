#pragma once
// A grid over each page's comment rectangles, so that the pointer's tests look only at the
// comments near the point: a page may hold tens of thousands of them, and the tests run several
// times a frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <span>
#include <vector>

#include "folvex/render/inspect/inspect.h"

namespace folvex_ui::comments {

constexpr std::size_t max_grid_side = 512;        // cells a side; more buys nothing but memory
constexpr std::size_t max_cells_per_comment = 64; // a larger comment is kept on the page's list

class RectIndex {
 public:
  // The index of the summary's comments that are not replies, each under the box of its
  // rectangle and (for text markup) its quadrilaterals.
  static RectIndex build(const folvex_render::inspect::DocInfo& info);

  // Positions in the summary's list of the page's indexed comments whose box, grown by `reach`
  // page units, may hold the point; ascending, each once.
  void near(std::size_t page, double x, double y, double reach,
            std::vector<std::uint32_t>& out) const;
  // The list position of the page's entry with that index (of its "Annots"), when the page has
  // indexed comments: the list need not run in index order (replies may follow their thread).
  std::optional<std::uint32_t> position_of(std::size_t page, std::uint64_t index) const;

 private:
  struct Box {
    float x0, y0, x1, y1;
  };
  struct Grid {
    std::size_t page = 0;
    float x0 = 0, y0 = 0;         // the corner of the cells' area
    float cell_w = 1, cell_h = 1; // page units a cell
    std::uint32_t side = 1;       // cells a row and a column
    std::vector<std::uint32_t> starts;  // per cell: where its entries begin in `entries`
    std::vector<std::uint32_t> entries; // positions in the list, ascending within a cell
    std::vector<std::uint32_t> wide;    // comments over too many cells, ascending
    std::vector<std::pair<std::uint64_t, std::uint32_t>> by_index;  // every entry, by index
  };
  const Grid* grid_of(std::size_t page) const;
  std::vector<Grid> grids_;  // one per page that has indexed comments, in page order
  std::vector<Box> boxes_;   // per position in the list; only indexed positions are meaningful
  static void fill(Grid& g, std::span<const std::uint32_t> members, std::span<const Box> boxes);
};

// The index of the summary last asked for, built again when the document's shown state
// changes (`version`) or the summary is another list.
class RectIndexCache {
 public:
  const RectIndex& get(const folvex_render::inspect::DocInfo& info, std::uint64_t version);

 private:
  std::shared_ptr<const RectIndex> index_;
  const void* list_ = nullptr;
  std::size_t size_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace folvex_ui::comments
